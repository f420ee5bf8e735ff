#include "archive/trabajo_pendiente.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archive/clave_trabajo.h"
#include "archive/datos.h"
#include "archive/lectura_trabajo.h"
#include "archive/tramos_trabajo.h"
#include "archive/ventanas_trabajo.h"
#include "engine/claves_json.h"
#include "engine/hora.h"
#include "engine/json_texto.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* DATOS_INCORRECTOS = "Datos del período incorrectos.";
constexpr const char* SIN_REGISTROS = "El trabajo del período no trae sus registros.";
// The months a copy's records are counted by, at most (ten years of them).
constexpr std::size_t MAX_MESES = 120;
constexpr const char* OCUPADO =
    "Otra ventana de Velarix abierta está guardando ese trabajo sin archivar: siga en aquella "
    "ventana, o ciérrela y vuelva a intentarlo aquí.";

// Saves of one period come one after the other from the page, but a reload can leave the old
// page's last save crossing the new page's first one.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

std::size_t largo_lista(const ordered_json& trabajo, const char* k) {
    const ordered_json* v = _clave(trabajo, k);
    return v && v->is_array() ? v->size() : 0;
}

std::string volcado(const ordered_json& v) {
    return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The id of the page's window that sends the request; empty when it names none.
std::string ventana_de(const ordered_json& pedido) {
    const ordered_json& v = _valor_de(pedido, "ventana");
    if (!v.is_string()) return "";
    const std::string& t = v.get_ref<const std::string&>();
    return t.size() <= 64 ? t : "";
}

// The folder of a key's pieces, created private when missing; empty when it cannot be.
std::string carpeta_creada(const fs::path& dir, const ClaveTrabajo& c) {
    const fs::path carpeta = dir / c.carpeta();
    if (!_crear_carpeta_privada(carpeta.string()) || !_trab_carpeta_propia(carpeta.string()))
        return "";
    return carpeta.string();
}

// Removes a key's pieces, index and all; the folder is never followed if it is a link.
void quitar_tramos(const fs::path& dir, const ClaveTrabajo& c, std::error_code& ec) {
    const fs::path carpeta = dir / c.carpeta();
    std::error_code visto;
    const fs::file_type tipo = fs::symlink_status(carpeta, visto).type();
    if (tipo == fs::file_type::directory)
        fs::remove_all(carpeta, ec);
    else if (tipo == fs::file_type::symlink)
        fs::remove(carpeta, ec);
}

std::optional<std::string> serie_de(const ordered_json& pedido) {
    const ordered_json& s = _valor_de(pedido, "serie");
    if (!s.is_string() || !_serie_valida(s.get_ref<const std::string&>())) return std::nullopt;
    return s.get<std::string>();
}

// A piece number: a JSON whole number from 0 to TRAMO_MAX.
std::optional<long long> numero_de_tramo(const ordered_json& v) {
    if (!v.is_number() || !_trab_entero(v)) return std::nullopt;
    const long long n = *_trab_entero(v);
    if (n < 0 || n > TRAMO_MAX) return std::nullopt;
    return n;
}

// A list of records of a piece: absent means none.
const ordered_json* lista_de(const ordered_json& pedido, const char* k) {
    static const ordered_json vacia = ordered_json::array();
    const ordered_json& v = _valor_de(pedido, k);
    if (v.is_null()) return &vacia;
    return v.is_array() ? &v : nullptr;
}

// "aaaa-mm" with a month from 01 to 12.
bool es_mes(const std::string& k) {
    if (k.size() != 7 || k[4] != '-') return false;
    for (std::size_t i = 0; i < k.size(); ++i)
        if (i != 4 && (k[i] < '0' || k[i] > '9')) return false;
    const int m = (k[5] - '0') * 10 + (k[6] - '0');
    return m >= 1 && m <= 12;
}

// The records of a copy by month as the page counted them: the valid entries of an object of
// "aaaa-mm" to a whole number, at most MAX_MESES; nothing when the request carries none.
std::optional<ordered_json> meses_de(const ordered_json& pedido) {
    const ordered_json& v = _valor_de(pedido, "meses");
    if (!v.is_object()) return std::nullopt;
    ordered_json r = ordered_json::object();
    for (const auto& [k, n] : v.items()) {
        const auto cuenta = n.is_number() ? _trab_entero(n) : std::nullopt;
        if (!es_mes(k) || !cuenta || *cuenta <= 0 || r.size() >= MAX_MESES) continue;
        r[k] = *cuenta;
    }
    return r;
}

// The time of a write as "guardado" tells it.
std::string ahora_guardado() { return _hora_utc("%Y-%m-%dT%H:%M:%SZ"); }

ordered_json cabecera_de_copia(const ClaveTrabajo& c, const ordered_json& contribuyente) {
    return {{"version", 1},
            {"nit", c.nit},
            {"perfil", c.perfil},
            {"anio", c.texto_anio()},
            {"mes", c.texto_mes()},
            {"contribuyente", contribuyente.is_string() ? contribuyente : ordered_json("")},
            {"guardado", ahora_guardado()}};
}

const ordered_json& ocupado() {
    static const ordered_json r = {{"ok", false}, {"ocupado", true}, {"mensaje", OCUPADO}};
    return r;
}

const ordered_json& no_escrito() {
    static const ordered_json r = {
        {"ok", false},
        {"mensaje",
         "No se pudo escribir el trabajo sin archivar en el disco; lo guardado antes quedó "
         "como estaba."}};
    return r;
}

}  // namespace

