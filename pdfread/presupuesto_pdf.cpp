/*
 * Decides whether a PDF may be read within what its batch has left, by walking its raw streams and
 * inflating them under caps. The totals live in the caller's PresupuestoPdf: the check adds its
 * inflation work, while reading time is added by a separate call, given the moment the reading
 * began. The time limits are taken from the environment at each call.
 */
#include "pdfread/presupuesto_pdf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/texto.h"
#include "pdfread/jpeg.h"

namespace velarix {

namespace {

// Falls back to the default when the variable is unset, empty, followed by other text, not
// positive or at least 1e7. The upper bound keeps the later conversion to clock ticks in range:
// 1e7 seconds are 1e16 nanoseconds.
double segundos_de(const char* variable, double defecto) {
    const char* v = std::getenv(variable);
    if (!v || !*v) return defecto;
    char* fin = nullptr;
    const double s = std::strtod(v, &fin);
    return fin && *fin == '\0' && s > 0 && s < 1e7 ? s : defecto;
}

std::chrono::steady_clock::duration duracion(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
}

bool es_jpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
           static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF;
}

// Whole values print without decimals, others with one: 20 gives "20" and 2.5 gives "2.5".
std::string _segundos(double s) {
    char b[32];
    std::snprintf(b, sizeof b,
                  s == static_cast<double>(static_cast<long long>(s)) ? "%.0f" : "%.1f", s);
    return b;
}

const std::string JPEG_DE_MAS =
    "trae una imagen JPEG de más de " + std::to_string(JPEG_MAX_ESCANEOS) + " pasadas";

}  // namespace

double _plazo_pdf_archivo() { return segundos_de("VELARIX_PLAZO_PDF", PDF_PLAZO_ARCHIVO); }
double _plazo_pdf_lote() { return segundos_de("VELARIX_PLAZO_PDF_LOTE", PDF_PLAZO_LOTE); }

std::chrono::steady_clock::time_point _fin_lectura_pdf(const PresupuestoPdf& lote) {
    // With a limit of 60 s and 50 spent, 10 remain and win over a file limit of 20. An overspent
    // budget gives a negative rest, and so an end already past.
    const auto queda = duracion(_plazo_pdf_lote()) - lote.tiempo;
    return std::chrono::steady_clock::now() + std::min(duracion(_plazo_pdf_archivo()), queda);
}

void _gastar_lectura_pdf(PresupuestoPdf& lote, std::chrono::steady_clock::time_point inicio) {
    lote.tiempo += std::chrono::steady_clock::now() - inicio;
}

std::optional<std::string> _pdf_fuera_de_presupuesto(std::string_view datos, PresupuestoPdf& lote) {
    if (lote.tiempo >= duracion(_plazo_pdf_lote()))
        return "los PDF de este lote ya tomaron los " + _segundos(_plazo_pdf_lote()) +
               " s de lectura que tienen";
    if (lote.inflado >= PDF_MAX_INFLADO_LOTE)
        return "los PDF de este lote ya se descomprimieron a " +
               std::to_string(PDF_MAX_INFLADO_LOTE >> 20) + " MiB";
    size_t trabajo = 0;
    std::optional<std::string> motivo;
    // The streams as the raw reader finds them.
    for (size_t pos = 0; !motivo;) {
        const auto st = _siguiente_stream(datos, pos);
        if (!st) break;
        const std::string_view cuerpo = st->cuerpo;
        // Catches a JPEG stored as it is; one wrapped in compression is tested again after
        // inflating.
        if (es_jpeg(cuerpo) && _jpeg_escaneos(cuerpo) > JPEG_MAX_ESCANEOS) {
            motivo = JPEG_DE_MAS;
            break;
        }
        const size_t antes = trabajo;
        const auto r = _inflar_stream(cuerpo, PDF_MAX_INFLADO_STREAM, trabajo);
        // A stream that is not zlib data also yields none. Only when the attempts' work reaches
        // the cap is the failure taken as excess size.
        if (!r && trabajo - antes >= PDF_MAX_INFLADO_STREAM)
            motivo = "un flujo se descomprime a más de " +
                     std::to_string(PDF_MAX_INFLADO_STREAM >> 20) + " MiB";
        else if (r && es_jpeg(*r) && _jpeg_escaneos(*r) > JPEG_MAX_ESCANEOS)
            motivo = JPEG_DE_MAS;
        else if (trabajo > PDF_MAX_TRABAJO_INFLADO)
            motivo =
                "se descomprime a más de " + std::to_string(PDF_MAX_TRABAJO_INFLADO >> 20) + " MiB";
        else if (lote.inflado + trabajo > PDF_MAX_INFLADO_LOTE)
            motivo = "los PDF de este lote se descomprimen a más de " +
                     std::to_string(PDF_MAX_INFLADO_LOTE >> 20) + " MiB";
        // An unclosed stream runs to the end of the file, so nothing follows it.
        if (!st->cerrado) break;
    }
    // Refusals inside the loop arrive here too, so their work is charged.
    lote.inflado += trabajo;
    return motivo;
}

}  // namespace velarix
