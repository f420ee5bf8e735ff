#include "pdfread/lectura_aislada.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "pdfread/marcas.h"
#include "pdfread/qr.h"
#include "platform/hijo_limitado.h"

namespace velarix {

namespace {

// The reading travels back from the copy as length-prefixed fields in a fixed order.
class Escritor {
  public:
    void numero(uint64_t n) { salida_.append(reinterpret_cast<const char*>(&n), sizeof n); }
    void real(double d) {
        uint64_t n;
        std::memcpy(&n, &d, sizeof n);
        numero(n);
    }
    void texto(std::string_view t) {
        numero(t.size());
        salida_.append(t);
    }
    std::string fin() { return std::move(salida_); }

  private:
    std::string salida_;
};

class Lector {
  public:
    explicit Lector(std::string_view d) : d_(d) {}
    uint64_t numero() {
        uint64_t n;
        if (d_.size() < sizeof n) throw std::runtime_error("lectura cortada");
        std::memcpy(&n, d_.data(), sizeof n);
        d_.remove_prefix(sizeof n);
        return n;
    }
    double real() {
        const uint64_t n = numero();
        double d;
        std::memcpy(&d, &n, sizeof d);
        return d;
    }
    std::string texto() { return std::string(vista()); }
    // The same field without copying it: it lives as long as what is read.
    std::string_view vista() {
        const uint64_t n = numero();
        if (n > d_.size()) throw std::runtime_error("lectura cortada");
        const std::string_view t = d_.substr(0, n);
        d_.remove_prefix(n);
        return t;
    }

    std::string_view resto() const { return d_; }

  private:
    std::string_view d_;
};

std::string escrita(const LecturaPdfAislada& l) {
    Escritor e;
    const LlaveDocumento& k = l.llave.llave;
    e.numero(k.codigo ? 1 : 0);
    e.texto(k.codigo.value_or(""));
    e.numero(k.fechas.size());
    for (const std::string& f : k.fechas) e.texto(f);
    e.texto(k.ambiente);
    e.texto(k.via);
    e.texto(l.llave.texto);
    e.numero(l.abre ? 1 : 0);
    e.texto(l.numctrl);
    e.texto(l.png);
    e.numero(l.palabras ? 1 : 0);
    if (l.palabras) {
        e.real(l.palabras->ancho);
        e.numero(l.palabras->palabras.size());
        for (const PalabraPdf& w : l.palabras->palabras) {
            e.texto(w.text);
            e.real(w.x0);
            e.real(w.top);
        }
    }
    return e.fin();
}

LecturaPdfAislada leida(std::string_view datos) {
    // Fields in the order `escrita` writes them.
    Lector d(datos);
    LecturaPdfAislada l;
    LlaveDocumento& k = l.llave.llave;
    const bool con_codigo = d.numero() != 0;
    std::string codigo = d.texto();
    if (con_codigo) k.codigo = std::move(codigo);
    for (uint64_t n = d.numero(); n > 0; --n) k.fechas.push_back(d.texto());
    k.ambiente = d.texto();
    k.via = d.texto();
    l.llave.texto = d.texto();
    l.abre = d.numero() != 0;
    l.numctrl = d.texto();
    l.png = d.texto();
    if (d.numero() != 0) {
        PalabrasPagina p;
        p.ancho = d.real();
        for (uint64_t n = d.numero(); n > 0; --n) {
            PalabraPdf w;
            w.text = d.texto();
            w.x0 = d.real();
            w.top = d.real();
            p.palabras.push_back(std::move(w));
        }
        l.palabras = std::move(p);
    }
    return l;
}

double escala_sanitizador() { return _con_sanitizador() ? PDF_AISLADO_SANITIZADOR : 1; }

std::string segundos(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s);
    return b;
}

std::string motivo_de(const ResultadoHijo& r, FinHijo fin, const CotaLecturaPdf& cota,
                      double reloj) {
    switch (fin) {
        case FinHijo::tiempo:
            return "su lectura pasó de " + segundos(cota.cpu) + " s";
        case FinHijo::espera:
            return "su lectura se detuvo a los " + segundos(reloj) + " s sin terminar, con " +
                   segundos(r.segundos_cpu) + " s de procesador usados";
        case FinHijo::memoria:
            return "su lectura pasó de " + std::to_string(cota.memoria >> 20) + " MiB de memoria";
        default:
            return "el lector de PDF no pudo terminar de leerlo";
    }
}

}  // namespace

