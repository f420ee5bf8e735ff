#include "archive/titular.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/archive/comun.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

TEST(ArchivoTitular, ElNitSonSusDigitos) {
    const struct {
        ordered_json nit;
        std::string digitos;
    } casos[] = {
        {"0614-010190-101-1", "06140101901011"},
        {" 06140101901011 ", "06140101901011"},
        {nullptr, ""},
        {"", ""},
        {"sin número", ""},
        {6140101901011LL, "6140101901011"},
        {std::string(40, '9'), std::string(20, '9')},
    };
    for (const auto& c : casos) EXPECT_EQ(_arch_nit(c.nit), c.digitos) << c.nit.dump();
}

TEST(ArchivoTitular, LaCarpetaDeOtroNitDaUnaPropiaYUnRegistroIlegibleNoEsDueno) {
    prueba::DatosTemporales d;
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A.", "111"), "EMPRESA S.A");
    fs::create_directories(d.raiz() / "EMPRESA S.A");
    _arch_fijar_titular((d.raiz() / "EMPRESA S.A").string(), "111", "EMPRESA S.A.");
    EXPECT_EQ(_arch_titular_de((d.raiz() / "EMPRESA S.A").string()), "111");
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A", "111"), "EMPRESA S.A");
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A", "222"), "EMPRESA S.A 222");
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A", ""), "EMPRESA S.A");
    // A record already there is never rewritten for another NIT.
    _arch_fijar_titular((d.raiz() / "EMPRESA S.A").string(), "222", "EMPRESA S.A");
    EXPECT_EQ(_arch_titular_de((d.raiz() / "EMPRESA S.A").string()), "111");

    fs::create_directories(d.raiz() / "OTRA");
    std::ofstream(d.raiz() / "OTRA" / ARCHIVO_TITULAR) << "{no es json";
    EXPECT_EQ(_arch_titular_de((d.raiz() / "OTRA").string()), "");
    EXPECT_EQ(_arch_carpeta_contrib("OTRA", "222"), "OTRA");
}

TEST(ArchivoTitular, ElNitDeUnaSesionEsElDeSuPrimerNivel) {
    const struct {
        std::string texto;
        std::string nit;
    } casos[] = {
        {R"({"version":1,"nit":"06140101901011","docs":[]})", "06140101901011"},
        {R"({"docs":[{"nit":"111"}],"ventas":{"nit":"222"},"nit":"0614-020290-202-2"})",
         "06140202902022"},
        {R"({"docs":[{"nit":"111"}]})", ""},
        {R"({"nit":6140101901011})", "6140101901011"},
        {R"({"nit":{"x":"111"},"y":"222"})", ""},
        {R"({"nit":null})", ""},
        {R"(["nit","111"])", ""},
        {R"({"nit": "333", no es json)", "333"},
        {"{no es json", ""},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(_arch_nit_de_sesion(c.texto), c.nit) << c.texto;
    // The records after it are never read: a member that follows and cannot be parsed costs
    // nothing.
    EXPECT_EQ(_arch_nit_de_sesion(R"({"nit":"444","docs":[)" + std::string(1000, '[')), "444");
}

TEST(ArchivoTitular, QuienPuedeEscribirEnUnaCarpeta) {
    const struct {
        TitularCarpeta t;
        std::string nit;
        bool admite;
    } casos[] = {
        {{false, "", {}}, "111", true},      {{false, "", {}}, "", true},
        {{true, "111", {}}, "111", true},    {{true, "111", {}}, "222", false},
        {{true, "111", {}}, "", false},      {{true, "", {}}, "222", true},
        {{true, "", {}}, "", true},          {{true, "", {"111", "333"}}, "333", true},
        {{true, "", {"111"}}, "222", false}, {{true, "", {"111"}}, "", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.t.admite(c.nit), c.admite) << c.t.existe << " " << c.t.registro << " "
                                               << _arch_nits_texto(c.t.sesiones) << " / " << c.nit;
}

TEST(ArchivoTitular, LaCarpetaQueSeEligeParaUnNit) {
    prueba::DatosTemporales d;
    const auto carpeta = [&](const std::string& nombre, const std::string& registro,
                             const std::string& sesion_nit) {
        const fs::path dir = d.raiz() / nombre;
        fs::create_directories(dir / "2025" / "01 Enero");
        if (!registro.empty())
            std::ofstream(dir / ARCHIVO_TITULAR) << R"({"nit":")" + registro + R"("})";
        std::ofstream(dir / "2025" / "01 Enero" / "_sesion.json")
            << (sesion_nit.empty() ? std::string(R"({"version":1})")
                                   : R"({"version":1,"nit":")" + sesion_nit + R"("})");
    };
    carpeta("UNO", "111", "");
    carpeta("UNO 222", "333", "");
    carpeta("DOS", "", "111");
    carpeta("DOS 222", "", "");
    carpeta("TRES", "", "");
    carpeta("TRES 222", "222", "");
    const std::string largo(95, 'X');
    carpeta(largo.substr(0, 90), "111", "");
    carpeta(largo.substr(0, 90 - 4) + " 222", "111", "");
    const struct {
        std::string contrib, nit, carpeta;
    } casos[] = {
        {"UNO", "111", "UNO"},
        {"UNO", "222", "UNO 222 (2)"},
        {"UNO", "", "UNO"},
        {"DOS", "111", "DOS"},
        {"DOS", "222", "DOS 222"},
        {"TRES", "444", "TRES"},
        // Its own folder wins over one that would take anyone.
        {"TRES", "222", "TRES 222"},
        {largo, "222", largo.substr(0, 90 - 8) + " 222 (2)"},
    };
    for (const auto& c : casos) EXPECT_EQ(_arch_carpeta_contrib(c.contrib, c.nit), c.carpeta);
    // A caller's own view of the folders (a restore's) decides instead of the disk.
    EXPECT_EQ(
        _arch_carpeta_contrib("UNO", "111",
                              [](const std::string& n) {
                                  return TitularCarpeta{n == "UNO", n == "UNO" ? "999" : "", {}};
                              }),
        "UNO 111");
}

}  // namespace
}  // namespace velarix
