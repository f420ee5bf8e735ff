#include "api/ruta_rescatar_json.h"

#include <exception>
#include <optional>
#include <string_view>

#include "documents/eventos_dte.h"
#include "documents/json_tolerante.h"
#include "documents/lector_dte.h"
#include "download/documentos_json.h"
#include "download/invalidaciones.h"
#include "download/texto_correo.h"
#include "engine/log.h"
#include "engine/texto_valor.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "engine/json_acotado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

constexpr std::size_t MAX_ARCHIVOS = 400;
constexpr std::size_t MAX_ERROR = 200;
constexpr const char* SIN_ESTRUCTURA = "El archivo no tiene una estructura DTE reconocible.";

// A set value of the item, or nullptr.
const ordered_json* set_de(const ordered_json& item, const char* k) {
    const ordered_json* v = _clave(item, k);
    return _fijado(v) ? v : nullptr;
}

// A text may carry a lone UTF-16 surrogate escape ("\\ud800" with no partner), which the JSON
// parser refuses. Such escapes are rewritten to a marker (the noncharacter U+10FFFE and the
// four hex digits), used only when the body holds no U+10FFFE of its own; after parsing, the
// marker becomes the surrogate's three-byte form in the file's text, which the reader takes
// like any other byte it cannot read as UTF-8, and U+FFFD in a name.
constexpr std::string_view MARCA_UTF8 = "\xF4\x8F\xBF\xBE";
constexpr std::string_view MARCA_ESCAPE = "\\uDBFF\\uDFFE";

int hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const int d = _valor_hex(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

bool contiene_sin_caso(std::string_view s, std::string_view p) {
    auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i + p.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < p.size() && baja(s[i + k]) == baja(p[k])) ++k;
        if (k == p.size()) return true;
    }
    return false;
}

// The body with its lone surrogate escapes marked; nothing when it has none to mark or already
// holds the marker.
std::optional<std::string> marcar_surrogados(std::string_view c) {
    if (c.find(MARCA_UTF8) != std::string_view::npos || contiene_sin_caso(c, MARCA_ESCAPE))
        return std::nullopt;
    std::string out;
    out.reserve(c.size() + 64);
    bool en_texto = false, hubo = false;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const char ch = c[i];
        if (!en_texto) {
            if (ch == '"') en_texto = true;
            out += ch;
            continue;
        }
        if (ch == '"') {
            en_texto = false;
            out += ch;
            continue;
        }
        if (ch != '\\' || i + 1 >= c.size()) {
            out += ch;
            continue;
        }
        const int cu = c[i + 1] == 'u' ? hex4(c, i + 2) : -1;
        if (cu >= 0xD800 && cu <= 0xDBFF && c.substr(i + 6, 2) == "\\u") {
            const int bajo = hex4(c, i + 8);
            if (bajo >= 0xDC00 && bajo <= 0xDFFF) {
                out.append(c.substr(i, 12));
                i += 11;
                continue;
            }
        }
        if (cu >= 0xD800 && cu <= 0xDFFF) {
            out.append(MARCA_ESCAPE);
            out.append(c.substr(i + 2, 4));
            hubo = true;
            i += 5;
            continue;
        }
        out.append(c.substr(i, 2));
        ++i;
    }
    if (!hubo) return std::nullopt;
    return out;
}

// The body as it came, from its marked form: every marked escape was one of the body's own
// lone surrogate escapes, since a body that held the marker is never marked.
std::string sin_marcas(std::string_view c) {
    std::string out;
    out.reserve(c.size());
    std::size_t i = 0;
    while (true) {
        const std::size_t k = c.find(MARCA_ESCAPE, i);
        if (k == std::string_view::npos) break;
        out.append(c.substr(i, k - i));
        out += "\\u";
        i = k + MARCA_ESCAPE.size();
    }
    out.append(c.substr(i));
    return out;
}

