/*
 * Exercises where the archive lives on disk: finding its root, moving an older archive into it,
 * turning contributor, year and month into a folder, and deciding whether a path lies inside. Each
 * test builds its own data folder through environment variables, so the functions work on real
 * directories. Symbolic links recur throughout, because following one would move or create files
 * outside the root.
 */
#include "archive/carpetas_archivo.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/estado.h"
#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// Asking for either path also creates its folder, which the directory checks rely on.
TEST(ArchBase, RaizYRespaldosEnLaCarpetaDeDatos) {
    DatosTemporales d;
    EXPECT_EQ(_arch_base(), d.raiz().string());
    EXPECT_TRUE(fs::is_directory(d.raiz()));
    EXPECT_EQ(_resp_dir(), (d.datos() / "Respaldos").string());
    EXPECT_TRUE(fs::is_directory(d.datos() / "Respaldos"));
}

TEST(ArchBase, MueveElArchivoAntiguoSinPisarNada) {
    DatosTemporales d;
    // The old archive is looked for under VELARIX_HOME, which DatosTemporales points at "casa".
    const fs::path viejo = d.tmp.ruta() / "casa" / "Velarix" / "Archivo";
    escribir(viejo / "A" / "2024" / "x.txt", "viejo A");
    escribir(viejo / "B" / "2024" / "y.txt", "viejo B");
    // A exists on both sides and B only in the old archive, so one call shows a skipped folder and
    // a moved one.
    escribir(d.raiz() / "A" / "2024" / "x.txt", "nuevo A");
    _arch_base();
    EXPECT_EQ(leer(d.raiz() / "A" / "2024" / "x.txt"), "nuevo A");
    EXPECT_EQ(leer(d.raiz() / "B" / "2024" / "y.txt"), "viejo B");
    EXPECT_TRUE(fs::exists(viejo / "A"));
    EXPECT_FALSE(fs::exists(viejo / "B"));
    _arch_base();  // A is skipped again, and keeps the old folder in place
    EXPECT_TRUE(fs::exists(viejo / "A" / "2024" / "x.txt"));

    // With the conflicting A gone, the next call can move everything left. The emptied old
    // "Archivo" is then removed, but its parent "Velarix" stays.
    fs::remove_all(viejo / "A");
    escribir(viejo / "C" / "z.txt", "c");
    _arch_base();
    EXPECT_EQ(leer(d.raiz() / "C" / "z.txt"), "c");
    EXPECT_FALSE(fs::exists(viejo));
    EXPECT_TRUE(fs::is_directory(viejo.parent_path()));
}

// Here the old place is a link to the new root, so a move would have the archive as both source
// and destination.
TEST(ArchBase, ElArchivoAntiguoQueEsLaMismaRaizNoSeToca) {
    DatosTemporales d;
    fs::create_directories(d.raiz());
    escribir(d.raiz() / "A" / "x", "1");
    fs::create_directories(d.tmp.ruta() / "casa" / "Velarix");
    fs::create_directory_symlink(d.raiz(), d.tmp.ruta() / "casa" / "Velarix" / "Archivo");
    _arch_base();
    EXPECT_EQ(leer(d.raiz() / "A" / "x"), "1");
    EXPECT_TRUE(fs::is_symlink(d.tmp.ruta() / "casa" / "Velarix" / "Archivo"));
}

// The log lines that name a path, read under the state's lock.
std::size_t lineas_que_nombran(const std::string& ruta) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    std::size_t n = 0;
    for (const auto& l : STATE.descarga_log) n += l.find(ruta) != std::string::npos;
    return n;
}

