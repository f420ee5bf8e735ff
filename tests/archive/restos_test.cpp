#include "archive/restos.h"

#include <gtest/gtest.h>

#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// What a killed save, backup or restore leaves (a month being prepared or set aside, a file
// being written, a backup copy being saved) goes at start; archived files, and whatever lies
// behind a link, stay.
TEST(Restos, SeQuitanAlArrancarSinSeguirEnlaces) {
    DatosTemporales d;
    const fs::path mes = d.raiz() / "ACME" / "2024" / "07 Julio";
    escribir(d.raiz() / ".velarix-guardando-a1b2c3" / "Libros" / "libro.pdf", "medio");
    escribir(d.raiz() / ".velarix-anterior-d4e5f6" / "Anexos" / "anexo.csv", "viejo");
    escribir(mes / "Libros" / ".velarix-0123456789-libro.pdf", "a medias");
    escribir(mes / "Libros" / "libro.pdf", "entero");
    escribir(d.datos() / "Respaldos" / ".velarix-abcdefghij-Velarix_Respaldo.zip", "PK");
    escribir(d.datos() / "Respaldos" / "Velarix_Respaldo.zip", "PK entero");
    const fs::path ajena = d.tmp.ruta() / "ajena";
    escribir(ajena / ".velarix-de-otro" / "x", "ajeno");
    fs::create_directory_symlink(ajena, d.raiz() / "enlazado");

    EXPECT_EQ(_arch_quitar_restos(), 4u);
    EXPECT_FALSE(fs::exists(d.raiz() / ".velarix-guardando-a1b2c3"));
    EXPECT_FALSE(fs::exists(d.raiz() / ".velarix-anterior-d4e5f6"));
    EXPECT_FALSE(fs::exists(mes / "Libros" / ".velarix-0123456789-libro.pdf"));
    EXPECT_FALSE(fs::exists(d.datos() / "Respaldos" / ".velarix-abcdefghij-Velarix_Respaldo.zip"));
    EXPECT_EQ(leer(mes / "Libros" / "libro.pdf"), "entero");
    EXPECT_EQ(leer(d.datos() / "Respaldos" / "Velarix_Respaldo.zip"), "PK entero");
    EXPECT_EQ(leer(ajena / ".velarix-de-otro" / "x"), "ajeno");
    EXPECT_EQ(_arch_quitar_restos(), 0u);
}

}  // namespace
}  // namespace velarix
