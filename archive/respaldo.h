// Backups: the whole archive and the page's stored configuration in one ZIP file, the copies
// kept in the backup folder, and the restore.
#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "archive/topes_restauracion.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;

inline constexpr const char* _RESPALDO_MARCA = "VELARIX_RESPALDO_V1";

struct ResultadoRespaldo {
    std::string datos;  // the whole backup file
    std::string ruta;   // the latest copy when both copies were written, else ""
    std::size_t archivos = 0;
    std::string fallo;  // with ruta "", why the copies were not saved
};

// Builds the backup (marker, "configuracion.json", one "Archivo/" entry per archived file)
// and, with guardar_en_disco, writes "Velarix_Respaldo.zip" and the day's dated copy, then
// keeps ten dated copies.
ResultadoRespaldo _resp_crear(const ordered_json& config_json, bool guardar_en_disco = true);

// Deletes the dated copies "Velarix_Respaldo_*.zip" of folder d but the last `dejar` in
// character order. Reports nothing.
void _resp_purgar(const std::string& d, std::size_t dejar = 10);

// Puts the backup's archive files back under the archive root (nothing outside it, nothing
// deleted). A backup whose files would inflate past what a real one holds
// (archive/topes_restauracion.h) is refused before anything is written. {"ok": true,
// "configuracion": the page's known storage keys with text values, "archivos": files written,
// "omitidos": files passed over, "motivos": [{"motivo", "archivos", "ejemplos"}]} or {"ok": false,
// "mensaje"}; a disk that would fill stops it with ok false, its message, and the same counts. A
// taxpayer folder here that is another NIT's keeps its owner record and months: the backup's folder
// of that name is put beside it (archive/carpetas_restauradas.h), and the reply lists each in
// "aparte": [{"copia", "carpeta", "nit", "nitEquipo"}] (present only when some folder was).
ordered_json _resp_restaurar(const std::string& datos_zip, const TopesRestauracion& topes = {});

// The configuration as the page may write it back: only its own storage keys, text values.
ordered_json _config_conocida(const ordered_json& config);

}  // namespace velarix
