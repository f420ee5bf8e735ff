#include "engine/navegador_impresion.h"

#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/base64.h"
#include "engine/impresion_pdf.h"
#include "engine/protocolo_devtools.h"
#include "platform/carpetas.h"
#include "platform/navegador.h"
#include "platform/subprocesos.h"
#include "platform/tuberias.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

using reloj = std::chrono::steady_clock;

// What the command-line print ("--print-to-pdf" with "--no-pdf-header-footer") asks of the
// browser, so that a book comes out the same whichever way it was printed.
const nlohmann::json PAPEL = {
    {"displayHeaderFooter", false},
    {"printBackground", true},
    {"preferCSSPageSize", true},
};

// Closing a page or the browser is quick, or it is not going to happen.
constexpr double SEGUNDOS_CIERRE = 5.0;

struct Trabajo {
    std::string html, exe;
    double segundos;
    std::promise<std::optional<std::string>> resultado;
};

// The running print browser; touched by the print thread only.
struct Impresora {
    HijoConTuberias hijo;
    ConexionDevtools conexion;
    std::string exe;
    std::string carpeta;  // its private folder, with its profile
};

// The queue outlives every static: the print thread may still be waiting on it while the
// process exits, and a condition variable destroyed under a waiter blocks the exit for good.
struct ColaImpresion {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Trabajo>> trabajos;
    bool hilo_en_marcha = false;
};

ColaImpresion& cola_impresion() {
    static ColaImpresion* const c = new ColaImpresion;
    return *c;
}

reloj::time_point dentro_de(double segundos) {
    return reloj::now() +
           std::chrono::duration_cast<reloj::duration>(std::chrono::duration<double>(segundos));
}

// The console line a start or an end leaves, so that whoever runs the engine can tell how
// often the browser starts.
void anotar(const char* que, long pid) {
    std::printf("Velarix: navegador de impresión %s (pid %ld)\n", que, pid);
    std::fflush(stdout);
}

// Ends the browser with everything it started, then removes its folder.
void terminar(Impresora& imp) {
    if (imp.hijo.pid > 0) {
        _cerrar_tuberia(imp.hijo.escritura);
        _cerrar_tuberia(imp.hijo.lectura);
        _terminar_grupo(imp.hijo.pid);
    }
    std::error_code ec;
    if (!imp.carpeta.empty()) fs::remove_all(imp.carpeta, ec);
    if (imp.hijo.pid > 0) anotar("terminado", imp.hijo.pid);
    imp = Impresora{};
}

// Starts the browser and waits for its first answer; false when it gave none in time.
bool arrancar(Impresora& imp, const std::string& exe, double segundos) {
    imp.carpeta = _crear_carpeta_impresion(PREFIJO_NAVEGADOR_IMPRESION);
    const std::string perfil = (fs::path(imp.carpeta) / "prof").string();
    _preparar_perfil_impresion(perfil);
    std::vector<std::string> args = {"--headless=new",         "--disable-gpu",
                                     "--no-first-run",         "--no-default-browser-check",
                                     "--disable-extensions",   "--user-data-dir=" + perfil,
                                     "--remote-debugging-pipe"};
    for (const auto& extra : _argumentos_navegador_sistema()) args.push_back(extra);
    args.push_back("about:blank");
    imp.hijo = _iniciar_en_grupo_con_tuberias(exe, args);
    if (imp.hijo.pid <= 0) {
        terminar(imp);
        return false;
    }
    imp.exe = exe;
    imp.conexion.escritura = imp.hijo.escritura;
    imp.conexion.lectura = imp.hijo.lectura;
    anotar("iniciado", imp.hijo.pid);
    if (!_devtools_llamar(imp.conexion, "Browser.getVersion", nlohmann::json::object(), "",
                          dentro_de(segundos))) {
        terminar(imp);
        return false;
    }
    return true;
}

std::string texto_de(const nlohmann::json& r, const char* clave) {
    const auto v = r.find(clave);
    return v != r.end() && v->is_string() ? v->get<std::string>() : "";
}

