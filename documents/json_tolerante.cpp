#include "documents/json_tolerante.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "documents/valores.h"
#include "documents/decodificacion.h"
#include "documents/json_acotado.h"
#include "documents/texto_valor.h"

namespace velarix {

namespace {

// A seal written as a pair anywhere in the text: "sello", "selloRecibido" or
// "selloRecepcion" with a text of at least six characters.
class PatronSello {
  public:
    PatronSello() {
        int err = 0;
        PCRE2_SIZE pos = 0;
        const char* p = R"re("sello(?:Recibido|Recepcion)?"\s*:\s*"([^"]{6,})")re";
        codigo_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p), PCRE2_ZERO_TERMINATED,
                                PCRE2_UTF | PCRE2_UCP, &err, &pos, nullptr);
        if (codigo_) jit_ = pcre2_jit_compile(codigo_, PCRE2_JIT_COMPLETE) == 0;
    }
    ~PatronSello() {
        if (codigo_) pcre2_code_free(codigo_);
    }
    PatronSello(const PatronSello&) = delete;
    PatronSello& operator=(const PatronSello&) = delete;

    std::optional<std::string> buscar(std::string_view txt) const {
        // The JIT matcher trusts its subject to be UTF-8; a caller's text that is not gives no
        // seal.
        if (!codigo_ || txt.empty() || !_utf8_valido(txt)) return std::nullopt;
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(codigo_, nullptr);
        if (!md) return std::nullopt;
        const auto* s = reinterpret_cast<PCRE2_SPTR>(txt.data());
        const int rc = jit_ ? pcre2_jit_match(codigo_, s, txt.size(), 0, 0, md, nullptr)
                            : pcre2_match(codigo_, s, txt.size(), 0, 0, md, nullptr);
        std::optional<std::string> r;
        if (rc >= 2) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            r = std::string(txt.substr(ov[2], ov[3] - ov[2]));
        }
        pcre2_match_data_free(md);
        return r;
    }

  private:
    pcre2_code* codigo_ = nullptr;
    bool jit_ = false;
};

const PatronSello& patron_sello() {
    static const PatronSello p;
    return p;
}

constexpr std::string_view BOM = "\xEF\xBB\xBF";

std::string_view normalizar(std::string_view txt) {
    while (txt.substr(0, 3) == BOM) txt.remove_prefix(3);
    return _sin_blancos(txt);
}

const ordered_json* clave(const ordered_json& m, std::string_view k) {
    for (const auto& par : m.get_ref<const ordered_json::object_t&>())
        if (par.first == k) return &par.second;
    return nullptr;
}

// The seal an item of a glued file carries: the first set of its three seal keys, when that
// is a text longer than five characters.
const ordered_json* sello_del_item(const ordered_json& item) {
    for (const char* k : {"selloRecibido", "sello", "selloRecepcion"}) {
        const ordered_json* v = clave(item, k);
        if (!_es_set(v)) continue;
        if (v->is_string() && _n_caracteres(v->get_ref<const std::string&>()) > 5) return v;
        return nullptr;
    }
    return nullptr;
}

}  // namespace

std::pair<ordered_json, std::string_view> _primer_objeto_json(std::string_view txt) {
    const std::size_t i = txt.find('{');
    if (i == std::string_view::npos) return {nullptr, {}};
    std::size_t nivel = 0;
    bool en_texto = false, escape = false;
    for (std::size_t j = i; j < txt.size(); ++j) {
        const char c = txt[j];
        if (en_texto) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                en_texto = false;
            continue;
        }
        if (c == '"') {
            en_texto = true;
        } else if (c == '{') {
            ++nivel;
        } else if (c == '}') {
            if (--nivel == 0) {
                ordered_json obj;
                if (!_parse_json(txt.substr(i, j - i + 1), obj)) return {nullptr, {}};
                return {std::move(obj), txt.substr(j + 1)};
            }
        }
    }
    return {nullptr, {}};
}

LecturaTolerante _json_dte_tolerante(std::string_view txt) {
    try {
        const std::string_view t = normalizar(txt);
        if (t.empty()) return {};

        LecturaTolerante r;
        ordered_json leido;
        const FormaJson forma = _parse_entero_o_pegado(t, leido);
        if (forma == FormaJson::entera) {
            r.valor = std::move(leido);
            return r;
        }
        if (forma == FormaJson::pegada) {
            // Glued objects: the DTE is the first item that carries one, the seal the last
            // one among all the items.
            ordered_json* dte = nullptr;
            const ordered_json* sello = nullptr;
            for (auto& item : leido) {
                if (!item.is_object()) continue;
                if (!dte && (clave(item, "identificacion") || clave(item, "dteJson") ||
                             clave(item, "documento")))
                    dte = &item;
                if (const ordered_json* s = sello_del_item(item)) sello = s;
            }
            if (dte) {
                if (sello) r.sello = sello->get<std::string>();
                r.valor = std::move(*dte);
                return r;
            }
        }

        auto [obj, resto] = _primer_objeto_json(t);
        if (!obj.is_object()) return {};
        r.valor = std::move(obj);
        r.sello = patron_sello().buscar(resto);
        return r;
    } catch (...) {
        return {};
    }
}

}  // namespace velarix
