// The raw text of a PDF: its content streams inflated and their strings read, for files that
// the extractor cannot open.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

// Inflation caps for untrusted files: a zlib bomb must not exhaust memory.
inline constexpr size_t PDF_MAX_INFLADO_STREAM = 32u << 20;
inline constexpr size_t PDF_MAX_INFLADO_ARCHIVO = 64u << 20;
// Inflation work of one file, refused attempts included, so that many streams each just
// over the cap cannot keep a thread busy for minutes.
inline constexpr size_t PDF_MAX_TRABAJO_INFLADO = 256u << 20;

std::string _pdf_texto_crudo(std::string_view datos);

// A stream as the raw reader finds it: its body after "stream" and its line end, up to
// "endstream"; one without its "endstream" is not closed and runs to the end of the data.
struct StreamCrudo {
    std::string_view cuerpo;
    bool cerrado = false;
    size_t palabra = 0;  // where its "stream" keyword stands in the data
};

// The next stream at or after `pos`, with `pos` moved past it; none when no stream is left.
std::optional<StreamCrudo> _siguiente_stream(std::string_view datos, size_t& pos);

// Whether the stream whose keyword stands at `palabra` belongs to an image (its object's
// dictionary, between the object's start and the keyword, names /Subtype /Image); `desde` is
// where the search for the object's start may go back to (the end of the stream before).
bool _stream_de_imagen(std::string_view datos, size_t desde, size_t palabra);

// The zlib inflation of one stream body with the stray-byte and trailing-line-end
// attempts; none when no attempt inflates within `limite` bytes.
std::optional<std::string> _inflar_stream(std::string_view cuerpo, size_t limite, size_t& trabajo);

}  // namespace velarix
