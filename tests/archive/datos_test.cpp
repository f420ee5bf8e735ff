/*
 * Checks which environment variable decides the data folder, and that the folder is created
 * private to its user. Each case sets the variables to places inside a temporary folder, asks for
 * the path and then inspects the directories on disk. Folders that already exist keep their
 * permissions, and a folder that cannot be created does not change the answer.
 */
#include "archive/datos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// Gives -1 for a path that cannot be examined, a value no expected mode equals.
int modo(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

struct CasoRaiz {
    const char* nombre;
    // nullopt leaves the variable unset, which is distinct from setting it to empty text.
    std::optional<std::string> local, app;  // relative to the temporary folder; "" is empty
    const char* esperada;                   // the data folder, relative to it
};

class RaizDatos : public ::testing::TestWithParam<CasoRaiz> {};

TEST_P(RaizDatos, SigueElOrdenDeLasVariables) {
    const CasoRaiz& c = GetParam();
    CarpetaTemporal tmp;
    Entorno e;
    // An empty value must stay empty: joined to the temporary path it would name a real folder.
    auto valor = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
        if (!v) return std::nullopt;
        return v->empty() ? std::string() : (tmp.ruta() / *v).string();
    };
    e.poner("LOCALAPPDATA", valor(c.local));
    e.poner("APPDATA", valor(c.app));
    e.poner("VELARIX_HOME", (tmp.ruta() / "casa").string());
    fs::create_directories(tmp.ruta() / "casa");
    const fs::path esperada = tmp.ruta() / c.esperada;
    EXPECT_EQ(_datos_base(), esperada.string());
    EXPECT_TRUE(fs::is_directory(esperada));
    EXPECT_EQ(modo(esperada), 0700);
    EXPECT_EQ(modo(esperada.parent_path()), 0700);
}

// LOCALAPPDATA wins over APPDATA, an empty variable counts as unset, and with neither the folder
// goes under ".velarix" in the home.
INSTANTIATE_TEST_SUITE_P(
    Casos, RaizDatos,
    ::testing::Values(CasoRaiz{"local", "l", "a", "l/Velarix/Datos"},
                      CasoRaiz{"local_sin_app", "l", std::nullopt, "l/Velarix/Datos"},
                      CasoRaiz{"local_vacia", "", "a", "a/Velarix/Datos"},
                      CasoRaiz{"solo_app", std::nullopt, "a", "a/Velarix/Datos"},
                      CasoRaiz{"ninguna", std::nullopt, std::nullopt,
                               "casa/.velarix/Velarix/Datos"},
                      CasoRaiz{"ambas_vacias", "", "", "casa/.velarix/Velarix/Datos"}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST(DatosBase, LaCarpetaPropiaDeLaCasaEsPrivada) {
    DatosTemporales d;
    // DatosTemporales has already unset APPDATA, so this leaves only the home.
    d.entorno.poner("LOCALAPPDATA", std::nullopt);
    _datos_base();
    EXPECT_EQ(modo(d.tmp.ruta() / "casa" / ".velarix"), 0700);
}

TEST(DatosBase, DaLaRutaAunqueNoPuedaCrearla) {
    DatosTemporales d;
    // A file where a parent folder is needed makes creation fail.
    escribir(d.tmp.ruta() / "local", "un archivo donde iría la carpeta");
    EXPECT_EQ(_datos_base(), d.datos().string());
    EXPECT_FALSE(fs::exists(d.datos()));
}

TEST(DatosBase, NoCambiaElModoDeCarpetasExistentes) {
    DatosTemporales d;
    fs::create_directories(d.datos());
    // 0750 differs from the 0700 given to new folders, so a reset would show.
    fs::permissions(d.datos(), fs::perms(0750));
    _datos_base();
    EXPECT_EQ(modo(d.datos()), 0750);
}

}  // namespace
}  // namespace velarix
