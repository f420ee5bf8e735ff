/*
 * Stores a copy as piece files of three lines (header with counts, purchases, sales) and an index
 * file of two (header with the piece list, other members). Counts come cheaply from first lines,
 * while a full check runs each list through a counting SAX handler instead of building it.
 * Reassembly takes two passes: _tramos_validar totals the whole pieces and notes the bad ones in
 * an Ensamblado, then _tramos_anexar uses that result to splice the raw list text of the rest. The
 * folder must not change between the passes.
 */
#include "archive/tramos_trabajo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "engine/claves_json.h"
#include "engine/json_acotado.h"
#include "engine/json_texto.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* INDICE = "indice.json";
constexpr std::size_t MAX_SERIE = 64;

// Series "a" and piece 7 give "a.7.json". A valid series has no dot or slash, so the name stays
// inside the folder, is unique to that pair and cannot equal INDICE, which has a single dot.
std::string nombre_tramo(const std::string& serie, long long tramo) {
    return serie + "." + std::to_string(tramo) + ".json";
}

// Counts the items of a JSON list without building it: the text must be one list, whole.
class ContadorLista {
  public:
    bool null() { return valor(); }
    bool boolean(bool) { return valor(); }
    bool number_integer(ordered_json::number_integer_t) { return valor(); }
    bool number_unsigned(ordered_json::number_unsigned_t) { return valor(); }
    bool number_float(ordered_json::number_float_t, const std::string&) { return valor(); }
    bool string(std::string&) { return valor(); }
    bool binary(ordered_json::binary_t&) { return valor(); }
    bool start_object(std::size_t) { return abrir(false); }
    bool start_array(std::size_t) { return abrir(true); }
    bool end_object() { return cerrar(); }
    bool end_array() { return cerrar(); }
    // A key is not an item, and the value after it reports itself at a deeper level.
    bool key(std::string&) { return true; }
    template <class Excepcion>
    bool parse_error(std::size_t, const std::string&, const Excepcion&) {
        // Stops the parse, so sax_parse returns false and items_de_lista gives nothing.
        return false;
    }
    std::size_t items() const { return items_; }

  private:
    // Only values directly inside the outer list count. For [1, {"a": 2}, [3]] the result is 3:
    // the 1, the object and the inner list arrive at level 1, while 2 and 3 arrive at level 2. A
    // scalar at level 0 means the text is not a list, and returning false ends the parse.
    bool valor() {
        if (nivel_ == 1) ++items_;
        return nivel_ > 0;
    }
    bool abrir(bool lista) {
        if (nivel_ == 0 && !lista) return false;
        // Counted before the level rises, because a nested container is one item of the list
        // around it.
        if (nivel_ == 1) ++items_;
        if (++nivel_ > PROFUNDIDAD_JSON_MAX) return false;
        return true;
    }
    bool cerrar() {
        --nivel_;
        return true;
    }
    std::size_t nivel_ = 0;
    std::size_t items_ = 0;
};

