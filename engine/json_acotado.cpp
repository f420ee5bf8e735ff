#include "engine/json_acotado.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace velarix {

namespace {

// Builds the tree from nlohmann's parser events, refusing values nested past the bound. A
// repeated key keeps its first position and takes its last value, as nlohmann's own builder
// does; a map past a few dozen keys gets an index, so that a file with a huge map costs
// linear time instead of a search of the whole map per key.
class Constructor {
  public:
    Constructor(ordered_json& raiz, std::string* error) : raiz_(raiz), error_(error) {}

    bool null() { return poner(nullptr); }
    bool boolean(bool b) { return poner(b); }
    bool number_integer(ordered_json::number_integer_t v) { return poner(v); }
    bool number_unsigned(ordered_json::number_unsigned_t v) { return poner(v); }
    bool number_float(ordered_json::number_float_t v, const std::string&) { return poner(v); }
    bool string(std::string& s) { return poner(std::move(s)); }
    bool binary(ordered_json::binary_t& b) { return poner(std::move(b)); }

    bool start_object(std::size_t) { return abrir(ordered_json::object()); }
    bool start_array(std::size_t) { return abrir(ordered_json::array()); }
    bool end_object() { return cerrar(); }
    bool end_array() { return cerrar(); }

    bool key(std::string& k) {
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
    bool raiz_puesta_ = false;
    std::size_t tras_coma_ = std::string_view::npos;
    std::size_t nivel_maximo_ = 0;
    std::vector<Nivel> pila_;
    ordered_json* destino_ = nullptr;
};

}  // namespace

namespace {

// One strict parse; on failure `out` keeps a complete first value when the text went on with a
// comma (tras_coma then tells where), else it is null.
bool parse(std::string_view txt, ordered_json& out, std::string* error, std::size_t* tras_coma,
           std::size_t* nivel_maximo) {
    out = nullptr;
    // A leading byte-order mark is not JSON text: the tolerant reader strips it itself, and a
    // text root that starts with one is refused like any other stray character.
    if (txt.size() >= 3 && txt.substr(0, 3) == "\xEF\xBB\xBF") {
        if (error) *error = "marca de orden de bytes al inicio";
        return false;
    }
    try {
        Constructor sax(out, error);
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

bool como_lista(std::string_view txt, ordered_json& out) {
    std::string lista;
    lista.reserve(txt.size() + 2);
    lista += '[';
    lista += txt;
    lista += ']';
    return parse(lista, out, nullptr, nullptr, nullptr);
}

}  // namespace

bool _parse_json(std::string_view txt, ordered_json& out, std::string* error) {
    return parse(txt, out, error, nullptr, nullptr);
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
