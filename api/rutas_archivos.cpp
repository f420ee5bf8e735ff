/*
 * Serves the stored JSON and PDF of the records in STATE.docs, singly or as one ZIP, and turns
 * failures into small JSON error replies. A single-document request goes from the index in its
 * path to a copy of that record, then to a decoded or indented body and a cleaned file name. A ZIP
 * request copies the qualifying records first and builds its members from the copies. STATE_LOCK
 * is held only while copying, so decoding, indenting and zipping do not hold up the other routes
 * that need it, such as the ping and status ones.
 */
#include "api/rutas_archivos.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "engine/base64.h"
#include "engine/codificacion_url.h"
#include "engine/estado.h"
#include "engine/fijado.h"
#include "engine/json_texto.h"
#include "engine/nombres_archivo.h"
#include "engine/texto.h"
#include "engine/zip_escritura.h"

namespace velarix {

namespace {

const char* const ZIP_JSON = "JSONs_DTE.zip";
const char* const ZIP_PDF = "PDFs_DTE.zip";

// A name field must be text; any other kind fails the request (or the ZIP member).
std::string texto(const ordered_json& v, const char* clave) {
    if (!v.is_string()) throw std::runtime_error(std::string(clave) + " no es texto");
    return v.get<std::string>();
}

// The text of a key, "doc" when the record has no such key.
std::string texto_o_doc(const ordered_json& rec, const char* clave) {
    // Only an absent key yields "doc": a key present with null or a number reaches texto and
    // throws.
    auto it = rec.find(clave);
    if (it == rec.end()) return "doc";
    return texto(*it, clave);
}

// Only s is lowered, so fin must be given in lower case: "A.PDF" ends in ".pdf", but nothing would
// end in ".PDF".
bool termina_en(const std::string& s, std::string_view fin) {
    if (s.size() < fin.size()) return false;
    for (size_t i = 0; i < fin.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - fin.size() + i])) != fin[i])
            return false;
    return true;
}

Respuesta error_json(int codigo, const std::string& mensaje) {
    return _json(ordered_json{{"error", mensaje}}, codigo);
}

Respuesta archivo(const std::string& tipo, const std::string& disposicion, std::string cuerpo,
                  bool sin_cache) {
    Respuesta r;
    r.codigo = 200;
    r.cabeceras.emplace_back("Content-Type", tipo);
    r.cabeceras.emplace_back("Content-Disposition", disposicion);
    // The length has to be taken before cuerpo is moved into the reply below.
    r.cabeceras.emplace_back("Content-Length", std::to_string(cuerpo.size()));
    if (sin_cache) r.cabeceras.emplace_back("Cache-Control", "no-cache");
    r.cuerpo = std::move(cuerpo);
    return r;
}

// Only what the file routes read of a record: the file members and the name fields, but for
// the member `sin` when given. Called under the lock.
ordered_json copia_para_archivos(const ordered_json& rec, const char* sin) {
    ordered_json copia = ordered_json::object();
    for (const char* k : {"jsonData", "jsonFile", "codigoGen", "numDTE", "pdfData", "pdfFile"}) {
        // The string_view makes this a comparison of text; two const char* would compare
        // addresses.
        if (sin && std::string_view(k) == sin) continue;
        auto it = rec.find(k);
        // A missing key stays missing in the copy, which is what lets texto_o_doc fall back to
        // "doc" later.
        if (it != rec.end()) copia[k] = *it;
    }
    return copia;
}

// The record at an index copied under the lock, or nothing when the index names none.
std::optional<ordered_json> registro_en(long long idx) {
    // std::mutex is not recursive, so a caller must not already hold STATE_LOCK here.
    std::lock_guard<std::mutex> g(STATE_LOCK);
    if (idx < 0 || idx >= static_cast<long long>(STATE.docs.size())) return std::nullopt;
    return copia_para_archivos(STATE.docs[static_cast<size_t>(idx)], nullptr);
}

// With neither jsonFile nor codigoGen the name is "doc.json". A name field that is not text
// throws, and the calling route answers 500.
std::string nombre_json_doc(const ordered_json& rec) {
    std::string nombre = _fijado(rec, "jsonFile") ? texto(rec["jsonFile"], "jsonFile")
                                                  : texto_o_doc(rec, "codigoGen") + ".json";
    return _nombre_sin_reservados(nombre, true);
}

