// The budget a PDF from outside (a mail's, a user's file) is read under. The extractor
// inflates and decodes what a page needs without caps of its own and cannot be interrupted,
// so a file is measured first, under the raw reader's inflation caps: a stream that inflates
// past them, or an image whose scans would be decoded over and over, keeps the whole file
// from the readers. The files of one mail, or of one request, share a budget as well.
#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pdfread/texto_crudo.h"

namespace velarix {

// Inflation work of all the PDFs of one mail or one request, refused attempts included.
inline constexpr size_t PDF_MAX_INFLADO_LOTE = 4 * PDF_MAX_TRABAJO_INFLADO;
// Seconds the readings of one file, and of all the files of one mail or request, may take.
inline constexpr double PDF_PLAZO_ARCHIVO = 20;
inline constexpr double PDF_PLAZO_LOTE = 60;

// What the PDFs of one mail or one request have spent so far: inflation work (refused files
// included), and the time spent reading the files that were read (a file refused, by this
// measure or by its own bound, costs at most that bound and takes no time from the files
// after it; the look-ups between them do not count).
struct PresupuestoPdf {
    size_t inflado = 0;
    std::chrono::steady_clock::duration tiempo{};
};

// The time limits in force: the constants, or VELARIX_PLAZO_PDF and VELARIX_PLAZO_PDF_LOTE in
// seconds (tests shorten them).
double _plazo_pdf_archivo();
double _plazo_pdf_lote();

// The end of one file's reading begun now: its own time, and never past what the budget has
// left.
std::chrono::steady_clock::time_point _fin_lectura_pdf(const PresupuestoPdf& lote);

// Adds the time since `inicio` to the budget.
void _gastar_lectura_pdf(PresupuestoPdf& lote, std::chrono::steady_clock::time_point inicio);

// Why the file may not be read, as its log line or reply says it; none when it may. Measures
// every stream of the file: inflated under PDF_MAX_INFLADO_STREAM each and
// PDF_MAX_TRABAJO_INFLADO in all (what it inflates is added to the budget), each JPEG image
// with at most JPEG_MAX_ESCANEOS scans; a budget whose inflation or time is spent refuses at
// once. Its own time, bounded by those caps, is not added.
std::optional<std::string> _pdf_fuera_de_presupuesto(std::string_view datos, PresupuestoPdf& lote);

}  // namespace velarix
