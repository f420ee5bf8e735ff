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

// The zlib inflation of one stream body with the stray-byte and trailing-line-end
// attempts; none when no attempt inflates within `limite` bytes.
std::optional<std::string> _inflar_stream(std::string_view cuerpo, size_t limite, size_t& trabajo);

}  // namespace velarix
