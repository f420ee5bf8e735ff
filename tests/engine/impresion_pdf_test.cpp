#include "engine/impresion_pdf.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velarix {
namespace {

namespace fs = std::filesystem;

TEST(UrlArchivo, CodificaTodoLoQueNoEsLibre) {
    EXPECT_EQ(_url_archivo("/tmp/velarix_pdf_a1/libro.html"), "file:///tmp/velarix_pdf_a1/libro.html");
    EXPECT_EQ(_url_archivo("/tmp/a b#c?d%e/Ñ.html"), "file:///tmp/a%20b%23c%3Fd%25e/%C3%91.html");
}

TEST(HtmlConCsp, LaPoliticaVaJustoTrasElHead) {
    const std::string csp = _html_con_csp("");
    const std::string meta = csp;  // the policy alone
    EXPECT_NE(meta.find("default-src 'none'"), std::string::npos);
    const struct {
        std::string entrada, esperado;
    } casos[] = {
        {"<!DOCTYPE html><html><HEAD lang=es><title>x</title></head>",
         "<!DOCTYPE html><html><HEAD lang=es>" + meta + "<title>x</title></head>"},
        {"<html><header>no</header><head><style></style>",
         "<html><header>no</header><head>" + meta + "<style></style>"},
        {"  <!doctype html><p>sin head", "  <!doctype html>" + meta + "<p>sin head"},
        {"<p>nada", meta + "<p>nada"},
    };
    for (const auto& c : casos) EXPECT_EQ(_html_con_csp(c.entrada), c.esperado) << c.entrada;
}

TEST(EsPdf, CabeceraFinYTamano) {
    const std::string cuerpo(300, 'x');
    EXPECT_TRUE(_es_pdf("%PDF-1.4\n" + cuerpo + "%%EOF\n"));
    EXPECT_FALSE(_es_pdf("%PDF-1.4\n" + cuerpo));                          // no end marker
    EXPECT_FALSE(_es_pdf("%PDF-1.4\n%%EOF" + std::string(2000, 'x')));     // not in the last KiB
    EXPECT_FALSE(_es_pdf("<html>" + cuerpo + "%%EOF"));                    // not a PDF
    std::string justo = "%PDF-" + std::string(190, 'x') + "%%EOF";
    EXPECT_EQ(justo.size(), 200u);
    EXPECT_FALSE(_es_pdf(justo));
    EXPECT_TRUE(_es_pdf(justo + "\n"));
}

class Navegadores : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        std::string p = (fs::temp_directory_path() / "velarix-impresion-XXXXXX").string();
        dir = mkdtemp(p.data());
        // The printing's own folders go to a temporary folder of this test alone.
        const char* antes = getenv("TMPDIR");
        tmpdir_antes = antes ? antes : "";
        fs::create_directory(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (tmpdir_antes.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", tmpdir_antes.c_str(), 1);
        fs::remove_all(dir);
    }
    std::string tmpdir_antes;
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
    bool quedan_carpetas() {
        for (auto& e : fs::directory_iterator(dir / "tmp"))
            if (e.path().filename().string().rfind("velarix_pdf_", 0) == 0) return true;
        return false;
    }
};

const char* PDF_VALIDO =
    "{ printf '%%PDF-1.4\\n'; head -c 400 /dev/zero | tr '\\\\0' x; printf '\\n%%%%EOF\\n'; } > \"$pdf\"\n";

TEST_F(Navegadores, ElSegundoModoImprimeCuandoElPrimeroNo) {
    const std::string exe = guion("nav", std::string("[ \"$modo\" = --headless ] || exit 3\n") + PDF_VALIDO);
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
    const std::string exe =
        guion("nav", std::string(PDF_VALIDO) + "sleep 300 &\necho $! > " + (dir / "hijo").string() +
                         "\nsleep 300\n");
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

TEST_F(Navegadores, UnNavegadorQueNoArrancaNoImprime) {
    EXPECT_FALSE(_imprimir_pdf("<p>x</p>", (dir / "no-existe").string(), 5));
    EXPECT_FALSE(quedan_carpetas());
}

}  // namespace
}  // namespace velarix