// One print on a running browser; nothing when any step failed or ran out of time.
std::optional<std::string> imprimir_en(Impresora& imp, const std::string& html, double segundos) {
    ConexionDevtools& c = imp.conexion;
    const auto plazo = dentro_de(segundos);
    const CarpetaImpresion carpeta{_crear_carpeta_impresion(PREFIJO_IMPRESION)};
    const std::string html_p = (fs::path(carpeta.ruta) / "libro.html").string();
    _escribir_html_libro(html_p, html);
    c.eventos.clear();
    const auto pagina =
        _devtools_llamar(c, "Target.createTarget", {{"url", "about:blank"}}, "", plazo);
    const std::string id = pagina ? texto_de(*pagina, "targetId") : "";
    if (id.empty()) return std::nullopt;
    struct Cierre {
        ConexionDevtools& c;
        const std::string& id;
        ~Cierre() {
            _devtools_llamar(c, "Target.closeTarget", {{"targetId", id}}, "",
                             dentro_de(SEGUNDOS_CIERRE));
        }
    } cierre{c, id};
    const auto union_ = _devtools_llamar(c, "Target.attachToTarget",
                                         {{"targetId", id}, {"flatten", true}}, "", plazo);
    const std::string s = union_ ? texto_de(*union_, "sessionId") : "";
    if (s.empty()) return std::nullopt;
    // The profile turns scripts off already; this page also says so itself before it loads
    // anything.
    if (!_devtools_llamar(c, "Emulation.setScriptExecutionDisabled", {{"value", true}}, s, plazo) ||
        !_devtools_llamar(c, "Page.enable", nlohmann::json::object(), s, plazo))
        return std::nullopt;
    const auto ida =
        _devtools_llamar(c, "Page.navigate", {{"url", _url_archivo(html_p)}}, s, plazo);
    if (!ida || !texto_de(*ida, "errorText").empty()) return std::nullopt;
    if (!_devtools_esperar_evento(c, "Page.loadEventFired", s, plazo)) return std::nullopt;
    const auto impreso = _devtools_llamar(c, "Page.printToPDF", PAPEL, s, plazo);
    if (!impreso) return std::nullopt;
    auto bytes = _b64_decodificar(texto_de(*impreso, "data"));
    if (!bytes || !_es_pdf(*bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> imprimir(Impresora& imp, const Trabajo& t) {
    // One that died or went wrong since the last print, or is another program, goes now.
    if (imp.hijo.pid > 0 &&
        (imp.exe != t.exe || imp.conexion.rota || _esperar_hijo(imp.hijo.pid, 0)))
        terminar(imp);
    for (int intento = 0; intento < 2; ++intento) {
        // A browser that does not speak the protocol still prints from the command line.
        if (imp.hijo.pid <= 0 && !arrancar(imp, t.exe, t.segundos))
            return _imprimir_pdf(t.html, t.exe, t.segundos);
        if (auto pdf = imprimir_en(imp, t.html, t.segundos)) return pdf;
        terminar(imp);
    }
    return std::nullopt;
}

// The print thread: it starts the browser, so the browser's parent-death signal (tied to the
// thread that started it) fires only when the engine itself goes.
void bucle_impresion() {
    Impresora imp;
    ColaImpresion& q = cola_impresion();
    auto& cola = q.trabajos;
    std::unique_lock<std::mutex> l(q.m);
    while (true) {
        if (cola.empty()) {
            if (imp.hijo.pid <= 0) {
                q.cv.wait(l, [&] { return !cola.empty(); });
            } else if (!q.cv.wait_until(l, dentro_de(_reposo_impresion()),
                                        [&] { return !cola.empty(); })) {
                l.unlock();
                terminar(imp);
                l.lock();
            }
            continue;
        }
        const std::shared_ptr<Trabajo> t = cola.front();
        cola.pop_front();
        l.unlock();
        try {
            t->resultado.set_value(imprimir(imp, *t));
        } catch (...) {
            t->resultado.set_exception(std::current_exception());
        }
        l.lock();
    }
}

}  // namespace

double _reposo_impresion() {
    const std::string v = _variable_entorno("VELARIX_REPOSO_IMPRESION");
    char* fin = nullptr;
    const double s = std::strtod(v.c_str(), &fin);
    return !v.empty() && fin && *fin == '\0' && s > 0 ? s : 30.0;
}

std::optional<std::string> _imprimir_libro(const std::string& html, const std::string& exe,
                                           double segundos) {
    auto t = std::make_shared<Trabajo>();
    t->html = html;
    t->exe = exe;
    t->segundos = segundos;
    auto resultado = t->resultado.get_future();
    ColaImpresion& q = cola_impresion();
    {
        std::lock_guard<std::mutex> g(q.m);
        q.trabajos.push_back(t);
        if (!q.hilo_en_marcha) {
            std::thread(bucle_impresion).detach();
            q.hilo_en_marcha = true;
        }
    }
    q.cv.notify_all();
    // The print thread bounds every step; this limit only keeps a request from waiting on a
    // thread that went wrong.
    if (resultado.wait_for(std::chrono::duration<double>(8 * segundos + 60)) !=
        std::future_status::ready)
        return std::nullopt;
    return resultado.get();
}

}  // namespace velarix
