// Regular expressions over untrusted text: PCRE2, compiled once, shared read-only by every
// thread. Offsets are byte offsets into the searched text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velarix {

enum OpcionPatron : uint32_t {
    PATRON_UNICODE = 0,   // UTF-8 text, Unicode classes and word boundaries
    PATRON_SIN_CASO = 1,  // case-insensitive with Unicode simple folding
    PATRON_BYTES = 2,     // raw bytes, ASCII classes (file-level byte patterns)
};

// A compiled pattern. Compiled patterns live for the whole process.
struct Patron {
    void* codigo = nullptr;  // pcre2_code_8*
};

// Compiles a constant pattern; a pattern that does not compile is a programming error and
// ends the process with a message, so it is caught by the first test that touches it.
Patron _compilar(std::string_view patron, uint32_t opciones = PATRON_UNICODE);

struct Coincidencia {
    size_t inicio = 0;
    size_t fin = 0;
    // Capture groups 1..n as [inicio, fin); an unset group is {npos, npos}.
    std::vector<std::pair<size_t, size_t>> grupos;

    std::string_view grupo(std::string_view texto, size_t n) const;
    bool tiene(size_t n) const;
};

// The leftmost match at or after `desde`. A matching failure (resource limits) is no match.
std::optional<Coincidencia> _buscar(const Patron& p, std::string_view texto, size_t desde = 0);

// Every non-overlapping match, left to right.
std::vector<Coincidencia> _todas(const Patron& p, std::string_view texto);

// Whether the whole text matches (the pattern anchored at both ends).
bool _completo(const Patron& p, std::string_view texto);

inline bool _hay(const Patron& p, std::string_view texto) { return _buscar(p, texto).has_value(); }

// The text before the first match, or the whole text.
std::string_view _antes_de(const Patron& p, std::string_view texto);

}  // namespace velarix
