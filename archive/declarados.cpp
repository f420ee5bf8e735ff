#include "archive/declarados.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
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

// Picks the keys out of a work state as it is read, keeping nothing else, and stops at the end
// of its "docs" (of each record its last value of a key, as the parsed value would hold it): the
// sales and whatever else follows are not read. A text that is not a JSON object, or nests
// deeper than the engine's readers allow, before that end gives no keys.
class ClavesSesion : public nlohmann::json_sax<ordered_json> {
  public:
    ordered_json claves = ordered_json::array();
    // The records of "docs" were read to their end.
    bool leidas() const { return leidas_; }

    bool null() override { return valor(); }
    bool boolean(bool) override { return valor(); }
    bool number_integer(number_integer_t) override { return valor(); }
    bool number_unsigned(number_unsigned_t) override { return valor(); }
    bool number_float(number_float_t, const string_t&) override { return valor(); }
    bool binary(binary_t&) override { return valor(); }
    bool string(string_t& t) override {
        std::optional<std::string>* campo = campo_;
        if (!valor()) return false;
        if (en_docs_ && nivel_ == 3 && campo) *campo = t;
        return true;
    }
    bool start_object(std::size_t) override {
        if (nivel_ == 0) objeto_ = true;
        if (!valor()) return false;
        if (en_docs_ && nivel_ == 2) {
            codigo_.reset();
            control_.reset();
        }
        return ++nivel_ <= PROFUNDIDAD_JSON_MAX;
    }
    bool end_object() override {
        if (--nivel_ == 2 && en_docs_) {
            agregar(claves, vistas_, codigo_);
            agregar(claves, vistas_, control_);
        }
        return true;
    }
    bool start_array(std::size_t) override {
        const bool docs = nivel_ == 1 && clave_top_ == "docs";
        if (!valor()) return false;
        en_docs_ = en_docs_ || docs;
        return ++nivel_ <= PROFUNDIDAD_JSON_MAX;
    }
    // The end of "docs" is the end of the reading: nothing after it holds a key.
    bool end_array() override {
        if (--nivel_ == 1 && en_docs_) {
            en_docs_ = false;
            leidas_ = true;
            return false;
        }
        return true;
    }
    bool key(string_t& k) override {
        if (nivel_ == 1) clave_top_ = k;
        if (en_docs_ && nivel_ == 3)
            campo_ = k == "codigoGen" ? &codigo_ : k == "numControl" ? &control_ : nullptr;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Every value: a top-level value that is not an object ends the reading; a "docs" that is
    // not a list gives no keys; a record's key given again is taken anew.
    bool valor() {
        if (!objeto_) return false;
        if (nivel_ == 1 && clave_top_ == "docs") {
            claves = ordered_json::array();
            vistas_.clear();
            clave_top_.clear();
        }
        if (en_docs_ && nivel_ == 3 && campo_) {
            campo_->reset();
            campo_ = nullptr;
        }
        return true;
    }

    std::size_t nivel_ = 0;
    bool objeto_ = false, en_docs_ = false, leidas_ = false;
    std::string clave_top_;
    std::optional<std::string> codigo_, control_;
    std::optional<std::string>* campo_ = nullptr;
    std::unordered_set<std::string> vistas_;
};

// The keys of a month's work state; false when it cannot be read. Read as a stream: a work
// state of hundreds of MB costs the keys it lists, not its size again in memory.
bool claves_de(const fs::path& mes_dir, ordered_json& claves) {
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
    try {
        if (!ordered_json::sax_parse(entrada, &sax) && !sax.leidas()) return false;
    } catch (const std::exception&) {
        return false;
    }
    claves = std::move(sax.claves);
    return true;
}

}  // namespace

ordered_json _arch_declarados(const ordered_json& contrib, const std::string& nit) {
    if (!_fijado(contrib) || !contrib.is_string())
        return {{"ok", false}, {"mensaje", "Falta el contribuyente."}};
    const std::string nombre = _arch_carpeta_contrib(contrib, nit);
    const fs::path dir = fs::path(_arch_base()) / nombre;
    ordered_json meses = ordered_json::array();
    std::error_code ec;
    if (!nombre.empty() && fs::is_directory(dir, ec) && _arch_dentro(dir.string())) {
        for (const auto& anio : carpetas(dir)) {
            if (!es_anio(anio)) continue;
            for (const auto& mes : carpetas(dir / anio)) {
                const std::string mm = mes_de(mes);
                ordered_json claves;
                if (mm.empty() || !claves_de(dir / anio / mes, claves)) continue;
                meses.push_back(
                    {{"anio", anio}, {"mes", mm}, {"carpeta", mes}, {"claves", std::move(claves)}});
                if (meses.size() >= MAX_MESES_DECLARADOS) break;
            }
            if (meses.size() >= MAX_MESES_DECLARADOS) break;
        }
    }
    return {{"ok", true}, {"carpeta", nombre}, {"meses", std::move(meses)}};
}

}  // namespace velarix
