#include "download/documentos_json.h"

#include <mutex>
#include <string>
#include <vector>

#include "documents/decodificacion.h"
#include "documents/eventos_dte.h"
#include "documents/json_tolerante.h"
#include "engine/estado.h"
#include "engine/log.h"
#include "download/indice_docs.h"
#include "download/invalidaciones.h"
#include "download/texto_correo.h"
#include "download/problemas_descarga.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

using json = nlohmann::ordered_json;

json leer(std::string_view texto) {
    try {
        return _json_dte_tolerante(texto).valor;
    } catch (...) {
        return nullptr;
    }
}

// An empty value of a fresh reading: a copy that lacks it says nothing about it.
bool vacio(const json& v) {
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) ||
           ((v.is_array() || v.is_object()) && v.empty());
}

// Keys whose change a refresh does not report: the mail stamp, which the record keeps, and the
// files, which follow their own rule.
bool clave_de_archivo(const std::string& k) {
    return k == "emailMsgId" || k == "emailAsunto" || k == "jsonData" || k == "jsonFile" ||
           k == "pdfData" || k == "pdfFile" || k == "tienePDF";
}

// What a refresh did to the loaded record: the keys it changed, and those it kept because the
// new copy had them empty.
struct Refresco {
    bool hecho = false;
    std::vector<std::string> actualizados, conservados;
};

// Steps 7 and 8 as one holding of the lock: the search for a loaded record with the same
// numDTE and its refresh, so no reader sees it without the PDF it keeps. The record keeps the
// mail it first came in: a re-sent copy refreshes the document, not where it came from. A value
// is never replaced by an empty one, and a copy without the seal leaves the sealed file in place.
Refresco refrescar_duplicado(const json& nuevo) {
    Refresco r;
    const json* nd = _clave(nuevo, "numDTE");
    if (!_fijado(nd)) return r;
    std::lock_guard<std::mutex> g(STATE_LOCK);
    const auto posiciones = nd->is_string()
                                ? _candidatos({CampoDoc::num_dte}, {nd->get<std::string>()})
                                : _todas_las_posiciones();
    for (size_t p : posiciones) {
        json& ex = STATE.docs[p];
        const json* exnd = _clave(ex, "numDTE");
        if (!exnd || *exnd != *nd || !ex.is_object()) continue;
        json pdf_prev = ex.value("pdfData", json(nullptr));
        json pdf_file_prev = ex.value("pdfFile", json(nullptr));
        const json* t = _clave(ex, "tienePDF");
        const bool tiene_pdf_prev = t && t->is_boolean() && t->get<bool>();
        json correo_prev = json::object();
        for (const char* k : {"emailMsgId", "emailAsunto"})
            if (const json* v = _clave(ex, k); _fijado(v)) correo_prev[k] = *v;
        const json* sello_nuevo = _clave(nuevo, "selloRecep");
        const json* sello_prev = _clave(ex, "selloRecep");
        const bool conserva_archivo =
            (!sello_nuevo || vacio(*sello_nuevo)) && sello_prev && !vacio(*sello_prev);
        for (auto it = nuevo.begin(); it != nuevo.end(); ++it) {
            const std::string& k = it.key();
            const json* antes = _clave(ex, k);
            const bool de_archivo = clave_de_archivo(k);
            if (!de_archivo && vacio(it.value()) && antes && !vacio(*antes)) {
                r.conservados.push_back(k);
                continue;
            }
            if (conserva_archivo && (k == "jsonData" || k == "jsonFile") && antes) continue;
            if (!de_archivo && (!antes || *antes != it.value())) r.actualizados.push_back(k);
            ex[k] = it.value();
        }
        for (auto it = correo_prev.begin(); it != correo_prev.end(); ++it)
            ex[it.key()] = it.value();
        if (tiene_pdf_prev && _fijado(&pdf_prev)) {
            ex["pdfData"] = pdf_prev;
            ex["pdfFile"] = pdf_file_prev;
            ex["tienePDF"] = true;
        }
        _doc_cambiado(p);
        r.hecho = true;
        return r;
    }
    return r;
}

std::string lista_claves(const std::vector<std::string>& claves) {
    std::string s;
    for (const auto& k : claves) s += (s.empty() ? "" : ", ") + k;
    return s;
}

}  // namespace

json _lectura_rapida(std::string_view bytes) {
    if (_utf8_valido(bytes)) {
        json v = leer(_sin_bom_utf8(bytes));
        if (!v.is_null()) return v;
        v = leer(bytes);
        if (!v.is_null()) return v;
    }
    return leer(_desde_latin1(bytes));
}

void _paso_json(CuentaEnCurso& cuenta, CorreoEnCurso& correo) {
    const std::string asunto_lower = _minusculas_unicode(correo.asunto);
    for (const auto& [fn, bytes] : correo.adjuntos_json) {
        json obj_check = _lectura_rapida(bytes);
        if (_fijado(&obj_check) &&
            _es_invalidacion(_minusculas_unicode(fn), asunto_lower, obj_check)) {
            _aplicar_invalidacion(cuenta, fn, obj_check);
            ++correo.jsons_duplicados;
            continue;
        }
        if (_es_evento_contingencia(obj_check)) {
            _anotar_evento_contingencia(fn);
            continue;
        }
        json doc = _parse_dte_json(bytes, fn);
        if (doc.is_null() || !doc.is_object() || doc.empty()) {
            _log("  ⚠ JSON no reconocido como DTE: " + fn);
            _anotar_archivo_ilegible();
            continue;
        }
        bool invalidado = false, de_otro = false;
        if (!_codigo_de_doc(doc).empty()) {
            std::lock_guard<std::mutex> g(STATE_LOCK);
            invalidado = _invalidado_en_estado(doc);
            de_otro = !invalidado && _invalidado_de_otro_emisor(doc);
        }
        if (de_otro)
            _log(
                "  ⚠ JSON no anulado — el evento de invalidación de su código es de otro emisor: " +
                fn);
        if (invalidado) {
            _log("  🚫 JSON omitido — DTE ya fue invalidado: " + fn);
            ++correo.jsons_duplicados;
            continue;
        }
        doc["emailMsgId"] = correo.msg_id;
        doc["emailAsunto"] = std::string(_primeros_caracteres(correo.asunto, 80));
        if (const Refresco r = refrescar_duplicado(doc); r.hecho) {
            ++correo.jsons_duplicados;
            _log("  ⏭ JSON duplicado (DTE ya cargado): " + fn);
            if (!r.actualizados.empty())
                _log("    Actualizado con esta copia: " + lista_claves(r.actualizados));
            if (!r.conservados.empty())
                _log("    Se conserva lo ya cargado (esta copia lo trae vacío): " +
                     lista_claves(r.conservados));
            continue;
        }
        correo.docs_este_correo.push_back(_anexar_nuevo(cuenta, std::move(doc)));
        ++correo.jsons_nuevos;
        _log("  ✓ JSON nuevo: " + fn);
    }
}

void _regla_correo_duplicado(CorreoEnCurso& correo) {
    correo.correo_es_duplicado =
        correo.jsons_duplicados > 0 && correo.jsons_nuevos == 0 && correo.docs_este_correo.empty();
    if (correo.correo_es_duplicado && !correo.adjuntos_pdf.empty()) {
        _log("  ⏭ Correo duplicado — " + std::to_string(correo.adjuntos_pdf.size()) +
             " PDF(s) ignorados (JSON ya procesado)");
        correo.adjuntos_pdf.clear();
    }
}

}  // namespace velarix
