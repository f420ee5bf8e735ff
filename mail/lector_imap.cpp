/*
 * Splits the byte stream of an IMAP connection into whole responses. Bytes from the source gather
 * in one buffer, with a read position marking what is consumed; lines and counted literals are cut
 * from it in turn until a line ends without a literal marker. Sizes are checked along the way, so
 * a reply over its limit ends in an error.
 */
#include "mail/lector_imap.h"

#include "mail/conexion_correo.h"

namespace velarix {

long long _literal_al_final(const std::string& t) {
    if (t.empty() || t.back() != '}') return -1;
    std::size_t fin = t.size() - 1;
    if (fin > 0 && t[fin - 1] == '+') --fin;
    std::size_t i = fin;
    while (i > 0 && t[i - 1] >= '0' && t[i - 1] <= '9') --i;
    // At most 12 digits keep std::stoll in range. For "{123+}" fin drops to 4 and i stops at 1,
    // just after the brace, which gives 123; "{}" has no digits and gives -1.
    if (i == fin || i == 0 || t[i - 1] != '{' || fin - i > 12) return -1;
    return std::stoll(t.substr(i, fin - i));
}

bool LectorImap::llenar() {
    // Consumed bytes are dropped when nothing else is left or when they pass 1 MiB, so the
    // remainder is not moved on every read. Either way pos_ changes, and offsets into buf_ held by
    // a caller must be shifted.
    if (pos_ > 0 && pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    } else if (pos_ > (1u << 20)) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    char tmp[16384];
    std::size_t n = fuente_(tmp, sizeof tmp);
    if (n == 0) return false;
    buf_.append(tmp, n);
    return true;
}

std::string LectorImap::linea() {
    std::size_t desde = pos_;
    for (;;) {
        std::size_t lf = buf_.find('\n', desde);
        if (lf != std::string::npos) {
            std::size_t fin = lf > pos_ && buf_[lf - 1] == '\r' ? lf - 1 : lf;
            std::string l = buf_.substr(pos_, fin - pos_);
            leidos_ += lf + 1 - pos_;
            pos_ = lf + 1;
            return l;
        }
        if (buf_.size() - pos_ > limites_.linea)
            throw ErrorCorreo("response line longer than " + _tamano_texto(limites_.linea));
        // The next search starts where this one ended, so a long line is not rescanned with each
        // block. If llenar drops 2,000,000 consumed bytes, an offset of 2,000,500 becomes 500.
        desde = buf_.size();
        std::size_t antes = pos_;
        if (!llenar()) throw ErrorCorreo("connection lost");
        desde -= antes - pos_;  // llenar may have moved the data to the front
    }
}

std::string LectorImap::bytes(std::size_t n) {
    while (buf_.size() - pos_ < n)
        if (!llenar()) throw ErrorCorreo("connection lost");
    std::string b = buf_.substr(pos_, n);
    pos_ += n;
    leidos_ += n;
    return b;
}

RespuestaImap LectorImap::leer(std::size_t* tamano) {
    RespuestaImap r;
    leidos_ = 0;
    std::string l = linea();
    std::size_t total = l.size();
    auto sumar = [&](std::size_t n) {
        total += n;
        if (total > limites_.respuesta)
            throw ErrorCorreo("response larger than " + _tamano_texto(limites_.respuesta));
    };
    // Each pass takes one literal and the line after it. "* 1 FETCH (BODY[] {5}", five bytes and
    // ")" make one entry in tramos with ")" in final: total is 21 + 5 + 1 = 27, while leidos_ is
    // 31 with the two CRLFs.
    for (;;) {
        long long n = _literal_al_final(l);
        if (n < 0) break;
        if (static_cast<unsigned long long>(n) > limites_.literal)
            throw ErrorCorreo("literal larger than " + _tamano_texto(limites_.literal));
        sumar(static_cast<std::size_t>(n));  // before the bytes are read
        std::string lit = bytes(static_cast<std::size_t>(n));
        r.tramos.emplace_back(std::move(l), std::move(lit));
        l = linea();
        sumar(l.size());
    }
    r.final = std::move(l);
    if (tamano) *tamano = leidos_;
    return r;
}

namespace {

// What the heap holds for a string beyond its characters: nothing while it fits in place, else
// its spare capacity, the terminator and the allocator's header.
std::size_t de_mas(const std::string& s) {
    constexpr std::size_t EN_SITIO = 15, CABECERA_MALLOC = 16;
    // A string of 20 characters with capacity 30 costs 30 - 20 + 1 + 16 = 27 more bytes.
    return s.capacity() > EN_SITIO ? s.capacity() - s.size() + 1 + CABECERA_MALLOC : 0;
}

}  // namespace

std::size_t _sobrecoste_guardada(const RespuestaImap& r) {
    // The response's own record counts twice: a list of them doubles as it grows.
    std::size_t c = 2 * sizeof(RespuestaImap) + de_mas(r.final);
    if (r.tramos.capacity() > 0) c += r.tramos.capacity() * sizeof(r.tramos[0]) + 16;
    for (const auto& [texto, literal] : r.tramos) c += de_mas(texto) + de_mas(literal);
    return c;
}

std::string _tamano_texto(std::size_t bytes) {
    // A larger unit is used only when it divides evenly, so the text is exact: 2048 gives "2 KiB",
    // 1536 gives "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace velarix
