#include "engine/navegador_impresion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/impresion_aislada.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

// Browsers that do not speak the debugging pipe: the book still prints from the command line.
// The real browser's prints are in tests/api/impresion_navegador_test.js.
class NavegadorSinTuberia : public prueba::ImpresionAislada {
  protected:
    // A stand-in that, started with the pipe, notes its id and runs `con_tuberia`; started to
    // print from the command line, writes a PDF.
    std::string guion(const std::string& nombre, const std::string& con_tuberia) {
        const fs::path p = dir / nombre;
        std::ofstream(p)
            << "#!/bin/sh\nfor a in \"$@\"; do case $a in --print-to-pdf=*) "
               "pdf=${a#--print-to-pdf=};; --remote-debugging-pipe) tub=1;; esac; done\n"
            << "if [ -n \"$tub\" ]; then echo $$ >> " << (dir / "tuberia").string() << "\n"
            << con_tuberia << "\nexit 0\nfi\n"
            << prueba::PDF_VALIDO;
        fs::permissions(p, fs::perms(0755));
        return p.string();
    }
    std::vector<long> con_tuberia() {
        std::ifstream f(dir / "tuberia");
        std::vector<long> v;
        for (long pid; f >> pid;) v.push_back(pid);
        return v;
    }
    bool quedan_carpetas() { return ImpresionAislada::quedan_carpetas("velarix_"); }
};

TEST_F(NavegadorSinTuberia, ImprimeDesdeLaLineaDeOrdenes) {
    const struct {
        const char* caso;
        const char* con_tuberia;
    } casos[] = {
        {"se va sin contestar", "exit 0"},
        {"contesta algo que no es el protocolo", "printf 'hola\\0' >&4"},
        {"no contesta nunca", "exec sleep 300"},
    };
    for (const auto& c : casos) {
        fs::remove(dir / "tuberia");
        const std::string exe =
            guion(std::string("nav") + std::to_string(&c - casos), c.con_tuberia);
        const auto pdf = _imprimir_libro("<p>x</p>", exe, 2.0);
        ASSERT_TRUE(pdf) << c.caso;
        EXPECT_EQ(pdf->substr(0, 5), "%PDF-") << c.caso;
        const auto pids = con_tuberia();
        ASSERT_EQ(pids.size(), 1u) << c.caso;
        // The one that never answered was ended, not left waiting.
        EXPECT_NE(kill(static_cast<pid_t>(pids[0]), 0), 0) << c.caso;
        EXPECT_FALSE(quedan_carpetas()) << c.caso;
    }
}

TEST(ReposoImpresion, ValorDelEntorno) {
    const struct {
        const char* valor;
        double segundos;
    } casos[] = {{nullptr, 30}, {"", 30}, {"2.5", 2.5}, {"0", 30}, {"-1", 30}, {"5s", 30}};
    for (const auto& c : casos) {
        if (c.valor)
            setenv("VELARIX_REPOSO_IMPRESION", c.valor, 1);
        else
            unsetenv("VELARIX_REPOSO_IMPRESION");
        EXPECT_EQ(_reposo_impresion(), c.segundos) << (c.valor ? c.valor : "(sin valor)");
    }
    unsetenv("VELARIX_REPOSO_IMPRESION");
}

}  // namespace
}  // namespace velarix
