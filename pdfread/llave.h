// The document key of a PDF: generation code, candidate issue dates, environment, and
// where the code was found; the control number; the QR text rules.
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
const Patron& _re_codgen();
const Patron& _re_numctrl();

LecturaLlave _llave_desde_pdf(std::string_view datos, std::string_view nombre = {});
std::string _numctrl_desde_pdf(std::string_view datos);
DatosQR _llave_de_qr(std::optional<std::string_view> texto_qr);

// The text of the first `paginas` pages joined by line feeds; empty when anything fails.
std::string _texto_paginas(std::string_view datos, int paginas);

}  // namespace velarix
