/*
 * Decides what becomes of a PDF from a mail without JSON: it is ignored, recognised as already
 * known, or added to the account as a new document. Known documents are searched under STATE_LOCK
 * by comparing the file name with their control number and code, and the first match is then
 * compared by content and mail.
 */
#include "mail/solo_pdf.h"

#include <mutex>

#include "engine/estado.h"
#include "engine/log.h"
#include "mail/enlace_pdf.h"
#include "mail/texto_correo.h"
#include "engine/texto.h"

namespace velarix {

namespace {

// Both sides of each comparison pass through this, so "dte-03_0012" and "DTE-030012" agree once in
// capitals.
std::string sin_guiones(std::string s) {
    std::string r;
    for (char c : s)
        if (c != '-' && c != '_') r += c;
    return r;
}

}  // namespace

void _pdf_solo(CuentaEnCurso& cuenta, const CorreoEnCurso& correo, const std::string& fn,
               const std::string& pdf_b64, const std::optional<std::string>& hash_este,
               bool es_dte_pdf, const std::string& tipo_pdf) {
    if (!es_dte_pdf) {
        _log("  ⏭ PDF ignorado (no parece DTE y correo sin JSONs): " + fn);
        return;
    }
    const std::string nb_norm = sin_guiones(_mayusculas_unicode(_tallo(fn)));
    // A short name (an empty one included) would be part of every control number.
    const bool nombre_largo = _n_caracteres(nb_norm) >= NOMBRE_MIN_NUMCTRL;
    std::optional<PdfConocido> ya_existe;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        for (const auto& d : STATE.docs) {
            const std::string nc = sin_guiones(_mayusculas_unicode(_texto_de(d, "numControl")));
            std::string cg = _texto_de(d, "codigoGen");
            // The code falls back to numDTE when codigoGen is empty.
            if (cg.empty()) cg = _texto_de(d, "numDTE");
            cg = sin_guiones(_mayusculas_unicode(cg));
            // Containment counts in both directions, as the file name may carry extra text or only
            // part of the number.
            const bool por_nc = nombre_largo && !nc.empty() && _n_caracteres(nc) >= 10 &&
                                (nc == nb_norm || _contiene(nc, nb_norm) || _contiene(nb_norm, nc));
            // A code must stand whole inside the file name; a partial one does not match.
            const bool por_cg = !por_nc && !cg.empty() && _n_caracteres(cg) >= 16 && _contiene(nb_norm, cg);
            if (por_nc || por_cg) {
                // Copied out, so that nothing refers into STATE.docs once the lock is released.
                PdfConocido k;
                auto it = d.find("_pdfHash");
                if (it != d.end() && it->is_string()) k.hash = it->get<std::string>();
                k.pdf_b64 = _texto_de(d, "pdfData");
                k.msg_id = _texto_de(d, "emailMsgId");
                ya_existe = k;
                break;
            }
        }
    }
    // A match by name alone is the same PDF only with the same content or from this mail.
    if (ya_existe && _mismo_pdf(*ya_existe, hash_este, correo.msg_id)) {
        _log("  ⏭ PDF omitido — ya vinculado a doc existente (correo duplicado): " + fn);
        return;
    }
    _anexar_nuevo(cuenta, _doc_solo_pdf(fn, pdf_b64, hash_este, tipo_pdf, correo.msg_id,
                                        correo.asunto));
    _log("  ✓ PDF DTE (correo sin JSON): " + fn);
}

}  // namespace velarix
