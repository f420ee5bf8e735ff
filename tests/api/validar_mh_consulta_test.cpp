// The values the direct status check places in the portal's addresses and query object.
#include <gtest/gtest.h>

#include "api/ruta_validar_mh.h"

using namespace velarix;

// A space becomes %20, not "+". With the second argument true dots are encoded too, so ".." cannot
// act as a parent segment.
TEST(ValidarMhConsulta, CodificacionPorCiento) {
    EXPECT_EQ(_mh_pct("AbZ09-._~"), "AbZ09-._~");
    EXPECT_EQ(_mh_pct("a b/é&="), "a%20b%2F%C3%A9%26%3D");
    EXPECT_EQ(_mh_pct("..", true), "%2E%2E");
    EXPECT_EQ(_mh_pct("A.B", true), "A%2EB");
}

// Non-ASCII characters are escaped, and "😀", beyond U+FFFF, takes a surrogate pair.
TEST(ValidarMhConsulta, ObjetoDeConsultaEnAscii) {
    EXPECT_EQ(_mh_consulta_json("C-1", "2024-01-31", "01"),
              "{\"codigoGeneracion\": \"C-1\", \"fecEmi\": \"2024-01-31\", \"ambiente\": \"01\"}");
    EXPECT_EQ(_mh_consulta_json("é\"\\😀", "", "00"),
              "{\"codigoGeneracion\": \"\\u00e9\\\"\\\\\\ud83d\\ude00\", \"fecEmi\": \"\", "
              "\"ambiente\": \"00\"}");
}
