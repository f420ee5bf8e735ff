/*
 * Matches each PDF of a mail to a loaded record in two passes, and turns what is left into records
 * of its own. The first pass looks in STATE by file name, name parts and content hash, and leaves
 * the unmatched in correo.pdfs_sin_vincular. The second drops repeats, reads the PDF's inside for
 * codes, then joins it to a record listed in correo.docs_este_correo. The JSON step must therefore
 * have filled that list first, and the passes must run in order. STATE is searched and linked
 * under STATE_LOCK, while hashing and PDF reading happen outside it because they can be slow.
 */
#include "download/enlace_pdf.h"

#include <mutex>
#include <set>

#include <openssl/evp.h>

#include "engine/base64.h"
#include "engine/estado.h"
#include "engine/log.h"
#include "engine/regex.h"
#include "download/indice_docs.h"
#include "download/solo_pdf.h"
#include "download/texto_correo.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "pdfread/lectura_aislada.h"
#include "pdfread/llave.h"
#include "pdfread/presupuesto_pdf.h"
#include "download/problemas_descarga.h"
#include "mail/detencion.h"
#include "engine/texto.h"

namespace velarix {

namespace {

using json = nlohmann::ordered_json;

// Each byte gives two digits, high half first, so 0xAF becomes "af". The length comes from
// EVP_Digest through n, which is 16 for MD5 and gives 32 digits.
std::string md5_hex(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    static const char* h = "0123456789abcdef";
    std::string r;
    for (unsigned int k = 0; k < n; ++k) {
        r += h[d[k] >> 4];
        r += h[d[k] & 15];
    }
    return r;
}

// Turns a decoding exception into an empty optional, so callers can tell text that does not decode
// from text that decodes to zero bytes.
std::optional<std::string> decodificar(std::string_view b64) {
    try {
        return _b64_tolerante(b64);
    } catch (...) {
        return std::nullopt;
    }
}

// Copies the strings out of the record so that the comparison, which may decode and hash a whole
// PDF, can run after STATE_LOCK is released. A _pdfHash that is absent or null leaves hash unset,
// and _mismo_pdf then falls back on pdf_b64.
PdfConocido conocido(const json& d) {
    PdfConocido k;
    const json* h = _clave(d, "_pdfHash");
    if (h && h->is_string()) k.hash = h->get<std::string>();
    k.pdf_b64 = _texto_de(d, "pdfData");
    k.msg_id = _texto_de(d, "emailMsgId");
    return k;
}

// The caller must hold STATE_LOCK and call _doc_cambiado for the position afterwards. _pdfHash is
// not touched here; the second pass writes it itself when it has a hash.
void vincular(json& d, const std::string& fn, const std::string& b64) {
    d["pdfData"] = b64;
    d["tienePDF"] = true;
    d["pdfFile"] = fn;
}

// The set of name parts a first-pass PDF may be named by.
std::set<std::string> posibles_de(const std::string& fn) {
    const std::string tallo = _tallo(fn);
    // The whole stem is a candidate whatever its length, while pieces between "_" need 8
    // characters, so short words do not match by chance. "factura_12345678.pdf" gives
    // "FACTURA_12345678" and "12345678"; "factura", with 7, is left out.
    std::set<std::string> p{_mayusculas_unicode(tallo)};
    size_t desde = 0;
    // The <= lets the last piece be handled when it is empty too; desde then becomes size + 1 and
    // ends the loop.
    while (desde <= tallo.size()) {
        size_t hasta = tallo.find('_', desde);
        if (hasta == std::string::npos) hasta = tallo.size();
        std::string pieza = tallo.substr(desde, hasta - desde);
        if (_n_caracteres(pieza) >= 8) p.insert(_mayusculas_unicode(pieza));
        desde = hasta + 1;
    }
    return p;
}

// Whether the upper case of v is an element of posibles. A value in plain ASCII (the usual
// numDTE and codigoGen) is compared in place, with no upper-cased copy per document.
bool en_posibles(const std::set<std::string>& posibles, const std::string& v) {
    // A byte outside plain ASCII, or a zero byte, sends the value to the Unicode upper-casing that
    // built the set, since the byte-by-byte comparison below folds only a to z.
    for (unsigned char c : v)
        if (c == 0 || c >= 0x80) return posibles.count(_mayusculas_unicode(v)) > 0;
    for (const auto& p : posibles) {
        if (p.size() != v.size()) continue;
        size_t i = 0;
        for (; i < v.size(); ++i) {
            char c = v[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != p[i]) break;
        }
        if (i == v.size()) return true;
    }
    return false;
}

// nada lets the caller try its next criterion. ya_tiene means a match was found that holds a PDF,
// which the caller still has to compare before skipping the file.
enum class Hallazgo { nada, vinculado, ya_tiene };

// One search of STATE docs, among the records that may hold one of `valores` in `campos`,
// and, for a record without PDF, the link, under one holding of the lock. A record with a PDF
// is copied out for the same-PDF test.
Hallazgo buscar_y_vincular(std::initializer_list<CampoDoc> campos,
                           const std::vector<std::string>& valores,
                           const std::function<bool(const json&)>& coincide, const std::string& fn,
                           const std::string& b64, PdfConocido& k) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    for (size_t p : _candidatos(campos, valores)) {
        json& d = STATE.docs[p];
        // The index only proposes positions, so the predicate confirms each one against the record
        // itself. The first confirmed record ends the search, even when it already has a PDF and a
        // later one has none.
        if (!coincide(d)) continue;
        if (!_verdadero(d, "tienePDF")) {
            vincular(d, fn, b64);
            _doc_cambiado(p);
            return Hallazgo::vinculado;
        }
        k = conocido(d);
        return Hallazgo::ya_tiene;
    }
    return Hallazgo::nada;
}

}  // namespace

