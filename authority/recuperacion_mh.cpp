/*
 * Recovers a document from an uploaded file, from a key supplied with it, or from both. The code
 * and candidate dates are settled first, then each date is asked of _mh_consultar in turn, and the
 * first answer that brings a `documento` goes to _mh_armar_doc, whose result is final. When
 * `leida` is given, the PDF reading done beforehand is used instead of opening the bytes here.
 * Each way of not finding the document ends in a failure record with its own `motivo` and a
 * message for the user.
 */
#include "authority/recuperacion_mh.h"

#include <algorithm>

#include "authority/consulta_mh.h"
#include "authority/valores_mh.h"
#include "engine/nombres_archivo.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "pdfread/qr.h"
#include "pdfread/llave.h"
#include "pdfread/pdf.h"

namespace velarix {

namespace {

const char* const MSG_FORMATO = "Formato no admitido. Use PDF, JPG, PNG o WEBP.";
const char* const MSG_SIN_LLAVE_PDF =
    "No se encontro el codigo de generacion en este PDF. Puede escribirlo en la consulta "
    "manual: viene impreso en el documento como \"Codigo de Generacion\".";
const char* const MSG_SIN_LLAVE_IMAGEN =
    "No se pudo leer el codigo QR de esta imagen. Pruebe con una foto mas nitida y cercana al "
    "QR, o escriba el codigo de generacion y la fecha en la consulta manual de abajo.";
const char* const MSG_SIN_FECHA =
    "Se leyo el codigo de generacion pero no la fecha de emision. Escriba la fecha manualmente.";
const char* const MSG_BLOQUEADO =
    "Hacienda rechazo la consulta (error 403). Esto NO significa que el documento tenga algo "
    "malo: el servidor no esta aceptando consultas desde esta conexion en este momento. Suele "
    "ocurrir por hacer muchas consultas seguidas. Espere unos minutos y vuelva a intentar.";
const char* const MSG_NO_ENCONTRADO =
    "Hacienda no devolvio el documento. Verifique la fecha de emision, o puede que el DTE no "
    "haya sido transmitido. ";

// Each date is a look-up with its own time limit, so with the default of 90 s five dates can
// already take about 450 s.
constexpr size_t MAX_FECHAS_LLAVE = 5;

// A file that is not a whole PDF: no PDF header near its start, no end marker near its end (a
// download cut short), or bytes the PDF library cannot open (as `leida` found, when given).
bool pdf_danado(std::string_view datos, const LecturaPdfAislada* leida) {
    constexpr size_t MARGEN = 1024;
    if (datos.substr(0, MARGEN).find("%PDF-") == std::string_view::npos) return true;
    // For a file shorter than the margin the plain subtraction would wrap around and substr would
    // throw, so the search starts at 0. A file of 5000 bytes is searched from 3976.
    const size_t desde = datos.size() > MARGEN ? datos.size() - MARGEN : 0;
    if (datos.substr(desde).find("%%EOF") == std::string_view::npos) return true;
    // Opening the file is the costly test, so it comes after the two text searches.
    return leida ? !leida->abre : !_pdf_abrir(datos);
}

std::string mensaje_pdf_danado(const std::string& nombre) {
    return "El archivo «" + nombre +
           "» está dañado o incompleto: no se puede leer como PDF. Vuelva a descargarlo o "
           "pida una copia nueva al proveedor; si tiene el código de generación, puede "
           "escribirlo en la consulta manual.";
}

bool es_imagen(const std::string& ext) {
    // Compared exactly, so the extension has to arrive in lower case and with its dot.
    for (const char* e : {".jpg", ".jpeg", ".png", ".webp", ".bmp", ".tif", ".tiff"})
        if (ext == e) return true;
    return false;
}

}  // namespace

// The order is the order of asking: the key's own date, its alternatives, then the file's dates
// that are not there yet. The cut to five removes from the end, so with one date, two alternatives
// and four new file dates the last two file dates are lost.
std::vector<std::string> _fechas_de_llave(const ordered_json& llave,
                                          const std::vector<std::string>& del_archivo) {
    std::vector<std::string> r;
    if (_fijado(llave, "fecha")) r.push_back(_norm_fecha(llave["fecha"]));
    if (llave.is_object() && llave.contains("fechasAlt") && llave["fechasAlt"].is_array())
        for (const auto& f : llave["fechasAlt"])
            if (_fijado(f)) r.push_back(_norm_fecha(f));
    for (const auto& f : del_archivo)
        if (std::find(r.begin(), r.end(), f) == r.end()) r.push_back(f);
    if (r.size() > MAX_FECHAS_LLAVE) r.resize(MAX_FECHAS_LLAVE);
    return r;
}

ResultadoMH _mh_recuperar(std::string_view datos, const std::string& nombre,
                          const ordered_json& llave, const LecturaPdfAislada* leida) {
    const std::string ext = _extension_archivo(nombre);
    const bool es_pdf = ext == ".pdf";
    // A non-empty key lets a file of any other extension through, since the file is then not
    // needed to find the code.
    const bool hay_llave = llave.is_object() && !llave.empty();
    LlaveDocumento k;
    std::string texto;
    if (es_pdf) {
        // `leida` is const and is copied here, so the caller's reading stays intact after the
        // moves below.
        LecturaLlave l = leida ? leida->llave : _llave_desde_pdf(datos, nombre);
        k = std::move(l.llave);
        texto = std::move(l.texto);
    } else if (es_imagen(ext)) {
        k = _llave_desde_imagen(datos);
    } else if (!hay_llave) {
        return _fallo_mh("formato", nombre, MSG_FORMATO);
    }

    std::optional<std::string> codigo = k.codigo;
    std::string ambiente = k.ambiente.empty() ? "01" : k.ambiente;
    std::string via = k.via;
    std::vector<std::string> fechas = k.fechas;
    const std::string numctrl = _texto_fijado_mh(llave, "numControl");
    // A code in `llave` takes over from the file's. The file was read all the same because its
    // text may supply the supplier's name and its dates extend the key's. Without an `ambiente` in
    // the key, the file's or "01" stays.
    if (_fijado(llave, "codigoGen")) {
        codigo = _norm_codgen(llave["codigoGen"]);
        if (_fijado(llave, "ambiente")) ambiente = _texto_mh(llave["ambiente"]);
        via = _fijado(llave, "via") ? _texto_mh(llave["via"]) : "QR";
        fechas = _fechas_de_llave(llave, k.fechas);
    }
    if (!codigo || codigo->empty()) {
        // Damage is examined only when no code was found, so a broken PDF that comes with a key is
        // still looked up.
        if (es_pdf && pdf_danado(datos, leida))
            return _fallo_mh("sin_llave", nombre, mensaje_pdf_danado(nombre));
        return _fallo_mh("sin_llave", nombre, es_pdf ? MSG_SIN_LLAVE_PDF : MSG_SIN_LLAVE_IMAGEN);
    }
    if (fechas.empty()) return _fallo_mh("sin_fecha", nombre, MSG_SIN_FECHA, *codigo);

    // Holds the latest reason given by any date; a date that gives none leaves the earlier reason
    // in place.
    std::string ultimo;
    for (const std::string& fecha : fechas) {
        ordered_json resp;
        try {
            resp = _mh_consultar(*codigo, fecha, ambiente);
        } catch (const FalloConsultaMH& e) {
            // A 403 stops the remaining dates too: the server is refusing this connection, and
            // more requests would not help. Other failures move on to the next date.
            if (e.code == 403) return _fallo_mh("bloqueado", nombre, MSG_BLOQUEADO, *codigo);
            ultimo = std::string(_primeros_caracteres(e.what(), 120));
            continue;
        }
        // Valid JSON that is no object, such as null or a list, counts as no answer for this date.
        if (!resp.is_object()) continue;
        // With `leida` the raw bytes are withheld, so the issuer is read by position only from its
        // words, if it has them, and the PDF is not opened again.
        if (_fijado(resp, "documento"))
            return _mh_armar_doc(
                resp, *codigo, fecha, via, nombre, texto,
                es_pdf && !leida ? std::optional<std::string_view>(datos) : std::nullopt,
                leida && leida->palabras ? &*leida->palabras : nullptr, numctrl);
        // An answer without a document may still explain itself; the description is preferred to
        // the bare state.
        if (_fijado(resp, "action")) {
            if (_fijado(resp, "descripcionEstado"))
                ultimo = _texto_mh(resp["descripcionEstado"]);
            else if (_fijado(resp, "estadoDoc"))
                ultimo = _texto_mh(resp["estadoDoc"]);
            else
                ultimo = "sin documento";
        }
    }
    // Becomes a JSON list of the dates in the order they were asked; _fallo_mh copies it into the
    // record.
    const ordered_json probadas = fechas;
    return _fallo_mh("no_encontrado", nombre, MSG_NO_ENCONTRADO + ultimo, *codigo, &probadas);
}

}  // namespace velarix
