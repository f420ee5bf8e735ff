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

}  // namespace
}  // namespace velarix
