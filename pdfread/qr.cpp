// The server-side QR decoder (ZXing) and the key of an image file.
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

#include "pdfread/qr.h"

#include "pdfread/bmp.h"
#include "pdfread/jpeg.h"
#include "pdfread/marcas.h"
#include "pdfread/pdf.h"
#include "pdfread/png.h"
#include "pdfread/tiff.h"
#include "pdfread/webp.h"

namespace velarix {

// The first valid code containing "codGen" wins at once; otherwise the first valid one with text
// is returned.
std::optional<std::string> _qr_leer_imagen(const ImagenGris& img) {
    try {
        // The view below reads ancho x alto bytes through a bare pointer, so a shorter pixel
        // vector would be read past its end.
        if (img.ancho <= 0 || img.alto <= 0 ||
            img.pixeles.size() < static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto))
            return std::nullopt;
        // The view holds no copy of the pixels, so img must stay alive until the codes are read.
        // The last argument is the row length in bytes, equal to the width because rows are
        // packed.
        ZXing::ImageView vista(img.pixeles.data(), img.ancho, img.alto, ZXing::ImageFormat::Lum,
                               img.ancho);
        // QR finder patterns are found in any orientation: rotating the image only costs time.
        auto hints =
            ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryRotate(false);
        std::optional<std::string> primero;
        for (const auto& r : ZXing::ReadBarcodes(vista, hints)) {
            if (!r.isValid()) continue;
            std::string t = r.text();
            if (t.find("codGen") != std::string::npos) return t;
            if (!primero && !t.empty()) primero = std::move(t);
        }
        return primero;
    } catch (...) {
        return std::nullopt;
    }
}

// The format is chosen by the leading bytes alone. An exception in a decoder ends as none, like an
// unknown signature.
std::optional<ImagenGris> _decodificar_gris(std::string_view datos) {
    try {
        if (datos.size() >= 8 && datos.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
            return _decodificar_png(datos);
        if (datos.size() >= 3 && datos.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3))
            return _decodificar_jpeg(datos);
        if (datos.size() >= 2 && datos.substr(0, 2) == "BM") return _decodificar_bmp(datos);
        // Bytes 4 to 7 of a RIFF file hold its size, so they are left out of the comparison.
        if (datos.size() >= 12 && datos.substr(0, 4) == "RIFF" && datos.substr(8, 4) == "WEBP")
            return _decodificar_webp(datos);
        // II marks little-endian and MM big-endian files, with * for classic TIFF and + for
        // BigTIFF. The lengths are explicit because the signatures contain a zero byte, which
        // would end a plain literal.
        if (datos.size() >= 4 && (datos.substr(0, 4) == std::string_view("II*\0", 4) ||
                                  datos.substr(0, 4) == std::string_view("MM\0*", 4) ||
                                  datos.substr(0, 4) == std::string_view("II+\0", 4) ||
                                  datos.substr(0, 4) == std::string_view("MM\0+", 4)))
            return _decodificar_tiff(datos);
    } catch (...) {
    }
    return std::nullopt;
}