// Only the part after the first comma is decoded, so a data URL and the bare base64 of the same
// file give the same hash. Text without a comma is taken whole.
std::optional<std::string> _hash_pdf(const std::string& pdf_b64) {
    std::string_view t = pdf_b64;
    size_t coma = t.find(',');
    if (coma != std::string_view::npos) {
        t.remove_prefix(coma + 1);
        t = t.substr(0, t.find(','));
    }
    auto bytes = decodificar(t);
    if (!bytes) return std::nullopt;
    return md5_hex(*bytes);
}

// "a.b.pdf" gives "a.b". ".pdf" and "..pdf" come back whole, because nothing but dots stands
// before the last dot; a name without a dot also comes back whole.
std::string _tallo(const std::string& nombre) {
    size_t punto = nombre.rfind('.');
    if (punto == std::string::npos) return nombre;
    if (nombre.find_first_not_of('.') >= punto) return nombre;
    return nombre.substr(0, punto);
}

// Dashes are treated as underscores, so a code written in groups of 8-4-4-4-12 hexadecimal digits
// is recognised by its first group. Decimal digits count as hexadecimal: "recibo_12345678.pdf"
// qualifies, "recibo_1234.pdf" does not. Failing that, "DTE" anywhere in the name, in either case,
// is enough.
bool _nombre_parece_dte(const std::string& fn) {
    std::string tallo = _tallo(fn);
    for (auto& c : tallo)
        if (c == '-') c = '_';
    size_t desde = 0;
    while (desde <= tallo.size()) {
        size_t hasta = tallo.find('_', desde);
        if (hasta == std::string::npos) hasta = tallo.size();
        std::string_view pieza(tallo.data() + desde, hasta - desde);
        if (pieza.size() >= 8 &&
            pieza.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos)
            return true;
        desde = hasta + 1;
    }
    return _contiene(_mayusculas_unicode(fn), "DTE");
}