std::string nombre_pdf_doc(const ordered_json& rec) {
    std::string nombre = _fijado(rec, "pdfFile") ? texto(rec["pdfFile"], "pdfFile")
                                                 : texto_o_doc(rec, "numDTE") + ".pdf";
    return _nombre_ascii_seguro(nombre);
}

// An index outside the list answers 500 and a record without a PDF 404. A malformed index, a field
// that is not text or undecodable base64 throws and ends as 500 in the catch.
Respuesta pdf_de(const std::string& ruta, bool descarga) {
    try {
        long long idx = _indice_ruta(ruta);
        auto rec = registro_en(idx);
        if (!rec) return error_json(500, "índice " + std::to_string(idx) + " fuera de rango");
        if (!_fijado(*rec, "pdfData")) return error_json(404, "PDF no disponible");
        auto bytes = _b64_data_url(texto((*rec)["pdfData"], "pdfData"));
        if (!bytes) throw std::runtime_error("el PDF no se pudo decodificar (base64 inválido)");
        if (!descarga) return archivo("application/pdf", "inline", std::move(*bytes), true);
        return archivo("application/pdf", _disposicion_adjunto(nombre_pdf_doc(*rec)),
                       std::move(*bytes), false);
    } catch (const std::exception& e) {
        return error_json(500, e.what());
    }
}

Respuesta zip_de(bool pdfs) {
    try {
        // Copies of what each qualifying record needs, in one pass under the lock.
        std::vector<ordered_json> copias;
        {
            std::lock_guard<std::mutex> g(STATE_LOCK);
            for (const auto& rec : STATE.docs) {
                // A record needs both its data and its flag to qualify; either one alone leaves it
                // out of the ZIP.
                if (pdfs ? !(_fijado(rec, "pdfData") && _fijado(rec, "tienePDF"))
                         : !(_fijado(rec, "jsonData") && _fijado(rec, "tieneJSON")))
                    continue;
                // A PDF ZIP needs no JSON and back.
                copias.push_back(copia_para_archivos(rec, pdfs ? "jsonData" : "pdfData"));
            }
        }
        // This 404 depends on the records that qualified, not on how many of them can be prepared
        // below.
        if (copias.empty())
            return error_json(404, pdfs ? "No hay PDFs disponibles" : "No hay JSONs disponibles");

        std::vector<std::string> nombres;
        std::vector<std::string> contenidos;
        for (const auto& rec : copias) {
            try {
                std::string nombre, contenido;
                if (pdfs) {
                    auto bytes = _b64_data_url(texto(rec["pdfData"], "pdfData"));
                    if (!bytes) continue;
                    nombre = _fijado(rec, "pdfFile") ? texto(rec["pdfFile"], "pdfFile")
                                                     : texto_o_doc(rec, "numDTE") + ".pdf";
                    nombre = _nombre_sin_reservados(nombre, false);
                    // Tested after the cleaning, so the extension is judged on the cleaned name:
                    // "factura" becomes "factura.pdf" and "factura.PDF" stays as it is.
                    if (!termina_en(nombre, ".pdf")) nombre += ".pdf";
                    contenido = std::move(*bytes);
                } else {
                    if (_fijado(rec, "jsonFile"))
                        nombre = texto(rec["jsonFile"], "jsonFile");
                    else if (_fijado(rec, "codigoGen"))
                        nombre = texto(rec["codigoGen"], "codigoGen");
                    else
                        nombre = texto_o_doc(rec, "numDTE");
                    // The three sources of the name share this step, so a bare codigoGen gains
                    // ".json" while a jsonFile that already ends in it is not doubled.
                    if (!termina_en(nombre, ".json")) nombre += ".json";
                    nombre = _nombre_sin_reservados(nombre, false);
                    contenido = _json_indentado(rec["jsonData"]);
                }
                // Both lists grow only once name and content are ready, so a record skipped or
                // rejected above leaves no entry in either and position i means the same record in
                // both.
                nombres.push_back(_ruta_zip_segura(nombre));
                contenidos.push_back(std::move(contenido));
            } catch (const std::exception&) {
                // One record that cannot be prepared is left out; the others follow.
            }
        }
        // Made unique only after cleaning, since different names can become equal by then, and all
        // nameless records share "doc.json" or "doc.pdf". The loop below pairs by position, so
        // this must return one name per entry in the same order.
        nombres = _nombres_unicos(nombres);
        std::vector<MiembroZip> miembros;
        for (size_t i = 0; i < nombres.size(); ++i)
            miembros.push_back({nombres[i], std::move(contenidos[i])});
        int omitidos = 0;
        std::string zip = _zip_escribir(miembros, !pdfs, &omitidos);
        return archivo("application/zip",
                       std::string("attachment; filename=\"") + (pdfs ? ZIP_PDF : ZIP_JSON) + "\"",
                       std::move(zip), true);
    } catch (const std::exception& e) {
        return error_json(500, e.what());
    }
}

}  // namespace

