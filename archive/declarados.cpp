#include "archive/declarados.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <streambuf>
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

void agregar(ordered_json& claves, std::unordered_set<std::string>& vistas,
             const std::optional<std::string>& t) {
    if (!t || t->empty() || claves.size() >= MAX_CLAVES_MES || !vistas.insert(*t).second) return;
    claves.push_back(*t);
}

// A file read through a small buffer, each piece's invalid UTF-8 replaced as the engine's
// readers replace it (a sequence cut by a piece's end goes whole into the next piece), and its
// runs of blanks outside strings made one.
class LecturaUtf8 : public std::streambuf {
  public:
    static constexpr std::size_t PIEZA = std::size_t{1} << 20;

    explicit LecturaUtf8(const fs::path& archivo) : f_(archivo, std::ios::binary) {}
    bool abierta() const { return static_cast<bool>(f_); }

  protected:
    // A piece that leaves nothing (blanks after a blank) is followed by the next, in a loop.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        do {
            std::string crudo = std::move(resto_);
            resto_.clear();
            pieza_.resize(PIEZA);
            f_.read(pieza_.data(), static_cast<std::streamsize>(pieza_.size()));
            const std::streamsize n = f_.gcount();
            crudo.append(pieza_.data(), static_cast<std::size_t>(n));
            if (crudo.empty()) return traits_type::eof();
            if (n > 0) guardar_secuencia_cortada(crudo);
            texto_ = _utf8_seguro(blancos_juntos(crudo));
        } while (texto_.empty());
        setg(texto_.data(), texto_.data(), texto_.data() + texto_.size());
        return traits_type::to_int_type(*gptr());
    }

  private:
    // A UTF-8 sequence that the piece's end cuts goes to the next piece.
    void guardar_secuencia_cortada(std::string& crudo) {
        // Back over the continuation bytes to the sequence's first byte.
        std::size_t p = crudo.size();
        for (int k = 0; k < 3 && p > 0 && (crudo[p - 1] & 0xC0) == 0x80; ++k) --p;
        if (p == 0) return;
        const unsigned char c = static_cast<unsigned char>(crudo[p - 1]);
        const std::size_t largo = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (largo > 1 && p - 1 + largo > crudo.size()) {
            resto_ = crudo.substr(p - 1);
            crudo.resize(p - 1);
        }
    }

    // Each run of blanks between tokens as one blank: the JSON reader keeps the blanks before a
    // token until it reads the token, so a long run would cost its length in memory. Blanks and
    // quotes are ASCII, so this works on the bytes before their UTF-8 is checked, and the one
    // blank kept never joins two bytes it stood between.
    std::string blancos_juntos(const std::string& t) {
        const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        std::string r;
        r.reserve(t.size());
        const char* p = t.data();
        const char* const fin = p + t.size();
        while (p < fin) {
            if (en_cadena_) {
                const char* q = p;
                for (; q < fin && en_cadena_; ++q) {
                    if (escape_)
                        escape_ = false;
                    else if (*q == '\\')
                        escape_ = true;
                    else if (*q == '"')
                        en_cadena_ = false;
                }
                r.append(p, q);
                p = q;
                blanco_ = false;
            } else if (blanco(*p)) {
                while (p < fin && blanco(*p)) ++p;
                if (!blanco_) r += ' ';
                blanco_ = true;
            } else {
                blanco_ = false;
                en_cadena_ = *p == '"';
                r += *p++;
            }
        }
        return r;
    }

    std::ifstream f_;
    std::string resto_, texto_, pieza_;
    bool en_cadena_ = false, escape_ = false, blanco_ = false;
};

// Picks the keys out of a work state as it is read, keeping nothing else: those of the records
// of its "docs" and of its "ventas", and of those either list kept annulled (of each record its
// last value of a field, as the parsed value would hold it). It stops once both lists were read.
// A text that is not a JSON object, or nests deeper than the engine's readers allow, gives no
// keys; one damaged after its "docs" still gives their keys.
class ClavesSesion : public nlohmann::json_sax<ordered_json> {
  public:
    // The keys of one list, kept only when the list was read to its end.
    struct Lista {
        ordered_json claves = ordered_json::array();
        std::unordered_set<std::string> vistas;
        bool leida = false;
    };
    Lista docs, ventas;
    ordered_json anulados = ordered_json::array();

