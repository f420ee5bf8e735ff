// Printing a book's HTML document to PDF with a headless browser of the Chromium family.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

// The file URL (RFC 8089) of an absolute path, every byte outside the unreserved characters
// and "/" percent-encoded.
std::string _url_archivo(const std::string& ruta);

// The document behind a doctype and a Content-Security-Policy placed before any of its bytes,
// that lets it load nothing: no file, nothing from the network, no frame, no script; inline
// styles and data: images and fonts stay.
std::string _html_con_csp(std::string_view html);

// A PDF counts when it is more than 200 bytes, begins with "%PDF-" and holds "%%EOF" in its
// last KiB.
bool _es_pdf(std::string_view bytes);

// The folders of one print, and of the print browser that outlives prints (its profile).
constexpr const char* PREFIJO_IMPRESION = "velarix_pdf_";
constexpr const char* PREFIJO_NAVEGADOR_IMPRESION = "velarix_navegador_pdf_";

// A new private folder (the prefix, then "<engine id>_XXXXXX"; mode 0700) in the temporary
// folder; throws when it cannot be made.
std::string _crear_carpeta_impresion(const char* prefijo);

// Removes its folder, with everything in it, when it goes; errors are ignored.
struct CarpetaImpresion {
    std::string ruta;
    ~CarpetaImpresion();
};

// Writes the book's document, the policy ahead of it, as a new file; throws when it cannot.
void _escribir_html_libro(const std::string& ruta, std::string_view html);

// Makes the print browser's profile folder with preferences that turn scripts off for every
// page; throws when it cannot.
void _preparar_perfil_impresion(const std::string& perfil);

// Prints html with the browser exe in a private temporary folder of its own
// ("velarix_pdf_<engine id>_..."), with a profile there whose scripts are off, each run in its
// own process group tied to the engine, "--headless=new" first and then "--headless", each
// run at most `segundos`; at the end of every run the whole group is ended and waited for,
// then the folder is removed. One print at a time: a second caller waits for the first. The
// PDF's bytes, or nothing. Throws when the folder, the HTML file or the profile cannot be
// made, or the PDF cannot be read.
std::optional<std::string> _imprimir_pdf(const std::string& html, const std::string& exe,
                                         double segundos = 45.0);

// Removes the print and print browser folders in the temporary folder that no running engine owns:
// those of an engine that is gone, and unowned ones untouched for ten minutes. Run at start.
void _borrar_impresiones_viejas();

}  // namespace velarix