std::string _trab_dir() {
    const fs::path d = fs::path(_datos_base()) / "Trabajo sin archivar";
    _crear_carpeta_privada(d.string());
    return d.string();
}

ordered_json _trab_guardar(const ordered_json& pedido) {
    const auto c = _trab_clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    const ordered_json& trabajo = _valor_de(pedido, "trabajo");
    if (!trabajo.is_object()) return {{"ok", false}, {"mensaje", SIN_REGISTROS}};
    const std::size_t compras = largo_lista(trabajo, "docs");
    const std::size_t ventas = largo_lista(trabajo, "ventas");
    ordered_json cabecera = cabecera_de_copia(*c, _valor_de(pedido, "contribuyente"));
    cabecera["compras"] = compras;
    cabecera["ventas"] = ventas;
    std::string texto = volcado(cabecera);
    texto += '\n';
    texto += volcado(trabajo);
    texto += '\n';
    std::lock_guard<std::mutex> g(cerrojo());
    if (!_ventana_tomar(c->archivo(), ventana_de(pedido))) return ocupado();
    const fs::path dir = _trab_dir();
    if (!_escribir_archivo_atomico((dir / c->archivo()).string(), texto)) return no_escrito();
    // The whole month just written is the copy now: pieces of an earlier one would only be
    // read in its place.
    std::error_code ec;
    quitar_tramos(dir, *c, ec);
    return {{"ok", true}, {"compras", compras}, {"ventas", ventas}};
}

