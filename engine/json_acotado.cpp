#include "engine/json_acotado.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "engine/texto.h"

namespace velarix {

namespace {

constexpr const char* CONTENEDORES_DE_MAS = "mas listas y objetos de los que su tamano admite";

// nlohmann's reader keeps every byte of the token it is reading twice over (the decoded text and
// the raw bytes, for its error messages), so a text of 1 GiB in one string costs 2 GiB beside
// the input. Strings this long are skipped by the reader, which sees "" in their place, and
// decoded here straight from the input into their value.
constexpr std::size_t TEXTO_LARGO = 64 * 1024;

// A long string of the input: offsets of its opening and its closing quote.
struct TextoLargo {
    std::size_t abre;
    std::size_t cierra;
};

// The long strings of the text, in order, found as the reader will find them: a quote outside
// a string opens one, and the first quote inside it not escaped by a backslash closes it. (In a
// text that is not JSON the reader stops before any disagreement matters: see `parse`.)
std::vector<TextoLargo> textos_largos(std::string_view t) {
    std::vector<TextoLargo> out;
    if (t.size() < TEXTO_LARGO + 2) return out;
    const char* const ini = t.data();
    const char* const fin = ini + t.size();
    const char* p = ini;
    while (p < fin) {
        const char* a = static_cast<const char*>(std::memchr(p, '"', fin - p));
        if (!a) break;
        const char* c = a + 1;
        while (true) {
            c = c < fin ? static_cast<const char*>(std::memchr(c, '"', fin - c)) : nullptr;
            if (!c) return out;  // never closed: the reader reads it and fails
            std::size_t barras = 0;
            for (const char* k = c - 1; k > a && *k == '\\'; --k) ++barras;
            if (barras % 2 == 0) break;
            ++c;
        }
        if (static_cast<std::size_t>(c - a - 1) >= TEXTO_LARGO)
            out.push_back({static_cast<std::size_t>(a - ini), static_cast<std::size_t>(c - ini)});
        p = c + 1;
    }
    return out;
}

// Where the reader is among the long strings: the next to skip, and the one just skipped whose
// value has not been placed yet.
struct Saltos {
    const char* base = nullptr;
    std::vector<TextoLargo> lista;
    std::size_t siguiente = 0;
    std::size_t pendiente = SIN_PENDIENTE;
    std::size_t hechos = 0;
    static constexpr std::size_t SIN_PENDIENTE = static_cast<std::size_t>(-1);

    const char* proximo() const {
        return siguiente < lista.size() ? base + lista[siguiente].abre : nullptr;
    }
};

// The input as nlohmann's reader takes it, one byte at a time: after the opening quote of a long
// string it goes straight to the closing one. Optionally framed by one byte before and after
// (a text read as the items of a list).
class Entrada {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Entrada() = default;
    Entrada(const char* p, const char* proximo, Saltos* s, int marco = 0)
        : p_(p), proximo_(proximo), s_(s), marco_(marco) {}

    const char& operator*() const {
        static const char apertura = '[', cierre = ']';
        return marco_ == 1 ? apertura : marco_ == 2 ? cierre : *p_;
    }
    Entrada& operator++() {
        if (marco_ == 1) {
            marco_ = p_ == fin_ ? 2 : 0;
        } else if (marco_ == 2) {
            marco_ = 3;
        } else if (p_ == proximo_) {
            const TextoLargo& t = s_->lista[s_->siguiente];
            p_ = s_->base + t.cierra;
            s_->pendiente = s_->siguiente++;
            ++s_->hechos;
            proximo_ = s_->proximo();
        } else {
            ++p_;
            if (p_ == fin_ && cierre_) marco_ = 2;
        }
        return *this;
    }
    Entrada operator++(int) {
        Entrada c = *this;
        ++*this;
        return c;
    }
    bool operator==(const Entrada& o) const { return p_ == o.p_ && marco_ == o.marco_; }
    bool operator!=(const Entrada& o) const { return !(*this == o); }

    // A framed input ends after its closing byte.
    void enmarcar(const char* fin) {
        fin_ = fin;
        cierre_ = true;
    }

