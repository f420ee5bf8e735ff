// Handing out archive levels as ZIP files and single archived files.
#pragma once
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/zip_escritura.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The level folder: the archive root joined with the parts given before the first unset one,
// each cleaned to 90 characters; "" when the guard refuses it.
std::string _arch_ruta_nivel(const ordered_json& contrib = nullptr,
                             const ordered_json& anio = nullptr, const ordered_json& mes = nullptr,
                             const ordered_json& sub = nullptr, const ordered_json& sub2 = nullptr);

// {content, cleaned name} of a regular file lying directly in the level folder (the name
// cleaned to 120 characters); {"", ""} when there is none or it cannot be read.
std::pair<std::string, std::string> _arch_archivo_suelto(
    const ordered_json& contrib, const ordered_json& anio, const ordered_json& mes,
    const ordered_json& sub, const ordered_json& nombre, const ordered_json& sub2 = nullptr);

// Every regular file below dir, top-down (a folder's files, then each subfolder's tree),
// named by its path relative to base with "/" between parts. Links and the archive's
// temporary files are passed over, so is a file or folder that cannot be read.
std::vector<MiembroZip> _arch_miembros(const std::string& dir, const std::string& base,
                                       const std::string& prefijo = "");

// The ZIP of a level; "" when the level path is refused or is no folder. A level with no file
// gives the 22-byte empty archive.
std::string _arch_zip(const ordered_json& contrib = nullptr, const ordered_json& anio = nullptr,
                      const ordered_json& mes = nullptr, const ordered_json& sub = nullptr,
                      const ordered_json& sub2 = nullptr);

}  // namespace velarix
