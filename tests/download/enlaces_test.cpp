/*
 * Checks how links found in a mail body become JSON attachments, from spotting them in the text to
 * fetching them within limits of time, size and destination. Some tests call the helpers directly
 * on strings and addresses; PasoEnlaces runs _paso_enlaces with a fake Descargador and compares
 * the attachments and the exact log lines; DescargaReal fetches from a local HTTP server. The log
 * and the stop flag are global and the limits come from environment variables, so a test that
 * changes them has to restore them, or the tests after it would start from its leftovers.
 */
#include "download/enlaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "tests/download/correo_prueba.h"
#include "tests/download/servidor_http.h"

namespace velarix {
namespace {

using namespace prueba;

TEST(EnlacesCandidatos, Tabla) {
    // Each line mixes links to keep with near misses. The href and its visible text are one link
    // once "&amp;" is read as "&", the full stop after f.JSON and the brackets around p.json are
    // not part of the URL, and f.JSON and F.json stay two links because duplicates are compared
    // with case. The .pdf link, the one with an upper-case scheme and the one with ";v=1" after
    // .json are not candidates.
    const std::string texto =
        "<a href=\"https://x.sv/dte.json?a=1&amp;b=2\">https://x.sv/dte.json?a=1&amp;b=2</a>\n"
        "Descargue en https://x.sv/f.JSON. Tambien https://x.sv/F.json\n"
        "https://x.sv/descarga?formato=json y https://x.sv/doc.json#x y https://x.sv/f.pdf\n"
        "HTTPS://x.sv/mayus.json y http://x.sv/a.json;v=1 y (http://x.sv/p.json)\n";
    EXPECT_EQ(_enlaces_candidatos(texto),
              (std::vector<std::string>{"https://x.sv/dte.json?a=1&b=2", "https://x.sv/f.JSON",
                                        "https://x.sv/F.json", "https://x.sv/descarga?formato=json",
                                        "https://x.sv/doc.json#x", "http://x.sv/p.json"}));
}

// The query, the fragment and a ";" parameter are cut before the last segment is taken, and the
// case of the name is kept. A path ending in "/" and a URL with no path both give an empty name,
// so the host is not mistaken for a file name.
TEST(EnlacesNombre, SegmentoFinal) {
    EXPECT_EQ(_segmento_final("https://x.sv/a/b/F.JSON?x=1#y"), "F.JSON");
    EXPECT_EQ(_segmento_final("https://x.sv/a/b.json;jsessionid=1"), "b.json");
    EXPECT_EQ(_segmento_final("https://x.sv/a/"), "");
    EXPECT_EQ(_segmento_final("https://x.sv"), "");
}

class PasoEnlaces : public ::testing::Test {
  protected:
    void SetUp() override { estado_limpio(); }
};

TEST_F(PasoEnlaces, NombresRepetidosLimiteYRespuestas) {
    std::vector<std::string> pedidos;
    // The fake answers by words in the URL: "falla" fails, "pagina" returns HTML, "lista" a JSON
    // array, "codigo" an object with a generation code, and the rest an object behind a UTF-8 byte
    // order mark, which must not stop it from being taken.
    Descargador falso = [&](const std::string& u, std::chrono::steady_clock::time_point) {
        pedidos.push_back(u);
        ResultadoEnlace r;
        r.ok = u.find("falla") == std::string::npos;
        if (u.find("pagina") != std::string::npos)
            r.cuerpo = "<html></html>";
        else if (u.find("lista") != std::string::npos)
            r.cuerpo = "[1]";
        else if (u.find("codigo") != std::string::npos)
            r.cuerpo = R"({"identificacion":{"codigoGeneracion":"ABC"}})";
        else
            r.cuerpo = "\xEF\xBB\xBF{\"a\":1}";
        return r;
    };
    CorreoEnCurso c;
    c.num = "57";
    // An attachment already called ya.json makes the first link's result a repeated name: it is
    // fetched, but not added a second time, and the log shows the attempt with no outcome line.
    c.adjuntos_json.push_back({"ya.json", "{}"});
    // Ten links, of which the step fetches the first eight, so noveno and decimo are never
    // requested. The order matters here: moving a link past the eighth place changes both the
    // names and the log expected below.
    c.texto_cuerpo =
        "https://a.sv/ya.json https://a.sv/descarga/json1 https://a.sv/descarga/json2 "
        "https://a.sv/pagina.json https://a.sv/lista.json https://a.sv/falla.json "
        "https://a.sv/codigo/download-json https://a.sv/X.JSON https://a.sv/noveno.json "
        "https://a.sv/decimo.json";
    _paso_enlaces(c, falso);
    EXPECT_EQ(pedidos.size(), 8u);
    std::vector<std::string> nombres;
    for (const auto& p : c.adjuntos_json) nombres.push_back(p.first);
    // How the names come about: json1 has no .json ending and no code in its body, so it becomes
    // enlace_57.json from the mail's number; json2 gets the same name and is dropped;
    // download-json takes ABC.json from its codigoGeneracion; X.JSON keeps its own last segment.
    // The array in lista.json is valid JSON but is refused like a web page, as only an object is
    // taken.
    EXPECT_EQ(nombres,
              (std::vector<std::string>{"ya.json", "enlace_57.json", "ABC.json", "X.JSON"}));
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ✓ JSON descargado por enlace: enlace_57.json",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ⏭ El enlace no entrega un JSON directo (parece una página) — ignorado",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ⏭ El enlace no entrega un JSON directo (parece una página) — ignorado",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ⏭ No se pudo descargar el enlace directamente — ignorado",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ✓ JSON descargado por enlace: ABC.json",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ✓ JSON descargado por enlace: X.JSON"}));
}