size_t _tope_contenido_pdf(size_t bytes) {
    return PDF_AISLADO_CONTENIDO_BASE + PDF_AISLADO_CONTENIDO_BYTE * bytes;
}

CotaLecturaPdf _cota_lectura_pdf(std::string_view datos) {
    constexpr double CARTA = 612.0 * 792.0;
    double cartas = 0, mayor = 0;
    try {
        if (Pdf pdf = _pdf_abrir(datos)) {
            const int n = std::min(3, _pdf_paginas(*pdf));
            for (int i = 0; i < n; ++i)
                if (auto t = _pdf_tamano_pagina(*pdf, i)) {
                    const double c = std::min(2.0, t->first * t->second / CARTA);
                    cartas += c;
                    mayor = std::max(mayor, c);
                }
        }
    } catch (...) {
    }
    const double mib = static_cast<double>(datos.size()) / (1u << 20);
    CotaLecturaPdf c;
    c.contenido = _tope_contenido_pdf(datos.size());
    c.cpu = (PDF_AISLADO_CPU_BASE + PDF_AISLADO_CPU_MIB * mib + PDF_AISLADO_CPU_CARTA * cartas) *
            escala_sanitizador();
    // A page's renders are made one at a time: the largest page decides.
    c.memoria = PDF_AISLADO_MEMORIA_BASE + 4 * datos.size() +
                static_cast<size_t>(static_cast<double>(PDF_AISLADO_MEMORIA_CARTA) * mayor);
    return c;
}

namespace {

// The bound at which the copy starts: enough to open the file and measure its pages.
CotaLecturaPdf cota_inicial() {
    return {PDF_AISLADO_CPU_BASE * escala_sanitizador(), PDF_AISLADO_MEMORIA_BASE};
}

// The largest bound any file may reach, its wall time the backstop of the copy.
CotaLecturaPdf cota_maxima(std::string_view datos) {
    const double mib = static_cast<double>(datos.size()) / (1u << 20);
    return {(PDF_AISLADO_CPU_BASE + PDF_AISLADO_CPU_MIB * mib + PDF_AISLADO_CPU_CARTA * 6) *
                escala_sanitizador(),
            PDF_AISLADO_MEMORIA_BASE + 4 * datos.size() + 2 * PDF_AISLADO_MEMORIA_CARTA};
}

}  // namespace

LecturaPdfAislada _leer_pdf_aqui(std::string_view datos, std::string_view nombre,
                                 const PedidoLecturaPdf& pedido, FinLectura fin) {
    LecturaPdfAislada l;
    l.llave = _llave_desde_pdf(datos, nombre, fin);
    const Pdf pdf = _pdf_abrir(datos);
    l.abre = static_cast<bool>(pdf);
    if (pedido.numctrl && std::chrono::steady_clock::now() < fin)
        l.numctrl = _numctrl_desde_pdf(datos);
    // The page's image lets the browser look for a QR code the engine could not read: a key
    // read from the page's own QR code needs none.
    const LlaveDocumento& k = l.llave.llave;
    if (pedido.png && !(k.via == "QR" && k.codigo)) l.png = _pdf_pagina_png(datos, 2, 0);
    if (pedido.palabras && pdf) l.palabras = _pdf_palabras(*pdf, 0);
    return l;
}

