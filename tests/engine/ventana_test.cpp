/*
 * Checks how the app window gets opened: choosing the download folder, writing it into a browser
 * profile's preferences, finding a Chromium-family browser and launching it. The profile tests
 * plant a Preferences file, call the preparation step and read the file back, while the search
 * tests run over a fake environment and planted folders. The last two tests go through the whole
 * launch, with a shell script standing in for the browser and reporting through a file. Those two
 * change the environment of the test process, which the other tests share, so they undo their
 * changes at the end.
 */
#include "engine/ventana.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/navegador.h"
#include "tests/carpeta_temporal.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

using prueba::CarpetaTemporal;
using prueba::escribir;
using prueba::leer;

fs::path preferencias(const fs::path& perfil) { return perfil / "Default" / "Preferences"; }

TEST(Descargas, DownloadsSiEsCarpetaSinoLaCasa) {
    CarpetaTemporal casa;
    EXPECT_EQ(_carpeta_descargas(casa.ruta().string()), casa.ruta().string());
    // A plain file named Downloads must not be taken for the folder, so the answer stays the home
    // folder until a real directory replaces it.
    escribir(casa.ruta() / "Downloads", "no soy carpeta");
    EXPECT_EQ(_carpeta_descargas(casa.ruta().string()), casa.ruta().string());
    fs::remove(casa.ruta() / "Downloads");
    fs::create_directory(casa.ruta() / "Downloads");
    EXPECT_EQ(_carpeta_descargas(casa.ruta().string()), (casa.ruta() / "Downloads").string());
}

TEST(Perfil, SinArchivoSeEscribeSoloDownload) {
    CarpetaTemporal t;
    // Neither "a" nor the profile folder exists yet, so the preparation has to create the whole
    // chain of parents.
    const fs::path perfil = t.ruta() / "a" / ".velarix_web";
    ASSERT_TRUE(_preparar_perfil(perfil.string(), "/home/x/Downloads"));
    EXPECT_EQ(
        ordered_json::parse(leer(preferencias(perfil))),
        ordered_json::parse(
            R"({"download": {"default_directory": "/home/x/Downloads", "prompt_for_download": false}})"));
}

TEST(Perfil, ConservaLosDemasMiembrosYSuOrden) {
    CarpetaTemporal t;
    escribir(
        preferencias(t.ruta()),
        R"({"zeta": 1, "download": {"otra": "x", "prompt_for_download": true}, "browser": {"ñ": "sí"}})");
    ASSERT_TRUE(_preparar_perfil(t.ruta().string(), "/d"));
    ordered_json v = ordered_json::parse(leer(preferencias(t.ruta())));
    // Comparing the dumped text also checks member order. prompt_for_download is overwritten in
    // its place, after "otra", while default_directory was absent and so goes last; "zeta" and
    // "browser" keep their positions around "download".
    EXPECT_EQ(
        v.dump(),
        R"({"zeta":1,"download":{"otra":"x","prompt_for_download":false,"default_directory":"/d"},"browser":{"ñ":"sí"}})");
}

TEST(Perfil, DownloadAusenteVaAlFinal) {
    CarpetaTemporal t;
    escribir(preferencias(t.ruta()), R"({"b": [1, 2], "a": null})");
    ASSERT_TRUE(_preparar_perfil(t.ruta().string(), "/d"));
    EXPECT_EQ(
        ordered_json::parse(leer(preferencias(t.ruta()))).dump(),
        R"({"b":[1,2],"a":null,"download":{"default_directory":"/d","prompt_for_download":false}})");
}

TEST(Perfil, ArchivoIlegibleSeReemplaza) {
    // Cut JSON, an empty file and bytes that are not UTF-8 all fail to parse, so there is nothing
    // to preserve and the file is written anew.
    for (const char* contenido : {"{roto", "", "\xFF\xFE{}"}) {
        CarpetaTemporal t;
        escribir(preferencias(t.ruta()), contenido);
        ASSERT_TRUE(_preparar_perfil(t.ruta().string(), "/d")) << contenido;
        EXPECT_EQ(ordered_json::parse(leer(preferencias(t.ruta()))).dump(),
                  R"({"download":{"default_directory":"/d","prompt_for_download":false}})");
    }
}

