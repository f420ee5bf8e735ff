#include "archive/trabajo_pendiente.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/datos.h"
#include "archive/ventanas_trabajo.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "engine/hora.h"
#include "engine/json_acotado.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* DATOS_INCORRECTOS = "Datos del período incorrectos.";
constexpr const char* SIN_TRABAJO = "No hay trabajo sin archivar de ese período.";
constexpr std::size_t MAX_DIGITOS_NIT = 20;
constexpr std::size_t MAX_PERFIL = 64;
constexpr const char* SIN_NIT = "sin-nit";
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
    std::string archivo() const {
        return titular() + "_" + texto_anio() + "-" + texto_mes() + ".json";
    }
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
    if (nit.is_string()) {
        for (char ch : nit.get_ref<const std::string&>())
            if (ch >= '0' && ch <= '9') c.nit += ch;
    } else if (nit.is_number_unsigned() || nit.is_number_integer()) {
        c.nit = nit.dump();
        if (c.nit.front() == '-') return std::nullopt;
    } else if (_fijado(nit)) {
        return std::nullopt;
    }
    if (c.nit.size() > MAX_DIGITOS_NIT) return std::nullopt;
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

// The first line of a saved file: what the offer shows, read without the lists below it.
std::optional<ordered_json> cabecera_de(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::string linea;
    if (!f || !std::getline(f, linea)) return std::nullopt;
    ordered_json c;
    if (!_parse_json(_utf8_seguro(linea), c) || !c.is_object()) return std::nullopt;
    return c;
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

bool es_archivo_propio(const fs::path& ruta) {
    std::error_code ec;
    return fs::symlink_status(ruta, ec).type() == fs::file_type::regular;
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
    const ordered_json& contribuyente = _valor_de(pedido, "contribuyente");
    if (!trabajo.is_object())
        return {{"ok", false}, {"mensaje", "El trabajo del período no trae sus registros."}};
    const std::size_t compras = largo_lista(trabajo, "docs");
    const std::size_t ventas = largo_lista(trabajo, "ventas");
    const ordered_json cabecera = {
        {"version", 1},
        {"nit", c->nit},
        {"perfil", c->perfil},
        {"anio", c->texto_anio()},
        {"mes", c->texto_mes()},
        {"contribuyente", contribuyente.is_string() ? contribuyente : ordered_json("")},
        {"guardado", _hora_utc("%Y-%m-%dT%H:%M:%SZ")},
        {"compras", compras},
        {"ventas", ventas}};
    std::string texto = volcado(cabecera);
    texto += '\n';
    texto += volcado(trabajo);
    texto += '\n';
    std::lock_guard<std::mutex> g(cerrojo());
    if (!_ventana_tomar(c->archivo(), ventana_de(pedido)))
        return {{"ok", false}, {"ocupado", true}, {"mensaje", OCUPADO}};
    const std::string dir = _trab_dir();
    if (!_escribir_archivo_atomico((fs::path(dir) / c->archivo()).string(), texto))
        return {{"ok", false},
                {"mensaje",
                 "No se pudo escribir el trabajo sin archivar en el disco; lo guardado antes "
                 "quedó como estaba."}};
    return {{"ok", true}, {"compras", compras}, {"ventas", ventas}};
}

ordered_json _trab_leer(const ordered_json& pedido) {
    const auto c = clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    const fs::path ruta = fs::path(_trab_dir()) / c->archivo();
    std::optional<std::string> bytes;
    {
        std::lock_guard<std::mutex> g(cerrojo());
        if (es_archivo_propio(ruta)) bytes = _leer_archivo(ruta.string());
    }
    if (!bytes) return {{"ok", false}, {"mensaje", SIN_TRABAJO}};
    const std::size_t fin = bytes->find('\n');
    ordered_json cabecera, trabajo;
    if (fin == std::string::npos ||
        !_parse_json(_utf8_seguro(std::string_view(*bytes).substr(0, fin)), cabecera) ||
        !cabecera.is_object() ||
        !_parse_json(_utf8_seguro(std::string_view(*bytes).substr(fin + 1)), trabajo) ||
        !trabajo.is_object())
        return {
            {"ok", false},
            {"mensaje", "El trabajo sin archivar de ese período está dañado y no se puede leer."}};
    bytes.reset();
    ordered_json r = {{"ok", true}};
    for (const char* k : {"nit", "anio", "mes", "contribuyente", "guardado", "compras", "ventas"})
        r[k] = _valor_de(cabecera, k);
    r["perfil"] = c->perfil;
    r["trabajo"] = std::move(trabajo);
    return r;
}

ordered_json _trab_lista(const ordered_json& pedido) {
    const std::string ventana = ventana_de(pedido);
    const fs::path dir = _trab_dir();
    std::vector<std::pair<std::string, fs::path>> nombres;
    std::vector<fs::path> restos;
    std::error_code ec;
    std::lock_guard<std::mutex> g(cerrojo());
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (clave_del_archivo(n) && es_archivo_propio(it->path()))
            nombres.emplace_back(n, it->path());
        else if (_es_temporal(n) && es_archivo_propio(it->path()))
            restos.push_back(it->path());
    }
    // A save that never ended (the engine was killed while writing) left only its temporary
    // file; no save is under way while the lock is held.
    for (const fs::path& r : restos) fs::remove(r, ec);
    std::sort(nombres.begin(), nombres.end());
    ordered_json lista = ordered_json::array();
    for (const auto& [n, ruta] : nombres) {
        const auto c = clave_del_archivo(n);
        const auto cab = cabecera_de(ruta);
        if (!cab) continue;
        lista.push_back({{"nit", c->nit},
                         {"perfil", c->perfil},
                         {"anio", c->texto_anio()},
                         {"mes", c->texto_mes()},
                         {"contribuyente", _valor_de(*cab, "contribuyente")},
                         {"guardado", _valor_de(*cab, "guardado")},
                         {"compras", _valor_de(*cab, "compras")},
                         {"ventas", _valor_de(*cab, "ventas")},
                         {"ocupado", _ventana_ajena(n, ventana)}});
    }
    return {{"ok", true}, {"trabajos", lista}};
}

ordered_json _trab_descartar(const ordered_json& pedido) {
    const auto c = clave_del_pedido(pedido);
    if (!c) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    std::lock_guard<std::mutex> g(cerrojo());
    const std::string ventana = ventana_de(pedido);
    if (_ventana_ajena(c->archivo(), ventana))
        return {{"ok", false}, {"ocupado", true}, {"mensaje", OCUPADO}};
    _ventana_soltar(c->archivo(), ventana);
    std::error_code ec;
    const bool habia = fs::remove(fs::path(_trab_dir()) / c->archivo(), ec);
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
    if (!_ventana_tomar(c->archivo(), ventana))
        return {{"ok", false}, {"ocupado", true}, {"mensaje", OCUPADO}};
    return {{"ok", true}};
}

}  // namespace velarix
