#include "engine/impresion_pdf.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/engine/impresion_aislada.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

TEST(UrlArchivo, CodificaTodoLoQueNoEsLibre) {
    EXPECT_EQ(_url_archivo("/tmp/velarix_pdf_a1/libro.html"),
              "file:///tmp/velarix_pdf_a1/libro.html");
    EXPECT_EQ(_url_archivo("/tmp/a b#c?d%e/Ñ.html"), "file:///tmp/a%20b%23c%3Fd%25e/%C3%91.html");
}

TEST(HtmlConCsp, LaPoliticaVaAntesDeTodoElDocumento) {
    const std::string politica = _html_con_csp("");
    EXPECT_EQ(politica.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(politica.find("default-src 'none'"), std::string::npos);
    // Whatever the document holds before its head, or wherever a "<head" text hides, nothing
    // of it comes before the policy.
    const char* casos[] = {
        "<!DOCTYPE html><html><HEAD lang=es><title>x</title></head>",
        "<script>alert(1)</script><html><head></head>",
        "<iframe src=\"file:///etc/passwd\"></iframe><head>",
        "<!-- <head> --><iframe src=\"/api/docs\"></iframe>",
        "<title><head></title><script>x()</script>",
        "  <!doctype html><p>sin head",
        "",
    };
    for (const char* c : casos) EXPECT_EQ(_html_con_csp(c), politica + c) << c;
}

TEST(EsPdf, CabeceraFinYTamano) {
    const std::string cuerpo(300, 'x');
    EXPECT_TRUE(_es_pdf("%PDF-1.4\n" + cuerpo + "%%EOF\n"));
    EXPECT_FALSE(_es_pdf("%PDF-1.4\n" + cuerpo));                       // no end marker
    EXPECT_FALSE(_es_pdf("%PDF-1.4\n%%EOF" + std::string(2000, 'x')));  // not in the last KiB
    EXPECT_FALSE(_es_pdf("<html>" + cuerpo + "%%EOF"));                 // not a PDF
    std::string justo = "%PDF-" + std::string(190, 'x') + "%%EOF";
    EXPECT_EQ(justo.size(), 200u);
    EXPECT_FALSE(_es_pdf(justo));
    EXPECT_TRUE(_es_pdf(justo + "\n"));
}

class Navegadores : public prueba::ImpresionAislada {
  protected:
    // A stand-in browser: a shell script given the body that follows the argument parsing
    // ($modo is the headless switch, $pdf the output path, $url the page).
    std::string guion(const std::string& nombre, const std::string& cuerpo) {
        const fs::path p = dir / nombre;
        std::ofstream(p) << "#!/bin/sh\nmodo=$1\nfor a in \"$@\"; do case $a in --print-to-pdf=*) "
                            "pdf=${a#--print-to-pdf=};; file://*) url=$a;; esac; done\n"
                         << "echo \"$modo $url\" >> " << (dir / "llamadas").string() << "\n"
                         << cuerpo;
        fs::permissions(p, fs::perms(0755));
        return p.string();
    }
    std::string llamadas() {
        std::ifstream f(dir / "llamadas");
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool quedan_carpetas() { return ImpresionAislada::quedan_carpetas("velarix_pdf_"); }
};

using prueba::PDF_VALIDO;

TEST_F(Navegadores, ElSegundoModoImprimeCuandoElPrimeroNo) {
    const std::string exe =
        guion("nav", std::string("[ \"$modo\" = --headless ] || exit 3\n") + PDF_VALIDO);
    const auto pdf = _imprimir_pdf("<html><head></head><body>x</body></html>", exe, 10);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->substr(0, 5), "%PDF-");
    const std::string l = llamadas();
    EXPECT_EQ(l.find("--headless=new file:///"), 0u) << l;
    EXPECT_NE(l.find("\n--headless file:///"), std::string::npos) << l;
    EXPECT_NE(l.find("/libro.html"), std::string::npos);
}

TEST_F(Navegadores, UnPdfDe200BytesOSinFinNoCuenta) {
    const std::string exe = guion("nav", "head -c 200 /dev/zero | sed 's/^/%PDF-/' > \"$pdf\"\n");
    EXPECT_FALSE(_imprimir_pdf("<p>x</p>", exe, 10));
    EXPECT_EQ(llamadas().size() > 0, true);
}

TEST_F(Navegadores, AlVencerElTiempoSeAcabaTodoElGrupo) {
    // The browser leaves a child behind and never ends; its PDF, written before, still counts.
    const std::string exe = guion("nav", std::string(PDF_VALIDO) + "sleep 300 &\necho $! > " +
                                             (dir / "hijo").string() + "\nsleep 300\n");
    const auto inicio = std::chrono::steady_clock::now();
    const auto pdf = _imprimir_pdf("<p>x</p>", exe, 1.0);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
    EXPECT_TRUE(pdf);
    std::ifstream f(dir / "hijo");
    long hijo = 0;
    f >> hijo;
    ASSERT_GT(hijo, 0);
    // The left-behind child was ended too (a zombie at most, until its new parent reaps it).
    std::ifstream st("/proc/" + std::to_string(hijo) + "/stat");
    std::string linea;
    if (std::getline(st, linea)) {
        EXPECT_NE(linea.substr(linea.rfind(')') + 2, 1), "S") << linea;
    }
    EXPECT_FALSE(quedan_carpetas());
}

TEST_F(Navegadores, CarpetaPrivadaConPerfilSinScripts) {
    // The stand-in notes the folder's mode and the profile's preferences as it finds them.
    const std::string exe =
        guion("nav", "d=$(dirname \"$pdf\")\nstat -c %a \"$d\" > " + (dir / "modo").string() +
                         "\ncat \"$d/prof/Default/Preferences\" > " + (dir / "prefs").string() +
                         "\n" + PDF_VALIDO);
    ASSERT_TRUE(_imprimir_pdf("<p>x</p>", exe, 10));
    std::ifstream m(dir / "modo"), p(dir / "prefs");
    std::string modo, prefs;
    std::getline(m, modo);
    std::getline(p, prefs);
    EXPECT_EQ(modo, "700");
    EXPECT_NE(prefs.find("\"javascript\":2"), std::string::npos) << prefs;
    const std::string l = llamadas();
    EXPECT_NE(l.find("/velarix_pdf_" + std::to_string(getpid()) + "_"), std::string::npos) << l;
    EXPECT_FALSE(quedan_carpetas());
}

TEST_F(Navegadores, DosImpresionesALaVezVanUnaTrasOtra) {
    const std::string marcas = (dir / "marcas").string();
    const std::string exe = guion("nav", "echo inicio >> " + marcas + "\nsleep 0.5\necho fin >> " +
                                             marcas + "\n" + PDF_VALIDO);
    bool a = false, b = false;
    std::thread t1([&] { a = _imprimir_pdf("<p>1</p>", exe, 10).has_value(); });
    std::thread t2([&] { b = _imprimir_pdf("<p>2</p>", exe, 10).has_value(); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    std::ifstream f(marcas);
    std::ostringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "inicio\nfin\ninicio\nfin\n");
}

TEST_F(Navegadores, AlArrancarSeBorranLasCarpetasDeMotoresQueYaNoEstan) {
    // A process that has ended: its id names no one (until the system gives it out again).
    const pid_t muerto = fork();
    if (muerto == 0) _exit(0);
    int estado = 0;
    waitpid(muerto, &estado, 0);
    const fs::path t = dir / "tmp";
    const auto hace_una_hora = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        std::string nombre;
        bool queda;
    } casos[] = {
        {"velarix_pdf_" + std::to_string(muerto) + "_aB3dE9", false},  // its engine is gone
        {"velarix_pdf_" + std::to_string(getpid()) + "_x1", false},  // this engine's: none runs yet
        {"velarix_pdf_" + std::to_string(getppid()) + "_x2", true},  // a running engine's
        {"velarix_pdf_Qw12Er", false},                               // unowned, an hour old
        {"velarix_pdf_Ty34Ui", true},                                // unowned, just made
        {"otra_cosa_" + std::to_string(muerto), true},
        // the print browser's own folder, by the same rules
        {"velarix_navegador_pdf_" + std::to_string(muerto) + "_cD5fG7", false},
        {"velarix_navegador_pdf_" + std::to_string(getppid()) + "_x3", true},
        {"velarix_navegador_pdf_Op56As", true},
    };
    for (const auto& c : casos) {
        fs::create_directory(t / c.nombre);
        std::ofstream(t / c.nombre / "libro.html") << "x";
        if (c.nombre == "velarix_pdf_Qw12Er") fs::last_write_time(t / c.nombre, hace_una_hora);
    }
    // A link with the prefix is left alone, and so is what it points to.
    fs::create_directory(dir / "destino");
    fs::create_directory_symlink(dir / "destino",
                                 t / ("velarix_pdf_" + std::to_string(muerto) + "_enlace"));
    _borrar_impresiones_viejas();
    for (const auto& c : casos) EXPECT_EQ(fs::exists(t / c.nombre), c.queda) << c.nombre;
    EXPECT_TRUE(fs::is_symlink(t / ("velarix_pdf_" + std::to_string(muerto) + "_enlace")));
    EXPECT_TRUE(fs::is_directory(dir / "destino"));
}

TEST_F(Navegadores, UnNavegadorQueNoArrancaNoImprime) {
    EXPECT_FALSE(_imprimir_pdf("<p>x</p>", (dir / "no-existe").string(), 5));
    EXPECT_FALSE(quedan_carpetas());
}

}  // namespace
}  // namespace velarix
