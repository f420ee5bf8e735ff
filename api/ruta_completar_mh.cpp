/*
 * Answers a look-up request by one of three paths, chosen in ruta_completar_mh: a typed code with
 * its date goes to consulta_manual, "soloLlave" sends the files to llaves, and the rest goes to
 * lote. In llaves and lote the data is decoded, measured against a PresupuestoPdf shared by the
 * whole request, and only then read. What goes wrong with one file becomes that file's own entry,
 * so the others still get their answer. A malformed request throws instead and ends as a 500
 * reply. lote also carries a count of refusals from item to item, which sets its pace and can end
 * the look-ups early.
 */
#include "api/ruta_completar_mh.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "authority/armado_mh.h"
#include "authority/consulta_mh.h"
#include "authority/recuperacion_mh.h"
#include "authority/valores_mh.h"
#include "download/completado_bandeja.h"
#include "engine/nombres_archivo.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "engine/base64.h"
#include "pdfread/capacidades.h"
#include "pdfread/jpeg.h"
#include "pdfread/lectura_aislada.h"
#include "pdfread/llave.h"
#include "pdfread/presupuesto_pdf.h"
#include "pdfread/qr.h"

namespace velarix {

namespace {

// Files past these limits are left out without an entry: a key request with 203 files answers 200
// entries, a batch with 85 answers 80.
constexpr size_t MAX_ARCHIVOS_LLAVE = 200;
constexpr size_t MAX_ARCHIVOS_LOTE = 80;
// Three refusals since the last complete document stop the look-ups of a batch.
constexpr int MAX_RECHAZOS = 3;
// Seconds to wait after an item was tried, the longer one while a refusal is still counted. A full
// batch of 80 without refusals waits 80 x 0.35 = 28 seconds in pauses alone.
constexpr double PAUSA_LOTE = 0.35;
constexpr double PAUSA_RECHAZO = 1.2;

const char* const MSG_CODIGO =
    "El codigo de generacion no tiene el formato correcto. Debe tener 32 caracteres (letras A-F "
    "y numeros), con o sin guiones. Ejemplo: 7037A33B-C3B4-4856-8A4F-60CE67073904";
const char* const MSG_MANUAL_NO_ENCONTRADO =
    "Hacienda no encontro ese documento. Revise el codigo y la fecha.";
const char* const MSG_LOTE_BLOQUEADO =
    "No se consulto: Hacienda esta rechazando las consultas desde esta conexion. Espere unos "
    "minutos y vuelva a intentar con este documento.";
const char* const MSG_SIN_DATOS = "No se pudo leer el archivo.";
const char* const AVISO_SIN_LECTOR =
    "Falta el lector de PDF en esta instalacion. Los documentos se recuperan igual, pero puede "
    "que falten la fecha o el nombre del proveedor. Solucion: reinstale Velarix con la version "
    "mas reciente.";

// A value that is not text is shown as its JSON, so a name sent as the number 12 becomes "12" and
// does not fail the request.
std::string texto_de(const ordered_json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// Has the same five keys as an entry that was read, so the page can handle both alike. An empty
// "codigoGen" is what tells it that no code was found.
ordered_json item_en_blanco(const std::string& nombre) {
    return ordered_json{{"nombre", nombre},
                        {"codigoGen", ""},
                        {"numControl", ""},
                        {"fechas", ordered_json::array()},
                        {"via", ""}};
}

// The reason lands in the middle of a sentence, so it has to be a phrase without a final period.
std::string mensaje_no_leido(const std::string& motivo) {
    return "Este archivo no se leyó: " + motivo +
           ". Un documento real no pesa tanto; si lo es, escriba su código en la consulta manual.";
}

// Why a file the user sent is not read, as its reply says it; none when it is read. A PDF is
// measured under the request's reading budget, a JPEG image counted for its scans.
std::optional<std::string> fuera_de_presupuesto(const std::string& nombre, std::string_view datos,
                                                PresupuestoPdf& presupuesto) {
    // The extension of the name picks the measure: ".pdf" goes to the PDF budget, ".jpg" and
    // ".jpeg" to the scan count. With other extensions no reason is set and the caller goes on to
    // read the file.
    const std::string ext = _extension_archivo(nombre);
    std::optional<std::string> motivo;
    if (ext == ".pdf")
        motivo = _pdf_fuera_de_presupuesto(datos, presupuesto);
    else if ((ext == ".jpg" || ext == ".jpeg") && _jpeg_escaneos(datos) > JPEG_MAX_ESCANEOS)
        motivo = "la imagen trae más de " + std::to_string(JPEG_MAX_ESCANEOS) + " pasadas JPEG";
    if (!motivo) return std::nullopt;
    return mensaje_no_leido(*motivo);
}

// Gives one entry and does not throw for a bad file. The entry has "error" when a limit kept the
// file from being read, and is blank without "error" when its data does not decode or the reading
// throws.
ordered_json llave_de_archivo(const ordered_json& it, PresupuestoPdf& presupuesto) {
    const std::string nombre = _fijado(it, "nombre") ? texto_de(it["nombre"]) : "archivo";
    try {
        // Data that was not sent counts as an empty text and goes on to the reading, while data
        // that was sent but does not decode leaves the optional empty and ends in a blank entry.
        std::optional<std::string> datos = _fijado(it, "datos")
                                               ? _datos_de_archivo(it["datos"])
                                               : std::optional<std::string>(std::string());
        if (!datos) return item_en_blanco(nombre);
        const bool es_pdf = _extension_archivo(nombre) == ".pdf";
        auto no_leido = [&](const std::string& mensaje) {
            ordered_json item = item_en_blanco(nombre);
            item["error"] = mensaje;
            return item;
        };
        // Measured before the key is searched for, because the reading is the costly part that the
        // limit is there to prevent.
        if (auto mensaje = fuera_de_presupuesto(nombre, *datos, presupuesto))
            return no_leido(*mensaje);
        // Both kinds of file fill this one structure so that the entry below is built once. For an
        // image only the key is set; the control number and the page picture keep their initial
        // empty values.
        LecturaPdfAislada pdf;
        if (es_pdf) {
            // A PDF the user sent is read where its time and memory are bounded.
            pdf = _leer_pdf_en_lote(*datos, nombre, {.numctrl = true, .png = true}, presupuesto);
            if (pdf.motivo) return no_leido(mensaje_no_leido(*pdf.motivo));
        } else {
            pdf.llave.llave = _llave_desde_imagen(*datos);
        }
        const LlaveDocumento& llave = pdf.llave.llave;
        ordered_json item{{"nombre", nombre},
                          {"codigoGen", llave.codigo.value_or("")},
                          {"numControl", pdf.numctrl},
                          {"fechas", llave.fechas},
                          {"via", llave.via}};
        // The key exists only when a page was rendered, so the page has to test for it.
        if (!pdf.png.empty())
            item["pngPagina"] = "data:image/png;base64," + _b64_codificar(pdf.png);
        return item;
    } catch (...) {
        // Catches everything, since a throw from one file would otherwise discard the entries
        // already built for the others.
        return item_en_blanco(nombre);
    }
}

// The entries come in the order of the files, one for each file up to the limit, so the page can
// match them by position. A list element that is no object throws and fails the whole request, but
// only if it stands within the limit.
ordered_json llaves(const ordered_json& archivos) {
    if (!archivos.is_array())
        throw std::runtime_error("archivos debe ser una lista, no " +
                                 std::string(archivos.type_name()));
    ordered_json r = ordered_json::array();
    PresupuestoPdf presupuesto;  // the request's files share one
    size_t n = std::min(archivos.size(), MAX_ARCHIVOS_LLAVE);
    for (size_t i = 0; i < n; ++i) {
        const ordered_json& it = archivos[i];
        if (!it.is_object())
            throw std::runtime_error("cada archivo debe ser un objeto, no " +
                                     std::string(it.type_name()));
        r.push_back(llave_de_archivo(it, presupuesto));
    }
    return r;
}

// Takes null for a failure that carries no HTTP status. That counts as code 0 and, like a status
// without a text of its own such as 502, falls through to the last message, the only one that
// shows the description.
std::string mensaje_red(const FalloConsultaMH* f, const std::string& descripcion) {
    const long code = f ? f->code : 0;
    if (code == 500)
        return "El servidor de Hacienda respondio con un error interno. Suele ser pasajero: "
               "intente de nuevo en unos minutos. Si persiste, revise que la fecha de emision "
               "sea la correcta.";
    if (code == 400 || code == 404)
        return "Hacienda no encontro ese documento. Verifique el codigo de generacion y la "
               "fecha de emision.";
    if (code == 403)
        return "Hacienda rechazo la consulta (error 403). No es un problema del documento: el "
               "servidor no esta aceptando consultas desde esta conexion en este momento. "
               "Espere unos minutos y reintente.";
    if (code == 429)
        return "Hacienda esta limitando las consultas por exceso de solicitudes. Espere unos "
               "minutos y vuelva a intentar.";
    return "No se pudo conectar con Hacienda: " +
           std::string(_primeros_caracteres(descripcion, 110));
}

// The caller must have checked that "codigoGen" and "fecha" are set: reading a missing key from a
// const JSON object is undefined. The failures of the look-up come back as an entry, not as an
// exception.
ordered_json consulta_manual(const ordered_json& d) {
    const std::string codigo = _norm_codgen(d["codigoGen"]);
    // Counts the digits, the capitals A to F and the hyphens. The example in MSG_CODIGO gives 32 +
    // 4 = 36; a code one letter short gives 35 and is refused before the authority is asked. Small
    // letters do not count here, so the code has to come out of _norm_codgen in capitals.
    std::string forma;
    for (char c : codigo)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') forma += c;
    if (forma.size() != 36)
        return _fallo_mh("codigo", _fijado(d, "nombre") ? texto_de(d["nombre"]) : "consulta manual",
                         MSG_CODIGO);
    const std::string archivo = _fijado(d, "nombre") ? texto_de(d["nombre"]) : "manual";
    try {
        const ordered_json& fecha = d["fecha"];
        if (!fecha.is_string()) throw std::runtime_error("la fecha debe ser texto");
        const std::string ambiente = _fijado(d, "ambiente") ? texto_de(d["ambiente"]) : "01";
        ordered_json resp = _mh_consultar(codigo, fecha.get<std::string>(), ambiente);
        if (!resp.is_object())
            throw std::runtime_error(std::string("la respuesta de Hacienda no es un objeto, es ") +
                                     resp.type_name());
        // Only a reply with "documento" set is a found document. The authority is asked with the
        // date as it was typed, while the document is built with the normalized one.
        if (_fijado(resp, "documento"))
            return _mh_armar_doc(resp, codigo, _norm_fecha(fecha.get<std::string>()), "manual",
                                 archivo, {}, std::nullopt, nullptr,
                                 _texto_fijado_mh(d, "numControl"));
        return _fallo_mh("no_encontrado", archivo, MSG_MANUAL_NO_ENCONTRADO);
    } catch (const FalloConsultaMH& e) {
        // The look-up's own failure carries the status that picks the message; the catch below has
        // none to give.
        return _fallo_mh("red", archivo, mensaje_red(&e, e.what()));
    } catch (const std::exception& e) {
        return _fallo_mh("red", archivo, mensaje_red(nullptr, e.what()));
    }
}

// The position in the mail download's list that an item's PDF was taken from; none when the
// item names none (a file the user chose, not one of the inbox).
std::optional<size_t> posicion_de(const ordered_json& it) {
    // The JSON library keeps unsigned and signed integers apart, so each is read by its own type.
    // Testing the sign before the cast keeps -1 from turning into a huge position. 3 gives 3; -1,
    // 2.0 and "3" give none.
    auto p = it.find("posicion");
    if (p == it.end() || !p->is_number_integer()) return std::nullopt;
    if (p->is_number_unsigned()) return static_cast<size_t>(p->get<unsigned long long>());
    const long long v = p->get<long long>();
    if (v < 0) return std::nullopt;
    return static_cast<size_t>(v);
}

// Blocks the calling thread, so the reply to a batch waits for the sum of its pauses.
void pausar(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Gives one entry per item, in their order, whether the item was looked up, skipped or failed. An
// item needs file data or a key with "codigoGen"; with both, both go to _mh_recuperar.
ordered_json lote(const ordered_json& archivos) {
    if (!archivos.is_array())
        throw std::runtime_error("archivos debe ser una lista, no " +
                                 std::string(archivos.type_name()));
    const size_t n = std::min(archivos.size(), MAX_ARCHIVOS_LOTE);
    // Every item is checked before the first look-up: a request that fails as a whole must
    // not have queried the authority for nothing.
    for (size_t i = 0; i < n; ++i) {
        const ordered_json& it = archivos[i];
        if (!it.is_object())
            throw std::runtime_error("cada archivo debe ser un objeto, no " +
                                     std::string(it.type_name()));
        // The key has to be an object only when it is all the item brings. Next to file data, a
        // key of another type is replaced by null further down.
        if (!_fijado(it, "datos") && _fijado(it, "llave") && !it["llave"].is_object())
            throw std::runtime_error("llave debe ser un objeto, no " +
                                     std::string(it["llave"].type_name()));
    }
    ordered_json r = ordered_json::array();
    PresupuestoPdf presupuesto;  // the request's files share one
    // Only a complete document sets it back to 0. Other failures leave it as it is, so refused,
    // not found, refused, refused reaches 3 and stops the look-ups.
    int bloq = 0;
    for (size_t i = 0; i < n; ++i) {
        const ordered_json& it = archivos[i];
        const std::string nombre = _fijado(it, "nombre") ? texto_de(it["nombre"]) : "archivo";
        // From here on the remaining items are answered at once, without decoding, reading or
        // pausing.
        if (bloq >= MAX_RECHAZOS) {
            r.push_back(_fallo_mh("bloqueado", nombre, MSG_LOTE_BLOQUEADO));
            continue;
        }
        // Data that does not decode is treated as empty, so an item that also has a key can still
        // be looked up by it.
        std::string datos;
        if (_fijado(it, "datos")) datos = _datos_de_archivo(it["datos"]).value_or("");
        const ordered_json llave = it.contains("llave") ? it["llave"] : ordered_json();
        if (datos.empty() && !_fijado(llave, "codigoGen")) {
            r.push_back(_fallo_mh("archivo", nombre, MSG_SIN_DATOS));
            continue;
        }
        // An item with only a key skips both limits below, as there is nothing to read. One that
        // has data over a limit is not looked up, even if it brings a key.
        if (!datos.empty())
            if (auto mensaje = fuera_de_presupuesto(nombre, datos, presupuesto)) {
                r.push_back(_fallo_mh("limite", nombre, *mensaje));
                continue;
            }
        // Stays empty for images and for items with only a key; _mh_recuperar then gets a null
        // pointer in its place.
        std::optional<LecturaPdfAislada> pdf;
        if (!datos.empty() && _extension_archivo(nombre) == ".pdf") {
            pdf = _leer_pdf_en_lote(datos, nombre, {.palabras = true}, presupuesto);
            if (pdf->motivo) {
                r.push_back(_fallo_mh("limite", nombre, mensaje_no_leido(*pdf->motivo)));
                continue;
            }
        }
        try {
            ordered_json res = _mh_recuperar(
                datos, nombre, llave.is_object() ? llave : ordered_json(), pdf ? &*pdf : nullptr);
            // value() with a default covers a result that lacks the key, which then changes
            // nothing in the count.
            if (res.value("motivo", "") == "bloqueado")
                ++bloq;
            else if (res.value("ok", false))
                bloq = 0;
            // An inbox document keeps what the authority gave it where the mail keeps it.
            if (auto pos = posicion_de(it)) _guardar_completado_en_bandeja(*pos, datos, res);
            // Moved only now, because the inbox step above still needs the result.
            r.push_back(std::move(res));
        } catch (const std::exception& e) {
            // The message is cut to 140 characters. The item counts neither as a refusal nor as a
            // complete document.
            r.push_back(
                _fallo_mh("error", nombre, std::string(_primeros_caracteres(e.what(), 140))));
        }
        // Reached after each item that was tried, also after one that threw; the items skipped
        // above leave by continue and do not wait. The slower pace lasts until a document is
        // completed.
        pausar(bloq > 0 ? PAUSA_RECHAZO : PAUSA_LOTE);
    }
    return r;
}

// The capabilities describe this installation, not the files sent, so the notice about the PDF
// reader appears even if the batch held only images.
ordered_json respuesta_lote(ordered_json resultados) {
    const CapacidadesLectura c = _mh_disponible();
    return ordered_json{{"resultados", std::move(resultados)},
                        {"capacidades",
                         {{"pdf_texto", c.pdf_texto},
                          {"qr", c.qr},
                          {"pdf_imagen", c.pdf_imagen},
                          {"render", c.render}}},
                        {"aviso", c.pdf_texto ? "" : AVISO_SIN_LECTOR}};
}

}  // namespace

// A value that is not text gives nothing instead of throwing. llave_de_archivo turns that into a
// blank entry, lote into empty data.
std::optional<std::string> _datos_de_archivo(const ordered_json& datos) {
    if (!datos.is_string()) return std::nullopt;
    return _b64_data_url(datos.get_ref<const std::string&>());
}

Respuesta ruta_completar_mh(const std::string& cuerpo) {
    try {
        // An empty body counts as {}, so it reaches lote with an empty list and answers no results
        // plus the capabilities.
        const ordered_json peticion = _cuerpo_json(cuerpo, true);
        const ordered_json& d = _objeto(peticion);
        const ordered_json archivos =
            _fijado(d, "archivos") ? d["archivos"] : ordered_json::array();
        // Tested first, so a typed code with its date wins even when files or "soloLlave" come
        // along. The single entry is wrapped in a list to give the page the same "resultados"
        // shape as a batch, though without the capabilities.
        if (_fijado(d, "codigoGen") && _fijado(d, "fecha"))
            return _json(ordered_json{{"resultados", ordered_json::array({consulta_manual(d)})}});
        if (_fijado(d, "soloLlave")) return _json(ordered_json{{"llaves", llaves(archivos)}});
        return _json(respuesta_lote(lote(archivos)));
    } catch (const std::exception& e) {
        return _json(ordered_json{{"error", e.what()}}, 500);
    } catch (...) {
        // Covers what does not derive from std::exception and so has no text to show.
        return _json(ordered_json{{"error", "fallo inesperado"}}, 500);
    }
}

}  // namespace velarix
