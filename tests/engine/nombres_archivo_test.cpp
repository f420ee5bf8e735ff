/*
 * Checks the helpers that take file names apart, make them unique within a list and clean paths
 * for a zip.
 */
#include "engine/nombres_archivo.h"

#include <gtest/gtest.h>

using namespace velarix;

TEST(ExtensionArchivo, DelUltimoComponenteEnMinusculas) {
    // Leading dots do not begin an extension, so ".pdf" and "..pdf" have none, while "a." has just
    // the dot.
    const std::pair<const char*, const char*> casos[] = {{"C:\\docs\\Factura.PDF", ".pdf"},
                                                         {"dir.pdf/archivo", ""},
                                                         {".pdf", ""},
                                                         {"..pdf", ""},
                                                         {".a.pdf", ".pdf"},
                                                         {"a.tar.gz", ".gz"},
                                                         {"a.", "."},
                                                         {"...", ""},
                                                         {"sin", ""}};
    for (const auto& [ruta, ext] : casos) EXPECT_EQ(_extension_archivo(ruta), ext) << ruta;
    EXPECT_EQ(_nombre_base("a/b\\c.json"), "c.json");
}

TEST(NombresUnicos, EnOrdenDeLista) {
    // Names clash without regard to case, and the number goes before the extension. The third name
    // cannot be "a (2).pdf" because "A (2).PDF" holds it, so it becomes "a (3).pdf".
    EXPECT_EQ(_nombres_unicos({"a.pdf", "A.PDF", "a.pdf", "a (2).pdf", "x", "x", "d/f.json",
                               "d/f.json", ".x", ".x"}),
              (std::vector<std::string>{"a.pdf", "A (2).PDF", "a (3).pdf", "a (2) (2).pdf", "x",
                                        "x (2)", "d/f.json", "d/f (2).json", ".x", ".x (2)"}));
}

TEST(RutaZipSegura, SinSalirDeLaCarpeta) {
    EXPECT_EQ(_ruta_zip_segura("../../etc/x.json"), "etc/x.json");
    // A backslash becomes "_" instead of separating folders, so the dots here are part of one
    // name.
    EXPECT_EQ(_ruta_zip_segura("a\\..\\b.pdf"), "a_.._b.pdf");
    EXPECT_EQ(_ruta_zip_segura("/a/./b//c.pdf"), "a/b/c.pdf");
    // When no component is left, "_" stands in for the empty name.
    EXPECT_EQ(_ruta_zip_segura(".."), "_");
    EXPECT_EQ(_ruta_zip_segura("...json"), "...json");
}
