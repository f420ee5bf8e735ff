#include "archive/respaldo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// The free space is checked for all the members before the first and again before each: a
// restore that would fill the disk writes nothing, answers ok false with its message, and counts
// what it left (a disk that fills meanwhile stops it at that member, with the same reply).
TEST(Restaurar, SeDetieneAntesDeLlenarElDisco) {
    struct Caso {
        const char* libre;
        int escritos;
    };
    for (const Caso c : {Caso{"0", 0}, Caso{"1500000", 0}}) {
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

// Every file under the archive root, relative to it.
std::vector<std::string> archivos_de(const fs::path& raiz) {
    std::vector<std::string> r;
    std::error_code ec;
    if (!fs::exists(raiz, ec)) return r;
    for (const auto& e : fs::recursive_directory_iterator(raiz))
        if (e.is_regular_file()) r.push_back(fs::relative(e.path(), raiz).generic_string());
    std::sort(r.begin(), r.end());
    return r;
}

// Bytes that deflate does not shrink, the same on every run.
std::string azar(std::size_t n, unsigned semilla) {
    std::mt19937 g(semilla);
    std::string r(n, '\0');
    for (char& c : r) c = static_cast<char>(g());
    return r;
}

// A small backup made to inflate: four work states of 20 MiB of blanks each in a ZIP of about
// 80 KB; and an owner record larger than any real one. Each is refused before anything is
// written, with a message that says why; a backup of the same kinds of file at their real sizes
// restores.
TEST(Restaurar, LoQueSeInflaMasQueUnArchivoRealSeRechazaAntesDeEscribir) {
    DatosTemporales d;
    std::vector<MiembroZip> inflada{MARCA};
    for (const char* mes : {"01 Enero", "02 Febrero", "03 Marzo", "04 Abril"})
        inflada.push_back({std::string("Archivo/CLIENTE/2025/") + mes + "/_sesion.json",
                           "{\"docs\":[]" + std::string(20 << 20, ' ') + "}", 0});
    const std::string zip = zip_de(inflada);
    ASSERT_LT(zip.size(), 200000u);
    ordered_json r = _resp_restaurar(zip);
    EXPECT_EQ(r["ok"], false);
    const std::string m = r["mensaje"];
    EXPECT_EQ(m.rfind("La copia de seguridad no se restauró: sus archivos ocuparían 84 MB, más de "
                      "100 veces lo que pesa la copia (",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find("No se escribió nada en el archivo."), std::string::npos) << m;
    EXPECT_EQ(r["archivos"], 0);
    EXPECT_EQ(archivos_de(d.raiz()), std::vector<std::string>{});
    EXPECT_FALSE(_marca_restauracion_inicio());

    r = _resp_restaurar(zip_de({MARCA,
                                {"Archivo/CLIENTE/a.txt", "a", 0},
                                {"Archivo/CLIENTE/_titular.json", azar(2 << 20, 1), 0}}));
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["mensaje"],
              "La copia de seguridad no se restauró: «CLIENTE/_titular.json» ocuparía 2.10 MB, más "
              "de lo que ocupa un registro del titular real (1.05 MB). No se escribió nada en el "
              "archivo.");
    EXPECT_EQ(archivos_de(d.raiz()), std::vector<std::string>{});
}

// A month as the archive holds it, every kind of file at a real size: its backup restores
// whole even with the proportion asked of a backup of any size.
TEST(Restaurar, UnMesRealSeRestauraEntero) {
    DatosTemporales d;
    const fs::path mes = d.raiz() / "CLIENTE" / "2025" / "03 Marzo";
    std::mt19937 g(7);
    const auto hex = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += "0123456789ABCDEF"[g() % 16];
        return t;
    };
    std::string sesion = R"({"version":1,"docs":[)";
    for (int i = 0; i < 3000; ++i) {
        const std::string cod = hex(8) + "-" + hex(4) + "-" + hex(4) + "-" + hex(4) + "-" + hex(12);
        const std::string dte = R"({\"identificacion\":{\"codigoGeneracion\":\")" + cod +
                                R"(\",\"numeroControl\":\"DTE-01-M001P001-)" + hex(15) +
                                R"(\"},\"resumen\":{\"totalGravada\":)" +
                                std::to_string(g() % 100000) + R"(.)" + std::to_string(g() % 100) +
                                R"(},\"selloRecibido\":\")" + hex(40) + R"(\"})";
        sesion += std::string(i ? "," : "") + R"({"codigoGen":")" + cod +
                  R"(","numControl":"DTE-01-)" + hex(15) + R"(","fecha":"2025-03-)" +
                  std::to_string(10 + g() % 18) + R"(","proveedor":"PROVEEDOR )" +
                  std::to_string(g() % 300) + R"(, S.A. DE C.V.","gravado":)" +
                  std::to_string(g() % 100000) + R"(,"tieneJSON":true,"jsonData":")" + dte +
                  R"("})";
        if (i < 200) escribir(mes / "Documentos" / (cod + ".json"), dte);
    }
    sesion += R"(],"ventas":[]})";
    escribir(mes / "_sesion.json", sesion);
    escribir(d.raiz() / "CLIENTE" / "_titular.json", R"({"nit":"06140101901011"})");
    escribir(mes / "Anexos" / "anexo_compras.csv", [&] {
        std::string t;
        for (int i = 0; i < 3000; ++i)
            t += "03/03/2025;4;03;" + hex(15) + ";" + hex(14) + ";100.00;13.00\r\n";
        return t;
    }());
    escribir(mes / "Libros" / "Libro_Compras.xlsx", azar(300000, 2));
    escribir(mes / "Libros" / "Libro_Compras.pdf", azar(400000, 3));
    escribir(mes / "Documentos" / "factura.pdf", azar(200000, 4));
    escribir(mes / "Documentos" / "foto.jpg", azar(150000, 5));
    const std::vector<std::string> antes = archivos_de(d.raiz());
    const ResultadoRespaldo copia = _resp_crear(ordered_json::object(), false);
    fs::remove_all(d.raiz());
    TopesRestauracion t;
    t.piso_total = 0;
    const ordered_json r = _resp_restaurar(copia.datos, t);
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["archivos"], antes.size());
    EXPECT_EQ(archivos_de(d.raiz()), antes);
    EXPECT_EQ(leer(mes / "_sesion.json"), sesion);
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
