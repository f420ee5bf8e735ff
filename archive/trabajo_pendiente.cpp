#include "archive/trabajo_pendiente.h"

#include <algorithm>
#include <cctype>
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

#include "archive/datos.h"
#include "archive/nit.h"
#include "archive/tramos_trabajo.h"
#include "archive/ventanas_trabajo.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "engine/hora.h"
#include "engine/json_acotado.h"
#include "engine/json_texto.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* DATOS_INCORRECTOS = "Datos del período incorrectos.";
constexpr const char* SIN_TRABAJO = "No hay trabajo sin archivar de ese período.";
constexpr const char* DANADO =
    "El trabajo sin archivar de ese período está dañado y no se puede leer.";
constexpr const char* SIN_REGISTROS = "El trabajo del período no trae sus registros.";
constexpr std::size_t MAX_PERFIL = 64;
constexpr const char* SIN_NIT = "sin-nit";
constexpr const char* SUFIJO_TRAMOS = ".tramos";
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

// The taxpayer, year and month a request names, and the file they give.
struct Clave {
    std::string nit;     // digits only; empty without a NIT
    std::string perfil;  // without a NIT, the page's own id of the taxpayer's profile
    int anio = 0;
    int mes = 0;

    std::string texto_anio() const {
        std::string s = std::to_string(anio);
        return std::string(4 - std::min<std::size_t>(4, s.size()), '0') + s;
    }
    std::string texto_mes() const { return (mes < 10 ? "0" : "") + std::to_string(mes); }
    // Without a NIT the profile id goes in hexadecimal, so that any id gives a plain name and
    // two profiles never share a file.
    std::string titular() const {
        if (!nit.empty()) return nit;
        std::string t = SIN_NIT;
        if (perfil.empty()) return t;
        static const char* hex = "0123456789abcdef";
        t += '-';
        for (unsigned char ch : perfil) {
            t += hex[ch >> 4];
            t += hex[ch & 15];
        }
        return t;
    }
    std::string base() const { return titular() + "_" + texto_anio() + "-" + texto_mes(); }
    std::string archivo() const { return base() + ".json"; }
    // The folder of the copy kept in pieces.
    std::string carpeta() const { return base() + SUFIJO_TRAMOS; }
};

// A whole number from a JSON number or a text of decimal digits with blanks around it.
std::optional<long long> entero(const ordered_json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d != static_cast<double>(static_cast<long long>(d))) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    std::size_t i = 0, j = s.size();
    while (i < j && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (j > i && std::isspace(static_cast<unsigned char>(s[j - 1]))) --j;
    if (i == j || j - i > 6) return std::nullopt;
    long long n = 0;
    for (std::size_t k = i; k < j; ++k) {
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
        n = n * 10 + (s[k] - '0');
    }
    return n;
}

std::optional<Clave> clave_de(const ordered_json& nit, const ordered_json& anio,
                              const ordered_json& mes, const ordered_json& perfil = nullptr) {
    Clave c;
    const std::optional<std::string> digitos = _nit_digitos(nit);
    if (!digitos) return std::nullopt;
    c.nit = *digitos;
    if (c.nit.empty() && perfil.is_string()) {
        c.perfil = perfil.get<std::string>();
        if (c.perfil.size() > MAX_PERFIL ||
            !std::all_of(c.perfil.begin(), c.perfil.end(),
                         [](char ch) { return ch > ' ' && ch < 127; }))
            return std::nullopt;
    } else if (c.nit.empty() && _fijado(perfil)) {
        return std::nullopt;
    }
    const auto a = entero(anio), m = entero(mes);
    if (!a || !m || *a < 1 || *a > 9999 || *m < 1 || *m > 12) return std::nullopt;
    c.anio = static_cast<int>(*a);
    c.mes = static_cast<int>(*m);
    return c;
}

// The file name of a saved work back to its key; nothing for any other name.
std::optional<Clave> clave_del_archivo(const std::string& nombre) {
    const std::size_t guion_bajo = nombre.rfind('_');
    if (guion_bajo == std::string::npos || nombre.size() != guion_bajo + 13 ||
        nombre.compare(guion_bajo + 8, 5, ".json") != 0 || nombre[guion_bajo + 5] != '-')
        return std::nullopt;
    const std::string nit = nombre.substr(0, guion_bajo);
    const auto digitos = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    std::string perfil;
    const std::string con_perfil = std::string(SIN_NIT) + "-";
    if (nit.rfind(con_perfil, 0) == 0) {
        const std::string hex = nit.substr(con_perfil.size());
        if (hex.empty() || hex.size() % 2 || hex.size() > 2 * MAX_PERFIL) return std::nullopt;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const auto valor = [](char ch) {
                return ch >= '0' && ch <= '9'   ? ch - '0'
                       : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                                : -1;
            };
            const int alto = valor(hex[i]), bajo = valor(hex[i + 1]);
            if (alto < 0 || bajo < 0) return std::nullopt;
            perfil += static_cast<char>(alto * 16 + bajo);
        }
    } else if (nit != SIN_NIT && (nit.empty() || nit.size() > MAX_DIGITOS_NIT || !digitos(nit))) {
        return std::nullopt;
    }
    const bool sin_nit = nit.rfind(SIN_NIT, 0) == 0;
    auto c = clave_de(sin_nit ? ordered_json("") : ordered_json(nit),
                      ordered_json(nombre.substr(guion_bajo + 1, 4)),
                      ordered_json(nombre.substr(guion_bajo + 6, 2)),
                      perfil.empty() ? ordered_json(nullptr) : ordered_json(perfil));
    if (c && c->archivo() != nombre) return std::nullopt;
    return c;
}

