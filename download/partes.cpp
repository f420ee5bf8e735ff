/*
 * Estimates how many parts a raw mail would produce and walks the part trees of parsed ones,
 * calling the visitor on a part before its children. The plain walk follows the parsed tree and is
 * bounded by depth. The nested walk also parses attached mails held as ordinary content, and
 * shares one counter through its whole recursion. When the parts visited or declared exceed the
 * limit, it throws ExcesoPartes.
 */
#include "download/partes.h"

#include <unordered_set>

#include "download/mime.h"
#include "download/texto_correo.h"

namespace velarix {

namespace {

char bajo(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The next place from `desde` where `palabra` (lower case) stands, in any letter case.
std::size_t buscar_sin_caso(std::string_view s, std::string_view palabra, std::size_t desde) {
    // The bound is tested before each comparison, so a text shorter than the word, or a start past
    // its end, gives npos.
    for (std::size_t p = desde; p + palabra.size() <= s.size(); ++p) {
        std::size_t k = 0;
        while (k < palabra.size() && bajo(s[p + k]) == palabra[k]) ++k;
        if (k == palabra.size()) return p;
    }
    return std::string_view::npos;
}

bool lwsp(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Counts 1 for the root, then 1 for each boundary parameter, each "message/" and each line that
// opens a part. A mail with boundary=x and two "--x" lines gives 1 + 1 + 2 = 4. Matches inside
// body text count as well, so the result can exceed the real number. Counting stops at tope + 1,
// which is enough to tell that the limit is passed.
std::size_t _partes_declaradas(std::string_view m, std::size_t tope) {
    std::size_t partes = 1;
    const auto una = [&]() { return ++partes > tope; };
    // The set holds views into m, so no boundary text is copied.
    std::unordered_set<std::string_view> fronteras;
    for (std::size_t p = 0; (p = buscar_sin_caso(m, "boundary", p)) != std::string_view::npos;) {
        p += 8;
        std::size_t q = p;
        while (q < m.size() && (m[q] == ' ' || m[q] == '\t')) ++q;
        if (q >= m.size() || m[q] != '=') continue;
        ++q;
        while (q < m.size() && (m[q] == ' ' || m[q] == '\t')) ++q;
        std::size_t fin = q;
        // A quoted value may contain blanks and ends at the closing quote or the line break; an
        // unquoted one ends at a blank, a semicolon or a quote.
        if (q < m.size() && m[q] == '"') {
            fin = ++q;
            while (fin < m.size() && m[fin] != '"' && m[fin] != '\n') ++fin;
        } else {
            while (fin < m.size() && !lwsp(m[fin]) && m[fin] != ';' && m[fin] != '"') ++fin;
        }
        // An empty boundary is not stored, though the parameter still counts as a part.
        if (fin > q) fronteras.insert(m.substr(q, fin - q));
        if (una()) return partes;
    }
    for (std::size_t p = 0; (p = buscar_sin_caso(m, "message/", p)) != std::string_view::npos;
         p += 8)
        if (una()) return partes;
    if (fronteras.empty()) return partes;
    for (std::size_t ini = 0; ini < m.size();) {
        std::size_t fin = m.find('\n', ini);
        if (fin == std::string_view::npos) fin = m.size();
        std::string_view linea = m.substr(ini, fin - ini);
        ini = fin + 1;
        if (linea.size() < 3 || linea[0] != '-' || linea[1] != '-') continue;
        linea.remove_prefix(2);
        while (!linea.empty() && lwsp(linea.back())) linea.remove_suffix(1);
        // Trailing blanks and the carriage return are gone by now, so "--x \r" matches x. A
        // closing "--x--" leaves "x--", which differs from x.
        if (fronteras.count(linea)) {
            if (una()) return partes;
        }
        // A closing delimiter ends a multipart and starts no part.
    }
    return partes;
}

// The result is a view that includes the blank line: "A: 1\r\n\r\nbody" gives "A: 1\r\n\r\n".
// Without a blank line everything counts as headers. It stays valid as long as the bytes do.
std::string_view _solo_cabeceras(std::string_view bytes) {
    for (std::size_t p = 0; p < bytes.size();) {
        std::size_t fin = bytes.find('\n', p);
        if (fin == std::string_view::npos) return bytes;
        std::string_view linea = bytes.substr(p, fin - p);
        if (linea.empty() || linea == "\r") return bytes.substr(0, fin + 1);
        p = fin + 1;
    }
    return bytes;
}

namespace {

// An attached message uses up a level just as a multipart does. A part beyond the limit is left
// out with its whole subtree, and no error is raised.
void arbol(GMimeObject* p, const VisitaParte& visita, int nivel) {
    if (!p || nivel > PROFUNDIDAD_MIME) return;
    visita(p);
    switch (_clase_parte(p)) {
        case ClaseParte::multiparte:
            for (int i = 0, n = _num_subpartes(p); i < n; ++i)
                arbol(_subparte(p, i), visita, nivel + 1);
            break;
        case ClaseParte::mensaje:
            arbol(_parte_raiz(_mensaje_adjunto(p)), visita, nivel + 1);
            break;
        case ClaseParte::hoja:
            break;
    }
}

// Either sign is enough: a part of a generic type named "aviso.EML" counts, as does a
// message/rfc822 part without a name.
bool es_correo_adjunto(GMimeObject* p) {
    const std::string ct = _tipo_contenido(p);
    if (ct == "message/rfc822" || ct == "application/vnd.ms-outlook") return true;
    const std::string fn = _minusculas_unicode(_nombre_de_parte(p));
    auto termina = [&](const char* e) {
        return fn.size() >= 4 && fn.compare(fn.size() - 4, 4, e) == 0;
    };
    return termina(".eml") || termina(".msg");
}

// The parts one nested walk has visited, attached mails included, against MAX_PARTES_CORREO.
struct Cuenta {
    std::size_t vistas = 0;
};

void anidados(GMimeMessage* mensaje, const VisitaParte& visita, int prof, Cuenta& cuenta);

// nivel measures depth inside one mail and starts again at 0 in each attached one, prof measures
// how many mails deep the walk is, and cuenta runs across them all.
void anidado(GMimeObject* p, const VisitaParte& visita, int prof, int nivel, Cuenta& cuenta) {
    if (!p || nivel > PROFUNDIDAD_MIME) return;
    // Counted before the visit, so the part that passes the limit is not visited, though the
    // earlier ones already have been.
    if (++cuenta.vistas > MAX_PARTES_CORREO) throw ExcesoPartes();
    visita(p);
    if (_clase_parte(p) == ClaseParte::multiparte) {
        for (int i = 0, n = _num_subpartes(p); i < n; ++i)
            anidado(_subparte(p, i), visita, prof, nivel + 1, cuenta);
        return;
    }
    if (!es_correo_adjunto(p)) return;
    // This message came with the outer parse and belongs to it, so nothing is decoded or parsed
    // again.
    if (GMimeMessage* dentro = _mensaje_adjunto(p)) {
        anidados(dentro, visita, prof + 1, cuenta);
        return;
    }
    // anidados would refuse this depth anyway; testing here avoids decoding and parsing the
    // content first.
    if (prof + 1 > PROFUNDIDAD_ANIDADOS) return;
    const std::string bytes = _contenido_decodificado(p);
    if (bytes.empty()) return;
    // Counted before it is parsed: the parse itself is what would take the memory.
    const std::size_t quedan = MAX_PARTES_CORREO - cuenta.vistas;
    // The subtraction cannot wrap, since a count above the limit has already thrown. With 30 parts
    // left, the scan stops at 31 and the mail is refused.
    if (_partes_declaradas(bytes, quedan) > quedan) throw ExcesoPartes();
    // The visitor receives pointers into this message, which is released when this call returns,
    // so it must not keep them.
    MensajeMime m = _parsear_mensaje(bytes);
    if (m) anidados(m.get(), visita, prof + 1, cuenta);
}

void anidados(GMimeMessage* mensaje, const VisitaParte& visita, int prof, Cuenta& cuenta) {
    if (prof > PROFUNDIDAD_ANIDADOS || !mensaje) return;
    anidado(_parte_raiz(mensaje), visita, prof, 0, cuenta);
}

}  // namespace

void _recorrer_arbol(GMimeMessage* msg, const VisitaParte& visita) {
    arbol(_parte_raiz(msg), visita, 0);
}

// Each call starts its own count, so the limit applies to one walk. ExcesoPartes leaves through
// here to the caller, and a prof already past the limit visits nothing.
void _partes_con_anidados(GMimeMessage* mensaje, const VisitaParte& visita, int prof) {
    Cuenta cuenta;
    anidados(mensaje, visita, prof, cuenta);
}

}  // namespace velarix
