// ZIP archives in memory for the archive's exports and backups: written with deflate and each
// entry's time, read entry by entry with the inflated size capped.
#pragma once
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

struct MiembroZip {
    std::string nombre;  // "/" between parts; UTF-8 (flagged as such only when not ASCII)
    std::string datos;
    std::time_t fecha;
};

// The whole archive; with no member the 22-byte end record alone. Throws std::runtime_error
// when libzip fails to write it.
std::string _zip_escribir(const std::vector<MiembroZip>& miembros);

// Reads one entry (by index) whole: nothing when it cannot be read (damaged data, checksum,
// encryption, unknown method) or inflates to more than `maximo` bytes.
using LectorZip = std::function<std::optional<std::string>(std::size_t indice, std::size_t maximo)>;

// Opens the bytes as a ZIP and hands the entry names (stored order; a name without the UTF-8
// flag read as code page 437) and the entry reader to `uso`. False when the bytes are no ZIP.
bool _zip_leer(std::string_view datos,
               const std::function<void(const std::vector<std::string>& nombres,
                                        const LectorZip& leer)>& uso);

}  // namespace velarix