std::size_t largo_lista(const ordered_json& trabajo, const char* k) {
    const ordered_json* v = _clave(trabajo, k);
    return v && v->is_array() ? v->size() : 0;
}

std::string volcado(const ordered_json& v) {
    return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<Clave> clave_del_pedido(const ordered_json& pedido) {
    return clave_de(_valor_de(pedido, "nit"), _valor_de(pedido, "anio"), _valor_de(pedido, "mes"),
                    _valor_de(pedido, "perfil"));
}

// The id of the page's window that sends the request; empty when it names none.
std::string ventana_de(const ordered_json& pedido) {
    const ordered_json& v = _valor_de(pedido, "ventana");
    if (!v.is_string()) return "";
    const std::string& t = v.get_ref<const std::string&>();
    return t.size() <= 64 ? t : "";
}

bool es_archivo_propio(const fs::path& ruta) { return _trab_archivo_propio(ruta.string()); }

bool es_carpeta_propia(const fs::path& ruta) {
    std::error_code ec;
    return fs::symlink_status(ruta, ec).type() == fs::file_type::directory;
}

// The key of a folder of pieces from its name; nothing for any other name.
std::optional<Clave> clave_de_carpeta(const std::string& nombre) {
    const std::string sufijo = SUFIJO_TRAMOS;
    if (nombre.size() <= sufijo.size() ||
        nombre.compare(nombre.size() - sufijo.size(), sufijo.size(), sufijo) != 0)
        return std::nullopt;
    auto c = clave_del_archivo(nombre.substr(0, nombre.size() - sufijo.size()) + ".json");
    if (c && c->carpeta() != nombre) return std::nullopt;
    return c;
}

// Which of a key's copies "leer" and "lista" see: the whole file of a single save, or the
// pieces its index names. Both lie there only when the engine stopped between writing one
// and removing the other: the later write is the copy.
enum class Forma { ninguna, entera, tramos };

Forma forma_de(const fs::path& dir, const Clave& c) {
    const fs::path entera = dir / c.archivo();
    const fs::path carpeta = dir / c.carpeta();
    const bool hay_entera = es_archivo_propio(entera);
    const bool hay_tramos = es_carpeta_propia(carpeta) && _tramos_hay_indice(carpeta.string());
    if (hay_entera && hay_tramos) {
        std::error_code e1, e2;
        const auto t_entera = fs::last_write_time(entera, e1);
        const auto t_tramos = fs::last_write_time(_tramos_indice_ruta(carpeta.string()), e2);
        return !e1 && !e2 && t_entera > t_tramos ? Forma::entera : Forma::tramos;
    }
    return hay_tramos ? Forma::tramos : hay_entera ? Forma::entera : Forma::ninguna;
}

// The folder of a key's pieces, created private when missing; empty when it cannot be.
std::string carpeta_creada(const fs::path& dir, const Clave& c) {
    const fs::path carpeta = dir / c.carpeta();
    if (!_crear_carpeta_privada(carpeta.string()) || !es_carpeta_propia(carpeta)) return "";
    return carpeta.string();
}

// Removes a key's pieces, index and all; the folder is never followed if it is a link.
void quitar_tramos(const fs::path& dir, const Clave& c, std::error_code& ec) {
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
    if (!v.is_number() || !entero(v)) return std::nullopt;
    const long long n = *entero(v);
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
        const auto cuenta = n.is_number() ? entero(n) : std::nullopt;
        if (!es_mes(k) || !cuenta || *cuenta <= 0 || r.size() >= MAX_MESES) continue;
        r[k] = *cuenta;
    }
    return r;
}

// The time of a write as "guardado" tells it.
std::string ahora_guardado() { return _hora_utc("%Y-%m-%dT%H:%M:%SZ"); }

