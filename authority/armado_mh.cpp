/*
 * Builds the final record from one look-up answer: the inner document is written out as text, read
 * by the DTE parser, checked against the code and control number that were asked for, and then
 * completed with type, date, supplier, seal and state. The identity check has to run before the
 * asked code is written into the document, or the two codes would always agree. Data already in
 * the document mostly wins over what the PDF gives, and the PDF is consulted only when the
 * supplier has no name. Failures come back as records built by _fallo_mh.
 */
#include "authority/armado_mh.h"

#include <array>
#include <utility>

#include "authority/consulta_mh.h"
#include "authority/valores_mh.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "documents/lector_dte.h"
#include "engine/regex.h"
#include "pdfread/emisor_posicion.h"
#include "pdfread/emisor_texto.h"

namespace velarix {

namespace {

// Bytes outside A-Z, 0-9 and the blank are dropped, not replaced, so "PEÑA, S.A." becomes "PEA
// SA". Accented letters vanish in the same way, which is harmless as long as both names pass
// through here. Inner blanks are kept as they are.
std::string forma_comparacion(std::string_view n) {
    std::string m = _mayusculas(n), r;
    for (char c : m)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') r += c;
    return std::string(_recortar_de(r, " "));
}

// Endings that show a company name is complete. The pattern is tied to the end of the text, so a
// legal form in the middle of a name does not count, and it expects upper case with the final dots
// removed: "S.A. DE C.V." has to arrive as "S.A. DE C.V" to match.
const Patron& re_forma_societaria() {
    static const Patron p = _compilar(
        "(?:S\\.?\\s?A\\.?\\s+DE\\s+C\\.?\\s?V|SOCIEDAD|S\\.?A\\.?S|LTDA|LIMITADA|CIA|"
        "E\\.?I\\.?R\\.?L|S\\.?\\s?A\\b|VARIABLE|AN[OÓ]NIMA)$");
    return p;
}

// Takes the two type digits out of a control number: one that starts "DTE-03-" gives "03".
const Patron& re_tipo_control() {
    static const Patron p = _compilar("^\\s*DTE-(\\d{2})-");
    return p;
}

bool vacio(const ordered_json& doc, const char* clave) { return !_fijado(doc, clave); }

const std::string MSG_PARSE = "El documento se obtuvo pero no se pudo interpretar";

std::string del_registro(const ordered_json& doc, const char* clave) {
    // nlohmann's const operator[] must not be given a missing key, so contains goes first; it also
    // answers false when `doc` is no object. The empty text that results means "nothing to
    // compare" to otro_documento.
    return doc.contains(clave) ? _texto_mh(doc[clave]) : "";
}

// What the answer names instead of what was asked, when it is about another document: its
// generation code, or its control number where one was asked, compared without letter case,
// blanks or hyphens (an answer naming none keeps the one asked).
std::optional<std::string> otro_documento(const ordered_json& doc, const std::string& cod,
                                          std::string_view numctrl) {
    // Text that comes from the answer is cut to 60 characters before it goes into a message.
    auto corto = [](std::string_view t) { return std::string(_primeros_caracteres(t, 60)); };
    const std::string pedido = _norm_codgen(cod),
                      suyo = _norm_codgen(del_registro(doc, "codigoGen"));
    if (!pedido.empty() && !suyo.empty() && suyo != pedido)
        return "el codigo de generacion " + pedido + " y la respuesta trae el " + corto(suyo);
    const std::string control = _mayusculas(_recortar(numctrl)),
                      suyo_control = _mayusculas(_recortar(del_registro(doc, "numControl")));
    if (!control.empty() && !suyo_control.empty() && suyo_control != control)
        return "el numero de control " + control + " y la respuesta trae el " + corto(suyo_control);
    return std::nullopt;
}

}  // namespace

ResultadoMH _fallo_mh(const std::string& motivo, const std::string& archivo,
                      const std::string& mensaje, const std::optional<std::string>& codigo,
                      const ordered_json* fechas) {
    ResultadoMH r = {{"ok", false}, {"motivo", motivo}, {"archivo", archivo}};
    // An engaged but empty `codigo` is still written. _mh_armar_doc passes its `cod` as a plain
    // string, so its failures carry codigoGen even when that is empty.
    if (codigo) r["codigoGen"] = *codigo;
    if (fechas) r["fechasProbadas"] = *fechas;
    r["mensaje"] = mensaje;
    return r;
}

// Tries the sources from the most explicit to the vaguest, and looks at the next one only while
// the type is still empty.
std::string _tipo_de_respuesta(const ordered_json& resp, const ordered_json& doc) {
    std::string t(_recortar(_texto_fijado_mh(resp, "tipoDte")));
    if (t.empty() && doc.is_object() && doc.contains("numControl")) {
        std::string nc = _texto_mh(doc["numControl"]);
        if (auto m = _buscar(re_tipo_control(), nc)) t = std::string(m->grupo(nc, 1));
    }
    if (t.empty()) {
        // The first key found wins, so the order matters. "CONTABLE DE LIQUIDACI" stands before
        // "LIQUIDACI", or a "DOCUMENTO CONTABLE DE LIQUIDACION" would come out as 08 instead of
        // 09. "FACTURA" stays last because "FACTURA DE EXPORTACION" contains it too and must give
        // 11. Several keys stop before the vowel that may carry an accent, so both spellings
        // match.
        static const std::array<std::pair<const char*, const char*>, 13> tabla = {{
            {"CREDITO FISCAL", "03"},
            {"CRÉDITO FISCAL", "03"},
            {"NOTA DE CREDITO", "05"},
            {"NOTA DE CRÉDITO", "05"},
            {"NOTA DE DEBITO", "06"},
            {"NOTA DE DÉBITO", "06"},
            {"RETENCI", "07"},
            {"CONTABLE DE LIQUIDACI", "09"},
            {"LIQUIDACI", "08"},
            {"EXPORTACI", "11"},
            {"SUJETO EXCLUIDO", "14"},
            {"DONACI", "15"},
            {"FACTURA", "01"},
        }};
        const std::string nomb = _mayusculas(_texto_fijado_mh(resp, "nombDte"));
        for (const auto& [clave, codigo] : tabla)
            if (nomb.find(clave) != std::string::npos) {
                t = codigo;
                break;
            }
    }
    // A single digit gets its leading zero: "3" becomes "03".
    if (!t.empty() && t.size() < 2) t = std::string(2 - t.size(), '0') + t;
    return t;
}

// Decides in three steps: a legal ending means complete, fewer than three words means cut, and
// otherwise the last word decides. "LOS ANDES" is cut for having two words, "COMERCIAL LOS ANDES"
// passes, and "COMERCIAL LOS ANDES DE" is cut because it stops at a connecting word. An empty name
// has no words and counts as cut.
bool _nombre_cortado(std::string_view nombre) {
    std::string n = _mayusculas(nombre);
    // Final dots and blanks go first because both the pattern and the endings below are compared
    // with the very end of the text.
    while (!n.empty() && (n.back() == ' ' || n.back() == '.' || n.back() == '\t' ||
                          n.back() == '\n' || n.back() == '\r'))
        n.pop_back();
    if (_hay(re_forma_societaria(), n)) return false;
    size_t palabras = 0;
    bool en_palabra = false;
    for (unsigned char c : n) {
        bool blanco = c == ' ' || (c >= '\t' && c <= '\r');
        // A word is counted where a blank turns into something else, so a run of blanks does not
        // add words.
        if (!blanco && !en_palabra) ++palabras;
        en_palabra = !blanco;
    }
    if (palabras < 3) return true;
    for (std::string_view fin : {" DE", " S", " SA", " DEL", " Y"})
        if (n.size() >= fin.size() && std::string_view(n).substr(n.size() - fin.size()) == fin)
            return true;
    return false;
}

bool _mismo_nombre_mh(std::string_view a, std::string_view b) {
    std::string x = forma_comparacion(a), y = forma_comparacion(b);
    if (x == y) return true;
    if (x.size() > y.size()) std::swap(x, y);
    // The minimum of 12 keeps a short common beginning such as "COMERCIAL" (9) from matching every
    // longer name that starts with it. "COMERCIAL LOS ANDES" (19) does match "COMERCIAL LOS ANDES
    // SA DE CV". Two names that reduce to nothing are equal by the test above.
    return x.size() >= 12 && y.compare(0, x.size(), x) == 0;
}

ResultadoMH _mh_armar_doc(const ordered_json& resp, const std::string& cod,
                          const std::string& fecha, const std::string& via,
                          const std::string& nombre, std::string_view texto_pdf,
                          std::optional<std::string_view> pdf_actual,
                          const PalabrasPagina* palabras_pdf, std::string_view numctrl) {
    // This name goes only to the parser; the result records carry `nombre` as it was given, even
    // when empty.
    const std::string archivo_json = nombre.empty() ? cod + ".json" : nombre;
    ordered_json doc;
    try {
        const ordered_json documento =
            _fijado(resp, "documento") ? resp["documento"] : ordered_json::object();
        // Written on one line with everything beyond ASCII escaped; broken UTF-8 in the answer is
        // replaced, where the default handler would throw.
        const std::string bytes =
            documento.dump(-1, ' ', true, ordered_json::error_handler_t::replace);
        doc = _parse_dte_json(bytes, archivo_json);
    } catch (const std::exception& e) {
        return _fallo_mh("parse", nombre,
                         MSG_PARSE + ": " + std::string(_primeros_caracteres(e.what(), 100)), cod);
    }
    if (!doc.is_object()) return _fallo_mh("parse", nombre, MSG_PARSE + ".", cod);
    if (const auto otro = otro_documento(doc, cod, numctrl))
        return _fallo_mh("otro_documento", nombre,
                         "Hacienda respondio con otro documento: se pidio " + *otro +
                             ". No se tomo nada de esa respuesta.",
                         cod);

    // The asked code replaces whatever code the parser found, while numDTE is filled only when it
    // is empty.
    if (!cod.empty()) {
        doc["codigoGen"] = _mayusculas(cod);
        if (vacio(doc, "numDTE")) doc["numDTE"] = _mayusculas(cod);
    }
    const std::string tipo = _tipo_de_respuesta(resp, doc);
    // A type found here overrides the parser's; when none is found, the parser's stays.
    if (!tipo.empty()) doc["tipoDte"] = tipo;
    if (!fecha.empty() && vacio(doc, "fecha")) doc["fecha"] = fecha;

    const std::string doc_receptor = _texto_fijado_mh(resp, "numeIdenRecep");
    std::string receptor_pdf;
    const std::string prov = doc.contains("proveedor") ? _texto_mh(doc["proveedor"]) : "";
    // The text "Sin nombre" counts as having no supplier.
    if (!texto_pdf.empty() && (prov.empty() || prov == "Sin nombre")) {
        EmisorLeido em = _emisor_desde_texto(texto_pdf, doc_receptor);
        if (pdf_actual || palabras_pdf) {
            // If the position reader throws, the reading from plain text made above stands and the
            // document is still completed.
            try {
                // `pdf_actual` is dereferenced only without `palabras_pdf`, and the condition
                // above guarantees that it then has a value.
                EmisorLeido pos = palabras_pdf ? _emisor_de_palabras(*palabras_pdf, doc_receptor)
                                               : _emisor_por_posicion(*pdf_actual, doc_receptor);
                receptor_pdf = pos.receptor;
                // The text is read again now that the receptor's name is known.
                em = _emisor_desde_texto(texto_pdf, doc_receptor, pos.receptor);
                // The position reader took the receptor's block for the issuer's.
                if (!pos.nombre.empty() && !pos.receptor.empty() &&
                    _mismo_nombre_mh(pos.nombre, pos.receptor))
                    pos.nombre.clear();
                // A name found by position replaces the one from the text, but each tax number
                // does so only when it was read, so a number from the text can stay beside a name
                // from the position reader.
                if (!pos.nombre.empty()) {
                    em.nombre = pos.nombre;
                    if (!pos.nit.empty()) em.nit = pos.nit;
                    if (!pos.nrc.empty()) em.nrc = pos.nrc;
                }
            } catch (...) {
            }
        }
        if (!em.nombre.empty()) {
            doc["proveedor"] = em.nombre;
            doc["provDesdePDF"] = true;
            if (_nombre_cortado(em.nombre)) doc["provIncompleto"] = true;
            if (!em.nit.empty() && vacio(doc, "nitProv")) doc["nitProv"] = em.nit;
            if (!em.nrc.empty() && vacio(doc, "nrcProv")) doc["nrcProv"] = em.nrc;
        } else {
            // Without a supplier the record is marked as pending, and both tax number keys are
            // made to exist as text, never missing or null.
            doc["provPendiente"] = true;
            for (const char* k : {"nitProv", "nrcProv"})
                if (!doc.contains(k) || doc[k].is_null()) doc[k] = "";
        }
    }

    std::string sello = _texto_fijado_mh(resp, "selloVal");
    // selloVal has precedence over selloRecibido; when both are empty, a seal the parser found is
    // left alone.
    if (sello.empty()) sello = _texto_fijado_mh(resp, "selloRecibido");
    if (!sello.empty()) doc["selloRecep"] = sello;
    const std::string estado = _texto_fijado_mh(resp, "estadoDoc");
    doc["estadoMH"] = estado;
    doc["docReceptorMH"] = doc_receptor;
    if (!receptor_pdf.empty() && vacio(doc, "receptor")) doc["receptor"] = receptor_pdf;
    // An annulled document is still a successful result; only this flag tells it apart.
    const bool anulado = _fijado(resp, "invalidacion");
    doc["origenMH"] = true;
    doc["viaLlave"] = via;
    doc["anuladoMH"] = anulado;
    return ResultadoMH{{"ok", true},
                       {"archivo", nombre},
                       {"via", via},
                       {"doc", std::move(doc)},
                       {"estado", estado},
                       {"anulado", anulado},
                       {"descripcion", _texto_fijado_mh(resp, "descripcionEstado")}};
}

}  // namespace velarix