// A link planted at the old archive place, or at its "Velarix" folder, leads to a folder that
// is no archive: nothing of it is moved, the link stays and the log names it once.
TEST(ArchBase, UnEnlaceEnElLugarAntiguoNoSeSigue) {
    // With false, casa/Velarix/Archivo is the link and leads to `ajena`. With true, casa/Velarix
    // is the link, and "Archivo" is an ordinary folder reached through it, so checking only the
    // last component would miss it.
    for (const bool en_velarix : {false, true}) {
        SCOPED_TRACE(en_velarix ? "enlace en Velarix" : "enlace en Velarix/Archivo");
        DatosTemporales d;
        const fs::path ajena = d.tmp.ruta() / "ajena";
        const fs::path destino = en_velarix ? ajena / "Archivo" : ajena;
        escribir(destino / "A" / "x.txt", "ajeno");
        escribir(destino / "y.txt", "ajeno");
        const fs::path velarix = d.tmp.ruta() / "casa" / "Velarix";
        const fs::path enlace = en_velarix ? velarix : velarix / "Archivo";
        fs::create_directories(enlace.parent_path());
        fs::create_directory_symlink(en_velarix ? ajena : destino, enlace);
        _arch_base();
        // The second call shows that the warning is not repeated.
        _arch_base();
        EXPECT_EQ(leer(destino / "A" / "x.txt"), "ajeno");
        EXPECT_EQ(leer(destino / "y.txt"), "ajeno");
        EXPECT_TRUE(fs::is_symlink(enlace));
        EXPECT_FALSE(fs::exists(d.raiz() / "A"));
        EXPECT_FALSE(fs::exists(d.raiz() / "y.txt"));
        // Counted by path because the log belongs to the global state and may hold lines from
        // elsewhere.
        EXPECT_EQ(lineas_que_nombran(enlace.string()), 1u);
    }
}

struct CasoMes {
    const char* nombre;
    // JSON values rather than strings, since a year or month may arrive as text, number or null.
    ordered_json contrib, anio, mes;
    const char* relativa;  // below the archive root; "" for the empty answer
};

class MesDir : public ::testing::TestWithParam<CasoMes> {};

TEST_P(MesDir, DaLaCarpetaDelMes) {
    const CasoMes& c = GetParam();
    DatosTemporales d;
    // These two folders exist beforehand so that names which are not canonical months can be
    // matched against what is on disk.
    fs::create_directories(d.raiz() / "ACME" / "2024" / "Notas");
    fs::create_directories(d.raiz() / "ACME" / "2024" / "07 Otro");
    const std::string r = _arch_mes_dir(c.contrib, c.anio, c.mes);
    // An empty `relativa` stands for an empty answer, not for the root itself.
    EXPECT_EQ(r, *c.relativa ? (d.raiz() / c.relativa).string() : std::string());
    // Without the create argument the call only works out the path, even for a valid month.
    EXPECT_FALSE(fs::exists(d.raiz() / "ACME" / "2024" / "07 Julio"));
}

