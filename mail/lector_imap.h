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

// The memory a response costs while it is kept beyond the bytes it came in: its own record,
// its place in a growing list, and each heap block of its texts past their characters.
std::size_t _sobrecoste_guardada(const RespuestaImap& r);

// Size limits of what a server sends, in bytes: one line, one literal, one whole response
// (its lines and literals), and all the responses to one command. A message is one literal
// and mail rarely passes tens of megabytes, so these leave room while a hostile server that
// sends without end is cut long before the engine runs out of memory.
inline constexpr std::size_t IMAP_MAX_RESPUESTA = 272u << 20;

struct LimitesImap {
    std::size_t linea = 16u << 20;
    std::size_t literal = 256u << 20;
    std::size_t respuesta = IMAP_MAX_RESPUESTA;
    std::size_t comando = 320u << 20;
};

// Texts of the size limits as the errors give them ("16 MiB").
std::string _tamano_texto(std::size_t bytes);

class LectorImap {
  public:
    // fuente reads up to n bytes into buf, 0 at the end of the stream; it may throw.
    using Fuente = std::function<std::size_t(char* buf, std::size_t n)>;
    explicit LectorImap(Fuente fuente, LimitesImap limites = {})
        : fuente_(std::move(fuente)), limites_(limites) {}

    // The next response and the bytes it took on the wire, line ends included. Throws
    // ErrorCorreo("connection lost") when the stream ends inside it or before it, and an error
    // naming the limit when a line, a literal or the response is beyond its limit.
    RespuestaImap leer(std::size_t* tamano = nullptr);

    const LimitesImap& limites() const { return limites_; }

  private:
    std::string linea();
    std::string bytes(std::size_t n);
    bool llenar();

    Fuente fuente_;
    LimitesImap limites_;
    std::string buf_;
    std::size_t pos_ = 0;
    std::size_t leidos_ = 0;  // of the response being read
};

}  // namespace velarix
