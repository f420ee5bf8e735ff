#include "download/documentos_json.h"

#include <mutex>

#include "documents/decodificacion.h"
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

// Steps 7 and 8 as one holding of the lock: the search for a loaded record with the same
// numDTE and its refresh, so no reader sees it without the PDF it keeps. The record keeps the
// mail it first came in: a re-sent copy refreshes the document, not where it came from.
bool refrescar_duplicado(const json& nuevo) {
    const json* nd = _clave(nuevo, "numDTE");
    if (!_fijado(nd)) return false;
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
        for (auto it = nuevo.begin(); it != nuevo.end(); ++it) ex[it.key()] = it.value();
        for (auto it = correo_prev.begin(); it != correo_prev.end(); ++it)
            ex[it.key()] = it.value();
        if (tiene_pdf_prev && _fijado(&pdf_prev)) {
            ex["pdfData"] = pdf_prev;
            ex["pdfFile"] = pdf_file_prev;
            ex["tienePDF"] = true;
        }
        _doc_cambiado(p);
        return true;
    }
    return false;
}

}  // namespace

json _lectura_rapida(const std::string& bytes) {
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
        if (refrescar_duplicado(doc)) {
            ++correo.jsons_duplicados;
            _log("  ⏭ JSON duplicado (DTE ya cargado): " + fn);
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