// Text is trimmed and leading zeros are dropped from the year, so " 02024" and " 07 " give 2024
// and 07 Julio, but a month of three digits, "007", is refused. A year of 2024.9 is cut to 2024,
// while a month of 7.0 is refused. "07 Otro" is accepted because that folder exists; "07 Agosto"
// is neither on disk nor the name of month 7. In "../../x" the slashes become "-" and the leading
// dots go, leaving "-..-x".
INSTANTIATE_TEST_SUITE_P(
    Casos, MesDir,
    ::testing::Values(
        CasoMes{"texto_7", "ACME", "2024", "7", "ACME/2024/07 Julio"},
        CasoMes{"numeros", "ACME", 2024, 7, "ACME/2024/07 Julio"},
        CasoMes{"nombre_canonico", "ACME", "2024", "07 Julio", "ACME/2024/07 Julio"},
        CasoMes{"cero_delante", "ACME", " 02024", " 07 ", "ACME/2024/07 Julio"},
        CasoMes{"numero_y_nombre", "ACME", "2024", "7 Julio", "ACME/2024/07 Julio"},
        CasoMes{"anio_con_fraccion", "ACME", 2024.9, 12, "ACME/2024/12 Diciembre"},
        CasoMes{"nombre_listado", "ACME", "2024", "Notas", "ACME/2024/Notas"},
        CasoMes{"nombre_no_listado", "ACME", "2024", "Notas2", ""},
        CasoMes{"carpeta_listada_con_digitos", "ACME", "2024", "07 Otro", "ACME/2024/07 Otro"},
        CasoMes{"solo_comparte_digitos", "ACME", "2024", "07 Agosto", ""},
        CasoMes{"julio", "ACME", "2024", "Julio", ""}, CasoMes{"trece", "ACME", "2024", "13", ""},
        CasoMes{"cero", "ACME", "2024", "0", ""}, CasoMes{"triple", "ACME", "2024", "007", ""},
        CasoMes{"fraccion_texto", "ACME", "2024", "7.5", ""},
        CasoMes{"fraccion_numero", "ACME", "2024", 7.0, ""},
        CasoMes{"mes_nulo", "ACME", "2024", nullptr, ""},
        CasoMes{"anio_palabras", "ACME", "dos mil", "7", ""},
        CasoMes{"anio_nulo", "ACME", nullptr, "7", ""},
        CasoMes{"contrib_vacio", "", "2024", "7", "Sin nombre/2024/07 Julio"},
        CasoMes{"contrib_arriba", "..", "2024", "7", "Sin nombre/2024/07 Julio"},
        CasoMes{"contrib_ruta", "../../x", "2024", "7", "-..-x/2024/07 Julio"}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST(MesDir, ConCrearHaceLasTresSubcarpetas) {
    DatosTemporales d;
    const std::string r = _arch_mes_dir("ACME", "2024", "7", true);
    for (const char* s : ARCHIVO_SUBS) EXPECT_TRUE(fs::is_directory(fs::path(r) / s)) << s;
    // Repeating the call on existing folders gives the same path, not an error.
    EXPECT_EQ(_arch_mes_dir("ACME", "2024", "7", true), r);
}

TEST(MesDir, NoCreaNadaFueraDeLaRaiz) {
    DatosTemporales d;
    fs::create_directories(d.raiz());
    fs::create_directories(d.tmp.ruta() / "fuera");
    // The contributor's folder is a link out of the root, so creating the month would write into
    // "fuera". The answer is empty and nothing is made there.
    fs::create_directory_symlink(d.tmp.ruta() / "fuera", d.raiz() / "ACME");
    EXPECT_EQ(_arch_mes_dir("ACME", "2024", "7", true), "");
    EXPECT_TRUE(fs::is_empty(d.tmp.ruta() / "fuera"));
}

TEST(MesDir, UnaSubcarpetaQueNoSePuedeCrearDaVacio) {
    DatosTemporales d;
    // A regular file occupies the place of one subfolder. The month folder itself exists, yet a
    // month that cannot be completed counts as a failure.
    escribir(d.raiz() / "ACME" / "2024" / "07 Julio" / "Anexos", "soy un archivo");
    EXPECT_EQ(_arch_mes_dir("ACME", "2024", "7", true), "");
}

TEST(Dentro, SoloLaRaizYLoQueCuelgaDeElla) {
    DatosTemporales d;
    // This call also creates the root, which must exist before the link is placed in it.
    const fs::path raiz = _arch_base();
    // "ArchivoViejo" begins with the root's own name, so a plain prefix comparison would wrongly
    // take it as inside.
    fs::create_directories(d.datos() / "ArchivoViejo");
    fs::create_directories(d.tmp.ruta() / "fuera");
    fs::create_directory_symlink(d.tmp.ruta() / "fuera", raiz / "enlace");
    // Paths need not exist to be inside: the ACME month is never created. Doubled slashes and "."
    // are tolerated, ".." is resolved before comparing, and a link counts by where it leads. The
    // last case gives its length so that the zero byte is kept.
    const struct {
        std::string ruta;
        bool dentro;
    } casos[] = {
        {raiz.string(), true},
        {(raiz / "ACME" / "2024" / "07 Julio").string(), true},
        {raiz.string() + "//ACME/./2024", true},
        {(raiz / ".." / "Respaldos").string(), false},
        {(d.datos() / "ArchivoViejo").string(), false},
        {(raiz / "ACME" / ".." / ".." / "x").string(), false},
        {(raiz / "enlace").string(), false},
        {(raiz / "enlace" / "x").string(), false},
        {"/", false},
        {"", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : casos) EXPECT_EQ(_arch_dentro(c.ruta), c.dentro) << c.ruta;
}

}  // namespace
}  // namespace velarix
