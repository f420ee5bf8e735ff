/*
 * Wraps PCRE2 so callers see just offsets and views, with no PCRE2 type in the results. _compilar
 * builds a pattern once and hands its code over inside a Patron, and _buscar, the search the other
 * helpers build on, copies the match offsets into a Coincidencia before the PCRE2 match data is
 * released. _todas repeats _buscar from where the last match ended, while _completo makes its own
 * anchored call because a leftmost search can settle for a shorter match.
 */
#include "engine/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velarix {

namespace {

pcre2_code* codigo(const Patron& p) { return static_cast<pcre2_code*>(p.codigo); }

struct LiberarDatos {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

}  // namespace

Patron _compilar(std::string_view patron, uint32_t opciones) {
    uint32_t flags = 0;
    // PCRE2_MATCH_INVALID_UTF lets a text with broken UTF-8 be searched around its bad bytes;
    // without it such a text would fail as a whole and count as no match.
    if (!(opciones & PATRON_BYTES)) flags |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (opciones & PATRON_SIN_CASO) flags |= PCRE2_CASELESS;
    // A "$" matches at the very end alone: "abc$" does not match "abc\n".
    flags |= PCRE2_DOLLAR_ENDONLY;
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
    int err = 0;
    PCRE2_SIZE pos = 0;
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(patron.data()), patron.size(), flags,
                                  &err, &pos, ctx);
    pcre2_compile_context_free(ctx);
    if (!c) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        std::fprintf(stderr, "patron invalido en %zu: %s: %.*s\n", static_cast<size_t>(pos),
                     reinterpret_cast<char*>(msg), static_cast<int>(patron.size()), patron.data());
        std::abort();
    }
    pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);  // without JIT the interpreter still works
    return Patron{c};
}

std::string_view Coincidencia::grupo(std::string_view texto, size_t n) const {
    if (!tiene(n)) return {};
    return texto.substr(grupos[n - 1].first, grupos[n - 1].second - grupos[n - 1].first);
}

bool Coincidencia::tiene(size_t n) const {
    return n >= 1 && n <= grupos.size() && grupos[n - 1].first != std::string_view::npos;
}

std::optional<Coincidencia> _buscar(const Patron& p, std::string_view texto, size_t desde) {
    if (desde > texto.size()) return std::nullopt;
    std::unique_ptr<pcre2_match_data, LiberarDatos> datos(
        pcre2_match_data_create_from_pattern(codigo(p), nullptr));
    if (!datos) return std::nullopt;
    int rc = pcre2_match(codigo(p), reinterpret_cast<PCRE2_SPTR>(texto.data()), texto.size(), desde,
                         0, datos.get(), nullptr);
    // Negative covers both no match and a matching error. Zero would mean too few offset slots,
    // which data sized from the pattern rules out.
    if (rc <= 0) return std::nullopt;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(datos.get());
    uint32_t n = pcre2_get_ovector_count(datos.get());
    Coincidencia m;
    m.inicio = ov[0];
    m.fin = ov[1];
    for (uint32_t i = 1; i < n; ++i) {
        // rc is one more than the highest group that took part. For (a)|(b)|(c) on "b" it is 3:
        // group 1 is PCRE2_UNSET, group 2 is set and group 3 lies beyond rc. Both kinds of unset
        // group are stored as npos, so grupos keeps one entry per group.
        if (static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET)
            m.grupos.emplace_back(ov[2 * i], ov[2 * i + 1]);
        else
            m.grupos.emplace_back(std::string_view::npos, std::string_view::npos);
    }
    return m;
}

std::vector<Coincidencia> _todas(const Patron& p, std::string_view texto) {
    std::vector<Coincidencia> r;
    size_t desde = 0;
    // The "<=" allows an empty match at the very end of the text; the step after it then takes
    // desde past the size and ends the loop.
    while (desde <= texto.size()) {
        auto m = _buscar(p, texto, desde);
        if (!m) break;
        desde = m->fin;
        if (m->fin == m->inicio) {
            // An empty match moves on by one character, not one byte.
            ++desde;
            while (desde < texto.size() &&
                   (static_cast<unsigned char>(texto[desde]) & 0xC0) == 0x80)
                ++desde;
        }
        r.push_back(std::move(*m));
    }
    return r;
}

bool _completo(const Patron& p, std::string_view texto) {
    std::unique_ptr<pcre2_match_data, LiberarDatos> datos(
        pcre2_match_data_create_from_pattern(codigo(p), nullptr));
    if (!datos) return false;
    // Anchoring the end inside the match makes PCRE2 backtrack into longer alternatives: a|ab
    // accepts "ab", although _buscar would stop at "a".
    int rc = pcre2_match(codigo(p), reinterpret_cast<PCRE2_SPTR>(texto.data()), texto.size(), 0,
                         PCRE2_ANCHORED | PCRE2_ENDANCHORED, datos.get(), nullptr);
    return rc > 0;
}

std::string_view _antes_de(const Patron& p, std::string_view texto) {
    auto m = _buscar(p, texto);
    return m ? texto.substr(0, m->inicio) : texto;
}

}  // namespace velarix
