/*
 * Recognises invalidation events among JSON objects, finds the code and issuer NIT they name, and
 * applies them to the shared state. _aplicar_invalidacion first stores the code and NIT pair in
 * STATE.codigos_invalidados, then marks the matching records already in STATE.docs;
 * _invalidado_en_estado tests a record against the stored pairs. Events and records are reduced to
 * the same form, an upper-case code and a digits-only NIT, and a match needs both to be equal.
 */
#include "download/invalidaciones.h"

#include <mutex>

#include "engine/estado.h"
#include "engine/log.h"
#include "download/texto_correo.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "download/valores_json.h"
#include "engine/texto.h"
#include "pdfread/nombres.h"

namespace velarix {

namespace {

using json = nlohmann::ordered_json;

// The root is level 0, so containers down to level 8 are examined and deeper ones are not.
constexpr int PROFUNDIDAD_SOBRE = 8;

// Searches depth first and stops at the first match. identificacion has to be an object, while
// cuerpoDocumento and resumen are not tested for their type.
bool estructura(const json& v, int nivel) {
    if (nivel > PROFUNDIDAD_SOBRE) return false;
    if (v.is_object()) {
        const json* idf = _clave(v, "identificacion");
        if (idf && idf->is_object() && (_clave(v, "cuerpoDocumento") || _clave(v, "resumen")))
            return true;
        for (const auto& [k, x] : v.items())
            if ((x.is_object() || x.is_array()) && estructura(x, nivel + 1)) return true;
    } else if (v.is_array()) {
        for (const auto& x : v)
            if (estructura(x, nivel + 1)) return true;
    }
    return false;
}

// Takes the pointer straight from _clave, so _fijado has to come before the dereference. A text of
// 10 characters is refused and one of 11 is accepted.
std::optional<std::string> califica(const json* v) {
    if (!_fijado(v)) return std::nullopt;
    std::string t = _forma_texto(*v);
    if (_n_caracteres(t) <= 10) return std::nullopt;
    return _mayusculas_unicode(t);
}

// The order of the keys is their priority, but a value that does not qualify, such as one too
// short, does not stop the search: the next key is tried.
std::optional<std::string> primera(const json& o, std::initializer_list<const char*> claves) {
    for (const char* k : claves)
        if (auto c = califica(_clave(o, k))) return c;
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& PALABRAS_INVALIDACION() {
    static const std::vector<std::string> p = {
        "invalidacion", "invalidaci\xC3\xB3n", "invalida", "anulacion", "anulaci\xC3\xB3n",
        "evento_inv",   "evento-inv",          "inv_dte",  "invalidar"};
    return p;
}

bool _tiene_estructura_dte(const json& obj) { return estructura(obj, 0); }

bool _es_evento_mh(const json& obj) {
    if (!obj.is_object()) return false;
    const json* doc = _clave(obj, "documento");
    const json* em = _clave(obj, "emisor");
    return doc && doc->is_object() && em && em->is_object() && _fijado(_clave(obj, "motivo")) &&
           !_clave(obj, "cuerpoDocumento") && !_clave(obj, "resumen");
}

// A DTE structure switches off the word tests alone; the field tests after them still run, so such
// a file can be an event by its content.
bool _es_invalidacion(const std::string& fn2_lower, const std::string& asunto_lower,
                      const json& obj) {
    if (!_tiene_estructura_dte(obj)) {
        for (const auto& w : PALABRAS_INVALIDACION())
            if (_contiene(fn2_lower, w)) return true;
        for (const auto& w : PALABRAS_INVALIDACION())
            if (_contiene(asunto_lower, w)) return true;
    }
    // The field tests need an object; anything else has been decided by the words alone.
    if (!_fijado(&obj) || !obj.is_object()) return false;
    if (_es_evento_mh(obj)) return true;
    if (_fijado(_clave(obj, "codigoDteInvalidado")) ||
        _fijado(_clave(obj, "codigoGeneracionInvalidado")))
        return true;
    const json* idf = _clave(obj, "identificacion");
    if (idf && idf->is_object()) {
        // tipoDocumento is read when tipoEvento is not set, not when tipoEvento holds some other
        // type.
        std::string tipo;
        if (const json* t = _clave(*idf, "tipoEvento"); _fijado(t))
            tipo = _forma_texto(*t);
        else if (const json* t2 = _clave(*idf, "tipoDocumento"); _fijado(t2))
            tipo = _forma_texto(*t2);
        tipo = _minusculas_unicode(tipo);
        if (_contiene(tipo, "invalid") || tipo == "2") return true;
    }
    // A motive at the root is not enough by itself: it counts together with a code or a document
    // number beside it.
    if ((_fijado(_clave(obj, "motivoInvalidacion")) || _fijado(_clave(obj, "motivo"))) &&
        (_fijado(_clave(obj, "codigoGeneracion")) || _fijado(_clave(obj, "numeroDocumento"))))
        return true;
    const json* ev = _clave(obj, "evento");
    if (!_fijado(ev)) ev = _clave(obj, "eventoInvalidacion");
    if (_fijado(ev) && ev->is_object() &&
        (_fijado(_clave(*ev, "codigoGeneracion")) || _fijado(_clave(*ev, "motivoInvalidacion"))))
        return true;
    return false;
}

// Goes from the most specific place to the least: the authority's layout, the root keys,
// identificacion, then the nested nodes. The authority's layout is final: if its documento holds
// no qualifying code the answer is none, and the other keys are not tried. Its documento is
// dereferenced without a test because _es_evento_mh has already found it to be an object.
std::optional<std::string> _extraer_codigo_invalidado(const json& obj) {
    if (!_fijado(&obj) || !obj.is_object()) return std::nullopt;
    // The authority's layout names the annulled document in documento; its identificacion
    // holds the event's own code.
    if (_es_evento_mh(obj)) return califica(_clave(*_clave(obj, "documento"), "codigoGeneracion"));
    // The keys that name an invalidated code come before the plain codigoGeneracion, which would
    // otherwise win when both are present.
    if (auto c = primera(obj, {"codigoDteInvalidado", "codigoGeneracionInvalidado",
                               "codigoGeneracion", "codigoGeneracionR", "codigoGeneracionDoc"}))
        return c;
    const json* idf = _clave(obj, "identificacion");
    if (idf && idf->is_object())
        if (auto c =
                primera(*idf, {"codigoGeneracion", "codigoGeneracionDoc", "codigoGeneracionR"}))
            return c;
    // A cuerpoDocumento that is an array is passed over, since a node is read here only when it is
    // an object.
    for (const char* nodo : {"evento", "eventoInvalidacion", "documento", "cuerpoDocumento"}) {
        const json* n = _clave(obj, nodo);
        if (n && n->is_object())
            if (auto c = primera(
                    *n, {"codigoGeneracion", "codigoGeneracionInvalidado", "codigoGeneracionDoc"}))
                return c;
    }
    return std::nullopt;
}

namespace {

// Keeping digits alone makes "0614-123" and "0614123" the same NIT; a missing node or value gives
// an empty text.
std::string nit_de(const json* nodo) {
    if (!nodo || !nodo->is_object()) return {};
    const json* nit = _clave(*nodo, "nit");
    return _fijado(nit) ? _solo_digitos(_forma_texto(*nit)) : std::string();
}

}  // namespace

std::string _nit_emisor_evento(const json& obj) {
    if (!obj.is_object()) return {};
    std::string nit = nit_de(_clave(obj, "emisor"));
    const json* doc = _clave(obj, "documento");
    if (nit.empty() && doc && doc->is_object()) nit = nit_de(_clave(*doc, "emisor"));
    return nit;
}

std::string _nit_de_doc(const json& d) {
    const json* nit = _clave(d, "nitProv");
    return _fijado(nit) ? _solo_digitos(_forma_texto(*nit)) : std::string();
}

// A record without a NIT is not annulled by any event, even when its code matches.
bool _invalidado_en_estado(const json& d) {
    const std::string nit = _nit_de_doc(d);
    return !nit.empty() && STATE.codigos_invalidados.count({_codigo_de_doc(d), nit}) > 0;
}

// An empty NIT sorts before every other, so lower_bound lands on the first pair of this code and
// the loop runs through its neighbours. With pairs (A, 1) and (A, 2), a record of code A and NIT 1
// passes the first and answers true at the second. A record without a NIT answers true as soon as
// its code has a pair with one.
bool _invalidado_de_otro_emisor(const json& d) {
    const std::string cod = _codigo_de_doc(d), nit = _nit_de_doc(d);
    for (auto it = STATE.codigos_invalidados.lower_bound({cod, ""});
         it != STATE.codigos_invalidados.end() && it->codigo == cod; ++it)
        if (it->nit != nit) return true;
    return false;
}

// Returns an empty text when neither key is set; that equals no event's code, as those have more
// than 10 characters.
std::string _codigo_de_doc(const json& d) {
    const json* cg = _clave(d, "codigoGen");
    if (_fijado(cg)) return _mayusculas_unicode(_forma_texto(*cg));
    const json* nd = _clave(d, "numDTE");
    if (_fijado(nd)) return _mayusculas_unicode(_forma_texto(*nd));
    return {};
}

void _aplicar_invalidacion(CuentaEnCurso& cuenta, const std::string& fn, const json& obj_check) {
    auto cod = _extraer_codigo_invalidado(obj_check);
    if (!cod) {
        _log(
            "  \xF0\x9F\x9A\xAB Evento de invalidaci\xC3\xB3n (sin c\xC3\xB3"
            "digo identificable): " +
            fn);
        return;
    }
    // The shortened code is for the log lines; storing and comparing use the whole code.
    const std::string corto(_primeros_caracteres(*cod, 22));
    const std::string nit = _nit_emisor_evento(obj_check);
    if (nit.empty()) {
        // Anyone can send a file that names a code: only the issuer can annul its document.
        _log("  \xF0\x9F\x9A\xAB Evento de invalidaci\xC3\xB3n sin emisor (no anula nada): " + fn +
             " \xE2\x86\x92 " + corto + "...");
        return;
    }
    {
        // The pair is stored even when no record has the code yet, so that a later test of a
        // record through _invalidado_en_estado can find it.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.codigos_invalidados.insert({*cod, nit});
    }
    _log("  \xF0\x9F\x9A\xAB Invalidaci\xC3\xB3n detectada: " + fn + " \xE2\x86\x92 invalida " +
         corto + "... (emisor NIT " + nit + ")");
    // One line per record of the code, in list order: marked, or the other issuer it belongs to.
    std::vector<std::string> lineas;
    {
        // The lines are gathered under the lock and written after it is released, so the lock is
        // not held while logging.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        for (size_t p = 0; p < STATE.docs.size(); ++p) {
            auto& d = STATE.docs[p];
            if (_codigo_de_doc(d) != *cod) continue;
            const std::string nit_doc = _nit_de_doc(d);
            if (nit_doc != nit) {
                lineas.push_back("    \xE2\x9A\xA0 DTE no anulado: " + corto +
                                 " es de otro emisor (NIT " +
                                 (nit_doc.empty() ? std::string("desconocido") : nit_doc) + ")");
                continue;
            }
            if (d.is_object()) d["esInvalidado"] = true;
            lineas.push_back("    \xE2\x9A\xA0 DTE marcado como INVALIDADO: " + corto);
            // The account's own list of new documents has to agree with the mark. A position
            // identifies a record only within one generation of the list, so both are compared.
            for (auto& n : cuenta.nuevos_docs)
                if (n.ref.generacion == STATE.docs_generacion && n.ref.pos == p)
                    n.invalidado = true;
        }
    }
    for (const auto& l : lineas) _log(l);
}

}  // namespace velarix
