/*
 * Turns raw mail headers into UTF-8 text and decides from subject, sender and part names whether a
 * mail looks like tax-document mail. _decode_hdr cuts a value into plain and encoded pieces,
 * undoes B or Q on each word, and converts charsets only once neighbouring words are joined. If
 * one word's bytes or charset cannot be decoded, the whole value comes back as received, not half
 * decoded. _es_dte compares lower-cased text with the two lists, so their entries must be lower
 * case.
 */
#include "download/cabeceras.h"

#include <cerrno>
#include <iconv.h>

#include "engine/base64.h"
#include "download/mime.h"
#include "download/partes.h"
#include "download/texto_correo.h"
#include "engine/texto.h"
#include "engine/nombres_archivo.h"

namespace velarix {

namespace {

// The tax authority's mail domain, as it appears in the sender of its own mail.
constexpr const char* DOMINIO_MH = "mh.gob.sv";

// One stretch of a header; its bytes stay in their own charset until the last pass, so joined
// words convert as one.
struct Pieza {
    std::string bytes;
    std::string charset;  // lower case; empty for plain text
    bool codificada = false;
};

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string decodificar_q(std::string_view t) { return _decodificar_escapes_hex(t, '=', '_'); }

// Base64 of an encoded word: missing "=" at the end tolerated, anything else malformed.
std::optional<std::string> decodificar_b(std::string_view t) {
    std::string s(t);
    while (!s.empty() && s.back() == '=') s.pop_back();
    // Four characters carry three bytes, so a single one left over holds 6 bits and no whole byte.
    // "SG9sYQ==" is stripped to 6 characters, passes, gets its "==" back and gives "Hola".
    if (s.size() % 4 == 1) return std::nullopt;
    while (s.size() % 4) s += '=';
    return _b64_decodificar(s);
}

// One encoded word at s[i] ("=?charset?E?text?="): its end, charset, and decoded bytes.
struct Palabra {
    // Offset just past the closing "?=", where the caller resumes its scan.
    size_t fin;
    std::string charset;
    char codificacion;
    std::string texto;
};

// In "=?UTF-8?B?SG9sYQ==?=" with i = 0, q1 is 7, the text starts at 10, the closing "?=" is at 18
// and fin becomes 20. Text that does not have this form gives none, and the caller keeps it as
// plain characters.
std::optional<Palabra> palabra_en(std::string_view s, size_t i) {
    if (s.compare(i, 2, "=?") != 0) return std::nullopt;
    size_t q1 = s.find('?', i + 2);
    if (q1 == std::string_view::npos || q1 == i + 2) return std::nullopt;
    if (q1 + 2 >= s.size() || s[q1 + 2] != '?') return std::nullopt;
    char e = s[q1 + 1];
    if (e != 'B' && e != 'b' && e != 'Q' && e != 'q') return std::nullopt;
    // Searching from q1 + 3 skips the "?" before the text: in "?Q?=41" it would pair with the "="
    // of the escape and look like the end.
    size_t fin = s.find("?=", q1 + 3);
    if (fin == std::string_view::npos) return std::nullopt;
    std::string_view cs = s.substr(i + 2, q1 - i - 2);
    std::string_view txt = s.substr(q1 + 3, fin - q1 - 3);
    for (char c : cs)
        if (es_blanco(c)) return std::nullopt;
    for (char c : txt)
        if (es_blanco(c)) return std::nullopt;
    std::string charset(cs.substr(0, cs.find('*')));  // RFC 2231 language dropped
    for (auto& c : charset)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Palabra{fin + 2, charset, static_cast<char>(e | 0x20), std::string(txt)};
}

std::string utf8_con_reemplazo(std::string_view b) {
    std::string r;
    size_t i = 0;
    while (i < b.size()) _anexar_cp(r, _siguiente_cp(b, i));
    return r;
}

// Bytes in `charset` to UTF-8, invalid sequences as U+FFFD; none for an unknown charset.
std::optional<std::string> a_utf8(const std::string& bytes, const std::string& charset) {
    if (charset == "utf-8" || charset == "utf8") return utf8_con_reemplazo(bytes);
    // ASCII takes the UTF-8 reader too, so UTF-8 bytes under an ASCII label still become
    // characters.
    if (charset == "us-ascii" || charset == "ascii") return utf8_con_reemplazo(bytes);
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string r;
    char buf[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t quedan = bytes.size();
    while (quedan > 0) {
        char* out = buf;
        size_t libre = sizeof buf;
        size_t n = iconv(cd, &in, &quedan, &out, &libre);
        r.append(buf, static_cast<size_t>(out - buf));
        // On E2BIG only buf is full: iconv has already moved in and quedan, so the next round
        // continues from there.
        if (n == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or cut sequence: one replacement character, then the next byte.
            r += "\xEF\xBF\xBD";
            ++in;
            --quedan;
        }
    }
    iconv_close(cd);
    return r;
}

}  // namespace

const std::vector<std::string>& PALABRAS_DTE() {
    static const std::vector<std::string> p = {
        "dte",        "factura",  "ccf",           "comprobante",
        "hacienda",   DOMINIO_MH, "electronica",   "electr\xC3\xB3nica",
        "tributario", "fiscal",   "credito fiscal"};
    return p;
}

const std::vector<std::string>& EXT_INTERES() {
    static const std::vector<std::string> e = {".xml", ".pdf", ".json", ".eml", ".zip", ".msg"};
    return e;
}

bool _ext_de_interes(std::string_view ext) {
    for (const auto& e : EXT_INTERES())
        if (e == ext) return true;
    return false;
}

std::string _decode_hdr(std::optional<std::string_view> entrada) {
    if (!entrada || entrada->empty()) return {};
    std::string_view s = *entrada;
    std::vector<Pieza> piezas;
    std::string plano;
    bool alguna = false;
    size_t i = 0;
    while (i < s.size()) {
        auto p = palabra_en(s, i);
        if (!p) {
            plano += s[i++];
            continue;
        }
        std::optional<std::string> bytes =
            p->codificacion == 'b' ? decodificar_b(p->texto) : decodificar_q(p->texto);
        if (!bytes) return std::string(s);
        // White space alone between two encoded words goes.
        bool solo_blancos =
            !plano.empty() && plano.find_first_not_of(" \t\r\n") == std::string::npos;
        // Plain text is kept unless it is blank and follows an encoded word. In "=?utf-8?Q?=C3?=
        // =?utf-8?Q?=B3?=" the space goes, the bytes C3 and B3 join in one piece, and the result
        // is one "ó" instead of two replacement characters.
        if (!plano.empty() && !(solo_blancos && !piezas.empty() && piezas.back().codificada))
            piezas.push_back({plano, "", false});
        plano.clear();
        if (!piezas.empty() && piezas.back().codificada && piezas.back().charset == p->charset)
            piezas.back().bytes += *bytes;
        else
            piezas.push_back({*bytes, p->charset, true});
        alguna = true;
        i = p->fin;
    }
    if (!alguna) return std::string(s);
    if (!plano.empty()) piezas.push_back({plano, "", false});
    std::string r;
    for (const auto& pz : piezas) {
        if (!pz.codificada) {
            r += pz.bytes;
            continue;
        }
        auto t = a_utf8(pz.bytes, pz.charset);
        if (!t) return std::string(s);
        r += *t;
    }
    return r;
}

// The subject is decoded before the comparison, while the sender is compared as received.
bool _es_dte(GMimeMessage* msg) {
    const std::string asunto = _minusculas_unicode(_decode_hdr(_cabecera_mensaje(msg, "Subject")));
    const std::string remitente = _minusculas_unicode(_cabecera_mensaje(msg, "From").value_or(""));
    for (const auto& w : PALABRAS_DTE())
        if (_contiene(asunto, w) || _contiene(remitente, w)) return true;
    bool hallado = false;
    _recorrer_arbol(msg, [&](GMimeObject* parte) {
        if (hallado) return;
        const std::string fn = _nombre_de_parte(parte);
        if (fn.empty()) return;
        const std::string n = _minusculas_unicode(_decode_hdr(fn));
        // An extension of interest is enough by itself; the words below matter for names with
        // another extension or none.
        if (_ext_de_interes(_extension_archivo(n))) {
            hallado = true;
            return;
        }
        for (const auto& w : PALABRAS_DTE())
            if (_contiene(n, w)) {
                hallado = true;
                return;
            }
    });
    return hallado;
}

}  // namespace velarix
