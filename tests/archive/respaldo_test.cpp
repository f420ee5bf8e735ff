#include "archive/respaldo.h"

#include <gtest/gtest.h>

#include "archive/zip.h"
#include "engine/zip_escritura.h"
#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

const MiembroZip MARCA{"VELARIX.txt", "VELARIX_RESPALDO_V1\r\n", 0};

std::string zip_de(std::vector<MiembroZip> m) { return _zip_escribir(m); }

TEST(Restaurar, LosTopesCuentanLoQueInflaDeVerdad) {
    DatosTemporales d;
    const std::string ceros(5 << 20, '\0');  // 5 MiB that deflate to a few KiB
    const std::string zip = zip_de({MARCA,
                                    {"Archivo/bomba.bin", ceros, 0},
                                    {"Archivo/a.txt", std::string(600 << 10, 'a'), 0},
                                    {"Archivo/b.txt", std::string(600 << 10, 'b'), 0},
                                    {"Archivo/c.txt", "c", 0}});
    TopesRestauracion t;
    t.por_entrada = 1 << 20;
    t.total = 1 << 20;
    const ordered_json r = _resp_restaurar(zip, t);
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["archivos"], 2);  // a.txt, and c.txt in what b.txt left of the total
    EXPECT_FALSE(fs::exists(d.raiz() / "bomba.bin"));
    EXPECT_TRUE(fs::exists(d.raiz() / "a.txt"));
    EXPECT_FALSE(fs::exists(d.raiz() / "b.txt"));
    EXPECT_TRUE(fs::exists(d.raiz() / "c.txt"));

    TopesRestauracion pocas;
    pocas.entradas = 2;
    EXPECT_EQ(_resp_restaurar(zip_de({MARCA, {"Archivo/1", "1", 0}, {"Archivo/2", "2", 0},
                                      {"Archivo/3", "3", 0}}),
                              pocas)["archivos"],
              2);
    EXPECT_FALSE(fs::exists(d.raiz() / "3"));
}

// Changes the CRC-32 that the local header and the central directory record of the first
// entry carry, alike: the archive still opens, the entry no longer checks.
std::string crc_roto(std::string zip) {
    const std::size_t local = zip.find("PK\x03\x04");
    const std::size_t central = zip.find("PK\x01\x02");
    EXPECT_NE(local, std::string::npos);
    EXPECT_NE(central, std::string::npos);
    zip[local + 14] ^= 0x55;
    zip[central + 16] ^= 0x55;
    return zip;
}

TEST(Restaurar, DatosDanadosNoSeEscriben) {
    DatosTemporales d;
    escribir(d.raiz() / "A" / "x.txt", "anterior");
    const std::string zip = zip_de({{"Archivo/A/x.txt", "nuevo contenido", 0}, MARCA});
    const ordered_json r = _resp_restaurar(crc_roto(zip));
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["archivos"], 0);
    EXPECT_EQ(leer(d.raiz() / "A" / "x.txt"), "anterior");
    EXPECT_EQ(_resp_restaurar(crc_roto(zip_de({MARCA})))["mensaje"],
              "No se pudo leer la copia de seguridad.");
}

TEST(Restaurar, NoEsZip) {
    DatosTemporales d;
    for (const std::string& b : {std::string(), std::string("PK\x05\x06", 4) + std::string(18, '\0'), std::string("hola")})
        EXPECT_EQ(_resp_restaurar(b)["mensaje"], b.size() == 22
                                                     ? "Ese archivo no es una copia de seguridad de Velarix."
                                                     : "El archivo no es una copia de seguridad válida.");
}

TEST(Purgar, DejaLasDiezUltimasYNadaMas) {
    CarpetaTemporal t;
    for (int dia = 1; dia <= 12; ++dia)
        escribir(t.ruta() / ("Velarix_Respaldo_2024-05-" + std::string(dia < 10 ? "0" : "") +
                             std::to_string(dia) + ".zip"),
                 "x");
    escribir(t.ruta() / "Velarix_Respaldo.zip", "u");
    escribir(t.ruta() / "velarix_respaldo_2000-01-01.zip", "minusculas");
    _resp_purgar(t.ruta().string());
    EXPECT_FALSE(fs::exists(t.ruta() / "Velarix_Respaldo_2024-05-01.zip"));
    EXPECT_FALSE(fs::exists(t.ruta() / "Velarix_Respaldo_2024-05-02.zip"));
    EXPECT_TRUE(fs::exists(t.ruta() / "Velarix_Respaldo_2024-05-03.zip"));
    EXPECT_TRUE(fs::exists(t.ruta() / "Velarix_Respaldo.zip"));
    EXPECT_TRUE(fs::exists(t.ruta() / "velarix_respaldo_2000-01-01.zip"));
    _resp_purgar((t.ruta() / "no-existe").string());
}

TEST(ConfigConocida, SoloClavesDeLaPaginaConTexto) {
    const ordered_json c = {{"dte_perfiles", "{}"}, {"dte_folio_", "1"}, {"dte_folio_a_gen", "3"},
                            {"dte_logo", 1},        {"otra", "x"},        {"dte_cuentas", "[]"}};
    EXPECT_EQ(_config_conocida(c),
              (ordered_json{{"dte_perfiles", "{}"}, {"dte_folio_a_gen", "3"}, {"dte_cuentas", "[]"}}));
    EXPECT_EQ(_config_conocida(ordered_json::array({1})), ordered_json::object());
}

}  // namespace
}  // namespace velarix
