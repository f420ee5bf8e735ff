#include "archive/topes_restauracion.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "archive/declarados.h"
#include "archive/titular.h"
#include "engine/texto.h"

namespace velarix {

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

struct Tipo {
    const char* que;  // as the refusal names it
    std::size_t tope;
};

// The owner record holds a NIT and a name.
constexpr Tipo TITULAR{"registro del titular", 1 * MiB};
// The work state is read back whole by the archive (declarados.h bounds it there).
constexpr Tipo SESION{"estado de trabajo del mes", MAX_BYTES_SESION};
// A DTE runs to a few KB, tens of MB with thousands of lines; a glued export of many more.
constexpr Tipo JSON{"documento JSON", 64 * MiB};
// An annex of 50,000 lines is about 15 MB.
constexpr Tipo TEXTO{"anexo o texto", 256 * MiB};
// Workbooks are ZIPs themselves: their size on disk is what they weigh in the backup.
constexpr Tipo LIBRO{"libro de Excel", 256 * MiB};
// A printed book of 50,000 lines runs to tens of MB, a scanned supporting document to about
// a hundred.
constexpr Tipo PDF{"PDF", 256 * MiB};
// A phone photo or a page scan: a few MB, tens uncompressed.
constexpr Tipo IMAGEN{"imagen", 128 * MiB};
// Anything else a month may hold (a ZIP of a settlement, a file the user added).
constexpr Tipo OTRO{"archivo", 256 * MiB};

bool termina_en(std::string_view n, std::string_view fin) {
    return n.size() >= fin.size() && n.compare(n.size() - fin.size(), fin.size(), fin) == 0;
}

Tipo tipo_de(const std::string& nombre) {
    std::string n = nombre;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    if (n == ARCHIVO_TITULAR) return TITULAR;
    if (n == "_sesion.json") return SESION;
    if (termina_en(n, ".json")) return JSON;
    if (termina_en(n, ".csv") || termina_en(n, ".txt")) return TEXTO;
    if (termina_en(n, ".xlsx") || termina_en(n, ".xls")) return LIBRO;
    if (termina_en(n, ".pdf")) return PDF;
    for (const char* e : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".tif", ".tiff"})
        if (termina_en(n, e)) return IMAGEN;
    return OTRO;
}

std::string ultima_parte(const std::string& entrada) {
    const std::size_t p = entrada.find_last_of('/');
    return p == std::string::npos ? entrada : entrada.substr(p + 1);
}

std::string mb(std::uint64_t bytes) {
    char b[32];
    std::snprintf(b, sizeof b, bytes < 10'000'000 ? "%.2f MB" : "%.0f MB",
                  static_cast<double>(bytes) / 1e6);
    return b;
}

constexpr const char* NADA = " No se escribió nada en el archivo.";

}  // namespace

std::size_t _resp_tope_de_tipo(const std::string& nombre) { return tipo_de(nombre).tope; }

std::uint64_t _resp_bytes_declarados(const std::vector<EntradaZip>& entradas,
                                     const std::vector<std::size_t>& indices) {
    std::uint64_t total = 0;
    for (const std::size_t i : indices) total += entradas[i].tamano_declarado;
    return total;
}

std::string _resp_inflado_excesivo(const std::vector<EntradaZip>& entradas,
                                   const std::vector<std::size_t>& indices, std::size_t tam_copia,
                                   const TopesRestauracion& topes) {
    for (const std::size_t i : indices) {
        const EntradaZip& e = entradas[i];
        const Tipo t = tipo_de(ultima_parte(e.nombre));
        if (e.tamano_declarado > t.tope)
            return "La copia de seguridad no se restauró: «" +
                   std::string(_primeros_caracteres(_utf8_seguro(e.nombre.substr(8)), 120)) +
                   "» ocuparía " + mb(e.tamano_declarado) + ", más de lo que ocupa un " + t.que +
                   " real (" + mb(t.tope) + ")." + NADA;
    }
    const std::uint64_t total = _resp_bytes_declarados(entradas, indices);
    const std::uint64_t permitido =
        std::max<std::uint64_t>(std::uint64_t{tam_copia} * topes.proporcion, topes.piso_total);
    if (total > permitido)
        return "La copia de seguridad no se restauró: sus archivos ocuparían " + mb(total) +
               ", más de " + std::to_string(topes.proporcion) + " veces lo que pesa la copia (" +
               mb(tam_copia) + "); una copia real no se infla tanto." + NADA;
    return "";
}

}  // namespace velarix