ordered_json _trab_tramo(const ordered_json& pedido) {
    const auto c = _trab_clave_del_pedido(pedido);
    const auto serie = serie_de(pedido);
    const auto n = numero_de_tramo(_valor_de(pedido, "tramo"));
    if (!c || !serie || !n) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    const ordered_json* docs = lista_de(pedido, "docs");
    const ordered_json* ventas = lista_de(pedido, "ventas");
    if (!docs || !ventas) return {{"ok", false}, {"mensaje", SIN_REGISTROS}};
    std::lock_guard<std::mutex> g(cerrojo());
    if (!_ventana_tomar(c->archivo(), ventana_de(pedido))) return ocupado();
    const fs::path dir = _trab_dir();
    const std::string carpeta = carpeta_creada(dir, *c);
    if (carpeta.empty()) return no_escrito();
    // A piece the committed index names is part of the copy as soon as it is written, and the
    // index keeps its counts and the time for the listing.
    auto indice = _tramos_leer_indice(carpeta);
    auto it = indice && indice->serie == *serie
                  ? std::find_if(indice->tramos.begin(), indice->tramos.end(),
                                 [&](const CuentaTramo& t) { return t.tramo == *n; })
                  : std::vector<CuentaTramo>::iterator();
    const bool nombrado = indice && indice->serie == *serie && it != indice->tramos.end();
    if (nombrado) indice->cabecera["guardado"] = ahora_guardado();
    if (docs->empty() && ventas->empty()) {
        // Named no more first: a removal that then fails leaves a piece no index names, which
        // the next index takes away.
        if (!nombrado)
            return _tramo_escribir(carpeta, *serie, *n, *docs, *ventas) ? ordered_json{{"ok", true}}
                                                                        : no_escrito();
        indice->tramos.erase(it);
        if (!_tramos_escribir_indice(carpeta, *indice)) return no_escrito();
        _tramo_escribir(carpeta, *serie, *n, *docs, *ventas);
        return {{"ok", true}};
    }
    if (!_tramo_escribir(carpeta, *serie, *n, *docs, *ventas)) return no_escrito();
    if (!nombrado) return {{"ok", true}};
    *it = {*n, docs->size(), ventas->size()};
    if (!_tramos_escribir_indice(carpeta, *indice))
        return {{"ok", false},
                {"mensaje",
                 "El tramo del trabajo sin archivar se escribió, pero su índice no se pudo "
                 "poner al día; vuelva a enviarlo."}};
    return {{"ok", true}};
}

ordered_json _trab_indice(const ordered_json& pedido) {
    const auto c = _trab_clave_del_pedido(pedido);
    const auto serie = serie_de(pedido);
    const ordered_json& tramos = _valor_de(pedido, "tramos");
    if (!c || !serie || !tramos.is_array()) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    std::vector<long long> numeros;
    std::set<long long> vistos;
    for (const ordered_json& t : tramos) {
        const auto n = numero_de_tramo(t);
        if (!n || !vistos.insert(*n).second) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
        numeros.push_back(*n);
    }
    ordered_json otros = ordered_json::object();
    for (const auto& [k, debe_ser_lista] : {std::pair{"saldos", false}, {"bandejaMH", true}}) {
        const ordered_json& v = _valor_de(pedido, k);
        if (v.is_null()) continue;
        if (debe_ser_lista ? !v.is_array() : !v.is_object())
            return {{"ok", false}, {"mensaje", SIN_REGISTROS}};
        otros[k] = v;
    }
    IndiceTramos indice;
    indice.cabecera = cabecera_de_copia(*c, _valor_de(pedido, "contribuyente"));
    if (auto meses = meses_de(pedido)) indice.cabecera["meses"] = std::move(*meses);
    indice.serie = *serie;
    indice.otros = _texto_json(otros);
    std::lock_guard<std::mutex> g(cerrojo());
    if (!_ventana_tomar(c->archivo(), ventana_de(pedido))) return ocupado();
    const fs::path dir = _trab_dir();
    const std::string carpeta = carpeta_creada(dir, *c);
    if (carpeta.empty()) return no_escrito();
    for (long long n : numeros) {
        const auto cuenta = _tramo_cuenta(carpeta, *serie, n);
        if (!cuenta)
            return {{"ok", false},
                    {"mensaje", "Falta el tramo " + std::to_string(n) +
                                    " del trabajo sin archivar; lo guardado antes quedó como "
                                    "estaba."}};
        indice.tramos.push_back(*cuenta);
    }
    if (!_tramos_escribir_indice(carpeta, indice)) return no_escrito();
    // The index just written is the copy: what else lies there would never be read again.
    _tramos_podar(carpeta, *serie, indice.tramos);
    std::error_code ec;
    fs::remove(dir / c->archivo(), ec);
    return {{"ok", true},
            {"compras", indice.cabecera["compras"]},
            {"ventas", indice.cabecera["ventas"]}};
}

