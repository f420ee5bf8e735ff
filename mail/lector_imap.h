// Reads one server response at a time from an IMAP connection, literals included.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velarix {

// One response as the server sent it, CRLFs removed: each literal with the text before it
// (which ends with the literal's "{n}" marker), then the text after the last literal. A response
// without literals is its line alone, in final.
struct RespuestaImap {
    std::vector<std::pair<std::string, std::string>> tramos;
    std::string final;

    // The text of the response as far as the first literal (the whole line when it has none).
    const std::string& cabeza() const { return tramos.empty() ? final : tramos.front().first; }
};

// The byte count of a literal marker that ends the text ("{123}", "{123+}"), or -1.
long long _literal_al_final(const std::string& texto);

class LectorImap {
public:
    // fuente reads up to n bytes into buf, 0 at the end of the stream; it may throw.
    using Fuente = std::function<std::size_t(char* buf, std::size_t n)>;
    explicit LectorImap(Fuente fuente) : fuente_(std::move(fuente)) {}

    // The next response. Throws ErrorCorreo("connection lost") when the stream ends inside it
    // or before it, and when a line or a literal is beyond the limits below.
    RespuestaImap leer();

    static constexpr std::size_t MAX_LINEA = 16u << 20;
    static constexpr std::size_t MAX_LITERAL = 256u << 20;

private:
    std::string linea();
    std::string bytes(std::size_t n);
    bool llenar();

    Fuente fuente_;
    std::string buf_;
    std::size_t pos_ = 0;
};

}  // namespace velarix