// The number of items of the JSON list `texto`; nothing when it is not one whole list.
std::optional<std::size_t> items_de_lista(std::string_view texto) {
    try {
        ContadorLista c;
        // The final true is strict mode: text left over after the closing bracket makes the parse
        // fail.
        if (ordered_json::sax_parse(texto.begin(), texto.end(), &c,
                                    nlohmann::detail::input_format_t::json, true))
            return c.items();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A piece file as it lies on disk: the header line, then the list of purchases and the list
// of sales, one line each (views into the buffer it was read into).
struct TramoLeido {
    // Good only until the buffer is filled again, so they must be used before the next piece is
    // read.
    std::string_view docs, ventas;
    CuentaTramo cuenta;
};

// The whole file read into buf, which keeps its room from one piece to the next: fresh room
// for every piece would cost a new mapping and its page faults each time.
bool leer_en(const std::string& ruta, std::string& buf) {
    // Opening at the end lets tellg give the size, so the buffer is sized once before the read.
    std::ifstream f(ruta, std::ios::binary | std::ios::ate);
    if (!f) return false;
    const std::streamoff tam = f.tellg();
    if (tam < 0 || !f.seekg(0)) return false;
    buf.resize(static_cast<std::size_t>(tam));
    return static_cast<bool>(f.read(buf.data(), tam)) || tam == 0;
}

// The counts of a piece's header, when it is the header of that piece.
bool cuenta_de_cabecera(const ordered_json& c, const std::string& serie, long long tramo,
                        CuentaTramo& cuenta) {
    const ordered_json& s = _valor_de(c, "serie");
    const ordered_json& n = _valor_de(c, "tramo");
    const ordered_json& compras = _valor_de(c, "compras");
    const ordered_json& ventas = _valor_de(c, "ventas");
    // The header must repeat the series and number of the file name, so a piece lying under
    // another piece's name is refused. Counts must be unsigned, the form nlohmann gives a parsed
    // non-negative integer, so -1 fails here.
    if (!s.is_string() || s.get_ref<const std::string&>() != serie || !n.is_number_integer() ||
        n.get<long long>() != tramo || !compras.is_number_unsigned() ||
        !ventas.is_number_unsigned())
        return false;
    cuenta = {tramo, compras.get<std::size_t>(), ventas.get<std::size_t>()};
    return true;
}

// The piece read whole and checked: its header, and with `listas` both lists whole with the
// counts the header says.
std::optional<TramoLeido> leer_tramo(const std::string& dir, const std::string& serie,
                                     long long tramo, bool listas, std::string& buf) {
    const std::string ruta = (fs::path(dir) / nombre_tramo(serie, tramo)).string();
    if (!_trab_archivo_propio(ruta) || !leer_en(ruta, buf)) return std::nullopt;
    TramoLeido t;
    const std::string_view b = buf;
    const std::size_t a = b.find('\n');
    const std::size_t m = a == std::string_view::npos ? a : b.find('\n', a + 1);
    // Exactly three newlines are accepted, the last one ending the file, so a file cut short is
    // refused. In "H\nD\nV\n" (6 bytes) a is 1 and m is 3, which makes docs the 1 byte at 2 and
    // ventas the 1 byte at 4. No JSON text written to a piece may therefore contain a raw newline.
    if (m == std::string_view::npos || b.size() < m + 2 || b.back() != '\n' ||
        b.find('\n', m + 1) != b.size() - 1)
        return std::nullopt;
    ordered_json cabecera;
    if (!_parse_json(b.substr(0, a), cabecera) ||
        !cuenta_de_cabecera(cabecera, serie, tramo, t.cuenta))
        return std::nullopt;
    t.docs = b.substr(a + 1, m - a - 1);
    t.ventas = b.substr(m + 1, b.size() - m - 2);
    // An empty optional differs from any count, so a list that does not parse is refused along
    // with one of the wrong length.
    if (listas &&
        (items_de_lista(t.docs) != t.cuenta.compras || items_de_lista(t.ventas) != t.cuenta.ventas))
        return std::nullopt;
    return t;
}

// The items of a list's text as they stand between its brackets.
std::string_view interior(std::string_view lista) {
    const std::size_t a = lista.find('['), c = lista.rfind(']');
    // "[1, 2]" yields "1, 2", and "[]" has c equal to a + 1 and yields nothing. Trimming makes "[
    // ]" empty too, which _tramos_anexar relies on to avoid a stray comma.
    if (a == std::string_view::npos || c == std::string_view::npos || c <= a + 1) return {};
    std::string_view s = lista.substr(a + 1, c - a - 1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool _trab_archivo_propio(const std::string& ruta) {
    std::error_code ec;
    // symlink_status does not follow links, so a link reports its own type and fails the test. A
    // missing file also gives false, without throwing.
    return fs::symlink_status(ruta, ec).type() == fs::file_type::regular;
}

std::optional<ordered_json> _trab_primera_linea(const std::string& ruta) {
    if (!_trab_archivo_propio(ruta)) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    std::string linea;
    // getline reaches end of file only when no newline closes the line, so a header cut off midway
    // is refused.
    if (!f || !std::getline(f, linea) || f.eof()) return std::nullopt;
    ordered_json c;
    if (!_parse_json(_utf8_seguro(linea), c) || !c.is_object()) return std::nullopt;
    return c;
}

bool _serie_valida(std::string_view serie) {
    return !serie.empty() && serie.size() <= MAX_SERIE &&
           std::all_of(serie.begin(), serie.end(), [](char ch) {
               // Plain ASCII ranges keep the answer independent of the locale, which matters
               // because the series becomes part of a file name.
               return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                      (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
           });
}

bool _tramo_escribir(const std::string& dir, const std::string& serie, long long tramo,
                     const ordered_json& docs, const ordered_json& ventas) {
    const fs::path ruta = fs::path(dir) / nombre_tramo(serie, tramo);
    // Removing a piece that does not exist sets no error and counts as success. An index that
    // still names the removed piece must be rewritten, or _tramos_validar will list its number in
    // malos.
    if (docs.empty() && ventas.empty()) {
        std::error_code ec;
        fs::remove(ruta, ec);
        return !ec;
    }
    // These sizes are what leer_tramo later compares with the parsed lists. Both values must be
    // arrays, since reading back accepts nothing else.
    const ordered_json cabecera = {
        {"serie", serie}, {"tramo", tramo}, {"compras", docs.size()}, {"ventas", ventas.size()}};
    std::string texto = _texto_json(cabecera);
    texto += '\n';
    texto += _texto_json(docs);
    texto += '\n';
    texto += _texto_json(ventas);
    texto += '\n';
    return _escribir_archivo_atomico(ruta.string(), texto);
}

std::optional<CuentaTramo> _tramo_cuenta(const std::string& dir, const std::string& serie,
                                         long long tramo) {
    // Only the header is examined here; whether the lists match its counts is left to
    // _tramos_validar.
    const auto linea = _trab_primera_linea((fs::path(dir) / nombre_tramo(serie, tramo)).string());
    CuentaTramo c;
    if (!linea || !cuenta_de_cabecera(*linea, serie, tramo, c)) return std::nullopt;
    return c;
}

std::string _tramos_indice_ruta(const std::string& dir) {
    return (fs::path(dir) / INDICE).string();
}

bool _tramos_hay_indice(const std::string& dir) {
    return _trab_archivo_propio(_tramos_indice_ruta(dir));
}

std::optional<IndiceTramos> _tramos_leer_indice(const std::string& dir) {
    if (!_tramos_hay_indice(dir)) return std::nullopt;
    auto bytes = _leer_archivo(_tramos_indice_ruta(dir));
    if (!bytes) return std::nullopt;
    const std::size_t fin = bytes->find('\n');
    if (fin == std::string::npos) return std::nullopt;
    IndiceTramos ind;
    // Parsed just to prove that the second part is a JSON object; its text is what gets kept.
    ordered_json otros;
    if (!_parse_json(std::string_view(*bytes).substr(0, fin), ind.cabecera) ||
        !ind.cabecera.is_object() ||
        !_parse_json(std::string_view(*bytes).substr(fin + 1), otros) || !otros.is_object())
        return std::nullopt;
    const ordered_json& serie = _valor_de(ind.cabecera, "serie");
    const ordered_json& tramos = _valor_de(ind.cabecera, "tramos");
    if (!serie.is_string() || !_serie_valida(serie.get_ref<const std::string&>()) ||
        !tramos.is_array())
        return std::nullopt;
    ind.serie = serie.get<std::string>();
    for (const ordered_json& t : tramos) {
        const ordered_json& n = _valor_de(t, "tramo");
        const ordered_json& c = _valor_de(t, "compras");
        const ordered_json& v = _valor_de(t, "ventas");
        // One bad entry refuses the whole index. Skipping it would give a shorter list that,
        // passed to _tramos_podar, would cause the skipped piece to be deleted.
        if (!n.is_number_integer() || !c.is_number_unsigned() || !v.is_number_unsigned())
            return std::nullopt;
        ind.tramos.push_back({n.get<long long>(), c.get<std::size_t>(), v.get<std::size_t>()});
    }
    // The writer adds its own final newline, so keeping this one would lengthen the file on each
    // read and rewrite.
    ind.otros = bytes->substr(fin + 1);
    while (!ind.otros.empty() && ind.otros.back() == '\n') ind.otros.pop_back();
    return ind;
}

bool _tramos_escribir_indice(const std::string& dir, IndiceTramos& indice) {
    std::size_t compras = 0, ventas = 0;
    // Made an array explicitly so that an index without pieces is written with [], as a null would
    // be refused on reading.
    ordered_json lista = ordered_json::array();
    for (const CuentaTramo& t : indice.tramos) {
        compras += t.compras;
        ventas += t.ventas;
        lista.push_back({{"tramo", t.tramo}, {"compras", t.compras}, {"ventas", t.ventas}});
    }
    // Changes the caller's header as well, leaving its other members alone. Pieces with 3 and 2
    // purchases give a total of 5 whatever the header said before.
    indice.cabecera["compras"] = compras;
    indice.cabecera["ventas"] = ventas;
    indice.cabecera["serie"] = indice.serie;
    indice.cabecera["tramos"] = std::move(lista);
    std::string texto = _texto_json(indice.cabecera);
    texto += '\n';
    texto += indice.otros;
    texto += '\n';
    return _escribir_archivo_atomico(_tramos_indice_ruta(dir), texto);
}

void _tramos_limpiar_restos(const std::string& dir) { _tramos_podar(dir, "", {}); }

// Call this after the index naming `quedan` is on disk, because an older index may still name
// pieces removed here. Keeping 0 and 2 of "a" removes a.1.json and b.0.json alike; the index,
// links and subfolders are passed over.
void _tramos_podar(const std::string& dir, const std::string& serie,
                   const std::vector<CuentaTramo>& quedan) {
    std::set<std::string> nombres;
    for (const CuentaTramo& t : quedan) nombres.insert(nombre_tramo(serie, t.tramo));
    // Gathered first and removed after the walk, since the standard does not specify whether a
    // directory iterator notices changes made meanwhile.
    std::vector<fs::path> fuera;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n == INDICE || !_trab_archivo_propio(it->path().string())) continue;
        // With no series named only what a write never ended is taken away.
        if (_es_temporal(n) || (!serie.empty() && !nombres.count(n))) fuera.push_back(it->path());
    }
    for (const fs::path& p : fuera) fs::remove(p, ec);
}

Ensamblado _tramos_validar(const std::string& dir, const IndiceTramos& indice) {
    Ensamblado e;
    std::string buf;
    for (const CuentaTramo& t : indice.tramos) {
        const auto leido = leer_tramo(dir, indice.serie, t.tramo, true, buf);
        if (!leido) {
            // The walk goes on, so a damaged piece costs its own records and no others.
            e.malos.push_back(t.tramo);
            continue;
        }
        e.compras += leido->cuenta.compras;
        e.ventas += leido->cuenta.ventas;
        // Takes in the whole file, header included, so the sum is never less than what the two
        // _tramos_anexar calls, purchases and sales, add to `out`.
        e.bytes += buf.size();
    }
    return e;
}

void _tramos_anexar(const std::string& dir, const IndiceTramos& indice, const Ensamblado& e,
                    bool de_ventas, std::string& out) {
    bool primero = true;
    std::string buf;
    for (const CuentaTramo& t : indice.tramos) {
        if (std::find(e.malos.begin(), e.malos.end(), t.tramo) != e.malos.end()) continue;
        // Checked whole by _tramos_validar under the same lock: only its lines are needed.
        const auto leido = leer_tramo(dir, indice.serie, t.tramo, false, buf);
        if (!leido) continue;
        const std::string_view items = interior(de_ventas ? leido->ventas : leido->docs);
        if (items.empty()) continue;
        // Pieces holding [1, 2], [] and [3] append "1, 2, 3". `primero` changes only once
        // something has been appended, so empty pieces at the start leave no leading comma.
        if (!primero) out += ", ";
        out += items;
        primero = false;
    }
}

}  // namespace velarix
