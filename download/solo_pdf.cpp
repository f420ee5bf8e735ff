/*
 * Decides what becomes of a PDF that came without a JSON giving a new document. One that does not
 * look like a DTE is logged and dropped. The others are first compared with the loaded documents
 * under the state lock, and only a PDF that matches none is appended as a new PDF-only document.
 * Names and codes are compared in upper case without hyphens or underscores, so both sides must go
 * through the same normalising.
 */
#include "download/solo_pdf.h"

#include <mutex>

#include "engine/estado.h"
#include "engine/log.h"
#include "download/documentos_estado.h"
#include "download/enlace_pdf.h"
#include "download/indice_docs.h"
#include "download/texto_correo.h"
#include "engine/texto.h"

namespace velarix {

namespace {

std::string sin_guiones(std::string s) {
    std::string r;
    for (char c : s)
        if (c != '-' && c != '_') r += c;
    return r;
}

// Whether the loaded document d is the one the normalised PDF name nb_norm is named after.
bool nombrado_por(const nlohmann::ordered_json& d, const std::string& nb_norm, bool nombre_largo) {
    const std::string nc = sin_guiones(_mayusculas_unicode(_texto_de(d, "numControl")));
    std::string cg = _texto_de(d, "codigoGen");
    if (cg.empty()) cg = _texto_de(d, "numDTE");
    cg = sin_guiones(_mayusculas_unicode(cg));
    // Containment is tried both ways, so a name with extra text around the number matches and so
    // does a shortened one. Both sides need at least 10 characters, as a shorter piece would turn
    // up inside unrelated numbers.
    const bool por_nc = nombre_largo && !nc.empty() && _n_caracteres(nc) >= 10 &&
                        (nc == nb_norm || _contiene(nc, nb_norm) || _contiene(nb_norm, nc));
    // The code must stand whole inside the name, so a name shorter than 16 characters cannot match
    // and nombre_largo is not needed here.
    return por_nc || (!cg.empty() && _n_caracteres(cg) >= 16 && _contiene(nb_norm, cg));
}

}  // namespace

bool _pdf_de_doc_conocido(const std::string& fn, const std::string& pdf_b64,
                          const std::optional<std::string>& hash_este, const std::string& cg_pdf) {
    const std::string nb_norm = sin_guiones(_mayusculas_unicode(_tallo(fn)));
    // A short name (an empty one included) would be part of every control number.
    const bool nombre_largo = _n_caracteres(nb_norm) >= NOMBRE_MIN_NUMCTRL;
    const std::string cg_leido = sin_guiones(_mayusculas_unicode(cg_pdf));
    enum { nada, vinculado, ya_tiene } h = nada;
    {
        // One lock covers both the search and the change, so position p still means the same
        // document when _doc_cambiado gets it. The log lines wait until the lock is released.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        for (size_t p = 0; p < STATE.docs.size(); ++p) {
            auto& d = STATE.docs[p];
            const std::string cg_doc = sin_guiones(_mayusculas_unicode(_texto_de(d, "codigoGen")));
            // A PDF-only document completed from the tax authority is known by its code since.
            const bool mismo_codigo = !cg_leido.empty() && cg_doc == cg_leido;
            if (!mismo_codigo && !nombrado_por(d, nb_norm, nombre_largo)) continue;
            // A match by name is refused when both codes are known and differ; the search then
            // goes on to later documents.
            if (!cg_leido.empty() && !cg_doc.empty() && cg_doc != cg_leido) continue;
            if (_verdadero(d, "tienePDF")) {
                h = ya_tiene;
            } else {
                d["pdfData"] = pdf_b64;
                d["tienePDF"] = true;
                d["pdfFile"] = fn;
                // Without a hash the document's earlier _pdfHash, if it has one, stays as it was.
                if (hash_este) d["_pdfHash"] = *hash_este;
                _doc_cambiado(p);
                h = vinculado;
            }
            break;
        }
    }
    if (h == vinculado) _log("  ✓ PDF vinculado por nombre/hash: " + fn);
    if (h == ya_tiene)
        _log("  ⏭ PDF omitido — ya vinculado a doc existente (correo duplicado): " + fn);
    return h != nada;
}

void _pdf_solo(CuentaEnCurso& cuenta, const CorreoEnCurso& correo, const std::string& fn,
               const std::string& pdf_b64, const std::optional<std::string>& hash_este,
               bool es_dte_pdf, const std::string& tipo_pdf, const std::string& cg_pdf) {
    if (!es_dte_pdf) {
        _log("  ⏭ PDF ignorado (no parece DTE y correo sin JSONs): " + fn);
        return;
    }
    if (_pdf_de_doc_conocido(fn, pdf_b64, hash_este, cg_pdf)) return;
    _anexar_nuevo(cuenta,
                  _doc_solo_pdf(fn, pdf_b64, hash_este, tipo_pdf, correo.msg_id, correo.asunto));
    _log("  ✓ PDF DTE (correo sin JSON): " + fn);
}

}  // namespace velarix
