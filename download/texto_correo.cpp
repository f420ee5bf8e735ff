/*
 * Changes case and decodes text for the mail download. Plain ASCII takes a short path with no GLib
 * call; other text is first made valid UTF-8 and then cased by GLib. Bytes of unknown encoding are
 * tried as UTF-8 before Latin-1.
 */
#include "download/texto_correo.h"

#include <glib.h>

#include "documents/decodificacion.h"
#include "engine/texto.h"

namespace velarix {

namespace {

std::string valido(std::string_view s) {
    if (_utf8_valido(s)) return std::string(s);
    std::string r;
    size_t i = 0;
    while (i < s.size()) _anexar_cp(r, _siguiente_cp(s, i));
    return r;
}

// Plain ASCII text (no NUL) cased byte by byte: what GLib gives for it in the engine's C
// locale, without the conversion's allocations.
bool ascii_sin_nul(std::string_view s) {
    for (unsigned char c : s)
        if (c == 0 || c >= 0x80) return false;
    return true;
}

// GLib returns a new buffer that must be released with g_free, so it is copied first; a null
// result falls back to the repaired text.
std::string con_glib(std::string_view s, gchar* (*f)(const gchar*, gssize)) {
    const std::string v = valido(s);
    gchar* r = f(v.data(), static_cast<gssize>(v.size()));
    std::string out = r ? std::string(r) : v;
    g_free(r);
    return out;
}

}  // namespace

std::string _minusculas_unicode(std::string_view s) {
    if (!ascii_sin_nul(s)) return con_glib(s, g_utf8_strdown);
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string _mayusculas_unicode(std::string_view s) {
    if (!ascii_sin_nul(s)) return con_glib(s, g_utf8_strup);
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string _texto_utf8_o_latin1(std::string_view bytes) {
    // UTF-8 has to be tried first, since every byte sequence can be read as Latin-1: C3 A9 gives é
    // here, and a lone E9 gives é below.
    if (_utf8_valido(bytes)) return std::string(bytes);
    return _desde_latin1(bytes);
}

}  // namespace velarix
