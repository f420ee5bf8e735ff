// Reading the members of a ZIP attachment in memory, under the mail download's caps.
#pragma once
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/zip_lectura.h"

namespace velarix {

inline constexpr size_t ZIP_MAX_ENTRADA = 26214400;  // 25 MiB, inflated
inline constexpr size_t ZIP_MAX_TOMADAS = 200;
inline constexpr size_t ZIP_MAX_INFLADO = 256u << 20;      // one archive, inflated
inline constexpr size_t CORREO_MAX_ADJUNTOS = 256u << 20;  // one mail, all its files
// The attachment's archive is the first level; an archive found inside the third is not opened.
inline constexpr int ZIP_MAX_NIVELES = 3;

// What one attachment's archive and the archives inside it have inflated in all: the cap of
// ZIP_MAX_INFLADO holds for the whole tree, so nesting cannot multiply it.
struct CupoZip {
    size_t inflado = 0;
};

// Raised when an archive inflates past ZIP_MAX_INFLADO: the mail fails with this text.
struct ExcesoZip : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// For each central-directory entry in order, `elegir` says whether to read it; a chosen entry
// is inflated (CRC checked, at most ZIP_MAX_ENTRADA actual bytes) and handed to `tomar`.
// Entries that fail to read (damaged, encrypted, unsupported method, too large once inflated)
// are handed to `ilegible` when given, and passed over; entries that read as nothing are passed
// over. `tomar` answers false to stop. The result is false when the bytes do not open as an
// archive. Throws ExcesoZip past the inflation cap, counted in `cupo` when given (archives
// read inside `tomar` then share it), else for this archive alone.
bool _leer_zip(std::string_view bytes, const std::function<bool(const EntradaZip&)>& elegir,
               const std::function<bool(const EntradaZip&, std::string&&)>& tomar,
               const std::function<void(const EntradaZip&)>& ilegible = {},
               CupoZip* cupo = nullptr);

}  // namespace velarix