std::string _trab_leer(const ordered_json& pedido) {
    const auto c = _trab_clave_del_pedido(pedido);
    if (!c) return _texto_json({{"ok", false}, {"mensaje", DATOS_INCORRECTOS}});
    const fs::path dir = _trab_dir();
    std::lock_guard<std::mutex> g(cerrojo());
    return _trab_leer_copia(dir.string(), *c);
}

ordered_json _trab_lista(const ordered_json& pedido) {
    const std::string ventana = ventana_de(pedido);
    const fs::path dir = _trab_dir();
    std::map<std::string, ClaveTrabajo> claves;
    std::vector<fs::path> restos, carpetas;
    std::error_code ec;
    std::lock_guard<std::mutex> g(cerrojo());
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (auto c = _trab_clave_del_archivo(n); c && _trab_archivo_propio(it->path().string())) {
            claves.emplace(c->archivo(), *c);
        } else if (auto k = _trab_clave_de_carpeta(n);
                   k && _trab_carpeta_propia(it->path().string())) {
            claves.emplace(k->archivo(), *k);
            carpetas.push_back(it->path());
        } else if (_es_temporal(n) && _trab_archivo_propio(it->path().string())) {
            restos.push_back(it->path());
        }
    }
    // A save that never ended (the engine was killed while writing) left only its temporary
    // file; no save is under way while the lock is held.
    for (const fs::path& r : restos) fs::remove(r, ec);
    for (const fs::path& p : carpetas) _tramos_limpiar_restos(p.string());
    ordered_json lista = ordered_json::array();
    for (const auto& [n, c] : claves) {
        const FormaTrabajo forma = _trab_forma(dir.string(), c);
        const auto cab =
            forma == FormaTrabajo::tramos
                ? _trab_primera_linea(_tramos_indice_ruta((dir / c.carpeta()).string()))
            : forma == FormaTrabajo::entera ? _trab_primera_linea((dir / c.archivo()).string())
                                            : std::nullopt;
        if (!cab) continue;
        ordered_json e = {{"nit", c.nit},
                          {"perfil", c.perfil},
                          {"anio", c.texto_anio()},
                          {"mes", c.texto_mes()},
                          {"contribuyente", _valor_de(*cab, "contribuyente")},
                          {"guardado", _valor_de(*cab, "guardado")},
                          {"compras", _valor_de(*cab, "compras")},
                          {"ventas", _valor_de(*cab, "ventas")},
                          {"ocupado", _ventana_ajena(n, ventana)}};
        // What period its records belong to, for a copy whose index counted them.
        if (const ordered_json& meses = _valor_de(*cab, "meses"); meses.is_object())
            e["meses"] = meses;
        lista.push_back(std::move(e));
    }
    return {{"ok", true}, {"trabajos", lista}};
}

ordered_json _trab_descartar(const ordered_json& pedido) {
    const auto c = _trab_clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    std::lock_guard<std::mutex> g(cerrojo());
    const std::string ventana = ventana_de(pedido);
    if (_ventana_ajena(c->archivo(), ventana)) return ocupado();
    _ventana_soltar(c->archivo(), ventana);
    const fs::path dir = _trab_dir();
    const bool habia = _trab_forma(dir.string(), *c) != FormaTrabajo::ninguna;
    std::error_code ec;
    fs::remove(dir / c->archivo(), ec);
    if (!ec) quitar_tramos(dir, *c, ec);
    if (ec)
        return {{"ok", false},
                {"mensaje", "No se pudo descartar el trabajo sin archivar: " +
                                std::string(_primeros_caracteres(ec.message(), 90))}};
    return {{"ok", true}, {"descartado", habia}};
}

ordered_json _trab_latido(const ordered_json& pedido) {
    const std::string ventana = ventana_de(pedido);
    if (ventana.empty()) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    if (_valor_de(pedido, "anio").is_null()) {
        _ventana_soltar("", ventana);
        return {{"ok", true}};
    }
    const auto c = _trab_clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    if (!_ventana_tomar(c->archivo(), ventana)) return ocupado();
    return {{"ok", true}};
}

}  // namespace velarix