// Keys are set in a fixed order, which ordered_json preserves. Amounts are numeric zeros and
// unknown texts are empty strings, so the record has the fields although no JSON supplied them.
DocumentoDte _doc_solo_pdf(const std::string& fn, const std::string& pdf_b64,
                           const std::optional<std::string>& hash_este, const std::string& tipo,
                           const std::string& msg_id, const std::string& asunto) {
    std::string num = fn;
    // Removes each lower-case ".pdf", not just a final one: "a.pdf.pdf" becomes "a", while "a.PDF"
    // stays as it is.
    for (size_t p; (p = num.find(".pdf")) != std::string::npos;) num.erase(p, 4);
    json d = json::object();
    d["numDTE"] = num;
    d["tipoDte"] = tipo;
    d["claseDoc"] = "4";
    d["fecha"] = "";
    d["proveedor"] = "Sin nombre";
    d["nitProv"] = "";
    d["nrcProv"] = "";
    d["duiProv"] = "";
    for (const char* k :
         {"comprasIntGravadas", "comprasIntExentas", "internacionesExentas", "importacionesExentas",
          "internacionesGravadas", "importacionesGravadas", "importacionesServicios",
          "creditoFiscal", "totalCompras", "retencion", "percepcion"})
        d[k] = 0;
    for (const char* k : {"tipoOp", "clasif", "sector", "tipoCG"}) d[k] = "";
    d["tieneJSON"] = false;
    d["tienePDF"] = true;
    d["jsonData"] = nullptr;
    d["jsonFile"] = nullptr;
    d["pdfData"] = pdf_b64;
    d["pdfFile"] = fn;
    d["esSujetoExcluido"] = false;
    d["_pdfHash"] = hash_este ? json(*hash_este) : json(nullptr);
    d["emailMsgId"] = msg_id;
    d["emailAsunto"] = std::string(_primeros_caracteres(asunto, 80));
    return d;
}

// The tests go from cheap to costly. A shared, non-empty mail id settles it without looking at
// content; otherwise this PDF needs a hash. The record's stored hash decides when there is one,
// and only without it is the stored PDF decoded and hashed. Anything that cannot be compared
// counts as different, so the file is not discarded.
bool _mismo_pdf(const PdfConocido& k, const std::optional<std::string>& hash_este,
                const std::string& msg_id) {
    if (!k.msg_id.empty() && k.msg_id == msg_id) return true;
    if (!hash_este) return false;
    if (k.hash) return *k.hash == *hash_este;
    if (k.pdf_b64.empty()) return false;
    auto h = _hash_pdf(k.pdf_b64);
    return h && *h == *hash_este;
}

void _primera_pasada_pdf(CorreoEnCurso& correo) {
    correo.pdfs_sin_vincular.clear();
    for (const auto& par : correo.adjuntos_pdf) {
        const std::string& fn = par.first;
        const std::string& b64 = par.second;
        std::optional<std::string> pdf_hash;
        bool calculado = false;
        // Hashes the PDF at most once, and only if some test asks for it. The separate flag is
        // needed because an empty pdf_hash is also the valid result for a PDF that does not
        // decode.
        auto hash = [&]() -> const std::optional<std::string>& {
            if (!calculado) pdf_hash = _hash_pdf(b64), calculado = true;
            return pdf_hash;
        };
        PdfConocido k;
        // By file name, then by name parts: a record that already has a PDF counts as holding
        // this one only when it is the same file or came from this mail.
        Hallazgo h = buscar_y_vincular(
            {CampoDoc::pdf_file}, {fn},
            [&](const json& d) {
                const json* pf = _clave(d, "pdfFile");
                return pf && pf->is_string() && pf->get_ref<const std::string&>() == fn;
            },
            fn, b64, k);
        // Equal names alone prove little: two mails can each bring a different "factura.pdf". When
        // neither mail nor content agrees, the match is withdrawn and the search goes on by name
        // parts. The hash is worked out here, with the lock already released.
        if (h == Hallazgo::ya_tiene && !_mismo_pdf(k, hash(), correo.msg_id)) h = Hallazgo::nada;
        if (h == Hallazgo::nada) {
            const auto posibles = posibles_de(fn);
            h = buscar_y_vincular(
                {CampoDoc::num_dte_mayus, CampoDoc::codigo_gen_mayus},
                std::vector<std::string>(posibles.begin(), posibles.end()),
                [&](const json& d) {
                    const json* nd = _clave(d, "numDTE");
                    if (nd && nd->is_string() &&
                        en_posibles(posibles, nd->get_ref<const std::string&>()))
                        return true;
                    const json* cg = _clave(d, "codigoGen");
                    return cg && cg->is_string() &&
                           en_posibles(posibles, cg->get_ref<const std::string&>());
                },
                fn, b64, k);
            if (h == Hallazgo::ya_tiene && !_mismo_pdf(k, hash(), correo.msg_id))
                h = Hallazgo::nada;
        }
        // Last resort, for a file whose name matched nothing. An equal _pdfHash needs no further
        // comparison: the record takes the PDF if it has none, otherwise the file is a repeat.
        if (h == Hallazgo::nada && hash()) {
            const std::string hh = *hash();
            bool por_contenido = false;
            {
                std::lock_guard<std::mutex> g(STATE_LOCK);
                for (size_t p : _candidatos({CampoDoc::pdf_hash}, {hh})) {
                    json& d = STATE.docs[p];
                    const json* dh = _clave(d, "_pdfHash");
                    if (!dh || !dh->is_string() || dh->get_ref<const std::string&>() != hh)
                        continue;
                    por_contenido = true;
                    if (!_verdadero(d, "tienePDF")) {
                        vincular(d, fn, b64);
                        _doc_cambiado(p);
                        h = Hallazgo::vinculado;
                    } else {
                        h = Hallazgo::ya_tiene;
                    }
                    break;
                }
            }
            if (por_contenido) _log("  ⏭ PDF duplicado por contenido (mismo hash): " + fn);
        }
        if (h == Hallazgo::vinculado) {
            _log("  ✓ PDF vinculado por nombre/hash: " + fn);
        } else if (h == Hallazgo::ya_tiene) {
            _log("  ⏭ PDF ignorado — doc ya tiene PDF: " + fn);
        } else {
            // h can still be nada here only after the content test called hash(), so pdf_hash is
            // already worked out and the second pass can reuse it; it is empty only when decoding
            // failed.
            correo.pdfs_sin_vincular.push_back({fn, b64, pdf_hash});
        }
    }
}