// Unlike text that cannot be parsed, these are valid JSON of an unexpected shape: the call refuses
// them and returns false.
TEST(Perfil, CimaOUnDownloadQueNoSonObjetoQuedanIntactos) {
    for (const char* contenido :
         {"[1, 2]", "\"texto\"", R"({"download": [1]})", R"({"download": "x"})"}) {
        CarpetaTemporal t;
        escribir(preferencias(t.ruta()), contenido);
        EXPECT_FALSE(_preparar_perfil(t.ruta().string(), "/d")) << contenido;
        // The raw text is compared, not the parsed value, so even rewriting "[1, 2]" as "[1,2]"
        // would fail here.
        EXPECT_EQ(leer(preferencias(t.ruta())), contenido);
    }
}

TEST(Perfil, CarpetaImposibleFallaSinExcepcion) {
    CarpetaTemporal t;
    escribir(t.ruta() / "archivo", "x");
    // The profile path is itself a regular file, so no Default folder can be made below it; the
    // failure must come back as false.
    EXPECT_FALSE(_preparar_perfil((t.ruta() / "archivo").string(), "/d"));
}

// A search over planted folders only: nothing of this machine takes part.
struct Plantado {
    CarpetaTemporal t;
    // Stands in for the process environment: variable name to folder.
    std::map<std::string, std::string> entorno;

    // Writes an executable at base/rel and registers the base folder under a variable of the same
    // name, so planting in "ProgramFiles" also sets that variable for the search.
    std::string plantar(const std::string& base, const std::string& rel) {
        fs::path p = t.ruta() / base / rel;
        escribir(p, "#!/bin/sh\n");
        fs::permissions(p, fs::perms::owner_all);
        entorno[base] = (t.ruta() / base).string();
        return p.string();
    }

    BusquedaNavegador busqueda(std::vector<std::string> sistema = {}, std::string path = "") {
        // The lambda holds this object's address, so the search must not outlive the Plantado. A
        // variable that was not planted reads as empty.
        return {[this](const char* n) {
                    auto it = entorno.find(n);
                    return it == entorno.end() ? std::string() : it->second;
                },
                std::move(sistema),
                {"chromium"},
                std::move(path)};
    }
};

constexpr const char* EDGE = "Microsoft/Edge/Application/msedge.exe";
constexpr const char* CHROME = "Google/Chrome/Application/chrome.exe";
constexpr const char* VIVALDI = "Vivaldi/Application/vivaldi.exe";

TEST(Navegador, CarpetaBasePrimeroYLuegoElOrdenDeNavegadores) {
    Plantado a;
    std::string edge = a.plantar("ProgramFiles", EDGE);
    a.plantar("LOCALAPPDATA", CHROME);
    EXPECT_EQ(_chromium_exe_con(a.busqueda()), edge);

    // The base folder outranks the browser: Vivaldi in ProgramFiles is chosen although Edge is
    // present in ProgramFiles(x86).
    Plantado b;
    std::string vivaldi = b.plantar("ProgramFiles", VIVALDI);
    b.plantar("ProgramFiles(x86)", EDGE);
    EXPECT_EQ(_chromium_exe_con(b.busqueda()), vivaldi);
}

TEST(Navegador, SinProgramFilesSigueConLasDemasYLuegoElSistemaYElPath) {
    Plantado a;
    std::string chrome = a.plantar("LOCALAPPDATA", CHROME);
    EXPECT_EQ(_chromium_exe_con(a.busqueda()), chrome);

    Plantado b;
    fs::path sistema = b.t.ruta() / "usr-bin-google-chrome";
    escribir(sistema, "x");
    // The missing first path is skipped. The second is accepted without being given execute
    // permission, which the PATH lookup below does require.
    EXPECT_EQ(_chromium_exe_con(b.busqueda({(b.t.ruta() / "no-esta").string(), sistema.string()})),
              sistema.string());

    Plantado c;
    fs::path bin = c.t.ruta() / "bin" / "chromium";
    escribir(bin, "#!/bin/sh\n");
    EXPECT_EQ(_chromium_exe_con(c.busqueda({}, "/no/existe:" + (c.t.ruta() / "bin").string())),
              "");  // not executable
    fs::permissions(bin, fs::perms::owner_all);
    EXPECT_EQ(_chromium_exe_con(c.busqueda({}, "/no/existe:" + (c.t.ruta() / "bin").string())),
              bin.string());

    Plantado d;
    EXPECT_EQ(_chromium_exe_con(d.busqueda({"/no/existe"}, "/no/existe")), "");
}

