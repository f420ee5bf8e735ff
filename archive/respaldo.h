// Backups: the whole archive and the page's stored configuration in one ZIP file, the copies
// kept in the backup folder, and the restore.
#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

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

// What a restore accepts at most: entries read, bytes one entry inflates to, bytes in all,
// bytes of the configuration.
struct TopesRestauracion {
    std::size_t entradas = 200000;
    std::size_t por_entrada = std::size_t{512} << 20;
    std::size_t total = std::size_t{16} << 30;
    // "configuracion.json": the page's local storage, a few MiB at most in any browser.
    std::size_t configuracion = std::size_t{64} << 20;
    // Free space a restore leaves on the disk: it stops before writing a file past it.
    std::size_t reserva_disco = std::size_t{64} << 20;
};

// Puts the backup's archive files back under the archive root (nothing outside it, nothing
// deleted). {"ok": true, "configuracion": the page's known storage keys with text values,
// "archivos": files written, "omitidos": files passed over, "motivos": [{"motivo",
// "archivos", "ejemplos"}]} or {"ok": false, "mensaje"}; a disk that would fill stops it with
// ok false, its message, and the same counts. A taxpayer folder here that is another NIT's
// keeps its owner record and months: the backup's folder of that name is put beside it
// (archive/carpetas_restauradas.h), and the reply lists each in "aparte": [{"copia",
// "carpeta", "nit", "nitEquipo"}] (present only when some folder was).
ordered_json _resp_restaurar(const std::string& datos_zip, const TopesRestauracion& topes = {});

// The configuration as the page may write it back: only its own storage keys, text values.
ordered_json _config_conocida(const ordered_json& config);

}  // namespace velarix
