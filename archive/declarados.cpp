#include "archive/declarados.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/listado.h"
#include "archive/titular.h"
#include "engine/fijado.h"
#include "engine/json_acotado.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

bool es_anio(const std::string& n) {
    return n.size() == 4 &&
           std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The two-digit month of a month folder named as the archive names it; "" for any other name.
std::string mes_de(const std::string& n) {
    for (std::size_t m = 1; m < MESES_NOM.size(); ++m)
        if (n == MESES_NOM[m]) return n.substr(0, 2);
    return "";
}

// The folders directly inside dir, links left out, by name descending.
std::vector<std::string> carpetas(const fs::path& dir) {
    std::vector<std::string> r;
    for (const EntradaArchivo& e : _arch_entradas(dir, true))
        if (e.tipo == fs::file_type::directory) r.push_back(e.nombre);
    return r;
}

void agregar(ordered_json& claves, std::unordered_set<std::string>& vistas, const ordered_json& d,
             const char* clave) {
    const auto it = d.find(clave);
    if (it == d.end() || !it->is_string()) return;
    const std::string& t = it->get_ref<const std::string&>();
    if (t.empty() || claves.size() >= MAX_CLAVES_MES || !vistas.insert(t).second) return;
    claves.push_back(t);
}

// Whether a record of a work state was annulled at the tax authority when it was archived: the
// page's mark, or its state naming an invalidation or an annulment.
bool anulado(const ordered_json& d) {
    const auto m = d.find("anuladoMH");
    if (m != d.end() && !m->is_null() && !(m->is_boolean() && !m->get<bool>()) &&
        !(m->is_string() && m->get_ref<const std::string&>().empty()) &&
        !(m->is_number() && m->get<double>() == 0))
        return true;
    const auto e = d.find("estadoMH");
    if (e == d.end() || !e->is_string()) return false;
    std::string t = e->get<std::string>();
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return t.find("INVALID") != std::string::npos || t.find("ANULAD") != std::string::npos;
}

// The keys of the records of one list of a work state into `claves`, those of its annulled
// records also into `anulados`.
void claves_lista(const ordered_json& sesion, const char* lista, ordered_json& claves,
                  ordered_json& anulados, std::unordered_set<std::string>& vistos_anulados) {
    claves = ordered_json::array();
    const auto regs = sesion.find(lista);
    if (regs == sesion.end() || !regs->is_array()) return;
    std::unordered_set<std::string> vistas;
    for (const auto& d : *regs) {
        if (!d.is_object()) continue;
        agregar(claves, vistas, d, "codigoGen");
        agregar(claves, vistas, d, "numControl");
        if (!anulado(d)) continue;
        agregar(anulados, vistos_anulados, d, "codigoGen");
        agregar(anulados, vistos_anulados, d, "numControl");
    }
}

// The keys of a month's work state: its purchases, its sales and those of either it kept
// annulled; false when it cannot be read.
bool claves_de(const fs::path& mes_dir, ordered_json& claves, ordered_json& ventas,
               ordered_json& anulados) {
    const fs::path archivo = mes_dir / "_sesion.json";
    std::error_code ec;
    if (fs::symlink_status(archivo, ec).type() != fs::file_type::regular) return false;
    const auto tam = fs::file_size(archivo, ec);
    if (ec || tam > MAX_BYTES_SESION) return false;
    const auto bytes = _leer_archivo(archivo.string());
    ordered_json sesion;
    if (!bytes || !_parse_json(_utf8_seguro(*bytes), sesion) || !sesion.is_object()) return false;
    anulados = ordered_json::array();
    std::unordered_set<std::string> vistos_anulados;
    claves_lista(sesion, "docs", claves, anulados, vistos_anulados);
    claves_lista(sesion, "ventas", ventas, anulados, vistos_anulados);
    return true;
}

}  // namespace

ordered_json _arch_declarados(const ordered_json& contrib, const std::string& nit) {
    if (!_fijado(contrib) || !contrib.is_string())
        return {{"ok", false}, {"mensaje", "Falta el contribuyente."}};
    const std::vector<std::string> nombres = _arch_carpetas_nit(contrib, nit);
    const fs::path raiz = _arch_base();
    // Every month of the taxpayer's folders, each from the first folder that holds it (the one
    // its work state is read from and a new save replaces), newest first.
    struct Mes {
        std::string anio, carpeta, contribuyente;
    };
    std::map<std::pair<std::string, std::string>, Mes, std::greater<>> todos;
    for (const std::string& nombre : nombres) {
        const fs::path dir = raiz / nombre;
        std::error_code ec;
        if (!fs::is_directory(dir, ec) || !_arch_dentro(dir.string())) continue;
        for (const auto& anio : carpetas(dir)) {
            if (!es_anio(anio)) continue;
            for (const auto& mes : carpetas(dir / anio)) {
                const std::string mm = mes_de(mes);
                if (!mm.empty()) todos.emplace(std::make_pair(anio, mm), Mes{anio, mes, nombre});
            }
        }
    }
    ordered_json meses = ordered_json::array();
    for (const auto& [clave, m] : todos) {
        ordered_json claves, ventas, anulados;
        if (!claves_de(raiz / m.contribuyente / m.anio / m.carpeta, claves, ventas, anulados))
            continue;
        meses.push_back({{"anio", m.anio},
                         {"mes", clave.second},
                         {"carpeta", m.carpeta},
                         {"contribuyente", m.contribuyente},
                         {"claves", std::move(claves)},
                         {"ventas", std::move(ventas)},
                         {"anulados", std::move(anulados)}});
        if (meses.size() >= MAX_MESES_DECLARADOS) break;
    }
    return {{"ok", true},
            {"carpeta", nombres.empty() ? std::string() : nombres.front()},
            {"meses", std::move(meses)}};
}

}  // namespace velarix
