#include "pdfread/escala_gris.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace velarix {

namespace {

constexpr int BITS_PESO = 14;            // weights in fixed point, summing to 1 << BITS_PESO
constexpr int BITS_MEDIO = 7;            // fraction bits kept between the two passes
constexpr int FILAS_ENTRE_MIRADAS = 64;  // output rows made between two looks at the stop flag

// For each output index along one axis, the source indexes it reads and their weights.
struct Filtro {
    std::vector<int> inicio;  // first tap of output i in `fuente` and `peso`
    std::vector<int> fuente;
    std::vector<int32_t> peso;
    void tap(int j, double w) {
        fuente.push_back(j);
        peso.push_back(static_cast<int32_t>(std::lround(w * (1 << BITS_PESO))));
    }
    // Puts the rounding error of output i's weights on its largest one, so they sum to one.
    void cerrar(size_t desde) {
        int32_t suma = 0;
        size_t mayor = desde;
        for (size_t k = desde; k < peso.size(); ++k) {
            suma += peso[k];
            if (peso[k] > peso[mayor]) mayor = k;
        }
        peso[mayor] += (1 << BITS_PESO) - suma;
    }
};

Filtro filtro(int origen, int destino) {
    Filtro f;
    f.inicio.reserve(static_cast<size_t>(destino) + 1);
    const double paso = static_cast<double>(origen) / destino;
    for (int i = 0; i < destino; ++i) {
        const size_t desde = f.peso.size();
        f.inicio.push_back(static_cast<int>(desde));
        if (destino >= origen) {
            // Bilinear between the two source pixels whose centres surround this one's.
            double s = (i + 0.5) * paso - 0.5;
            int j = static_cast<int>(std::floor(s));
            double t = s - j;
            f.tap(std::clamp(j, 0, origen - 1), 1 - t);
            f.tap(std::clamp(j + 1, 0, origen - 1), t);
        } else {
            // The source span [i, i + 1) x paso, each pixel weighted by how much of it lies in.
            double a = i * paso, b = (i + 1) * paso;
            for (int j = static_cast<int>(std::floor(a)); j < b && j < origen; ++j) {
                double dentro = std::min<double>(b, j + 1) - std::max<double>(a, j);
                if (dentro > 0) f.tap(j, dentro / paso);
            }
        }
        f.cerrar(desde);
    }
    f.inicio.push_back(static_cast<int>(f.peso.size()));
    return f;
}

// The rows of a source row span that one output row reads, at most, plus one: a ring that
// large holds every row an output row needs, each computed once, since the spans only move on.
int filas_en_anillo(const Filtro& fy, int filas) {
    int mayor = 1;
    for (int y = 0; y < filas; ++y) {
        const int primera = fy.fuente[fy.inicio[y]], ultima = fy.fuente[fy.inicio[y + 1] - 1];
        mayor = std::max(mayor, std::abs(ultima - primera) + 1);
    }
    return mayor + 1;
}

constexpr int32_t REDONDEO_X = 1 << (BITS_PESO - BITS_MEDIO - 1);

// One source row scaled across, into 16-bit values with BITS_MEDIO fraction bits.
void fila_a_lo_ancho(const uint8_t* fila, int ancho_origen, const Filtro& fx, int ancho,
                     uint16_t* out) {
    if (ancho >= ancho_origen) {
        // Enlarging: two taps for every output pixel, at 2x and 2x + 1.
        for (int x = 0; x < ancho; ++x) {
            const int32_t v = fx.peso[2 * x] * fila[fx.fuente[2 * x]] +
                              fx.peso[2 * x + 1] * fila[fx.fuente[2 * x + 1]] + REDONDEO_X;
            out[x] = static_cast<uint16_t>(v >> (BITS_PESO - BITS_MEDIO));
        }
        return;
    }
    for (int x = 0; x < ancho; ++x) {
        int32_t v = REDONDEO_X;
        for (int k = fx.inicio[x]; k < fx.inicio[x + 1]; ++k) v += fx.peso[k] * fila[fx.fuente[k]];
        out[x] = static_cast<uint16_t>(v >> (BITS_PESO - BITS_MEDIO));
    }
}

}  // namespace

ImagenGris _escalar_gris(const ImagenGris& img, int ancho, int alto,
                         const std::atomic<bool>* parar) {
    ImagenGris r{ancho, alto, {}};
    if (img.ancho <= 0 || img.alto <= 0 || ancho <= 0 || alto <= 0) return r;
    const Filtro fx = filtro(img.ancho, ancho), fy = filtro(img.alto, alto);
    // Rows across first, then down. Only the few source rows an output row reads are kept, each
    // scaled across when first needed: a whole intermediate image would be as large as the
    // result, fresh memory on every call. Every value is written before it is read, so the ring
    // is not cleared first.
    const int en_anillo = filas_en_anillo(fy, alto);
    auto anillo =
        std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(ancho) * en_anillo);
    std::vector<int> fila_en(static_cast<size_t>(en_anillo), -1);
    auto fila = [&](int k) -> const uint16_t* {
        const int j = fy.fuente[k], hueco = j % en_anillo;
        uint16_t* f = anillo.get() + static_cast<size_t>(hueco) * ancho;
        if (fila_en[hueco] != j) {
            fila_a_lo_ancho(img.pixeles.data() + static_cast<size_t>(j) * img.ancho, img.ancho, fx,
                            ancho, f);
            fila_en[hueco] = j;
        }
        return f;
    };
    // Each output row is a weighted sum of whole intermediate rows. Enlarging takes two rows
    // (the common case, kept apart so that it runs as one pass), reducing takes as many as the
    // row covers.
    // The result grows a group of rows at a time, so that a stop is seen before its memory is
    // touched.
    r.pixeles.reserve(static_cast<size_t>(ancho) * alto);
    constexpr int DESPLAZA_Y = BITS_PESO + BITS_MEDIO;
    constexpr int32_t REDONDEO_Y = 1 << (DESPLAZA_Y - 1);
    std::vector<int32_t> acum;
    for (int y = 0; y < alto; ++y) {
        if (y % FILAS_ENTRE_MIRADAS == 0) {
            if (parar && parar->load(std::memory_order_relaxed)) {
                r.pixeles = {};
                return r;
            }
            r.pixeles.resize(static_cast<size_t>(ancho) * std::min(alto, y + FILAS_ENTRE_MIRADAS));
        }
        uint8_t* out = r.pixeles.data() + static_cast<size_t>(y) * ancho;
        const int k0 = fy.inicio[y], taps = fy.inicio[y + 1] - k0;
        if (taps == 2) {
            const uint16_t* a = fila(k0);
            const uint16_t* b = fila(k0 + 1);
            const int32_t wa = fy.peso[k0], wb = fy.peso[k0 + 1];
            for (int x = 0; x < ancho; ++x)
                out[x] = static_cast<uint8_t>((wa * a[x] + wb * b[x] + REDONDEO_Y) >> DESPLAZA_Y);
            continue;
        }
        acum.assign(static_cast<size_t>(ancho), REDONDEO_Y);
        for (int k = k0; k < k0 + taps; ++k) {
            const uint16_t* f = fila(k);
            const int32_t w = fy.peso[k];
            for (int x = 0; x < ancho; ++x) acum[x] += w * f[x];
        }
        for (int x = 0; x < ancho; ++x) out[x] = static_cast<uint8_t>(acum[x] >> DESPLAZA_Y);
    }
    return r;
}

}  // namespace velarix