// Replaces each marker of a parsed text: by the surrogate's three bytes, or by U+FFFD.
void desmarcar(ordered_json& v, bool como_bytes) {
    if (!v.is_string()) return;
    std::string& s = v.get_ref<std::string&>();
    if (s.find(MARCA_UTF8) == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const int cu = s.compare(i, 4, MARCA_UTF8) == 0 ? hex4(s, i + 4) : -1;
        if (cu < 0) {
            out += s[i++];
            continue;
        }
        if (como_bytes) {
            out += static_cast<char>(0xE0 | (cu >> 12));
            out += static_cast<char>(0x80 | ((cu >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cu & 0x3F));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += 8;
    }
    s = std::move(out);
}

// The request body, which is given up as soon as its tree is built; a body refused only for
// lone surrogate escapes is read with them marked.
ordered_json leer_pedido(std::string cuerpo, bool& marcado) {
    marcado = false;
    ordered_json v;
    if (cuerpo.empty()) return ordered_json::object();
    // First without the failure's text, which the reader would have to find again.
    if (_parse_json(cuerpo, v)) return v;
    std::optional<std::string> otro = marcar_surrogados(cuerpo);
    if (otro) {
        std::string().swap(cuerpo);
        if (_parse_json(*otro, v)) {
            marcado = true;
            return v;
        }
        // The failure to report is the body's own.
        cuerpo = sin_marcas(*otro);
    }
    return _cuerpo_json(cuerpo, true);
}

// An event file is never a document: an invalidation answers the code it annuls and its
// issuer's NIT, by the mail download's rules, for the page to annul what it holds; a
// contingency is named in the log and taken into nothing. Nothing when the file is no event.
std::optional<ordered_json> evento(std::string_view texto, const std::string& nombre) {
    const ordered_json obj = _lectura_rapida(texto);
    if (!_fijado(&obj)) return std::nullopt;
    ordered_json r = ordered_json::object();
    r["ok"] = true;
    r["archivo"] = nombre;
    if (_es_invalidacion(_minusculas_unicode(nombre), "", obj)) {
        const std::optional<std::string> cod = _extraer_codigo_invalidado(obj);
        const std::string nit = _nit_emisor_evento(obj);
        _log("  🚫 Evento de invalidación (no es un documento): " + nombre +
             (cod ? " → invalida " + std::string(_primeros_caracteres(*cod, 22)) + "..." : ""));
        r["evento"] = "invalidacion";
        r["codigoInvalidado"] = cod.value_or("");
        r["nitEmisor"] = nit;
        return r;
    }
    if (_es_evento_contingencia(obj)) {
        _anotar_evento_contingencia(nombre);
        r["evento"] = "contingencia";
        return r;
    }
    return std::nullopt;
}

ordered_json resultado(const ordered_json& item) {
    if (!item.is_object())
        throw std::runtime_error(std::string("un archivo no es un objeto JSON sino ") +
                                 item.type_name());
    const ordered_json* n = set_de(item, "nombre");
    const std::string nombre = n ? _texto_valor(*n) : "archivo.json";
    const ordered_json* t = set_de(item, "texto");
    ordered_json doc;
    // The text travels as UTF-8 in the request; a value that is not text reads as nothing.
    // The reader sees the text where it lies, never a copy.
    const std::string_view texto = t && t->is_string()
                                       ? std::string_view(t->get_ref<const std::string&>())
                                       : std::string_view();
    if (!t || t->is_string()) {
        if (std::optional<ordered_json> ev = evento(texto, nombre)) return std::move(*ev);
        doc = _parse_dte_json(texto, nombre);
    }
    ordered_json r = ordered_json::object();
    if (doc.is_object()) {
        r["ok"] = true;
        r["archivo"] = nombre;
        r["doc"] = std::move(doc);
    } else {
        r["ok"] = false;
        r["archivo"] = nombre;
        r["mensaje"] = SIN_ESTRUCTURA;
        // A text that is not JSON even once mended says why, for the page to name it.
        if (_json_dte_tolerante(texto).valor.is_null()) r["motivo"] = _motivo_json_ilegible(texto);
    }
    return r;
}

}  // namespace

Respuesta ruta_rescatar_json(std::string cuerpo) {
    try {
        bool marcado = false;
        ordered_json pedido = leer_pedido(std::move(cuerpo), marcado);
        if (marcado && pedido.is_object() && pedido.contains("archivos") &&
            pedido["archivos"].is_array())
            for (auto& item : pedido["archivos"])
                if (item.is_object()) {
                    if (item.contains("texto")) desmarcar(item["texto"], true);
                    if (item.contains("nombre")) desmarcar(item["nombre"], false);
                }
        const ordered_json* archivos = set_de(_objeto(pedido), "archivos");
        if (archivos && !archivos->is_array())
            throw std::runtime_error(std::string("archivos no es una lista sino ") +
                                     archivos->type_name());
        ordered_json resultados = ordered_json::array();
        if (archivos) {
            // The request is this route's own: each text is let go once it has been read.
            auto& lista = const_cast<ordered_json&>(*archivos).get_ref<ordered_json::array_t&>();
            for (std::size_t i = 0; i < lista.size() && i < MAX_ARCHIVOS; ++i) {
                resultados.push_back(resultado(lista[i]));
                lista[i] = nullptr;
            }
        }
        pedido = nullptr;
        ordered_json respuesta = ordered_json::object();
        respuesta["resultados"] = std::move(resultados);
        return _json(respuesta);
    } catch (const std::exception& e) {
        try {
            return _json({{"resultados", ordered_json::array()},
                          {"error", std::string(_primeros_caracteres(e.what(), MAX_ERROR))}});
        } catch (...) {
        }
    } catch (...) {
        try {
            return _json({{"resultados", ordered_json::array()}, {"error", "error desconocido"}});
        } catch (...) {
        }
    }
    return _vacia(500);
}

}  // namespace velarix
