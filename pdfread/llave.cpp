#include "pdfread/llave.h"

#include <algorithm>

#include "pdfread/fechas.h"
#include "pdfread/marcas.h"
#include "pdfread/pdf.h"
#include "pdfread/qr.h"
#include "pdfread/texto_crudo.h"
#include "engine/texto.h"

namespace velarix {

const Patron& _re_codgen() {
    static const Patron p = _compilar(
        "(?<![0-9A-Fa-f])[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{"
        "12}(?![0-9A-Fa-f])");
    return p;
}

const Patron& _re_numctrl() {
    static const Patron p = _compilar("DTE-\\d{2}-[A-Za-z0-9]{4,10}-\\d{10,18}");
    return p;
}

namespace {

const Patron& re_etiqueta_codigo() {
    static const Patron p = _compilar(
        "(?:C[OÓ]DIGO\\s*DE\\s*GENERACI[OÓ]N)[^0-9]{0,80}([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]"
        "{4}-[0-9A-Fa-f]{4}-"
        "[0-9A-Fa-f]{12})",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_linea_fecha() {
    static const Patron p =
        _compilar("/(?:CreationDate|ModDate)\\s*\\(D:(\\d{4})(\\d{2})(\\d{2})", PATRON_BYTES);
    return p;
}
const Patron& re_qr_codigo() {
    static const Patron p = _compilar("codGen=([0-9A-Fa-f-]{36})");
    return p;
}
const Patron& re_qr_fecha() {
    static const Patron p = _compilar("fechaEmi=(\\d{4}-\\d{2}-\\d{2})");
    return p;
}
const Patron& re_qr_ambiente() {
    static const Patron p = _compilar("ambiente=(\\d{2})");
    return p;
}

std::optional<std::string> primer_codigo(std::string_view texto) {
    auto m = _buscar(_re_codgen(), texto);
    if (!m) return std::nullopt;
    return _mayusculas_ascii(texto.substr(m->inicio, m->fin - m->inicio));
}

constexpr double ZOOMS_QR[] = {4.0, 5.0, 3.0, 6.0};
constexpr double ZOOM_QR_MAYOR = std::ranges::max(ZOOMS_QR);
// The one enlargement of a scan: the rule's first zoom, where a page's code is usually found.
constexpr double ZOOM_QR_AMPLIADO = ZOOMS_QR[0];

// The key of the QR code the decoder finds in one page image; none when it finds no code
// that holds a generation code.
std::optional<LlaveDocumento> llave_de_imagen(const ImagenGris& img, const std::string& trabajo) {
    auto txt = _qr_leer_imagen(img);
    if (!txt || txt->empty()) return std::nullopt;
    DatosQR q = _llave_de_qr(*txt);
    if (!q.codigo) return std::nullopt;
    LlaveDocumento k;
    k.codigo = q.codigo;
    k.fechas = q.fecha ? std::vector<std::string>{*q.fecha} : _fechas_candidatas(trabajo);
    k.ambiente = q.ambiente;
    k.via = "QR";
    return k;
}

// Where the search of a page's zooms ends: the key found, or none when a zoom cannot be had.
using FinBusqueda = std::optional<LlaveDocumento>;

// Where one zoom's image leaves the search: at its end, or on to the next zoom.
std::optional<FinBusqueda> buscar_en_imagen(const std::optional<ImagenGris>& img,
                                            const std::string& trabajo) {
    try {
        if (!img) return FinBusqueda{};
        if (auto k = llave_de_imagen(*img, trabajo)) return FinBusqueda{std::move(*k)};
        return std::nullopt;
    } catch (...) {
        return FinBusqueda{};
    }
}

// A scanned page at its own resolution, then, when that shows no code, enlarged once to the rule's
// first zoom if that is finer than the scan: a code whose modules are too small for the scan's own
// pixels shows there. The rule's other zooms are not made for a scan: each is the same pixels
// scaled again, and the decoder over all four cost a scan without a code several times a page
// whose code is found at the first.
std::optional<FinBusqueda> buscar_en_escaneo(const PaginaEscaneada& escaneo,
                                             const std::string& trabajo,
                                             const FuentePaginasQR& fuente) {
    try {
        if (auto k = llave_de_imagen(escaneo.imagen, trabajo)) return FinBusqueda{std::move(*k)};
    } catch (...) {
    }
    if (!(escaneo.ancho * ZOOM_QR_AMPLIADO > escaneo.imagen.ancho)) return std::nullopt;
    // A failure to make the image counts as a refused zoom, which ends the search.
    std::optional<ImagenGris> img;
    try {
        img = fuente.a_escala(escaneo, ZOOM_QR_AMPLIADO);
    } catch (...) {
    }
    return buscar_en_imagen(img, trabajo);
}

LlaveDocumento llave_encontrada(std::string codigo, const std::string& trabajo, const char* via) {
    LlaveDocumento k;
    k.codigo = std::move(codigo);
    k.fechas = _fechas_candidatas(trabajo);
    k.via = via;
    return k;
}

}  // namespace

std::optional<LlaveDocumento> _llave_por_qr(std::string_view datos, const std::string& trabajo,
                                            const FuentePaginasQR& fuente, FinLectura fin) {
    const auto pasado = [fin] { return std::chrono::steady_clock::now() >= fin; };
    try {
        // A failed render ends the level.
        Pdf pdf = _pdf_abrir(datos);
        if (!pdf) return std::nullopt;
        int paginas = std::min(2, _pdf_paginas(*pdf));
        for (int p = 0; p < paginas; ++p) {
            if (pasado()) return std::nullopt;
            // A page of plain text shows no QR code at any zoom, so its renders would only cost
            // time; the level still ends where its largest render would not fit.
            if (_pagina_solo_texto(datos, p)) {
                if (!_pdf_render_cabe(*pdf, p, ZOOM_QR_MAYOR)) return std::nullopt;
                continue;
            }
            // A scanned page renders as its one image scaled to the zoom, whatever the zoom: that
            // image is read once and scaled for each, instead of rendering the page at every zoom.
            if (std::optional<PaginaEscaneada> escaneo = fuente.escaneo(datos, p)) {
                if (auto fin = buscar_en_escaneo(*escaneo, trabajo, fuente)) return *fin;
                continue;
            }
            for (double zoom : ZOOMS_QR) {
                if (pasado()) return std::nullopt;
                auto img = fuente.render(*pdf, p, zoom);
                if (!img) return std::nullopt;
                if (auto k = llave_de_imagen(*img, trabajo)) return k;
            }
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

DatosQR _llave_de_qr(std::optional<std::string_view> texto_qr) {
    DatosQR r;
    try {
        if (!texto_qr || texto_qr->empty()) return r;
        std::string t;
        t.reserve(texto_qr->size());
        for (char c : *texto_qr)
            if (c != ' ' && c != '\t') t.push_back(c);
        if (auto m = _buscar(re_qr_codigo(), t))
            r.codigo = _mayusculas_ascii(m->grupo(t, 1));
        else
            r.codigo = primer_codigo(t);
        if (auto m = _buscar(re_qr_fecha(), t)) r.fecha = std::string(m->grupo(t, 1));
        if (auto m = _buscar(re_qr_ambiente(), t)) r.ambiente = std::string(m->grupo(t, 1));
    } catch (...) {
        return DatosQR{};
    }
    return r;
}

std::string _texto_paginas(std::string_view datos, int paginas) {
    try {
        Pdf pdf = _pdf_abrir(datos);
        if (!pdf) return {};
        int n = std::min(paginas, _pdf_paginas(*pdf));
        std::string texto;
        for (int i = 0; i < n; ++i) {
            auto t = _pdf_texto_pagina(*pdf, i);
            if (!t) return {};
            if (i > 0) texto.push_back('\n');
            texto += *t;
        }
        return texto;
    } catch (...) {
        return {};
    }
}

LecturaLlave _llave_desde_pdf(std::string_view datos, std::string_view nombre, FinLectura fin) {
    LecturaLlave r;
    const auto pasado = [fin] { return std::chrono::steady_clock::now() >= fin; };
    try {
        r.texto = _texto_paginas(datos, 3);
        if (_n_caracteres(r.texto) < 80 && !pasado()) {
            std::string crudo = _pdf_texto_crudo(datos);
            if (r.texto.empty())
                r.texto = std::move(crudo);
            else
                r.texto += "\n" + crudo;
        }
        std::string trabajo = r.texto;
        try {
            if (auto m = _buscar(re_linea_fecha(), datos))
                trabajo += "\n" + std::string(m->grupo(datos, 1)) + "-" +
                           std::string(m->grupo(datos, 2)) + "-" + std::string(m->grupo(datos, 3));
        } catch (...) {
        }
        try {
            if (auto k = _llave_por_qr(datos, trabajo, {}, fin)) {
                r.llave = std::move(*k);
                return r;
            }
        } catch (...) {
        }
        if (auto m = _buscar(re_etiqueta_codigo(), trabajo)) {
            r.llave = llave_encontrada(_mayusculas_ascii(m->grupo(trabajo, 1)), trabajo, "texto");
            return r;
        }
        if (!nombre.empty())
            if (auto c = primer_codigo(nombre)) {
                r.llave = llave_encontrada(std::move(*c), trabajo, "nombre");
                return r;
            }
        if (auto c = primer_codigo(trabajo)) {
            r.llave = llave_encontrada(std::move(*c), trabajo, "texto");
            return r;
        }
    } catch (...) {
        r.llave = LlaveDocumento{};
    }
    return r;
}

std::string _numctrl_desde_pdf(std::string_view datos) {
    try {
        std::string texto = _texto_paginas(datos, 2);
        if (auto m = _buscar(_re_numctrl(), texto))
            return _mayusculas_ascii(texto.substr(m->inicio, m->fin - m->inicio));
        std::string crudo = _pdf_texto_crudo(datos);
        if (auto m = _buscar(_re_numctrl(), crudo))
            return _mayusculas_ascii(crudo.substr(m->inicio, m->fin - m->inicio));
    } catch (...) {
    }
    return {};
}

}  // namespace velarix