void _segunda_pasada_pdf(CuentaEnCurso& cuenta, CorreoEnCurso& correo) {
    static const Patron re_tipo = _compilar("^\\s*DTE-([0-9]{2})-");
    // The mail's PDFs are read under one inflation and time budget, each file under its own.
    PresupuestoPdf presupuesto;
    for (const auto& t : correo.pdfs_sin_vincular) {
        // Checked before each file and outside the try below, whose catch-all would otherwise
        // swallow the exception. PDFs handled before the stop keep their links.
        if (_detencion_pedida()) throw DescargaDetenida();
        const std::string& fn = t.fn_limpio;
        std::optional<std::string> hash_este = t.hash ? t.hash : _hash_pdf(t.pdf_b64);
        bool mismo_contenido = false;
        std::optional<PdfConocido> mismo_nombre;
        {
            // STATE is searched again because it may have changed since the first pass, including
            // by hashes this loop wrote for earlier PDFs of the mail. Content is tried first; a
            // name match is only copied out, to be compared once the lock is gone.
            std::lock_guard<std::mutex> g(STATE_LOCK);
            if (hash_este)
                for (size_t p : _candidatos({CampoDoc::pdf_hash}, {*hash_este})) {
                    const json* dh = _clave(STATE.docs[p], "_pdfHash");
                    if (dh && dh->is_string() && dh->get_ref<const std::string&>() == *hash_este) {
                        mismo_contenido = true;
                        break;
                    }
                }
            if (!mismo_contenido)
                for (size_t p : _candidatos({CampoDoc::pdf_file}, {fn}))
                    if (const json* pf = _clave(STATE.docs[p], "pdfFile");
                        pf && pf->is_string() && pf->get_ref<const std::string&>() == fn &&
                        _verdadero(STATE.docs[p], "tienePDF")) {
                        mismo_nombre = conocido(STATE.docs[p]);
                        break;
                    }
        }
        if (mismo_contenido) {
            _log("  ⏭ PDF duplicado (mismo contenido que doc existente): " + fn);
            continue;
        }
        if (mismo_nombre && _mismo_pdf(*mismo_nombre, hash_este, correo.msg_id)) {
            _log("  ⏭ PDF duplicado (mismo nombre en doc existente): " + fn);
            continue;
        }
        bool es_dte_pdf = _nombre_parece_dte(fn);
        std::string cg_pdf, nc_pdf;
        try {
            std::string_view b = t.pdf_b64;
            size_t coma = b.rfind(',');
            if (coma != std::string_view::npos) b.remove_prefix(coma + 1);
            auto crudo = decodificar(b);
            // Caught below like any other failure in this block: the codes stay empty and the PDF
            // goes on, judged by its name alone. A PDF over budget or unreadable also continues,
            // after being counted.
            if (!crudo) throw std::runtime_error("base64");
            if (auto motivo = _pdf_fuera_de_presupuesto(*crudo, presupuesto)) {
                _log("  \xE2\x9A\xA0 " + fn + ": " + *motivo + ", no se leyó");
                _anotar_archivo_ilegible();
            } else {
                // A mailed PDF is read where its time and memory are bounded: a damaged one can
                // keep the extractor busy for seconds and hundreds of megabytes.
                PedidoLecturaPdf pedido;
                pedido.numctrl = true;
                const LecturaPdfAislada l = _leer_pdf_en_lote(*crudo, fn, pedido, presupuesto);
                if (l.motivo) {
                    _log("  \xE2\x9A\xA0 " + fn + ": " + *l.motivo + ", no se leyó");
                    _anotar_archivo_ilegible();
                } else {
                    cg_pdf = l.llave.llave.codigo.value_or("");
                    nc_pdf = l.numctrl;
                }
            }
        } catch (...) {
        }
        // A generation code or control number found inside outweighs an unhelpful name. This must
        // come before es_dte_pdf is used to decide whether the PDF may become a document.
        if (!es_dte_pdf && (!cg_pdf.empty() || !nc_pdf.empty())) {
            es_dte_pdf = true;
            _log("  🔎 " + fn + ": no parecia DTE por el nombre, pero adentro trae " +
                 (!cg_pdf.empty() ? "codigo de generacion" : "numero de control"));
        }
        // The type is the two digits after "DTE-" at the start of the control number: "DTE-05-..."
        // gives "05". With no control number, or one of another form, it stays "03".
        std::string tipo_pdf = "03";
        if (auto m = _buscar(re_tipo, nc_pdf); m && m->inicio == 0)
            tipo_pdf = std::string(m->grupo(nc_pdf, 1));
        // With no document from this mail to join, the decision passes to _pdf_solo together with
        // all that was learned from the name and the content.
        if (correo.docs_este_correo.empty()) {
            _pdf_solo(cuenta, correo, fn, t.pdf_b64, hash_este, es_dte_pdf, tipo_pdf, cg_pdf);
            continue;
        }
        bool unido = false;
        {
            std::lock_guard<std::mutex> g(STATE_LOCK);
            for (const auto& r : correo.docs_este_correo) {
                // A reference holds a position that means something only within the generation of
                // STATE.docs it was taken from. If the list was replaced or is now shorter, the
                // reference is skipped, so the PDF is not attached to another record.
                if (r.generacion != STATE.docs_generacion || r.pos >= STATE.docs.size()) continue;
                json& d = STATE.docs[r.pos];
                // The first document of the mail still without a PDF takes this one, whether or
                // not it looks like a DTE. With one JSON and two PDFs, the first PDF joins it and
                // the second falls to the branches below.
                if (_verdadero(d, "tienePDF")) continue;
                vincular(d, fn, t.pdf_b64);
                if (hash_este) d["_pdfHash"] = *hash_este;
                _doc_cambiado(r.pos);
                unido = true;
                break;
            }
        }
        if (unido) {
            _log("  ✓ PDF vinculado por correo: " + fn);
        } else if (!es_dte_pdf) {
            _log("  ⏭ PDF extra ignorado (no parece DTE): " + fn);
        } else if (!_pdf_de_doc_conocido(fn, t.pdf_b64, hash_este, cg_pdf)) {
            // The returned reference is not added to docs_este_correo: this record already has its
            // PDF, so no later file could join it.
            _anexar_nuevo(cuenta, _doc_solo_pdf(fn, t.pdf_b64, hash_este, tipo_pdf, correo.msg_id,
                                                correo.asunto));
            _log("  ✓ PDF (doc extra en correo con JSONs): " + fn);
        }
    }
}

}  // namespace velarix