// A link that timed out says which server and how long; a stop leaves the other links alone.
TEST_F(PasoEnlaces, SinRespuestaYDetencion) {
    int pedidos = 0;
    Descargador lento = [&](const std::string&, std::chrono::steady_clock::time_point) {
        ++pedidos;
        ResultadoEnlace r;
        r.sin_respuesta = true;
        r.error = "el servidor a.sv:443 no respondió en 15 s";
        return r;
    };
    CorreoEnCurso c;
    c.texto_cuerpo = "https://a.sv/uno.json https://a.sv/dos.json";
    _paso_enlaces(c, lento);
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ⏭ No se pudo descargar el enlace directamente — ignorado",
                  "      ⏱ el servidor a.sv:443 no respondió en 15 s",
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ⏭ No se pudo descargar el enlace directamente — ignorado",
                  "      ⏱ el servidor a.sv:443 no respondió en 15 s"}));
    {
        // The flag is written under its lock, and the inner scope releases the lock before the
        // step runs again. The count of requests then stays at 2, which shows the second call
        // fetched neither link.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.stop_flag = true;
    }
    _paso_enlaces(c, lento);
    EXPECT_EQ(pedidos, 2);
    // DescargaReal does not reset the state in its SetUp, so a stop left on here would reach its
    // fetches.
    estado_limpio();
}

// A linked file is read by the engine's bounded reader: nested past its bound it is no JSON
// the download takes, while the same object nested within it is taken.
TEST_F(PasoEnlaces, UnJsonDemasiadoAnidadoNoSeToma) {
    // Builds an object whose "x" holds that many nested arrays: anidado(2) ends in "x":[[]]}.
    // Depth is the one thing that differs between the two bodies, so it alone decides which is
    // taken.
    auto anidado = [](std::size_t niveles) {
        return R"({"identificacion":{"codigoGeneracion":"ABC"},"x":)" + std::string(niveles, '[') +
               std::string(niveles, ']') + "}";
    };
    Descargador falso = [&](const std::string& u, std::chrono::steady_clock::time_point) {
        ResultadoEnlace r;
        r.ok = true;
        r.cuerpo = anidado(u.find("hondo") != std::string::npos ? 100000 : 20);
        return r;
    };
    CorreoEnCurso c;
    c.num = "9";
    c.texto_cuerpo = "https://a.sv/hondo.json https://a.sv/llano.json";
    _paso_enlaces(c, falso);
    ASSERT_EQ(c.adjuntos_json.size(), 1u);
    // The body carries the code ABC, yet the file is called llano.json: a last segment that ends
    // in .json wins over the code inside.
    EXPECT_EQ(c.adjuntos_json[0].first, "llano.json");
}

