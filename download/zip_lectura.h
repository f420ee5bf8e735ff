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
inline constexpr size_t ZIP_MAX_INFLADO = 256u << 20;      // one mail's archives, inflated
inline constexpr size_t CORREO_MAX_ADJUNTOS = 256u << 20;  // one mail, all its files
// The attachment's archive is the first level; an archive found inside the third is not opened.
inline constexpr int ZIP_MAX_NIVELES = 3;

// What the archives of one mail, and those inside them, have inflated in all, members taken
// or not: the cap of ZIP_MAX_INFLADO holds for the whole mail, so neither nesting nor many
// attachments nor members refused once inflated can multiply it.
struct CupoZip {
    size_t inflado = 0;
};

// Raised when the mail's archives inflate past ZIP_MAX_INFLADO, or the download's past its
// own cap: the mail fails with this text.
struct ExcesoZip : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Why a member of interest was not read, for its log line.
inline constexpr const char* ZIP_DANADA = "no se pudo leer (dañado o protegido con contraseña)";
inline constexpr const char* ZIP_SOLAPADA =
    "sus datos son los de otra entrada de la carpeta comprimida, no se tomó";
inline constexpr const char* ZIP_MIENTE = "se descomprime a más de lo que dice medir, no se tomó";

// For each central-directory entry in order, `elegir` says whether to read it; a chosen entry
// is inflated (CRC checked, at most ZIP_MAX_ENTRADA actual bytes and no more than it declares)
// and handed to `tomar`. The archive is opened with the structure checks of the backups. Entries
// that fail to read (damaged, encrypted, unsupported method, too large once inflated, lying
// about their size, sharing their data with another entry) are handed to `ilegible` with the
// reason when given, and passed over; entries that read as nothing are passed over. `tomar`
// answers false to stop. The result is false when the bytes do not open as an archive. Every
// byte inflated counts in `cupo` when given (archives read inside `tomar` and the mail's other
// archives then share it), else for this archive alone, and in the download's total: past
// either cap ExcesoZip is thrown. A stop of the download throws DescargaDetenida, between
// members and within one.
bool _leer_zip(std::string_view bytes, const std::function<bool(const EntradaZip&)>& elegir,
               const std::function<bool(const EntradaZip&, std::string&&)>& tomar,
               const std::function<void(const EntradaZip&, const char* motivo)>& ilegible = {},
               CupoZip* cupo = nullptr);

}  // namespace velarix