long long _indice_ruta(const std::string& ruta) {
    // With no "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is read.
    // "/api/json/12" leaves "12".
    std::string t = ruta.substr(ruta.rfind('/') + 1);
    size_t i = 0;
    bool negativo = false;
    // The sign is consumed here, so an empty text and a lone "+" or "-" both fail the next check.
    // "-3" is accepted as a number and later refused by registro_en.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    if (i == t.size()) throw std::invalid_argument("índice no válido: '" + t + "'");
    long long n = 0;
    // Keeps the multiplication below from overflowing: the largest n still extended is
    // 922337203685477578, which gives at most 9223372036854775789, under the long long maximum.
    // Past the limit, digits are still checked but no longer added, so 1 followed by twenty zeros
    // stops at 10^18.
    const long long tope = std::numeric_limits<long long>::max() / 10 - 1;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') throw std::invalid_argument("índice no válido: '" + t + "'");
        if (n < tope) n = n * 10 + (t[i] - '0');  // a huge index stays huge: it names no document
    }
    return negativo ? -n : n;
}

std::string _disposicion_adjunto(const std::string& nombre) {
    bool ascii = std::all_of(nombre.begin(), nombre.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return "attachment; filename=\"" + nombre + "\"";
    std::string respaldo;
    for (size_t i = 0; i < nombre.size();) {
        unsigned char c = static_cast<unsigned char>(nombre[i]);
        if (c < 0x80) {
            // A quote or backslash would break the quoted filename, and a control character the
            // header line, so each becomes "_".
            respaldo += (c == '"' || c == '\\' || c < 0x20) ? '_' : static_cast<char>(c);
            ++i;
        } else {
            respaldo += '_';
            // Moves i past the whole character, so one of several bytes leaves a single "_":
            // "Año.json" falls back to "A_o.json".
            _siguiente_cp(nombre, i);
        }
    }
    // The listed characters are those that, besides letters and digits, may stand unencoded in a
    // filename* value; "ñ" goes out as %C3%B1.
    return "attachment; filename=\"" + respaldo + "\"; filename*=UTF-8''" +
           _codificar_pct(nombre, "!#$&+-.^_`|~");
}

Respuesta ruta_json_doc(const std::string& ruta) {
    try {
        long long idx = _indice_ruta(ruta);
        auto rec = registro_en(idx);
        // The empty optional is tested first because *rec is valid only when there is a record.
        // Here an index outside the list and a record without JSON get the same 404.
        if (!rec || !_fijado(*rec, "jsonData")) return error_json(404, "JSON no disponible");
        std::string cuerpo = _json_indentado((*rec)["jsonData"]);
        return archivo("application/json; charset=utf-8",
                       _disposicion_adjunto(nombre_json_doc(*rec)), std::move(cuerpo), true);
    } catch (const std::exception& e) {
        return error_json(500, e.what());
    }
}

// The path is ignored in the two ZIP routes; the parameter is there so that all five fit the
// function pointer por_ruta takes.
Respuesta ruta_json_todos(const std::string&) { return zip_de(false); }
Respuesta ruta_pdf_todos(const std::string&) { return zip_de(true); }
Respuesta ruta_pdf_ver(const std::string& ruta) { return pdf_de(ruta, false); }
Respuesta ruta_pdf_doc(const std::string& ruta) { return pdf_de(ruta, true); }

}  // namespace velarix