// Whether a resolved address may be connected to. The locales flag opens loopback and nothing
// else: private, link-local and unspecified addresses stay refused with it on. The pair 172.16 and
// 172.32 sits on either side of the end of a private block, which runs up to 172.31, and an IPv4
// address mapped into IPv6 is judged by the IPv4 address it carries.
TEST(DestinoPermitido, Tabla) {
    struct Caso {
        const char* ip;
        bool locales;
        bool esperado;
    };
    for (auto c : {Caso{"8.8.8.8", false, true},
                   Caso{"127.0.0.1", false, false},
                   Caso{"127.0.0.1", true, true},
                   Caso{"10.1.2.3", true, false},
                   Caso{"172.16.0.1", false, false},
                   Caso{"172.32.0.1", false, true},
                   Caso{"192.168.1.1", false, false},
                   Caso{"169.254.169.254", true, false},
                   Caso{"0.0.0.0", true, false},
                   Caso{"224.0.0.1", false, false},
                   Caso{"100.64.0.1", false, false},
                   Caso{"::1", false, false},
                   Caso{"::1", true, true},
                   Caso{"::", false, false},
                   Caso{"fe80::1", false, false},
                   Caso{"fd00::1", false, false},
                   Caso{"ff02::1", false, false},
                   Caso{"::ffff:10.0.0.1", false, false},
                   Caso{"::ffff:8.8.8.8", false, true},
                   Caso{"2001:4860::8888", false, true}}) {
        // sockaddr_storage is large enough and aligned for both families, and zeroing it leaves
        // the port and the other fields defined. The ":" in the text picks the family, since
        // dotted IPv4 text has none.
        sockaddr_storage s{};
        if (std::string(c.ip).find(':') != std::string::npos) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&s);
            a->sin6_family = AF_INET6;
            inet_pton(AF_INET6, c.ip, &a->sin6_addr);
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&s);
            a->sin_family = AF_INET;
            inet_pton(AF_INET, c.ip, &a->sin_addr);
        }
        EXPECT_EQ(_destino_permitido(reinterpret_cast<sockaddr*>(&s), c.locales), c.esperado)
            << c.ip;
    }
}

class DescargaReal : public ::testing::Test {
  protected:
    ServidorHttp srv;
    void SetUp() override {
        srv.rutas["/dte.json"] = {200, "", "{\"a\":1}"};
        srv.rutas["/salto"] = {302, "Location: /dte.json\r\n", ""};
        srv.rutas["/a-ftp"] = {302, "Location: ftp://127.0.0.1/x.json\r\n", ""};
        srv.rutas["/bucle"] = {302, "Location: /bucle\r\n", ""};
        srv.rutas["/grande.json"] = {200, "", std::string(3000100, 'x')};
        srv.rutas["/no"] = {404, "", "no"};
        srv.iniciar();
        // The test server listens on loopback, which is refused by default, so the fixture has to
        // open it. TearDown removes the variable again because the environment belongs to the
        // whole process.
        setenv("VELARIX_ENLACES_LOCALES", "1", 1);
    }
    void TearDown() override { unsetenv("VELARIX_ENLACES_LOCALES"); }
};

TEST_F(DescargaReal, SaltosYTopes) {
    auto r = _descargar_enlace(srv.url("/salto"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.cuerpo, "{\"a\":1}");
    // A redirect is held to the allowed schemes too: the first URL is plain http, but its Location
    // points to ftp and the fetch fails.
    EXPECT_FALSE(_descargar_enlace(srv.url("/a-ftp")).ok);
    EXPECT_EQ(_descargar_enlace(srv.url("/bucle")).error, "demasiadas redirecciones");
    auto g = _descargar_enlace(srv.url("/grande.json"));
    EXPECT_TRUE(g.ok);
    // A body over the cap is cut at ENLACE_MAX_BYTES and still counts as ok. The route serves
    // 3000100 bytes, so raising the constant above that needs a longer route here.
    EXPECT_EQ(g.cuerpo.size(), ENLACE_MAX_BYTES);
    EXPECT_FALSE(_descargar_enlace(srv.url("/no")).ok);
    // The user and password in the URL are what refuses it: the error names them and not a failed
    // connection to port 1.
    auto cred = _descargar_enlace("http://u:p@127.0.0.1:1/x.json");
    EXPECT_EQ(cred.error, "enlace con credenciales");
}

// A server that never answers, or trickles its answer, is cut by its time limits with a text
// naming it; a stop of the download cuts any link at once.
TEST_F(DescargaReal, ServidoresLentosYDetencion) {
    srv.rutas["/mudo.json"] = {200, "", "{}", 0, true};
    srv.rutas["/goteo.json"] = {200, "", std::string(400, ' ') + "{}", 50};
    const std::string servidor = srv.url("").substr(7);
    // The silent server has a whole-fetch limit far past its wait, so that on a loaded machine
    // the wait, which curl checks once a second, is still the one that ends it.
    setenv("VELARIX_ESPERA_ENLACE", "1", 1);
    setenv("VELARIX_PLAZO_ENLACE", "20", 1);
    auto mudo = _descargar_enlace(srv.url("/mudo.json"));
    EXPECT_FALSE(mudo.ok);
    EXPECT_TRUE(mudo.sin_respuesta);
    EXPECT_EQ(mudo.error, "el servidor " + servidor + " no respondió en 1 s");
    // The trickling server is ended by its whole-fetch limit alone: on a loaded machine a pause
    // of its thread past a short wait would end it first.
    setenv("VELARIX_ESPERA_ENLACE", "30", 1);
    setenv("VELARIX_PLAZO_ENLACE", "2", 1);
    auto goteo = _descargar_enlace(srv.url("/goteo.json"));
    EXPECT_TRUE(goteo.sin_respuesta);
    EXPECT_EQ(goteo.error, "el servidor " + servidor + " no terminó en 2 s");
    unsetenv("VELARIX_ESPERA_ENLACE");
    unsetenv("VELARIX_PLAZO_ENLACE");

    // Sets the stop while the trickling answer is still arriving. Both limits were unset just
    // above, so the short 2 s one cannot end this fetch first. The join comes before
    // estado_limpio, so the thread cannot touch the flag after the reset.
    std::thread detener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.stop_flag = true;
    });
    auto cortado = _descargar_enlace(srv.url("/goteo.json"));
    detener.join();
    EXPECT_FALSE(cortado.ok);
    EXPECT_EQ(cortado.error, "detenido por el usuario");
    estado_limpio();
}

