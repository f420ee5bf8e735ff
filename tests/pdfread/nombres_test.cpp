/*
 * Checks two text helpers against fixed inputs: one strips a string down to its digits, the other
 * decides whether a string is acceptable as a name.
 */
#include <gtest/gtest.h>

#include "pdfread/nombres.h"

namespace velarix {
namespace {

TEST(SoloDigitos, Casos) {
    EXPECT_EQ(_solo_digitos(""), "");
    EXPECT_EQ(_solo_digitos("0614-010190-101-3"), "06140101901013");
    EXPECT_EQ(_solo_digitos("NRC: 12 34"), "1234");
    // The digit comes back in its own script, not as ASCII 3, so a result may hold more bytes than
    // digits.
    EXPECT_EQ(_solo_digitos("a٣b"), "٣") << "Unicode decimal digits count";
}

TEST(NombreValido, Tabla) {
    struct Caso {
        std::string v;
        bool ok;
    };
    // Near pairs mark the edges: 4 letters fail and 5 pass, 90 pass and 91 fail, TOTAL fails where
    // TOTALES passes, and ET fails where et passes.
    std::vector<Caso> casos = {
        {"", false},
        {"ABCD", false},
        {"ABCDE", true},
        {"   Ana Li   ", true},
        {std::string(90, 'A'), true},
        {std::string(91, 'A'), false},
        {"SELLOS DEL PACIFICO", false},
        {"JOYERIA PRECIOSA", false},
        {"LA AFIRMA SA", false},
        {"TOTAL COMPRAS", false},
        {"TOTALES DEL SUR", true},
        {"EMISORA LA VOZ", true},
        {"DATOS DEL EMISOR", false},
        {"Página 1 de 2", false},
        {"CAMPOS/VERDES", false},
        {"EMPRESA (SUR)", false},
        {"EMPRESA ET HIJOS", false},
        {"Empresa et hijos", true},
        {"q 0 0 re W n", false},
        {"BT /F1 Tf", false},
        {"12345 AB", false},
        {"A1 B2 C3", false},
        {"ÑANDÚ ÁGIL", true},
        {"Ü Ü Ü Ü Ü", false},
        {"ÑAÜ ÑAÜ ÑAÜ", false},
        {"José Pérez", true},
        {"Número de documento: 1", false},
        {"Condición de pago", false},
        {"Valor en letras", false},
    };
    // The brackets make an empty or space-padded input visible in a failure message.
    for (const auto& c : casos) EXPECT_EQ(_nombre_valido(c.v), c.ok) << "[" << c.v << "]";
}

}  // namespace
}  // namespace velarix
