// The document key of a PDF: generation code, candidate issue dates, environment, and
// where the code was found; the control number; the QR text rules.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/regex.h"
#include "pdfread/marcas.h"
#include "pdfread/pdf.h"

namespace velarix {

struct LlaveDocumento {
    std::optional<std::string> codigo;  // 8-4-4-4-12, upper case
    std::vector<std::string> fechas;    // aaaa-mm-dd, most probable first
    std::string ambiente = "01";
    std::string via;  // "texto", "nombre", "QR", "manual", or empty when not found
};

struct LecturaLlave {
    LlaveDocumento llave;
    std::string texto;  // the text the reader worked on, without the date line
};

struct DatosQR {
    std::optional<std::string> codigo;
    std::optional<std::string> fecha;
    std::string ambiente = "01";
};

// Shared, compiled once.
const Patron& _re_codgen();
const Patron& _re_numctrl();

// The instant a file's reading must end by: its levels are not begun past it.
using FinLectura = std::chrono::steady_clock::time_point;
inline constexpr FinLectura SIN_FIN = FinLectura::max();

// `fin`: a level (raw text, QR, each page and zoom of the QR level) not yet begun by then is
// skipped, as if it found nothing.
LecturaLlave _llave_desde_pdf(std::string_view datos, std::string_view nombre = {},
                              FinLectura fin = SIN_FIN);
std::string _numctrl_desde_pdf(std::string_view datos);
DatosQR _llave_de_qr(std::optional<std::string_view> texto_qr);

// Where the QR level takes the pixels of a page from: the page renderer at one zoom, the image
// of a scanned page, and that image at a zoom. The key reader uses these; a test can count the
// calls.
struct FuentePaginasQR {
    std::function<std::optional<ImagenGris>(const PdfAbierto&, int, double)> render =
        _pdf_render_gris;
    std::function<std::optional<PaginaEscaneada>(std::string_view, int)> escaneo =
        _pagina_escaneada;
    // A scanned page's image at a zoom, as the renderer would show it.
    std::function<std::optional<ImagenGris>(const PaginaEscaneada&, double)> a_escala =
        [](const PaginaEscaneada& e, double zoom) { return _escaneo_a_escala(e, zoom); };
};

// The QR level of the key reader: the key of the first QR code of the first 2 pages that holds
// a code, its dates those of `trabajo` when the code carries none. None when no page gives one
// or anything fails.
std::optional<LlaveDocumento> _llave_por_qr(std::string_view datos, const std::string& trabajo,
                                            const FuentePaginasQR& fuente = {},
                                            FinLectura fin = SIN_FIN);

// The text of the first `paginas` pages joined by line feeds; empty when anything fails.
std::string _texto_paginas(std::string_view datos, int paginas);

}  // namespace velarix