ordered_json cabecera_de_copia(const Clave& c, const ordered_json& contribuyente) {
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

// The reply of "leer" for a copy kept in pieces, as text: the pieces go into it one by one, so
// that no more than the reply and one piece is held at a time.
std::string leer_tramos(const fs::path& carpeta, const Clave& c) {
    const std::string dir = carpeta.string();
    const auto indice = _tramos_leer_indice(dir);
    if (!indice) return _texto_json({{"ok", false}, {"mensaje", DANADO}});
    const Ensamblado e = _tramos_validar(dir, *indice);
    ordered_json r = {{"ok", true}};
    for (const char* k : {"nit", "anio", "mes", "contribuyente", "guardado"})
        r[k] = _valor_de(indice->cabecera, k);
    r["compras"] = e.compras;
    r["ventas"] = e.ventas;
    r["perfil"] = c.perfil;
    if (!e.malos.empty()) {
        std::string lista;
        for (long long n : e.malos) lista += (lista.empty() ? "" : ", ") + std::to_string(n);
        r["mensaje"] =
            "Una parte del trabajo sin archivar de ese período está dañada y se dejó "
            "fuera (tramos " +
            lista + ").";
    }
    std::string texto = _texto_json(r);
    texto.pop_back();  // the closing brace: the work goes after the last member
    // The reply's room taken once: grown as it fills it would be copied again and again.
    texto.reserve(texto.size() + e.bytes + indice->otros.size() + 64);
    texto += ", \"trabajo\": {\"version\": 1, \"docs\": [";
    _tramos_anexar(dir, *indice, e, false, texto);
    texto += "], \"ventas\": [";
    _tramos_anexar(dir, *indice, e, true, texto);
    texto += ']';
    const std::string_view otros = indice->otros;
    if (otros.size() > 2 && otros.front() == '{' && otros.back() == '}') {
        texto += ", ";
        texto += otros.substr(1, otros.size() - 2);
    }
    texto += "}}";
    return texto;
}

std::string leer_entera(const fs::path& ruta, const Clave& c) {
    std::optional<std::string> bytes;
    if (es_archivo_propio(ruta)) bytes = _leer_archivo(ruta.string());
    if (!bytes) return _texto_json({{"ok", false}, {"mensaje", SIN_TRABAJO}});
    const std::size_t fin = bytes->find('\n');
    ordered_json cabecera, trabajo;
    if (fin == std::string::npos ||
        !_parse_json(_utf8_seguro(std::string_view(*bytes).substr(0, fin)), cabecera) ||
        !cabecera.is_object() ||
        !_parse_json(_utf8_seguro(std::string_view(*bytes).substr(fin + 1)), trabajo) ||
        !trabajo.is_object())
        return _texto_json({{"ok", false}, {"mensaje", DANADO}});
    bytes.reset();
    ordered_json r = {{"ok", true}};
    for (const char* k : {"nit", "anio", "mes", "contribuyente", "guardado", "compras", "ventas"})
        r[k] = _valor_de(cabecera, k);
    r["perfil"] = c.perfil;
    r["trabajo"] = std::move(trabajo);
    return _texto_json(r);
}

}  // namespace

std::string _trab_dir() {
    const fs::path d = fs::path(_datos_base()) / "Trabajo sin archivar";
    _crear_carpeta_privada(d.string());
    return d.string();
}

ordered_json _trab_guardar(const ordered_json& pedido) {
    const auto c = clave_del_pedido(pedido);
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
    const auto c = clave_del_pedido(pedido);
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
    const auto c = clave_del_pedido(pedido);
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
    const auto c = clave_del_pedido(pedido);
    if (!c) return _texto_json({{"ok", false}, {"mensaje", DATOS_INCORRECTOS}});
    const fs::path dir = _trab_dir();
    std::lock_guard<std::mutex> g(cerrojo());
    if (forma_de(dir, *c) == Forma::tramos) return leer_tramos(dir / c->carpeta(), *c);
    return leer_entera(dir / c->archivo(), *c);
}

ordered_json _trab_lista(const ordered_json& pedido) {
    const std::string ventana = ventana_de(pedido);
    const fs::path dir = _trab_dir();
    std::map<std::string, Clave> claves;
    std::vector<fs::path> restos, carpetas;
    std::error_code ec;
    std::lock_guard<std::mutex> g(cerrojo());
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (auto c = clave_del_archivo(n); c && es_archivo_propio(it->path())) {
            claves.emplace(c->archivo(), *c);
        } else if (auto k = clave_de_carpeta(n); k && es_carpeta_propia(it->path())) {
            claves.emplace(k->archivo(), *k);
            carpetas.push_back(it->path());
        } else if (_es_temporal(n) && es_archivo_propio(it->path())) {
            restos.push_back(it->path());
        }
    }
    // A save that never ended (the engine was killed while writing) left only its temporary
    // file; no save is under way while the lock is held.
    for (const fs::path& r : restos) fs::remove(r, ec);
    for (const fs::path& p : carpetas) _tramos_limpiar_restos(p.string());
    ordered_json lista = ordered_json::array();
    for (const auto& [n, c] : claves) {
        const Forma forma = forma_de(dir, c);
        const auto cab =
            forma == Forma::tramos
                ? _trab_primera_linea(_tramos_indice_ruta((dir / c.carpeta()).string()))
            : forma == Forma::entera ? _trab_primera_linea((dir / c.archivo()).string())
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
    const auto c = clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    std::lock_guard<std::mutex> g(cerrojo());
    const std::string ventana = ventana_de(pedido);
    if (_ventana_ajena(c->archivo(), ventana)) return ocupado();
    _ventana_soltar(c->archivo(), ventana);
    const fs::path dir = _trab_dir();
    const bool habia = forma_de(dir, *c) != Forma::ninguna;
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
    const auto c = clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    if (!_ventana_tomar(c->archivo(), ventana)) return ocupado();
    return {{"ok", true}};
}

}  // namespace velarix
