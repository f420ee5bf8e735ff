/*
 * Checks that opening a folder creates it when missing, hands its path to xdg-open as one argument
 * and reports failures in the returned object. A script placed first on PATH records what it was
 * given. The opener runs apart from the call, so the tests wait for its record before comparing.
 */
#include "archive/abrir_carpeta.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// A stand-in for xdg-open on PATH that writes its arguments, one a line, to a file.
struct AbridorDePrueba {
    CarpetaTemporal bin;
    Entorno entorno;
    fs::path registro;
    explicit AbridorDePrueba(bool existe = true) {
        registro = bin.ruta() / "registro.txt";
        if (existe) {
            // The script writes to a .tmp file and renames it, so the record exists only once it
            // is complete and esperar() cannot read half of it.
            escribir(bin.ruta() / "xdg-open",
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                         registro.string() + ".tmp\"\nmv \"" + registro.string() + ".tmp\" \"" +
                         registro.string() + "\"\n");
            fs::permissions(bin.ruta() / "xdg-open", fs::perms(0755));
        }
        entorno.poner("PATH", bin.ruta().string() + ":/usr/bin:/bin");
    }
    std::string esperar() {
        // Waits at most 200 × 20 ms, 4 seconds.
        for (int i = 0; i < 200 && !fs::exists(registro); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return leer(registro);
    }
};

TEST(AbrirCarpeta, AbreLaCarpetaConUnSoloArgumento) {
    AbridorDePrueba ab;
    CarpetaTemporal t;
    // Blanks, ";" and "$(" would break up or run if the path went through a shell.
    const fs::path c = t.ruta() / "con blancos; y $(rm -rf x)";
    fs::create_directories(c);
    // The answer repeats the path as given; the opener gets it without the final slash.
    const ordered_json r = _abrir_carpeta(c.string() + "/");
    EXPECT_EQ(r, (ordered_json{{"ok", true}, {"carpeta", c.string() + "/"}}));
    EXPECT_EQ(ab.esperar(), c.string() + "\n");
}

TEST(AbrirCarpeta, CreaLaQueFalta) {
    AbridorDePrueba ab;
    CarpetaTemporal t;
    const fs::path c = t.ruta() / "nueva" / "dentro";
    EXPECT_TRUE(_abrir_carpeta(c.string())["ok"]);
    EXPECT_TRUE(fs::is_directory(c));
    EXPECT_EQ(ab.esperar(), c.string() + "\n");
}

TEST(AbrirCarpeta, UnaQueNoPuedeExistir) {
    AbridorDePrueba ab;
    CarpetaTemporal t;
    escribir(t.ruta() / "archivo", "x");
    const std::string c = (t.ruta() / "archivo" / "sub").string();
    EXPECT_EQ(_abrir_carpeta(c),
              (ordered_json{
                  {"ok", false}, {"mensaje", "La carpeta todavía no existe."}, {"carpeta", c}}));
    // Gives an opener started by mistake time to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(ab.registro));
}

TEST(AbrirCarpeta, SinAbridorEsUnFalloConMensaje) {
    AbridorDePrueba ab(false);
    // Drops the system folders, where a real xdg-open may be installed.
    ab.entorno.poner("PATH", ab.bin.ruta().string());
    CarpetaTemporal t;
    const ordered_json r = _abrir_carpeta(t.ruta().string());
    EXPECT_FALSE(r["ok"]);
    // 120 characters of at most 4 UTF-8 bytes each.
    EXPECT_LE(r["mensaje"].get<std::string>().size(), 120u * 4);
    EXPECT_FALSE(r["mensaje"].get<std::string>().empty());
}

}  // namespace
}  // namespace velarix
