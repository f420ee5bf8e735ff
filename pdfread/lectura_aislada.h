// A PDF from outside read in a copy of the engine whose time and memory are bounded for real:
// the extractor cannot be interrupted from inside, and one damaged file can keep it busy for
// seconds and hundreds of megabytes. A file whose reading goes over the bound is not read, and
// why is said as the reading budget says it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pdfread/llave.h"
#include "pdfread/pdf.h"
#include "pdfread/presupuesto_pdf.h"

namespace velarix {

// Bounds of one file's reading, a few times what a valid file of its pages and size costs:
// processor time and memory for its opening, then by its bytes and by the area of its first
// pages in letter pages (612 x 792 points; a page counts at most as two, as larger renders are
// refused), since every render and decoding of the key reader grows with the page.
inline constexpr double PDF_AISLADO_CPU_BASE = 0.3;
inline constexpr double PDF_AISLADO_CPU_MIB = 0.1;
inline constexpr double PDF_AISLADO_CPU_CARTA = 1.5;
inline constexpr size_t PDF_AISLADO_MEMORIA_BASE = 64u << 20;
inline constexpr size_t PDF_AISLADO_MEMORIA_CARTA = 192u << 20;
// The bytes a page's content (its streams and forms) may inflate to: what a page of text of a
// file this size holds, with room to spare.
inline constexpr size_t PDF_AISLADO_CONTENIDO_BASE = 256u << 10;
inline constexpr size_t PDF_AISLADO_CONTENIDO_BYTE = 8;
// The wall time is a backstop for a copy that waits instead of working: this many times its
// processor time, and never past the reading's end.
inline constexpr double PDF_AISLADO_RELOJ = 4;
// Under the address sanitizer the same work takes several times as long.
inline constexpr double PDF_AISLADO_SANITIZADOR = 4;

// The bounds of one file: processor seconds, bytes of memory, and the bytes the content of
// each of its first pages may inflate to.
struct CotaLecturaPdf {
    double cpu = 0;
    size_t memoria = 0;
    size_t contenido = 0;
};
CotaLecturaPdf _cota_lectura_pdf(std::string_view datos);
size_t _tope_contenido_pdf(size_t bytes);

// What the caller needs besides the key and its text.
struct PedidoLecturaPdf {
    bool numctrl = false;   // the control number
    bool png = false;       // the first page as the key-only reply's image
    bool palabras = false;  // the words of the first page, for the issuer by position
};

struct LecturaPdfAislada {
    // Why the file was not read ("su lectura pasó de 0.5 s", ...); none when it was.
    std::optional<std::string> motivo;
    LecturaLlave llave;
    bool abre = false;  // the extractor opens it
    std::string numctrl;
    std::string png;
    std::optional<PalabrasPagina> palabras;
};

// Reads `datos` as _llave_desde_pdf (with `nombre` and `fin`) and what `pedido` asks for, in
// a copy bounded by _cota_lectura_pdf: its wall time ends at `fin` too. The copy is kept for
// the next file, its bounds armed again for each.
LecturaPdfAislada _leer_pdf_aislado(std::string_view datos, std::string_view nombre,
                                    const PedidoLecturaPdf& pedido, FinLectura fin = SIN_FIN);

// _leer_pdf_aislado within the reading budget of a mail or request: its time ends where the
// budget's does, and only a file that was read is charged to it. A file its own bound stops
// cost at most that bound, a few times a valid page of its size, and takes nothing from the
// files after it.
LecturaPdfAislada _leer_pdf_en_lote(std::string_view datos, std::string_view nombre,
                                    const PedidoLecturaPdf& pedido, PresupuestoPdf& lote);

// Reading copies started so far: they are kept from one file to the next.
size_t _copias_de_lectura_pdf();

// The same reading in this process, without bounds: what the copy does.
LecturaPdfAislada _leer_pdf_aqui(std::string_view datos, std::string_view nombre,
                                 const PedidoLecturaPdf& pedido, FinLectura fin = SIN_FIN);

}  // namespace velarix