namespace {

// Cubic convolution kernel with a = -0.5.
double cubica(double x) {
    // The kernel is 1 at distance 0 and 0 at 1 and 2, so a sample point that falls on a source
    // pixel takes its exact value. Halfway between two pixels the four weights are -0.0625,
    // 0.5625, 0.5625 and -0.0625.
    x = std::fabs(x);
    if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

// One-dimensional resampling weights: for each output index, 4 source indexes and weights.
struct Pesos {
    // The entries for output i occupy positions i * 4 to i * 4 + 3 in both vectors.
    std::vector<int> ind;
    std::vector<double> w;
};

// Both sizes must be positive: destino divides, and origen - 1 is the upper bound of the clamp.
Pesos pesos(int origen, int destino) {
    Pesos p;
    p.ind.resize(static_cast<size_t>(destino) * 4);
    p.w.resize(static_cast<size_t>(destino) * 4);
    double escala = static_cast<double>(origen) / destino;
    for (int i = 0; i < destino; ++i) {
        // Pixel centres are aligned, not corners. Going from 2 pixels to 4, output 0 maps to 0.5 *
        // 0.5 - 0.5 = -0.25, so base is -1 and the candidates are -2 to 1.
        double s = (i + 0.5) * escala - 0.5;
        int base = static_cast<int>(std::floor(s));
        double suma = 0;
        for (int k = 0; k < 4; ++k) {
            int j = base - 1 + k;
            double wk = cubica(s - j);
            // Positions outside the image repeat its edge pixel, while the weight keeps the true
            // distance. In the case above the indexes become 0, 0, 0 and 1.
            p.ind[i * 4 + k] = std::clamp(j, 0, origen - 1);
            p.w[i * 4 + k] = wk;
            suma += wk;
        }
        // Dividing by the sum makes the weights add up to 1, so a flat area keeps its gray level.
        for (int k = 0; k < 4; ++k) p.w[i * 4 + k] /= suma;
    }
    return p;
}

}  // namespace

// Works in two passes, first along the rows into medio and then down the columns, which takes 4 +
// 4 products per pixel in place of 16. The intermediate values stay in floats, so nothing is
// rounded or cut between passes.
ImagenGris _ampliar_bicubica(const ImagenGris& img, int ancho, int alto) {
    Pesos px = pesos(img.ancho, ancho), py = pesos(img.alto, alto);
    std::vector<float> medio(static_cast<size_t>(ancho) * img.alto);
    for (int y = 0; y < img.alto; ++y) {
        const uint8_t* fila = img.pixeles.data() + static_cast<size_t>(y) * img.ancho;
        float* out = medio.data() + static_cast<size_t>(y) * ancho;
        for (int x = 0; x < ancho; ++x) {
            double v = 0;
            for (int k = 0; k < 4; ++k) v += px.w[x * 4 + k] * fila[px.ind[x * 4 + k]];
            out[x] = static_cast<float>(v);
        }
    }
    ImagenGris r{ancho, alto, std::vector<uint8_t>(static_cast<size_t>(ancho) * alto)};
    for (int y = 0; y < alto; ++y) {
        uint8_t* out = r.pixeles.data() + static_cast<size_t>(y) * ancho;
        for (int x = 0; x < ancho; ++x) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += py.w[y * 4 + k] * medio[static_cast<size_t>(py.ind[y * 4 + k]) * ancho + x];
            // Negative weights can push a value below 0 or above 255 near sharp edges; without the
            // clamp the cast to a byte would wrap.
            out[x] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return r;
}

LlaveDocumento _llave_desde_imagen(std::string_view datos) {
    try {
        auto img = _decodificar_gris(datos);
        if (!img) return {};
        int lado = std::max(img->ancho, img->alto);
        // Images whose longer side is under 1400 are enlarged to that length in proportion: 700 x
        // 350 gets a factor of 2 and becomes 1400 x 700. Larger ones are read as they are.
        if (lado < 1400) {
            double f = 1400.0 / lado;
            int w = std::max(1, static_cast<int>(std::lround(img->ancho * f)));
            int h = std::max(1, static_cast<int>(std::lround(img->alto * f)));
            img = _ampliar_bicubica(*img, w, h);
        }
        auto txt = _qr_leer_imagen(*img);
        if (!txt) return {};
        DatosQR q = _llave_de_qr(*txt);
        // Text from which no code can be taken gives the empty key, even if a date was found.
        if (!q.codigo) return {};
        LlaveDocumento k;
        k.codigo = q.codigo;
        if (q.fecha) k.fechas.push_back(*q.fecha);
        k.ambiente = q.ambiente;
        k.via = "QR";
        return k;
    } catch (...) {
        return {};
    }
}

std::string _pdf_pagina_png(std::string_view datos, double escala, int pagina) {
    try {
        Pdf pdf = _pdf_abrir(datos);
        // The page index is checked here for both routes, the scan and the render.
        if (!pdf || pagina < 0 || pagina >= _pdf_paginas(*pdf)) return {};
        // A scan is its image scaled to the page, which costs a fraction of a render.
        auto escaneo = _pagina_escaneada(datos, pagina);
        auto img =
            escaneo ? _escaneo_a_escala(*escaneo, escala) : _pdf_render_gris(*pdf, pagina, escala);
        if (!img) return {};
        return _png_gris(*img);
    } catch (...) {
        return {};
    }
}

}  // namespace velarix
