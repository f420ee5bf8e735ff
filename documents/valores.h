// Values of a parsed DTE as the reader takes them: key look-up, the "set" test, amounts.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A failure that ends the reading of one document: its kind and its message go to the log.
class ErrorLectura : public std::runtime_error {
  public:
    ErrorLectura(std::string tipo, const std::string& mensaje)
        : std::runtime_error(mensaje), tipo_(std::move(tipo)) {}
    const std::string& tipo() const { return tipo_; }

  private:
    std::string tipo_;
};

// The amount of a value: unset reads 0, a number as itself (true as 1), a text as a decimal
// number (blanks around it, sign, point, exponent, single underscores between digits).
// Anything else set fails the document with ErrorLectura, and so does a value that is not
// finite: "nan", "inf" or 1e999 cannot stand in a record that travels as JSON.
double _importe(const ordered_json* v);

}  // namespace velarix
