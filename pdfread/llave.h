// The document key of a PDF: generation code, candidate issue dates, environment, and
// where the code was found; the control number; the raw text; the QR text rules.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/regex.h"

namespace velarix {

struct LlaveDocumento {
    std::optional<std::string> codigo;  // 8-4-4-4-12, upper case
    std::vector<std::string> fechas;    // aaaa-mm-dd, most probable first
    std::string ambiente = "01";
    std::string via;  // "texto", "nombre", "QR", "manual", or empty when not found
};

struct LecturaLlave {
    LlaveDocumento llave;
    std::string texto;  // the text the reader worked on, without the date line
};

struct DatosQR {
    std::optional<std::string> codigo;
    std::optional<std::string> fecha;
    std::string ambiente = "01";
};

// Shared, compiled once.
const Patron& _RE_CODGEN();
const Patron& _RE_NUMCTRL();

// Inflation caps for untrusted files: a zlib bomb must not exhaust memory.
inline constexpr size_t PDF_MAX_INFLADO_STREAM = 32u << 20;
inline constexpr size_t PDF_MAX_INFLADO_ARCHIVO = 64u << 20;
// Inflation work of one file, refused attempts included, so that many streams each just
// over the cap cannot keep a thread busy for minutes.
inline constexpr size_t PDF_MAX_TRABAJO_INFLADO = 256u << 20;

LecturaLlave _llave_desde_pdf(std::string_view datos, std::string_view nombre = {});
std::string _numctrl_desde_pdf(std::string_view datos);
std::vector<std::string> _fechas_candidatas(std::string_view texto);
std::string _pdf_texto_crudo(std::string_view datos);
DatosQR _llave_de_qr(std::optional<std::string_view> texto_qr);

// The zlib inflation of one stream body with the stray-byte and trailing-line-end
// attempts; none when no attempt inflates within `limite` bytes.
std::optional<std::string> _inflar_stream(std::string_view cuerpo, size_t limite, size_t& trabajo);

// The text of the first `paginas` pages joined by line feeds; empty when anything fails.
std::string _texto_paginas(std::string_view datos, int paginas);

}  // namespace velarix