namespace {

// What the copy is asked: the file, its name, what the caller needs and when the reading ends.
std::string pedido_de(std::string_view datos, std::string_view nombre,
                      const PedidoLecturaPdf& pedido, FinLectura fin) {
    Escritor e;
    e.texto(datos);
    e.texto(nombre);
    e.numero((pedido.numctrl ? 1 : 0) | (pedido.png ? 2 : 0) | (pedido.palabras ? 4 : 0));
    e.numero(static_cast<uint64_t>(fin.time_since_epoch().count()));
    return e.fin();
}

// In the copy: the file measured under the opening's bound, its own bound taken, then read.
// What it found travels first, so that the engine can say it when the reading goes over.
std::string leer_en_la_copia(std::string_view pedido) {
    Lector d(pedido);
    // The file is read where the request lies: a copy of it would count against its bounds.
    const std::string_view datos = d.vista(), nombre = d.vista();
    const uint64_t pide = d.numero();
    const FinLectura fin{FinLectura::duration(static_cast<FinLectura::rep>(d.numero()))};
    const PedidoLecturaPdf p{
        .numctrl = (pide & 1) != 0, .png = (pide & 2) != 0, .palabras = (pide & 4) != 0};
    const CotaLecturaPdf propia = _cota_lectura_pdf(datos);
    // The readers read the first three pages: content that inflates past what a page of this
    // file's size holds is refused before any of them parses it.
    const std::optional<size_t> contenido = _contenido_pagina_mayor(datos, 3, propia.contenido);
    Escritor e;
    e.real(propia.cpu);
    e.numero(propia.memoria);
    e.numero(propia.contenido);
    e.numero(contenido && *contenido > propia.contenido ? 1 : 0);
    _escribir_desde_hijo(e.fin());
    if (contenido && *contenido > propia.contenido) return {};
    _limitar_hijo(propia.cpu, propia.memoria);
    return escrita(_leer_pdf_aqui(datos, nombre, p, fin));
}

CopiasLimitadas& copias() {
    static CopiasLimitadas* c = new CopiasLimitadas(leer_en_la_copia);
    return *c;
}

}  // namespace

size_t _copias_de_lectura_pdf() { return copias().copias_hechas(); }

LecturaPdfAislada _leer_pdf_aislado(std::string_view datos, std::string_view nombre,
                                    const PedidoLecturaPdf& pedido, FinLectura fin) {
    const CotaLecturaPdf inicial = cota_inicial(), maxima = cota_maxima(datos);
    LimitesHijo limites;
    limites.segundos_cpu = inicial.cpu;
    limites.memoria = inicial.memoria;
    limites.memoria_max = maxima.memoria;
    limites.segundos_reloj = PDF_AISLADO_RELOJ * maxima.cpu;
    if (fin != SIN_FIN)
        limites.segundos_reloj = std::clamp(
            std::chrono::duration<double>(fin - std::chrono::steady_clock::now()).count(), 0.0,
            limites.segundos_reloj);
    const ResultadoHijo r = copias().hacer(pedido_de(datos, nombre, pedido, fin), limites);
    CotaLecturaPdf cota = inicial;
    FinHijo fin_copia = r.fin;
    LecturaPdfAislada l;
    try {
        Lector d(r.salida);
        cota.cpu = d.real();
        cota.memoria = d.numero();
        cota.contenido = d.numero();
        if (d.numero() != 0) {
            l.motivo = "el contenido de una página se descomprime a más de " +
                       std::to_string(cota.contenido >> 10) + " KiB";
            return l;
        }
        if (r.fin == FinHijo::terminado) return leida(d.resto());
    } catch (...) {
        if (r.fin == FinHijo::terminado) fin_copia = FinHijo::fallido;
    }
    l.motivo = motivo_de(r, fin_copia, cota, limites.segundos_reloj);
    return l;
}

LecturaPdfAislada _leer_pdf_en_lote(std::string_view datos, std::string_view nombre,
                                    const PedidoLecturaPdf& pedido, PresupuestoPdf& lote) {
    const auto inicio = std::chrono::steady_clock::now();
    LecturaPdfAislada l = _leer_pdf_aislado(datos, nombre, pedido, _fin_lectura_pdf(lote));
    if (!l.motivo) _gastar_lectura_pdf(lote, inicio);
    return l;
}

}  // namespace velarix
