#include "api/ruta_respaldo.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "api/cuentas_restauradas.h"
#include "api/ruta_archivo.h"
#include "archive/abrir_carpeta.h"
#include "archive/carpetas_archivo.h"
#include "archive/marca_restauracion.h"
#include "archive/respaldo.h"
#include "engine/claves_json.h"
#include "engine/base64.h"
#include "engine/fijado.h"
#include "engine/hora.h"
#include "engine/miembro_json.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

std::string fecha_local(const fs::file_time_type& t) {
    const auto s = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(t));
    return _hora_local("%Y-%m-%d %H:%M", std::chrono::system_clock::to_time_t(s));
}

ordered_json info() {
    const std::string d = _resp_dir();
    std::vector<fs::path> nombres;
    std::error_code ec;
    fs::directory_iterator it(d, ec);
    // A copy still being written, or left half written by a killed engine, is no backup.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!_es_temporal(it->path().filename().string())) nombres.push_back(it->path());
    std::sort(nombres.begin(), nombres.end(), [](const fs::path& a, const fs::path& b) {
        return b.filename().string() < a.filename().string();
    });
    ordered_json lista = ordered_json::array();
    for (const fs::path& p : nombres) {
        std::string n = p.filename().string(), baja = n;
        for (char& c : baja)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (baja.size() < 4 || baja.compare(baja.size() - 4, 4, ".zip") != 0) continue;
        if (fs::symlink_status(p, ec).type() != fs::file_type::regular) {
            if (ec) break;
            continue;
        }
        const auto tam = fs::file_size(p, ec);
        if (ec) break;
        const auto t = fs::last_write_time(p, ec);
        if (ec) break;
        lista.push_back({{"nombre", n}, {"tam", tam}, {"fecha", fecha_local(t)}});
    }
    ordered_json r = {{"ok", true}, {"carpeta", d}, {"respaldos", lista}};
    // A restore that never ended is named until one ends, so the user runs it again.
    if (const auto inicio = _marca_restauracion_inicio())
        r["restauracionInterrumpida"] = {{"inicio", *inicio}};
    return r;
}

const ordered_json& config_de(const ordered_json& o) {
    static const ordered_json vacio = ordered_json::object();
    const ordered_json* c = _clave(o, "configuracion");
    return _fijado(c) ? *c : vacio;
}

// The backup's bytes: decoded over the body where its text lies, or over the parsed text of a
// body the walk could not follow (then parsed whole).
std::string copia_de(std::string& cuerpo, const std::optional<TramoJson>& tramo,
                     ordered_json& pedido) {
    std::string datos;
    if (tramo) {
        if (!_texto_json_al_frente(cuerpo, tramo->ini, tramo->fin))
            throw std::runtime_error("la copia no llegó como texto JSON válido");
        datos = std::move(cuerpo);
    } else {
        const ordered_json* z = _clave(pedido, "zip");
        if (!_fijado(z)) return datos;
        if (!z->is_string()) throw std::runtime_error("zip no es un texto");
        datos = std::move(pedido.find("zip")->get_ref<std::string&>());
    }
    if (!_b64_data_url_en_su_sitio(datos))
        throw std::runtime_error("la copia no llegó en base64 válido");
    return datos;
}

}  // namespace

Respuesta ruta_respaldo(std::string cuerpo) {
    try {
        // A backup to restore is the body's bulk: its text is found where it lies and only the
        // rest of the body is parsed, so that the text is never held twice.
        std::optional<TramoJson> tramo_zip;
        ordered_json pedido;
        if (const auto z = _miembros_texto(cuerpo, "zip"); z && !z->tramos.empty()) {
            pedido = _cuerpo_json(_sin_tramos(cuerpo, z->tramos), true);
            if (z->ultimo_es_texto) tramo_zip = z->tramos.back();
        } else {
            pedido = _cuerpo_json(cuerpo, true);
        }
        const ordered_json& o = _objeto(pedido);
        const std::string accion = _accion_de(o);
        if (accion != "restaurar") std::string().swap(cuerpo);
        if (accion == "crear" || accion == "auto") {
            const ResultadoRespaldo r = _resp_crear(config_de(o));
            // A silent backup exists only as its copies on disk: without them it failed.
            if (accion == "auto") {
                if (r.ruta.empty()) return _json({{"ok", false}, {"mensaje", r.fallo}});
                return _json({{"ok", true}, {"ruta", r.ruta}, {"archivos", r.archivos}});
            }
            ordered_json resp = {{"ok", true},
                                 {"zip", _b64_codificar(r.datos)},
                                 {"ruta", r.ruta},
                                 {"archivos", r.archivos}};
            if (r.ruta.empty()) resp["mensaje"] = r.fallo;
            return _json(resp);
        }
        if (accion == "restaurar") {
            const std::string datos = copia_de(cuerpo, tramo_zip, pedido);
            ordered_json r = _resp_restaurar(datos);
            _cuentas_que_abren_aqui(r);
            return _json(r);
        }
        if (accion == "info") return _json(info());
        if (accion == "abrir") return _json(_abrir_carpeta(_resp_dir()));
        return _accion_no_reconocida();
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
