/*
 * Collects a mail's JSON and PDF attachments and its body text into the CorreoEnCurso it is given.
 * _paso_adjuntos names each part through _get_fn, filters by extension, decodes the content and
 * stores it, or passes a ZIP to _entradas_zip, whose members end up in the same two lists. Stored
 * bytes, whether attached directly or taken from a ZIP, add up in bytes_tomados through contar,
 * which throws past the mail's cap. _paso_cuerpo works apart from this and rebuilds the body from
 * the unnamed text parts.
 */
#include "download/adjuntos.h"

#include <stdexcept>

#include "engine/base64.h"
#include "engine/log.h"
#include "engine/texto.h"
#include "engine/nombres_archivo.h"
#include "download/cabeceras.h"
#include "download/partes.h"
#include "download/texto_correo.h"
#include "download/zip_lectura.h"
#include "download/presupuesto_descarga.h"
#include "download/problemas_descarga.h"

namespace velarix {

namespace {

// Only s is lowered, so pre must be given in lower case.
bool empieza_sin_caso(std::string_view s, std::string_view pre) {
    if (s.size() < pre.size()) return false;
    for (size_t k = 0; k < pre.size(); ++k) {
        char c = s[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != pre[k]) return false;
    }
    return true;
}

// The content of a part that decodes to nothing, read as bare base64 from its raw text.
std::string base64_de_respaldo(GMimeObject* part) {
    std::string crudo = _contenido_crudo(part);
    std::string limpio;
    for (unsigned char c : crudo) {
        // A byte outside ASCII cannot belong to base64, so the whole text is given up.
        if (c >= 0x80) return {};
        if (c != '\r' && c != '\n') limpio += static_cast<char>(c);
    }
    if (limpio.empty()) return {};
    return _b64_tolerante(limpio).value_or("");
}

void contar(CorreoEnCurso& correo, size_t n) {
    // Callers count before they store, so the file that crosses the cap is not added; the
    // exception leaves the whole step, while files stored earlier stay in the lists.
    correo.bytes_tomados += n;
    if (correo.bytes_tomados > CORREO_MAX_ADJUNTOS)
        throw std::runtime_error("los archivos del correo pasan de 256 MiB");
}

// The base name of a ZIP member: after its last "/" or "\", a leading drive gone.
std::string base_zip(const std::string& nombre) {
    std::string_view n = nombre;
    if (n.size() >= 2 && n[1] == ':') n.remove_prefix(2);
    return std::string(_nombre_base(n));
}

}  // namespace

std::string _url_pdf(const std::string& bytes) {
    return "data:application/pdf;base64," + _b64_codificar(bytes);
}

std::optional<std::string> _get_fn(GMimeObject* part, long long i, const std::string& num) {
    std::string fn = _nombre_de_parte(part);
    if (!fn.empty()) return fn;
    const std::string disp = _cabecera_parte(part, "Content-Disposition").value_or("");
    size_t desde = 0;
    // The <= lets an empty header or one ending in ";" pass once more with an empty piece. After
    // the last piece desde is size + 1, which ends the loop before substr could throw.
    while (desde <= disp.size()) {
        size_t hasta = disp.find(';', desde);
        if (hasta == std::string::npos) hasta = disp.size();
        const std::string_view pieza =
            _recortar_de(std::string_view(disp).substr(desde, hasta - desde), " \t\r\n");
        if (empieza_sin_caso(pieza, "name=") || empieza_sin_caso(pieza, "filename=")) {
            const std::string_view v = _recortar_de(
                _recortar_de(_recortar_de(pieza.substr(pieza.find('=') + 1), " \t\r\n"), "\""),
                "'");
            if (!v.empty()) return std::string(v);
            // An empty name ends the search; only the made-up PDF name below can still apply.
            break;
        }
        desde = hasta + 1;
    }
    if (_tipo_contenido(part) == "application/pdf")
        return "adjunto_" + std::to_string(i) + "_" + num + ".pdf";
    return std::nullopt;
}

namespace {

// One ZIP attachment being read, with the archives inside it: what was taken from the whole
// tree, against the count cap; what they inflate counts against the mail's size cap.
struct LecturaZip {
    CorreoEnCurso& correo;
    size_t tomadas = 0;
};

void no_leido(const std::string& ruta, const std::string& motivo) {
    _log("   \xE2\x9A\xA0 " + ruta + ": " + motivo);
    _anotar_archivo_ilegible();
}

void zip_ilegible(const std::string& ruta) {
    no_leido(ruta, "la carpeta comprimida esta danada o protegida con contrasena");
}

// The members of the archive `bytes` at `nivel` (the attachment's is 1); `ruta` names it in
// the log, "lote.zip › interno.zip" for an archive inside another. False when no archive.
bool miembros_zip(LecturaZip& l, const std::string& ruta, std::string_view bytes, int nivel) {
    // The work is done by three callbacks given to _leer_zip: elegir judges a member by its name
    // and declared size, tomar receives its data, and ilegible reports a failure. tomar calls this
    // function again for an inner archive, with the same LecturaZip, so the count covers the whole
    // tree.
    auto nombre = [&ruta](const EntradaZip& e) { return ruta + " \xE2\x80\xBA " + e.nombre; };
    auto elegir = [&](const EntradaZip& e) {
        if (e.carpeta) return false;
        const std::string base = base_zip(e.nombre);
        // Folder-like leftovers and hidden files are passed over without a log line, such as
        // "._factura.pdf" beside "factura.pdf".
        if (base.empty() || base[0] == '.') return false;
        const std::string ext = _extension_archivo(base);
        if (ext != ".json" && ext != ".pdf" && ext != ".zip") return false;
        if (e.tamano_declarado <= ZIP_MAX_ENTRADA) return true;
        no_leido(nombre(e), "pasa de 25 MiB, no se tomó");
        return false;
    };
    auto tomar = [&](const EntradaZip& e, std::string&& datos) {
        const std::string base = base_zip(e.nombre);
        const std::string ext = _extension_archivo(base);
        if (ext == ".zip") {
            // The attachment itself is level 1, so an archive found at level ZIP_MAX_NIVELES is
            // reported instead of opened, which bounds the recursion.
            if (nivel >= ZIP_MAX_NIVELES)
                no_leido(nombre(e), "carpeta comprimida a más de " +
                                        std::to_string(ZIP_MAX_NIVELES) +
                                        " niveles de otras, no se abrió");
            else if (!miembros_zip(l, nombre(e), datos, nivel + 1))
                zip_ilegible(nombre(e));
            // An inner archive is not counted as taken, but its members may have used up the cap,
            // so it is tested again here.
            return l.tomadas < ZIP_MAX_TOMADAS;
        }
        // Must come before the move below, and counts the raw bytes, not the longer base64 URL
        // kept for a PDF.
        contar(l.correo, datos.size());
        if (ext == ".json")
            l.correo.adjuntos_json.emplace_back(base, std::move(datos));
        else
            l.correo.adjuntos_pdf.emplace_back(_nombre_sin_reservados(std::string(base), false),
                                               _url_pdf(datos));
        return ++l.tomadas < ZIP_MAX_TOMADAS;
    };
    auto ilegible = [&](const EntradaZip& e, const char* motivo) { no_leido(nombre(e), motivo); };
    return _leer_zip(bytes, elegir, tomar, ilegible, &l.correo.zip_inflado);
}

}  // namespace

void _entradas_zip(CorreoEnCurso& correo, const std::string& fn, const std::string& payload) {
    // Tested before opening, so once the download's inflation budget is spent each further ZIP is
    // logged as unread.
    if (_inflado_descarga_agotado()) {
        no_leido(fn,
                 "la descarga ya descomprimió " + _tope_inflado_descarga_texto() + ", no se abrió");
        return;
    }
    // tomadas restarts for each attachment, while bytes_tomados and zip_inflado live in correo and
    // carry on across the mail.
    LecturaZip l{correo, 0};
    if (!miembros_zip(l, fn, payload, 1)) {
        zip_ilegible(fn);
        return;
    }
    if (l.tomadas > 0)
        _log("   \xF0\x9F\x93\xA6 " + fn + ": " + std::to_string(l.tomadas) +
             " archivo(s) extraidos de la carpeta comprimida");
}

void _paso_adjuntos(CorreoEnCurso& correo) {
    _partes_con_anidados(correo.msg.get(), [&](GMimeObject* part) {
        auto nombre = _get_fn(part, correo.i, correo.num);
        if (!nombre) return;
        // Decoded before the extension is taken, since an encoded header name can hide its ending.
        std::string fn = _decode_hdr(*nombre);
        std::string ext = _extension_archivo(fn);
        // A PDF part named "factura" becomes "factura.pdf" and is kept; without this its empty
        // extension would decide.
        if (ext.empty() && _tipo_contenido(part) == "application/pdf") {
            ext = ".pdf";
            fn += ".pdf";
        }
        if (!_ext_de_interes(ext)) return;
        std::string payload;
        // Parts that are not leaves keep an empty payload and are dropped just below.
        if (_clase_parte(part) == ClaseParte::hoja) {
            payload = _contenido_decodificado(part);
            if (payload.empty()) payload = base64_de_respaldo(part);
        }
        if (payload.empty()) return;
        if (ext == ".eml" || ext == ".msg" || ext == ".xml") return;
        if (ext == ".json") {
            contar(correo, payload.size());
            correo.adjuntos_json.emplace_back(fn, std::move(payload));
        } else if (ext == ".pdf") {
            contar(correo, payload.size());
            correo.adjuntos_pdf.emplace_back(_nombre_sin_reservados(std::string(fn), false),
                                             _url_pdf(payload));
        } else if (ext == ".zip") {
            _entradas_zip(correo, fn, payload);
        }
    });
}

void _paso_cuerpo(CorreoEnCurso& correo) {
    // Both body fields are cleared before being filled, so running the step again does not
    // duplicate text.
    correo.cuerpos.clear();
    _recorrer_arbol(correo.msg.get(), [&](GMimeObject* part) {
        const std::string ct = _tipo_contenido(part);
        if (ct != "text/plain" && ct != "text/html") return;
        // A text part with a name is treated as an attachment, not as body.
        if (!_nombre_de_parte(part).empty()) return;
        const std::string bytes = _contenido_decodificado(part);
        if (bytes.empty()) return;
        correo.cuerpos.push_back(_texto_utf8_o_latin1(bytes));
    });
    correo.texto_cuerpo.clear();
    for (size_t k = 0; k < correo.cuerpos.size(); ++k) {
        // The newline goes between bodies only: two parts "a" and "b" give "a\nb".
        if (k) correo.texto_cuerpo += '\n';
        correo.texto_cuerpo += correo.cuerpos[k];
    }
}

}  // namespace velarix
