// The engine's print browser: one headless browser, started by the first print and spoken to
// over its debugging pipe, that prints every book after it until it has been idle a while.
#pragma once
#include <optional>
#include <string>

namespace velarix {

// Seconds without a print after which the print browser is ended: VELARIX_REPOSO_IMPRESION
// when it holds a positive number, else 30.
double _reposo_impresion();

// Prints html with the print browser of exe (started when none runs, or when it runs another
// program): a new page of it, scripts off, the document from a private folder of its own,
// the same paper, margins and background as the command-line print, then the page closed and
// the folder removed. A browser that breaks or hangs (each step at most `segundos`) is ended
// and the print tried once more with a fresh one; a browser that cannot be spoken to prints
// from the command line (_imprimir_pdf). One print at a time, in the order they come. The
// PDF's bytes, or nothing; throws as _imprimir_pdf does.
std::optional<std::string> _imprimir_libro(const std::string& html, const std::string& exe,
                                           double segundos = 45.0);

}  // namespace velarix
