#include "archive/respaldo.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/cerrojo.h"
#include "archive/exportacion.h"
#include "archive/nombres.h"
#include "archive/zip.h"
#include "engine/zip_escritura.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* MARCA_ENTRADA = "VELARIX.txt";
constexpr const char* CONFIG_ENTRADA = "configuracion.json";
constexpr std::string_view PREFIJO = "Archivo/";
constexpr const char* ULTIMA = "Velarix_Respaldo.zip";
constexpr std::string_view FECHADA = "Velarix_Respaldo_";

// Local storage keys the page writes; a restore hands back only these.
constexpr const char* CLAVES_PAGINA[] = {"dte_perfiles",    "dte_perfil_activo", "dte_access_hash",
                                         "dte_logo",        "dte_cuentas",       "dte_proveedores",
                                         "dte_receptores"};
constexpr std::string_view PREFIJO_FOLIO = "dte_folio_";

std::string hora_local(const char* formato) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, formato, &tm);
    return buf;
}

std::string texto_marca() {
    return std::string(_RESPALDO_MARCA) + "\r\nCopia de seguridad de Velarix.\r\nCreada: " +
           hora_local("%Y-%m-%d %H:%M") +
           "\r\n\r\nPara restaurarla: abra Velarix en la otra computadora,\r\n"
           "vaya a Config > Copia de Seguridad y elija \"Restaurar\".\r\n";
}

std::string texto_config(const ordered_json& c) {
    if (!_fijado(c)) return "{}";
    try {
        return c.dump(1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (...) {
        return "{}";
    }
}

ordered_json rechazo(const char* m) { return {{"ok", false}, {"mensaje", m}}; }

}  // namespace

ordered_json _config_conocida(const ordered_json& config) {
    ordered_json r = ordered_json::object();
    if (!config.is_object()) return r;
    for (auto it = config.begin(); it != config.end(); ++it) {
        const std::string& k = it.key();
        const ordered_json& v = it.value();
        if (!v.is_string()) continue;
        const bool conocida =
            std::any_of(std::begin(CLAVES_PAGINA), std::end(CLAVES_PAGINA),
                        [&](const char* c) { return k == c; }) ||
            (k.size() > PREFIJO_FOLIO.size() && k.compare(0, PREFIJO_FOLIO.size(), PREFIJO_FOLIO) == 0);
        if (conocida) r[k] = v;
    }
    return r;
}

ResultadoRespaldo _resp_crear(const ordered_json& config_json, bool guardar_en_disco) {
    ResultadoRespaldo r;
    std::vector<MiembroZip> miembros;
    const std::time_t ahora = std::time(nullptr);
    miembros.push_back({MARCA_ENTRADA, texto_marca(), ahora});
    miembros.push_back({CONFIG_ENTRADA, texto_config(config_json), ahora});
    {
        std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
        const std::string raiz = _arch_base();
        std::vector<MiembroZip> archivo = _arch_miembros(raiz, raiz, std::string(PREFIJO));
        r.archivos = archivo.size();
        for (auto& m : archivo) miembros.push_back(std::move(m));
        r.datos = _zip_escribir(miembros);
    }
    if (!guardar_en_disco) return r;
    const fs::path d = _resp_dir();
    std::error_code ec;
    if (!fs::is_directory(d, ec)) return r;
    const fs::path ultima = d / ULTIMA;
    if (!_escribir_archivo_atomico(ultima.string(), r.datos)) return r;
    const fs::path fechada = d / (std::string(FECHADA) + hora_local("%Y-%m-%d") + ".zip");
    if (!_escribir_archivo_atomico(fechada.string(), r.datos)) return r;
    r.ruta = ultima.string();
    _resp_purgar(d.string());
    return r;
}

void _resp_purgar(const std::string& d, std::size_t dejar) {
    std::vector<std::string> nombres;
    std::error_code ec;
    fs::directory_iterator it(d, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() >= FECHADA.size() + 4 && n.compare(0, FECHADA.size(), FECHADA) == 0 &&
            n.compare(n.size() - 4, 4, ".zip") == 0)
            nombres.push_back(n);
    }
    if (ec) return;
    std::sort(nombres.begin(), nombres.end());
    if (nombres.size() <= dejar) return;
    for (std::size_t i = 0; i + dejar < nombres.size(); ++i) {
        std::error_code ec2;
        fs::remove(fs::path(d) / nombres[i], ec2);
    }
}

ordered_json _resp_restaurar(const std::string& datos_zip, const TopesRestauracion& topes) {
    ordered_json r;
    const bool es_zip = _zip_leer(datos_zip, [&](const std::vector<std::string>& nombres,
                                                 const LectorZip& leer) {
        const auto marca = std::find(nombres.begin(), nombres.end(), MARCA_ENTRADA);
        if (marca == nombres.end()) {
            r = rechazo("Ese archivo no es una copia de seguridad de Velarix.");
            return;
        }
        const auto texto = leer(static_cast<std::size_t>(marca - nombres.begin()), 1 << 20);
        if (!texto) {
            r = rechazo("No se pudo leer la copia de seguridad.");
            return;
        }
        if (_utf8_seguro(*texto).find(_RESPALDO_MARCA) == std::string::npos) {
            r = rechazo("La copia de seguridad tiene un formato desconocido.");
            return;
        }
        ordered_json config = ordered_json::object();
        const auto c = std::find(nombres.begin(), nombres.end(), CONFIG_ENTRADA);
        if (c != nombres.end()) {
            // The configuration carries the logo: it may be large, never beyond one entry's cap.
            const auto t = leer(static_cast<std::size_t>(c - nombres.begin()), topes.por_entrada);
            if (t) {
                ordered_json v = ordered_json::parse(_utf8_seguro(*t), nullptr, false);
                if (!v.is_discarded()) config = std::move(v);
            }
        }
        std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
        const fs::path raiz = _arch_base();
        const std::string raiz_real = _arch_base_real();
        std::size_t escritos = 0, leidas = 0, total = 0;
        for (std::size_t i = 0; i < nombres.size(); ++i) {
            const std::string& n = nombres[i];
            if (n.compare(0, PREFIJO.size(), PREFIJO) != 0 || n.back() == '/') continue;
            if (leidas >= topes.entradas || total >= topes.total) break;
            fs::path destino = raiz;
            std::size_t ini = PREFIJO.size();
            while (ini <= n.size()) {
                std::size_t fin = n.find('/', ini);
                if (fin == std::string::npos) fin = n.size();
                if (fin > ini) destino /= _arch_limpio(n.substr(ini, fin - ini), 120);
                ini = fin + 1;
            }
            if (destino == raiz || !_arch_dentro_de(destino.string(), raiz_real)) continue;
            ++leidas;
            std::error_code ec;
            fs::create_directories(destino.parent_path(), ec);
            if (!_arch_dentro_de(destino.parent_path().string(), raiz_real)) continue;
            const auto bytes = leer(i, std::min(topes.por_entrada, topes.total - total));
            if (!bytes) continue;
            total += bytes->size();
            if (!_escribir_archivo_atomico(destino.string(), *bytes)) continue;
            ++escritos;
        }
        r = {{"ok", true}, {"configuracion", _config_conocida(config)}, {"archivos", escritos}};
    });
    if (!es_zip) return rechazo("El archivo no es una copia de seguridad válida.");
    return r;
}

}  // namespace velarix
