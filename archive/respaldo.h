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
    std::string datos;   // the whole backup file
    std::string ruta;    // the latest copy when both copies were written, else ""
    std::size_t archivos = 0;
};

// Builds the backup (marker, "configuracion.json", one "Archivo/" entry per archived file)
// and, with guardar_en_disco, writes "Velarix_Respaldo.zip" and the day's dated copy, then
// keeps ten dated copies.
ResultadoRespaldo _resp_crear(const ordered_json& config_json, bool guardar_en_disco = true);

// Deletes the dated copies "Velarix_Respaldo_*.zip" of folder d but the last `dejar` in
// character order. Reports nothing.
void _resp_purgar(const std::string& d, std::size_t dejar = 10);

// What a restore accepts at most: entries read, bytes one entry inflates to, bytes in all.
struct TopesRestauracion {
    std::size_t entradas = 200000;
    std::size_t por_entrada = std::size_t{512} << 20;
    std::size_t total = std::size_t{16} << 30;
};

// Puts the backup's archive files back under the archive root (nothing outside it, nothing
// deleted). {"ok": true, "configuracion": the page's known storage keys with text values,
// "archivos": files written} or {"ok": false, "mensaje"}.
ordered_json _resp_restaurar(const std::string& datos_zip, const TopesRestauracion& topes = {});

// The configuration as the page may write it back: only its own storage keys, text values.
ordered_json _config_conocida(const ordered_json& config);

}  // namespace velarix
