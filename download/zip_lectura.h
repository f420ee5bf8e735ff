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

// Raised when an archive inflates past ZIP_MAX_INFLADO: the mail fails with this text.
struct ExcesoZip : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// For each central-directory entry in order, `elegir` says whether to read it; a chosen entry
// is inflated (CRC checked, at most ZIP_MAX_ENTRADA actual bytes) and handed to `tomar`.
// Entries that fail to read (damaged, encrypted, unsupported method, too large once inflated)
// or read as nothing are passed over. `tomar` answers false to stop. The result is false when
// the bytes do not open as an archive. Throws ExcesoZip past the archive's inflation cap.
bool _leer_zip(std::string_view bytes, const std::function<bool(const EntradaZip&)>& elegir,
               const std::function<bool(const EntradaZip&, std::string&&)>& tomar);

}  // namespace velarix