// Polls up to 100 times, 50 ms apart, so it gives up after about 5 seconds. An empty file does not
// count as ready.
bool esperar_archivo(const fs::path& p) {
    for (int i = 0; i < 100; ++i) {
        if (fs::exists(p) && fs::file_size(p) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int hijos_zombis() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream f(e.path() / "stat");
        std::string linea;
        // Entries of /proc that are not processes, and processes that end during the walk, give no
        // line and are skipped.
        if (!std::getline(f, linea)) continue;
        // The process name sits in parentheses and may itself hold spaces or a ')', so fields are
        // read after the last one. In "12 (a) b) Z 7", skipping ") " leaves "Z 7": state Z, parent
        // 7.
        auto cierre = linea.rfind(')');
        if (cierre == std::string::npos) continue;
        std::istringstream s(linea.substr(cierre + 2));
        char estado;
        int ppid;
        s >> estado >> ppid;
        if (ppid == getpid() && estado == 'Z') ++n;
    }
    return n;
}

TEST(Ventana, AbreElNavegadorPlantadoConSusArgumentosYNoDejaZombis) {
    CarpetaTemporal t;
    const fs::path casa = t.ruta() / "casa", pf = t.ruta() / "pf";
    fs::create_directories(casa / "Downloads");
    const fs::path exe = pf / EDGE, salida = t.ruta() / "argumentos.txt";
    // The script writes its arguments one per line to a temporary name and then renames it, so the
    // polling cannot see a half-written list.
    escribir(exe, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                      salida.string() + ".tmp'\nmv '" + salida.string() + ".tmp' '" +
                      salida.string() + "'\n");
    fs::permissions(exe, fs::perms::owner_all);
    setenv("VELARIX_HOME", casa.c_str(), 1);
    setenv("ProgramFiles", pf.c_str(), 1);
    // A display has to be named for the launch to go ahead; the script never connects to it.
    setenv("DISPLAY", ":0", 1);

    EXPECT_TRUE(_abrir_ventana_app("http://127.0.0.1:18765"));
    ASSERT_TRUE(esperar_archivo(salida));
    const std::string perfil = (casa / ".velarix_web").string();
    std::string esperado = "--app=http://127.0.0.1:18765\n--user-data-dir=" + perfil +
                           "\n--no-first-run\n--no-default-browser-check\n--window-size=1280,840\n";
    // Chromium refuses to run as root with its sandbox on, so the expected arguments depend on who
    // runs the test.
    if (geteuid() == 0) esperado += "--no-sandbox\n";
    EXPECT_EQ(leer(salida), esperado);
    ordered_json prefs = ordered_json::parse(leer(preferencias(perfil)));
    EXPECT_EQ(prefs["download"]["default_directory"], (casa / "Downloads").string());
    EXPECT_EQ(prefs["download"]["prompt_for_download"], false);

    // The output file appears before the script has exited, so the launcher gets a moment to
    // collect its child before zombies are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(hijos_zombis(), 0);
    unsetenv("ProgramFiles");
    unsetenv("VELARIX_HOME");
    unsetenv("DISPLAY");
}

// Without a graphical session no browser is started (it would only print its own errors) and
// the console says how to open the address by hand.
TEST(Ventana, SinPantallaNoLanzaNadaYDiceComoAbrirLaDireccion) {
    CarpetaTemporal t;
    const fs::path casa = t.ruta() / "casa", pf = t.ruta() / "pf";
    fs::create_directories(casa);
    const fs::path exe = pf / EDGE, salida = t.ruta() / "lanzado.txt";
    escribir(exe, "#!/bin/sh\necho si > '" + salida.string() + "'\n");
    fs::permissions(exe, fs::perms::owner_all);
    setenv("VELARIX_HOME", casa.c_str(), 1);
    setenv("ProgramFiles", pf.c_str(), 1);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The values are copied before unsetenv, which may invalidate what getenv returned; afterwards
    // the pointers only tell whether each variable was set.
    const std::string antes_d = display ? display : "", antes_w = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    EXPECT_FALSE(_abrir_ventana_app("http://127.0.0.1:18770"));
    // Gives a browser started by mistake time to leave its mark; checking at once could pass too
    // early.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(salida));
    const std::string aviso = _aviso_sin_ventana("http://127.0.0.1:18770");
    EXPECT_NE(aviso.find("No se pudo abrir la ventana de Velarix"), std::string::npos) << aviso;
    EXPECT_NE(aviso.find("Abra a mano esta dirección en un navegador"), std::string::npos) << aviso;
    EXPECT_NE(aviso.find("http://127.0.0.1:18770"), std::string::npos) << aviso;

    if (display) setenv("DISPLAY", antes_d.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", antes_w.c_str(), 1);
    unsetenv("ProgramFiles");
    unsetenv("VELARIX_HOME");
}

}  // namespace
}  // namespace velarix