    bool null() override { return valor(false); }
    bool boolean(bool b) override { return valor(b); }
    bool number_integer(number_integer_t n) override { return valor(n != 0); }
    bool number_unsigned(number_unsigned_t n) override { return valor(n != 0); }
    bool number_float(number_float_t n, const string_t&) override { return valor(n != 0); }
    bool binary(binary_t&) override { return valor(true); }
    bool string(string_t& t) override {
        const Campo campo = campo_;
        if (!valor(!t.empty())) return false;
        if (campo == Campo::codigo) codigo_ = t;
        if (campo == Campo::control) control_ = t;
        if (campo == Campo::estado) estado_anulado_ = estado_anula(t);
        return true;
    }
    bool start_object(std::size_t) override {
        if (nivel_ == 0) objeto_ = true;
        if (!valor(true)) return false;
        if (lista_ && nivel_ == 2) {
            codigo_.reset();
            control_.reset();
            marca_anulado_ = estado_anulado_ = false;
        }
        return ++nivel_ <= PROFUNDIDAD_JSON_MAX;
    }
    bool end_object() override {
        if (--nivel_ == 2 && lista_) {
            agregar(lista_->claves, lista_->vistas, codigo_);
            agregar(lista_->claves, lista_->vistas, control_);
            if (marca_anulado_ || estado_anulado_) {
                agregar(anulados, vistos_anulados_, codigo_);
                agregar(anulados, vistos_anulados_, control_);
            }
        }
        return true;
    }
    bool start_array(std::size_t) override {
        Lista* lista = nivel_ == 1 ? lista_de(clave_top_) : nullptr;
        if (!valor(true)) return false;
        if (lista && !lista->leida) lista_ = lista;
        return ++nivel_ <= PROFUNDIDAD_JSON_MAX;
    }
    // The end of the second list is the end of the reading: nothing after it holds a key.
    bool end_array() override {
        if (--nivel_ == 1 && lista_) {
            lista_->leida = true;
            lista_ = nullptr;
            if (docs.leida && ventas.leida) return false;
        }
        return true;
    }
    bool key(string_t& k) override {
        if (nivel_ == 1) clave_top_ = k;
        if (lista_ && nivel_ == 3)
            campo_ = k == "codigoGen"    ? Campo::codigo
                     : k == "numControl" ? Campo::control
                     : k == "anuladoMH"  ? Campo::marca
                     : k == "estadoMH"   ? Campo::estado
                                         : Campo::otro;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    enum class Campo { otro, codigo, control, marca, estado };

    Lista* lista_de(const std::string& k) {
        return k == "docs" ? &docs : k == "ventas" ? &ventas : nullptr;
    }

    // A state that names an invalidation or an annulment, in any case.
    static bool estado_anula(std::string t) {
        std::transform(t.begin(), t.end(), t.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return t.find("INVALID") != std::string::npos || t.find("ANULAD") != std::string::npos;
    }

    // Every value, `verdadero` when it is one the page takes for a set mark: a top-level value
    // that is not an object ends the reading; a list that is not a list gives no keys; a
    // record's field given again is taken anew.
    bool valor(bool verdadero) {
        if (!objeto_) return false;
        if (nivel_ == 1) {
            if (Lista* l = lista_de(clave_top_); l && !l->leida) {
                l->claves = ordered_json::array();
                l->vistas.clear();
            }
            clave_top_.clear();
        }
        if (lista_ && nivel_ == 3 && campo_ != Campo::otro) {
            if (campo_ == Campo::codigo) codigo_.reset();
            if (campo_ == Campo::control) control_.reset();
            if (campo_ == Campo::marca) marca_anulado_ = verdadero;
            if (campo_ == Campo::estado) estado_anulado_ = false;
            campo_ = Campo::otro;
        }
        return true;
    }

    std::size_t nivel_ = 0;
    bool objeto_ = false, marca_anulado_ = false, estado_anulado_ = false;
    Lista* lista_ = nullptr;
    std::string clave_top_;
    std::optional<std::string> codigo_, control_;
    Campo campo_ = Campo::otro;
    std::unordered_set<std::string> vistos_anulados_;
};

// The keys of a month's work state: its purchases, its sales and those of either it kept
// annulled; false when it cannot be read. Read as a stream: a work state of hundreds of MB
// costs the keys it lists, not its size again in memory.
bool claves_de(const fs::path& mes_dir, ordered_json& claves, ordered_json& ventas,
               ordered_json& anulados) {
    const fs::path archivo = mes_dir / "_sesion.json";
    std::error_code ec;
    if (fs::symlink_status(archivo, ec).type() != fs::file_type::regular) return false;
    const auto tam = fs::file_size(archivo, ec);
    if (ec || tam > MAX_BYTES_SESION) return false;
    LecturaUtf8 lectura(archivo);
    if (!lectura.abierta()) return false;
    std::istream entrada(&lectura);
    // A byte-order mark is no JSON text here, as for the engine's other readers.
    if (entrada.peek() == 0xEF) return false;
    ClavesSesion sax;
    bool entero = false;
    try {
        entero = ordered_json::sax_parse(entrada, &sax);
    } catch (const std::exception&) {
    }
    // A work state damaged after its purchases still declares them.
    const bool leido = entero || (sax.docs.leida && sax.ventas.leida);
    if (!leido && !sax.docs.leida) return false;
    claves = std::move(sax.docs.claves);
    ventas = leido || sax.ventas.leida ? std::move(sax.ventas.claves) : ordered_json::array();
    anulados = std::move(sax.anulados);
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
