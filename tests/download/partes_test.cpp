/*
 * Checks the limit on how many MIME parts a mail may have, before and after parsing.
 * _partes_declaradas counts on the raw bytes, while _partes_con_anidados goes through a parsed
 * message and the mails attached to it, calls back for the parts and throws ExcesoPartes past the
 * limit.
 */
#include "download/partes.h"

#include <gtest/gtest.h>

#include "download/mime.h"
#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;

std::string de_partes(int n, const std::string& frontera = "frontera-velarix") {
    std::vector<Parte> p;
    for (int k = 0; k < n; ++k) p.push_back(texto("p"));
    return mensaje(cabeceras("x"), p, frontera);
}

TEST(PartesDeclaradas, CuentaSinLeerElCorreo) {
    std::string guiones = "Content-Type: text/plain\r\n\r\n";
    // These lines equal a real delimiter, but no header declares that boundary, so the count stays
    // at 1 for the root.
    for (int k = 0; k < 5000; ++k) guiones += "-- firma\r\n--frontera-velarix\r\n";
    // The count stops one past the limit, which is enough to refuse: 1500 parts give
    // MAX_PARTES_CORREO + 1. The closing delimiter is not counted, so two parts give 4.
    const struct {
        const char* caso;
        std::string bytes;
        size_t partes;
    } casos[] = {
        {"tres partes", de_partes(3), 5},  // root, its boundary, three delimiters
        {"sin multipart", "Subject: x\r\n\r\nhola\r\n", 1},
        {"1500 partes", de_partes(1500), MAX_PARTES_CORREO + 1},
        {"frontera con blancos junto al igual",
         "Content-Type: multipart/mixed; boundary = \"b\"\r\n\r\n--b\r\n\r\nx\r\n--b "
         "\r\n\r\ny\r\n--b--\r\n",
         4},
        {"líneas de guiones sin frontera declarada", guiones, 1},
        {"message/rfc822 encadenados",
         [] {
             std::string m;
             for (int k = 0; k < 1200; ++k) m += "Content-Type: message/rfc822\r\n\r\n";
             return m;
         }(),
         MAX_PARTES_CORREO + 1},
    };
    for (const auto& c : casos) EXPECT_EQ(_partes_declaradas(c.bytes), c.partes) << c.caso;
    EXPECT_EQ(_solo_cabeceras("A: 1\r\nB: 2\r\n\r\ncuerpo"), "A: 1\r\nB: 2\r\n\r\n");
}

// The parts of attached mails count for the mail that carries them: an .eml of 1,500 parts,
// base64 inside a small mail, is refused before it is parsed.
TEST(PartesDeclaradas, LosCorreosAdjuntosCuentanParaElCorreo) {
    const std::string interno = de_partes(1500);
    MensajeMime m = _parsear_mensaje(
        mensaje(cabeceras("x"),
                {texto("ver"), adjunto("reenviado.eml", "application/octet-stream", interno)}));
    ASSERT_TRUE(m);
    int vistas = 0;
    EXPECT_THROW(_partes_con_anidados(m.get(), [&](GMimeObject*) { ++vistas; }), ExcesoPartes);
    EXPECT_EQ(vistas, 3);  // the mail's own parts, none of the attached one's
    MensajeMime chico = _parsear_mensaje(mensaje(
        cabeceras("x"),
        {texto("ver"), adjunto("reenviado.eml", "application/octet-stream", de_partes(3))}));
    vistas = 0;
    _partes_con_anidados(chico.get(), [&](GMimeObject*) { ++vistas; });
    // Three parts of the outer mail, then four of the attached one: its multipart and three texts.
    EXPECT_EQ(vistas, 7);
}

}  // namespace
}  // namespace velarix
