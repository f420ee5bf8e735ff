// ZIP archives in memory read for the archive's imports, entry by entry with the inflated size
// capped (engine/zip_escritura.h writes them).
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

// Reads one entry (by index) whole: nothing when it cannot be read (damaged data, checksum,
// encryption, unknown method) or inflates to more than `maximo` bytes.
using LectorZip = std::function<std::optional<std::string>(std::size_t indice, std::size_t maximo)>;

// Opens the bytes as a ZIP and hands the entry names (stored order; a name without the UTF-8
// flag read as code page 437) and the entry reader to `uso`. False when the bytes are no ZIP.
bool _zip_leer(std::string_view datos,
               const std::function<void(const std::vector<std::string>& nombres,
                                        const LectorZip& leer)>& uso);

}  // namespace velarix
