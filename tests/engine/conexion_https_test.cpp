// The CA bundle of the HTTPS requests: built once per CA file and read again when the file
// named, or the file itself, changes.
#include "engine/conexion_https.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/hogar_temporal.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

class RaicesHttps : public prueba::HogarTemporal {
  protected:
    void TearDown() override {
        unsetenv("VELARIX_CA_FILE");
        HogarTemporal::TearDown();
    }
    std::string escribir(const std::string& nombre, const std::string& texto) {
        const std::string ruta = (fs::path(home_) / nombre).string();
        std::ofstream(ruta, std::ios::binary) << texto;
        return ruta;
    }
};

TEST_F(RaicesHttps, SinArchivoQuedanLasRaicesDeCurl) {
    unsetenv("VELARIX_CA_FILE");
    EXPECT_EQ(*_raices_https(), "");
    setenv("VELARIX_CA_FILE", "", 1);
    EXPECT_EQ(*_raices_https(), "");
}

TEST_F(RaicesHttps, LasDelSistemaYLaExtraUnaVezPorArchivo) {
    const std::string a = escribir("a.pem", "CA-A\n");
    setenv("VELARIX_CA_FILE", a.c_str(), 1);
    const auto primera = _raices_https();
    ASSERT_GE(primera->size(), 5u);
    EXPECT_EQ(primera->substr(primera->size() - 5), "CA-A\n");
    EXPECT_GT(primera->size(), 5u) << "the system's roots come first";
    EXPECT_EQ(_raices_https().get(), primera.get()) << "the same file is not read again";

    // Another file named, then none, then the first one again.
    const std::string b = escribir("b.pem", "CA-B\n");
    setenv("VELARIX_CA_FILE", b.c_str(), 1);
    const auto otra = _raices_https();
    EXPECT_EQ(otra->substr(otra->size() - 5), "CA-B\n");
    EXPECT_EQ(primera->substr(primera->size() - 5), "CA-A\n") << "a bundle in use stays whole";
    unsetenv("VELARIX_CA_FILE");
    EXPECT_EQ(*_raices_https(), "");
    setenv("VELARIX_CA_FILE", a.c_str(), 1);
    EXPECT_EQ(*_raices_https(), *primera);

    // The same file written again is read again.
    escribir("a.pem", "CA-A otra vez\n");
    const auto nueva = _raices_https();
    EXPECT_EQ(nueva->substr(nueva->size() - 14), "CA-A otra vez\n");
}

}  // namespace
}  // namespace velarix
