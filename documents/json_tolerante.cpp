#include "documents/json_tolerante.h"

#include "engine/regex.h"

#include "documents/valores.h"
#include "documents/decodificacion.h"
#include "engine/json_acotado.h"
#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

// A seal written as a pair anywhere in the text: "sello", "selloRecibido" or
// "selloRecepcion" with a text of at least six characters. A text that is not UTF-8 gives no
// seal.
std::optional<std::string> buscar_sello(std::string_view txt) {
    static const Patron p = _compilar(R"re("sello(?:Recibido|Recepcion)?"\s*:\s*"([^"]{6,})")re");
    if (txt.empty() || !_utf8_valido(txt)) return std::nullopt;
    auto m = _buscar(p, txt);
    if (!m || !m->tiene(1)) return std::nullopt;
    return std::string(m->grupo(txt, 1));
}

constexpr std::string_view BOM = "\xEF\xBB\xBF";

std::string_view normalizar(std::string_view txt) {
    while (txt.substr(0, 3) == BOM) txt.remove_prefix(3);
    return _recortar(txt);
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
        if (!_fijado(v)) continue;
        if (v->is_string() && _n_caracteres(v->get_ref<const std::string&>()) > 5) return v;
        return nullptr;
    }
    return nullptr;
}

// Follows the strings of a JSON text one character at a time: true when `c` belongs to a
// string, its quotes included.
bool en_texto_json(char c, bool& en_texto, bool& escape) {
    if (en_texto) {
        if (escape)
            escape = false;
        else if (c == '\\')
            escape = true;
        else if (c == '"')
            en_texto = false;
        return true;
    }
    if (c == '"') en_texto = true;
    return en_texto;
}

}  // namespace

std::pair<ordered_json, std::string_view> _primer_objeto_json(std::string_view txt) {
    const std::size_t i = txt.find('{');
    if (i == std::string_view::npos) return {nullptr, {}};
    std::size_t nivel = 0;
    bool en_texto = false, escape = false;
    for (std::size_t j = i; j < txt.size(); ++j) {
        const char c = txt[j];
        if (en_texto_json(c, en_texto, escape)) continue;
        if (c == '{') {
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

namespace {

bool blanco_json(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

LecturaTolerante leer_tolerante(std::string_view t);

}  // namespace

std::optional<std::string> _json_reparado(std::string_view t) {
    std::string out;
    bool cambio = false, en_texto = false, escape = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (!en_texto_json(c, en_texto, escape) && (c == ':' || c == ',')) {
            std::size_t j = i + 1;
            while (j < t.size() && blanco_json(t[j])) ++j;
            const char sig = j < t.size() ? t[j] : '\0';
            const bool falta_valor = c == ':' && (sig == ',' || sig == '}');
            const bool coma_final = c == ',' && (sig == '}' || sig == ']');
            if (falta_valor || coma_final) {
                if (!cambio) {
                    out.reserve(t.size() + 16);
                    out.assign(t.substr(0, i));
                    cambio = true;
                }
                if (falta_valor) out += ": null";
                continue;
            }
        }
        if (cambio) out += c;
    }
    if (!cambio) return std::nullopt;
    return out;
}

std::string _motivo_json_ilegible(std::string_view txt) {
    const std::string_view t = normalizar(txt);
    if (t.empty()) return "el archivo está vacío";
    ordered_json v;
    std::string error;
    if (_parse_json(t, v, &error)) return "el archivo no trae un objeto JSON";
    static const Patron p = _compilar(R"(line (\d+), column (\d+))");
    if (!_utf8_valido(error)) return "no es JSON válido";
    auto m = _buscar(p, error);
    if (m && m->tiene(1) && m->tiene(2))
        return "no es JSON válido: la lectura se detuvo en la línea " +
               std::string(m->grupo(error, 1)) + ", columna " + std::string(m->grupo(error, 2));
    return "no es JSON válido";
}

LecturaTolerante _json_dte_tolerante(std::string_view txt) {
    try {
        const std::string_view t = normalizar(txt);
        if (t.empty()) return {};
        LecturaTolerante r = leer_tolerante(t);
        if (!r.valor.is_null()) return r;
        // Real files end a member with no value ("observaciones": ,) or leave a comma before
        // a closing brace, with every amount in place.
        if (const std::optional<std::string> mendado = _json_reparado(t))
            return leer_tolerante(*mendado);
        return r;
    } catch (...) {
        return {};
    }
}

namespace {

LecturaTolerante leer_tolerante(std::string_view t) {
    try {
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
        r.sello = buscar_sello(resto);
        return r;
    } catch (...) {
        return {};
    }
}

}  // namespace

}  // namespace velarix
