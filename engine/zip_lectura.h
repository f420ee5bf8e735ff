// ZIP archives in memory read entry by entry, with the inflated size of each entry capped
// (engine/zip_escritura.h writes them): the one reader the archive's imports and the mail
// download's attachments share.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

struct EntradaZip {
    std::string nombre;  // stored name as UTF-8 (code page 437 unless the UTF-8 flag is set)
    bool carpeta = false;
    unsigned long long tamano_declarado = 0;  // what the entry says; never trusted for a cap
    // Its stored data shares bytes with another entry's (checked archives only): one deflate
    // stream listed many times would inflate once per listing. Such an entry is never read.
    bool solapada = false;
};

// Reads one entry (by index) whole: nothing when it cannot be read (damaged data, checksum,
// encryption, unknown method), inflates to more than `maximo` bytes or to another size than
// it declares (inflation stops one byte past the declared size), or overlaps another entry.
using LectorZip = std::function<std::optional<std::string>(std::size_t indice, std::size_t maximo)>;

// Opens the bytes as a ZIP and hands its entries (stored order) and the entry reader to `uso`.
// With `consistencia` the archive's structure is checked as it opens: each local header must
// agree with its directory entry, names must be unique, and entries whose stored data overlap
// are marked `solapada`. `al_inflar` hears the size of every piece inflated, across entries; it
// may throw, which ends the reading. False when the bytes are no ZIP.
bool _zip_abrir(
    std::string_view datos, bool consistencia,
    const std::function<void(const std::vector<EntradaZip>& entradas, const LectorZip& leer)>& uso,
    const std::function<void(std::size_t)>& al_inflar = {});

// The same with the structure checked, handing only the entry names: for the archive's imports.
bool _zip_leer(
    std::string_view datos,
    const std::function<void(const std::vector<std::string>& nombres, const LectorZip& leer)>& uso);

}  // namespace velarix
