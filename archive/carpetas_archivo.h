// The archive tree on disk: its root, the backup folder beside it, the month folder of a
// taxpayer's period and the guard that keeps paths built from requests inside the root.
#pragma once
#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The month subfolders, in order.
extern const std::array<const char*, 3> ARCHIVO_SUBS;
// The kinds of source document, each a folder of "Documentos Soporte"; "Otros" takes the rest.
extern const std::array<const char*, 8> ARCHIVO_SOPORTE;
// Month folder names by month number; index 0 names no folder.
extern const std::array<const char*, 13> MESES_NOM;

// The data folder's "Archivo", created when missing. An archive left at the old location
// (the home folder's Velarix/Archivo) is moved in, entry by entry, where no entry of the same
// name exists (copied and removed when it lies on another file system); the old folder goes
// once it is empty.
std::string _arch_base();

// The data folder's "Respaldos", created when missing.
std::string _resp_dir();

// The month folder of a taxpayer's period: the taxpayer cleaned to 90 characters, the year as a
// whole number, and the month folder: the canonical name ("07 Julio") for a month given by its
// number (7, "7", "07"), by that name, or by its number and that month's name ("7 Julio");
// otherwise the existing folder of exactly that name in the year folder (the listing's name).
// "" when the year or month cannot be read, or any other text that names no existing folder.
// With crear the three subfolders are made, and "" answers a failure to make one. With the
// taxpayer's NIT digits the month is the one any folder of that NIT holds, else it lies in the
// NIT's first folder (`_arch_carpetas_nit`, archive/titular.h).
std::string _arch_mes_dir(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, bool crear = false, const std::string& nit = "");

// True when the real path of ruta (links followed, ".." folded) is the archive root or lies
// below it; false on any failure.
bool _arch_dentro(const std::string& ruta);

// The same test against a root already resolved by the caller (for walks that test many paths).
bool _arch_dentro_de(const std::string& ruta, const std::string& raiz_real);

// The real path of the archive root, "" when it cannot be resolved.
std::string _arch_base_real();

}  // namespace velarix
