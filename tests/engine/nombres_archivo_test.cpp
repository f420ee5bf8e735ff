#include "engine/nombres_archivo.h"

#include <gtest/gtest.h>

using namespace velarix;

TEST(NombresUnicos, EnOrdenDeLista) {
    EXPECT_EQ(_nombres_unicos({"a.pdf", "A.PDF", "a.pdf", "a (2).pdf", "x", "x", "d/f.json",
                               "d/f.json", ".x", ".x"}),
              (std::vector<std::string>{"a.pdf", "A (2).PDF", "a (3).pdf", "a (2) (2).pdf", "x",
                                        "x (2)", "d/f.json", "d/f (2).json", ".x", ".x (2)"}));
}

TEST(RutaZipSegura, SinSalirDeLaCarpeta) {
    EXPECT_EQ(_ruta_zip_segura("../../etc/x.json"), "etc/x.json");
    EXPECT_EQ(_ruta_zip_segura("a\\..\\b.pdf"), "a_.._b.pdf");
    EXPECT_EQ(_ruta_zip_segura("/a/./b//c.pdf"), "a/b/c.pdf");
    EXPECT_EQ(_ruta_zip_segura(".."), "_");
    EXPECT_EQ(_ruta_zip_segura("...json"), "...json");
}