  private:
    const char* p_ = nullptr;
    const char* proximo_ = nullptr;
    Saltos* s_ = nullptr;
    int marco_ = 0;  // 1: the opening byte is next, 2: the closing byte is next, 3: past it
    const char* fin_ = nullptr;
    bool cierre_ = false;
};

// The value of a JSON string from its bytes between the quotes, decoded as nlohmann's reader
// decodes it; false for any text the reader would refuse.
bool decodificar_texto(std::string_view c, std::string& out) {
    out.clear();
    out.reserve(c.size());
    auto hex4 = [&](std::size_t i) -> long {
        if (i + 4 > c.size()) return -1;
        long v = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            const char h = c[k];
            const int d = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    };
    std::size_t i = 0;
    const std::size_t n = c.size();
    while (i < n) {
        std::size_t j = i;
        while (j < n) {
            const auto b = static_cast<unsigned char>(c[j]);
            if (b < 0x20 || b >= 0x80 || b == '\\' || b == '"') break;
            ++j;
        }
        out.append(c.data() + i, j - i);
        i = j;
        if (i == n) break;
        const auto b = static_cast<unsigned char>(c[i]);
        if (b < 0x20 || b == '"') return false;
        if (b >= 0x80) {
            const std::size_t largo = _secuencia_utf8(c, i);
            if (largo == 0) return false;
            out.append(c.data() + i, largo);
            i += largo;
            continue;
        }
        if (i + 1 >= n) return false;
        const char e = c[i + 1];
        i += 2;
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                long cp = hex4(i);
                if (cp < 0) return false;
                i += 4;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (i + 2 > n || c[i] != '\\' || c[i + 1] != 'u') return false;
                    const long bajo = hex4(i + 2);
                    if (bajo < 0xDC00 || bajo > 0xDFFF) return false;
                    i += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (bajo - 0xDC00);
                }
                _anexar_cp(out, static_cast<char32_t>(cp));
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// Builds the tree from nlohmann's parser events, refusing values nested past the bound. A
// repeated key keeps its first position and takes its last value, as nlohmann's own builder
// does; a map past a few dozen keys gets an index, so that a file with a huge map costs
// linear time instead of a search of the whole map per key.
class Constructor {
  public:
    Constructor(ordered_json& raiz, std::string* error, Saltos* saltos = nullptr,
                std::size_t contenedores_max = SIN_TOPE)
        : raiz_(raiz), error_(error), saltos_(saltos), quedan_(contenedores_max) {}
    static constexpr std::size_t SIN_TOPE = static_cast<std::size_t>(-1);

    bool null() { return poner(nullptr); }
    bool boolean(bool b) { return poner(b); }
    bool number_integer(ordered_json::number_integer_t v) { return poner(v); }
    bool number_unsigned(ordered_json::number_unsigned_t v) { return poner(v); }
    bool number_float(ordered_json::number_float_t v, const std::string&) { return poner(v); }
    bool string(std::string& s) { return largo(s) && poner(std::move(s)); }
    bool binary(ordered_json::binary_t& b) { return poner(std::move(b)); }

    bool start_object(std::size_t) { return abrir(ordered_json::object()); }
    bool start_array(std::size_t) { return abrir(ordered_json::array()); }
    bool end_object() { return cerrar(); }
    bool end_array() { return cerrar(); }

    bool key(std::string& k) {
        if (!largo(k)) return false;
        Nivel& n = pila_.back();
        auto& m = n.nodo->get_ref<ordered_json::object_t&>();
        if (m.size() < UMBRAL_INDICE) {
            for (auto& par : m)
                if (par.first == k) {
                    destino_ = &par.second;
                    return true;
                }
        } else {
            if (n.indice.empty())
                for (std::size_t i = 0; i < m.size(); ++i)
                    n.indice.emplace((m.begin() + i)->first, i);
            auto it = n.indice.find(k);
            if (it != n.indice.end()) {
                destino_ = &(m.begin() + it->second)->second;
                return true;
            }
            n.indice.emplace(k, m.size());
        }
        m.emplace_back(std::move(k), nullptr);
        destino_ = &m.back().second;
        return true;
    }

    template <class Excepcion>
    bool parse_error(std::size_t pos, const std::string& token, const Excepcion& ex) {
        // A whole value, then a comma where the text should have ended: nlohmann's own
        // wording of that case tells it apart from a bad token that merely ends in a comma.
        const std::string_view mensaje = ex.what();
        if (pila_.empty() && raiz_puesta_ && !token.empty() && token.back() == ',' &&
            mensaje.find("unexpected ','; expected end of input") != std::string_view::npos)
            tras_coma_ = pos;
        if (error_) {
            std::string_view t = ex.what();
            const auto fin = t.find("] ");
            if (t.rfind("[json.exception", 0) == 0 && fin != std::string_view::npos)
                t.remove_prefix(fin + 2);
            *error_ = std::string(t);
        }
        return false;
    }

    // Where the text goes on after "<value>," when that is why it is not one value, and the
    // deepest nesting reached.
    std::size_t tras_coma() const { return tras_coma_; }
    std::size_t nivel_maximo() const { return nivel_maximo_; }

  private:
    static constexpr std::size_t UMBRAL_INDICE = 32;

    // A string the reader skipped gets its value from the input here; false when the input
    // holds a string the reader would have refused.
    bool largo(std::string& s) {
        if (!saltos_ || saltos_->pendiente == Saltos::SIN_PENDIENTE) return true;
        const TextoLargo& t = saltos_->lista[saltos_->pendiente];
        saltos_->pendiente = Saltos::SIN_PENDIENTE;
        return decodificar_texto(
            std::string_view(saltos_->base + t.abre + 1, t.cierra - t.abre - 1), s);
    }

    struct Nivel {
        ordered_json* nodo;
        std::unordered_map<std::string, std::size_t> indice;  // key -> position, big maps only
    };

    // Places a value where the parser is: the root, the end of the open list, or the value
    // of the key just read.
    template <class T>
    ordered_json* colocar(T&& v) {
        if (pila_.empty()) {
            raiz_ = ordered_json(std::forward<T>(v));
            raiz_puesta_ = true;
            return &raiz_;
        }
        ordered_json* nodo = pila_.back().nodo;
        if (nodo->is_array()) {
            auto& a = nodo->get_ref<ordered_json::array_t&>();
            a.emplace_back(std::forward<T>(v));
            return &a.back();
        }
        *destino_ = ordered_json(std::forward<T>(v));
        return destino_;
    }
    template <class T>
    bool poner(T&& v) {
        colocar(std::forward<T>(v));
        return true;
    }
    bool abrir(ordered_json v) {
        if (quedan_ == 0) {
            if (error_) *error_ = CONTENEDORES_DE_MAS;
            return false;
        }
        if (quedan_ != SIN_TOPE) --quedan_;
        if (pila_.size() >= PROFUNDIDAD_JSON_MAX) {
            if (error_)
                *error_ =
                    "anidamiento de mas de " + std::to_string(PROFUNDIDAD_JSON_MAX) + " niveles";
            return false;
        }
        ordered_json* p = colocar(std::move(v));
        pila_.push_back({p, {}});
        nivel_maximo_ = std::max(nivel_maximo_, pila_.size());
        return true;
    }
    bool cerrar() {
        pila_.pop_back();
        return true;
    }

    ordered_json& raiz_;
    std::string* error_;
    Saltos* saltos_;
    std::size_t quedan_;
    bool raiz_puesta_ = false;
    std::size_t tras_coma_ = std::string_view::npos;
    std::size_t nivel_maximo_ = 0;
    std::vector<Nivel> pila_;
    ordered_json* destino_ = nullptr;
};

}  // namespace

namespace {

// One strict parse by nlohmann's reader over the text as it stands.
bool parse_exacto(std::string_view txt, ordered_json& out, std::string* error,
                  std::size_t* tras_coma, std::size_t* nivel_maximo,
                  std::size_t contenedores_max = Constructor::SIN_TOPE) {
    out = nullptr;
    try {
        Constructor sax(out, error, nullptr, contenedores_max);
        const char* ini = txt.data();
        const bool ok = ordered_json::sax_parse(ini, ini + txt.size(), &sax,
                                                nlohmann::detail::input_format_t::json, true);
        if (ok) return true;
        if (tras_coma && sax.tras_coma() != std::string_view::npos) {
            *tras_coma = sax.tras_coma();
            if (nivel_maximo) *nivel_maximo = sax.nivel_maximo();
            return false;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    out = nullptr;
    return false;
}

// The same parse with the long strings decoded apart (framed in "[" and "]" when en_lista).
// False when it fails; the caller then knows nothing more of the failure than that.
bool parse_saltando(std::string_view txt, Saltos& saltos, ordered_json& out, bool en_lista,
                    std::size_t contenedores_max = Constructor::SIN_TOPE) {
    try {
        Constructor sax(out, nullptr, &saltos, contenedores_max);
        saltos.base = txt.data();
        const char* fin = txt.data() + txt.size();
        Entrada ini(txt.data(), saltos.proximo(), &saltos, en_lista ? 1 : 0);
        Entrada ultimo(fin, nullptr, &saltos, en_lista ? 3 : 0);
        if (en_lista) ini.enmarcar(fin);
        if (ordered_json::sax_parse(ini, ultimo, &sax, nlohmann::detail::input_format_t::json,
                                    true))
            return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    out = nullptr;
    return false;
}

// One strict parse; on failure `out` keeps a complete first value when the text went on with a
// comma (tras_coma then tells where), else it is null.
bool parse(std::string_view txt, ordered_json& out, std::string* error, std::size_t* tras_coma,
           std::size_t* nivel_maximo, std::size_t contenedores_max = Constructor::SIN_TOPE) {
    out = nullptr;
    // A leading byte-order mark is not JSON text: the tolerant reader strips it itself, and a
    // text root that starts with one is refused like any other stray character.
    if (txt.size() >= 3 && txt.substr(0, 3) == "\xEF\xBB\xBF") {
        if (error) *error = "marca de orden de bytes al inicio";
        return false;
    }
    Saltos saltos;
    saltos.lista = textos_largos(txt);
    if (saltos.lista.empty())
        return parse_exacto(txt, out, error, tras_coma, nivel_maximo, contenedores_max);
    if (parse_saltando(txt, saltos, out, false, contenedores_max)) return true;
    // A failure whose position or message the caller needs, once a long string has been
    // skipped, is found again by the reader over the whole text, as it stands.
    if (saltos.hechos > 0 && (error || tras_coma))
        return parse_exacto(txt, out, error, tras_coma, nivel_maximo, contenedores_max);
    return false;
}

// The text read as "[" + txt + "]" would be; a long text is framed as it is read, not copied.
bool como_lista(std::string_view txt, ordered_json& out) {
    if (txt.size() >= TEXTO_LARGO) {
        Saltos saltos;
        saltos.lista = textos_largos(txt);
        return parse_saltando(txt, saltos, out, true);
    }
    std::string lista;
    lista.reserve(txt.size() + 2);
    lista += '[';
    lista += txt;
    lista += ']';
    return parse_exacto(lista, out, nullptr, nullptr, nullptr);
}

}  // namespace

bool _parse_json(std::string_view txt, ordered_json& out, std::string* error) {
    return parse(txt, out, error, nullptr, nullptr);
}

bool _parse_json_acotado(std::string_view txt, ordered_json& out, std::size_t contenedores_max,
                         std::string* error) {
    return parse(txt, out, error, nullptr, nullptr, contenedores_max);
}

FormaJson _parse_entero_o_pegado(std::string_view txt, ordered_json& out) {
    std::size_t tras = std::string_view::npos, nivel = 0;
    if (parse(txt, out, nullptr, &tras, &nivel)) return FormaJson::entera;
    if (tras != std::string_view::npos && tras >= 1 && tras <= txt.size() && txt[tras - 1] == ',' &&
        nivel < PROFUNDIDAD_JSON_MAX) {
        // "[" + txt + "]" is the first value, already built, and the items of the rest; a
        // rest with no item would have been a trailing comma, which is not JSON.
        ordered_json primero = std::move(out);
        ordered_json resto;
        out = nullptr;
        if (!como_lista(txt.substr(tras), resto) || resto.empty()) return FormaJson::ninguna;
        out = ordered_json::array();
        auto& items = out.get_ref<ordered_json::array_t&>();
        items.reserve(resto.size() + 1);
        items.push_back(std::move(primero));
        for (auto& x : resto) items.push_back(std::move(x));
        return FormaJson::pegada;
    }
    out = nullptr;
    return como_lista(txt, out) ? FormaJson::pegada : FormaJson::ninguna;
}

}  // namespace velarix