TEST_F(DescargaReal, SinElPermisoDePruebaLaRedLocalSeRechaza) {
    unsetenv("VELARIX_ENLACES_LOCALES");
    const int antes = srv.peticiones;
    auto r = _descargar_enlace(srv.url("/dte.json"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "destino no permitido");
    // An unchanged count shows that the refusal came before any request reached the server, not
    // after reading its answer.
    EXPECT_EQ(srv.peticiones, antes);
    // A host name that resolves to loopback is refused on the address connected.
    EXPECT_EQ(_descargar_enlace("http://localhost:" + srv.url("").substr(17) + "/dte.json").error,
              "destino no permitido");
}

// Links that trickle a byte at a time, each within the wait for data but far from done
// within the link's own time: the mail's links share one budget, the download's another.
// Whatever the machine's speed, the first link is cut by the budget and the rest are named
// without being requested.
TEST_F(DescargaReal, PresupuestoDeTiempoDeLosEnlaces) {
    for (const char* r : {"/a1.json", "/a2.json", "/a3.json", "/b1.json", "/b2.json"})
        srv.rutas[r] = {200, "", std::string(500, ' ') + "{}", 50};
    // Each link may take 30 s by itself, far beyond the 0.5 s budgets below, so the budget is what
    // cuts the first one and the error speaks of the time left to the links, not of a number of
    // seconds.
    setenv("VELARIX_PLAZO_ENLACE", "30", 1);
    const std::string enlaces =
        srv.url("/a1.json") + " " + srv.url("/a2.json") + " " + srv.url("/a3.json");
    const auto omitido = [](const std::string& nombre) {
        return "  ⏭ Enlace " + nombre + " omitido: se agotaron los ";
    };
    const std::string cortado = "el servidor 127.0.0.1:" + srv.url("").substr(17) +
                                " no terminó en el tiempo que les quedaba a los enlaces";
    const std::string intento =
        "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...";
    const std::string fallo = "    ⏭ No se pudo descargar el enlace directamente — ignorado";
    {
        setenv("VELARIX_PLAZO_ENLACES_CORREO", "0.5", 1);
        CorreoEnCurso c;
        c.texto_cuerpo = enlaces;
        // With no Descargador given, the step uses the real one, which is why the server's request
        // count can be checked.
        _paso_enlaces(c);
        EXPECT_EQ(lineas_log(), (std::vector<std::string>{
                                    intento, fallo, "      ⏱ " + cortado,
                                    omitido("a2.json") + "0.5 s de los enlaces del correo",
                                    omitido("a3.json") + "0.5 s de los enlaces del correo"}));
        EXPECT_EQ(srv.peticiones, 1);
        EXPECT_TRUE(c.adjuntos_json.empty());
        unsetenv("VELARIX_PLAZO_ENLACES_CORREO");
    }
    estado_limpio();
    {
        // Two mails: the first spends the download's budget, the second requests nothing.
        setenv("VELARIX_PLAZO_ENLACES_DESCARGA", "0.5", 1);
        CorreoEnCurso a, b;
        a.texto_cuerpo = srv.url("/b1.json");
        b.texto_cuerpo = srv.url("/b2.json");
        _paso_enlaces(a);
        _paso_enlaces(b);
        EXPECT_EQ(lineas_log(), (std::vector<std::string>{
                                    intento, fallo, "      ⏱ " + cortado,
                                    omitido("b2.json") + "0.5 s de los enlaces de la descarga"}));
        // The count runs on from the block above: one request for a1.json and one for b1.json.
        EXPECT_EQ(srv.peticiones, 2);
        unsetenv("VELARIX_PLAZO_ENLACES_DESCARGA");
    }
    unsetenv("VELARIX_PLAZO_ENLACE");
    estado_limpio();
}

}  // namespace
}  // namespace velarix
