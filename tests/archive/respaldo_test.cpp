#include "archive/respaldo.h"

#include <gtest/gtest.h>

#include "archive/marca_restauracion.h"
#include "engine/zip_lectura.h"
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
    EXPECT_EQ(
        _resp_restaurar(
            zip_de({MARCA, {"Archivo/1", "1", 0}, {"Archivo/2", "2", 0}, {"Archivo/3", "3", 0}}),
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
    for (const std::string& b :
         {std::string(), std::string("PK\x05\x06", 4) + std::string(18, '\0'), std::string("hola")})
        EXPECT_EQ(_resp_restaurar(b)["mensaje"],
                  b.size() == 22 ? "Ese archivo no es una copia de seguridad de Velarix."
                                 : "El archivo no es una copia de seguridad válida.");
}

// A damaged member is passed over, and the reply counts it with its reason and name, so the
// page can say the restore was not whole.
TEST(Restaurar, LoQueNoSeRepusoSeCuentaConSuMotivo) {
    DatosTemporales d;
    const std::string zip = crc_roto(zip_de(
        {{"Archivo/A/roto.txt", "nuevo contenido", 0}, MARCA, {"Archivo/A/bien.txt", "bien", 0}}));
    const ordered_json r = _resp_restaurar(zip);
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["archivos"], 1);
    EXPECT_EQ(r["omitidos"], 1);
    EXPECT_EQ(r["motivos"], ordered_json::parse(R"([{"motivo": "dañados o ilegibles en la copia",
                                                     "archivos": 1, "ejemplos": ["A/roto.txt"]}])"));
    EXPECT_EQ(leer(d.raiz() / "A" / "bien.txt"), "bien");
}

// The free space is checked before each member: a restore stops before the disk would fill,
// answers ok false with its message, and counts what it wrote and what it left.
TEST(Restaurar, SeDetieneAntesDeLlenarElDisco) {
    struct Caso {
        const char* libre;
        int escritos;
    };
    for (const Caso c : {Caso{"0", 0}, Caso{"1500000", 1}}) {
        SCOPED_TRACE(c.libre);
        DatosTemporales d;
        d.entorno.poner("VELARIX_PRUEBA_ESPACIO_LIBRE", c.libre);
        TopesRestauracion t;
        t.reserva_disco = 0;
        const ordered_json r =
            _resp_restaurar(zip_de({MARCA,
                                    {"Archivo/a.txt", std::string(10000, 'a'), 0},
                                    {"Archivo/grande.bin", std::string(2 << 20, 'g'), 0},
                                    {"Archivo/c.txt", "c", 0}}),
                            t);
        EXPECT_EQ(r["ok"], false);
        EXPECT_EQ(r["mensaje"],
                  "No hay espacio suficiente en el disco: la restauración se detuvo "
                  "antes de llenarlo. Se repusieron " +
                      std::to_string(c.escritos) +
                      " de 3 archivos; libere espacio y vuelva a restaurar la copia.");
        EXPECT_EQ(r["archivos"], c.escritos);
        EXPECT_EQ(r["omitidos"], 3 - c.escritos);
        EXPECT_EQ(r["motivos"][0]["motivo"], "sin espacio en el disco");
        EXPECT_EQ(fs::exists(d.raiz() / "a.txt"), c.escritos == 1);
        EXPECT_FALSE(fs::exists(d.raiz() / "grande.bin"));
        EXPECT_FALSE(fs::exists(d.raiz() / "c.txt"));
        EXPECT_FALSE(_marca_restauracion_inicio());
    }
}

// The mark of a restore in progress is there while it writes and gone once it ended; one left
// by a restore that never ended is named, with its start, until a restore ends.
TEST(Restaurar, LaMarcaDeRestauracionEnCurso) {
    DatosTemporales d;
    EXPECT_FALSE(_marca_restauracion_inicio());
    ASSERT_TRUE(_marca_restauracion_poner(3));
    const auto inicio = _marca_restauracion_inicio();
    ASSERT_TRUE(inicio);
    EXPECT_EQ(inicio->size(), 16u) << *inicio;  // aaaa-mm-dd hh:mm
    EXPECT_EQ(_resp_restaurar(zip_de({MARCA, {"Archivo/a.txt", "a", 0}}))["ok"], true);
    EXPECT_FALSE(_marca_restauracion_inicio());
    escribir(d.datos() / "restauracion-en-curso.json", "{\"ini");  // cut short itself
    EXPECT_EQ(_marca_restauracion_inicio(), std::optional<std::string>(""));
}

// A configuration nested past the bounded reader's depth is no configuration: the restore
// goes on with an empty one instead of building (or failing on) the whole tree.
TEST(Restaurar, UnaConfiguracionSinLimitesNoSeLee) {
    DatosTemporales d;
    const std::string honda = R"({"dte_perfiles": "p", "x": )" + std::string(300000, '[') +
                              std::string(300000, ']') + "}";
    const ordered_json r = _resp_restaurar(
        zip_de({MARCA, {"configuracion.json", honda, 0}, {"Archivo/a.txt", "a", 0}}));
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["configuracion"], ordered_json::object());
    EXPECT_EQ(r["archivos"], 1);
    const ordered_json llana = _resp_restaurar(
        zip_de({MARCA, {"configuracion.json", R"({"dte_perfiles": "p", "x": [[1]]})", 0}}));
    EXPECT_EQ(llana["configuracion"], (ordered_json{{"dte_perfiles", "p"}}));
}

// Copies that cannot be saved make no backup on disk: ruta stays empty and fallo says why.
TEST(Crear, SinCopiasEnDiscoDiceElPorque) {
    {
        DatosTemporales d;
        d.entorno.poner("VELARIX_PRUEBA_ESPACIO_LIBRE", "1000");
        const ResultadoRespaldo r = _resp_crear(ordered_json::object());
        EXPECT_EQ(r.ruta, "");
        EXPECT_EQ(r.fallo,
                  "No hay espacio suficiente en el disco para guardar la copia de seguridad.");
        EXPECT_FALSE(fs::exists(d.datos() / "Respaldos" / "Velarix_Respaldo.zip"));
    }
    {
        DatosTemporales d;
        escribir(d.datos() / "Respaldos", "un archivo donde va la carpeta");
        const ResultadoRespaldo r = _resp_crear(ordered_json::object());
        EXPECT_EQ(r.ruta, "");
        EXPECT_NE(r.fallo.find("No se pudo guardar la copia de seguridad en "), std::string::npos);
        EXPECT_FALSE(r.datos.empty());
    }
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
                            {"dte_logo", 1},        {"otra", "x"},       {"dte_cuentas", "[]"}};
    EXPECT_EQ(
        _config_conocida(c),
        (ordered_json{{"dte_perfiles", "{}"}, {"dte_folio_a_gen", "3"}, {"dte_cuentas", "[]"}}));
    EXPECT_EQ(_config_conocida(ordered_json::array({1})), ordered_json::object());
}

}  // namespace
}  // namespace velarix
