/*
 * Runs the mail download on a detached thread and lets the page follow and stop it through STATE,
 * which the code here touches only under STATE_LOCK. ruta_descargar checks the request, claims the
 * job by setting descarga_activa and starts _run, which takes the accounts one by one through
 * una_cuenta. An account that fails is logged, classified and noted, and the next one follows.
 * ruta_stop only raises a flag that _run looks at between accounts and when one throws. The log is
 * also an input: fase_de reads it back to learn how far an account got, so the wording of those
 * lines matters.
 */
#include "api/ruta_descargar.h"

#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/estado.h"
#include "engine/log.h"
#include "engine/texto.h"
#include "download/descarga.h"
#include "mail/detencion.h"
#include "mail/ms_oauth.h"
#include "download/problemas_descarga.h"
#include "mail/secreto_protegido.h"

namespace velarix {

namespace {

// A request value that is absent, null, false, 0, "", [] or {} is not set.
bool fijado_en(const ordered_json& o, const char* k) {
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) return !it->get<std::string>().empty();
    return !it->empty();
}

// The default stands only for an absent or null value. An explicit 0 or "" is an answer and means
// false, so "solo_dte": 0 turns off what is on by default.
bool bandera(const ordered_json& o, const char* k, bool defecto) {
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return defecto;
    if (it->is_boolean()) return it->get<bool>();
    return fijado_en(o, k);
}

// Whole numbers become text, so a port sent as 993 or as "993" reads the same. An entry that is no
// object gives "", which lets _run take the address before una_cuenta refuses the entry.
std::string texto_de(const ordered_json& o, const char* k) {
    if (!o.is_object()) return {};
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// The search minds the case: the callers pass the text in capitals and the parts have to be
// written in capitals too.
bool contiene_alguno(const std::string& t, std::initializer_list<const char*> partes) {
    for (const char* p : partes)
        if (t.find(p) != std::string::npos) return true;
    return false;
}

// Reports failure only by throwing; _run turns that into log lines and a note for the page. The
// entry is checked and its secrets opened before the mail server is contacted.
void una_cuenta(const TrabajoDescarga& t, const ordered_json& c) {
    if (!c.is_object()) throw std::runtime_error("la cuenta no es un objeto");
    const std::string email = texto_de(c, "email");
    if (email.empty()) throw std::runtime_error("la cuenta no tiene correo");
    const std::string proveedor = texto_de(c, "provider");
    // These defaults hold for each provider except "imap", the only one whose own host and port
    // are read.
    std::string host = HOST_IMAP_GOOGLE;
    std::string port = "993";
    std::optional<std::string> graph;
    if (proveedor == "imap") {
        if (!texto_de(c, "host").empty()) host = texto_de(c, "host");
        const std::string p = texto_de(c, "port");
        // A port sent as the number 0 arrives as "0" and counts as not given, so 993 stays.
        if (!p.empty() && p != "0") port = p;
    }
    if (proveedor == "m365") {
        std::string rt = texto_de(c, "refreshToken");
        if (!rt.empty()) rt = _abrir_secreto(rt);
        const std::string tenant = texto_de(c, "tenant");
        // The token is fetched before the connecting line is logged, so a refusal here is seen in
        // phase "antes" and is classified by its text alone: INVALID_GRANT gives "acceso". Without
        // a tenant, Microsoft's shared "common" is used.
        graph = _ms_access_token(rt, texto_de(c, "clientId"), tenant.empty() ? "common" : tenant);
    }
    std::string password = texto_de(c, "pass");
    if (!password.empty()) password = _abrir_secreto(password);
    descargar_cuenta(email, password, t.desde, t.hasta, t.solo_dte, t.todas_carpetas, host, port,
                     std::nullopt, graph, t.incluir_enviados);
}

// How far the account's run got, read from its own log lines since its start line: the mail
// connection reports no phase of its own. A failure while connecting means the server could
// not be reached; one before it (a secret that does not open) or after the login is another.
FaseCuenta fase_de(const std::string& email) {
    // Has to match the line _run logs before each account. Comparing only the end of a log line
    // skips what stands before the "]", and the full address at the end keeps other accounts from
    // matching.
    const std::string inicio = "] ▶ Cuenta: " + email;
    FaseCuenta fase = FaseCuenta::antes;
    // The lock is not recursive, so the caller must not hold STATE_LOCK.
    std::lock_guard<std::mutex> g(STATE_LOCK);
    const auto& log = STATE.descarga_log;
    // Goes from the newest line back and stops at the account's start line, so lines of earlier
    // accounts are not counted. The test comes before the decrement, which keeps the unsigned
    // index from wrapping; an empty log gives "antes".
    for (size_t i = log.size(); i-- > 0;) {
        const std::string& l = log[i];
        if (l.size() >= inicio.size() &&
            l.compare(l.size() - inicio.size(), inicio.size(), inicio) == 0)
            break;
        if (l.find("] ✓ Autenticado correctamente") != std::string::npos ||
            l.find("] Revisando ") != std::string::npos)
            return FaseCuenta::dentro;
        // Only noted, not returned: an older line of the same account may still show that the
        // login had succeeded before a second connection.
        if (l.find("] Conectando a ") != std::string::npos) fase = FaseCuenta::conectando;
    }
    return fase;
}

void anotar_fallo(const std::string& email, const std::string& error,
                  const std::optional<std::string>& pista) {
    std::string consejo;
    if (pista) {
        // Drops the indent and the sign that the hint has in the log. In "   ⓘ No se..." the sign
        // starts at byte 3 and the mark is 4 bytes long in UTF-8, so the advice starts at byte 7.
        // A hint without the mark is kept whole.
        consejo = *pista;
        const std::string marca = "ⓘ ";
        const size_t p = consejo.find(marca);
        if (p != std::string::npos) consejo = consejo.substr(p + marca.size());
    }
    _anotar_cuenta_fallida(email, _clase_fallo(error, fase_de(email)), error, consejo);
}

}  // namespace

// The text decides first and the phase only when no known word appears. A "getaddrinfo" error is
// "servidor" in each phase, while "timed out" is "servidor" when connecting and "otro" after the
// login. The words are those of _pista, so a change there belongs here too, or the class and the
// hint would disagree.
std::string _clase_fallo(const std::string& error, FaseCuenta fase) {
    const std::string t = _mayusculas_ascii(error);
    if (contiene_alguno(t, {"11001", "11003", "GETADDRINFO"})) return "servidor";
    if (contiene_alguno(t, {"INTERACTION_REQUIRED", "AADSTS65001", "INVALID_GRANT", "CONSENT",
                            "AUTHENTICATIONFAILED", "AUTHENTICATE", "LOGIN FAILED"}))
        return "acceso";
    return fase == FaseCuenta::conectando ? "servidor" : "otro";
}

std::optional<Fecha> _fecha_de(const std::string& s) {
    // Four digits, "-", one or two, "-", one or two, nothing else.
    size_t i = 0;
    // Reads at most max digits from the shared position i, leaves i behind them and tells whether
    // there were at least min.
    auto numero = [&](size_t min, size_t max, int& v) {
        size_t d = i;
        v = 0;
        while (i < s.size() && i - d < max && s[i] >= '0' && s[i] <= '9')
            v = v * 10 + (s[i++] - '0');
        return i - d >= min;
    };
    int a, m, d;
    // The end is tested before s[i++] reads and steps over the hyphen. In "2024-123-1" the month
    // takes "12", the next character is "3" and not a hyphen, and the text is refused.
    if (!numero(4, 4, a) || i >= s.size() || s[i++] != '-') return std::nullopt;
    if (!numero(1, 2, m) || i >= s.size() || s[i++] != '-') return std::nullopt;
    if (!numero(1, 2, d) || i != s.size()) return std::nullopt;
    Fecha f{std::chrono::year(a), std::chrono::month(static_cast<unsigned>(m)),
            std::chrono::day(static_cast<unsigned>(d))};
    // The pattern alone lets "2024-2-30" through; this refuses it because February has no such
    // day.
    if (!f.ok()) return std::nullopt;
    return f;
}

// The first group that matches wins, so an error naming both a failed name look-up and the login
// gets the server hint. The sign and space in each text are the mark anotar_fallo cuts at.
std::optional<std::string> _pista(const std::string& error, const std::string& host_enviado) {
    const std::string t = _mayusculas_ascii(error);
    if (contiene_alguno(t, {"11001", "11003", "GETADDRINFO"}))
        return "   ⓘ No se encontró el servidor \"" + (host_enviado.empty() ? "?" : host_enviado) +
               "\". Revise que el nombre esté bien escrito y su conexión a internet.";
    if (contiene_alguno(t, {"INTERACTION_REQUIRED", "AADSTS65001", "INVALID_GRANT", "CONSENT"}))
        return "   ⓘ La cuenta de Microsoft necesita autorizarse de nuevo: presione el botón de "
               "reconectar (🔄) junto a la cuenta e inicie sesión otra vez.";
    if (contiene_alguno(t, {"AUTHENTICATIONFAILED", "AUTHENTICATE", "LOGIN FAILED"}))
        return "   ⓘ El servidor rechazó el usuario o la contraseña. Verifique la contraseña "
               "(algunos servidores piden una \"contraseña de aplicación\"). Si este correo está "
               "alojado en Microsoft 365, use el botón \"Conectar con Microsoft\".";
    return std::nullopt;
}

// Runs on a detached thread, where an escaping exception would end the whole program; hence the
// catch-all around each account. It owns its copy of the job, since the request that started it
// may be long answered.
void _run(TrabajoDescarga t) {
    for (const auto& c : t.cuentas) {
        const std::string email = texto_de(c, "email");
        {
            // The stop flag is read and the progress reset under one lock. Leaving by break still
            // reaches the closing lines below, which release the job.
            std::lock_guard<std::mutex> g(STATE_LOCK);
            if (STATE.stop_flag) break;
            // Each account counts its own messages: the bar must not show the previous
            // account's full count while this one is still connecting.
            STATE.descarga_progreso = 0;
            STATE.descarga_total = 0;
            STATE.descarga_msg = "Conectando con " + email + "...";
        }
        // fase_de looks for this line as the start of the account, so it has to be logged before
        // una_cuenta runs.
        _log("▶ Cuenta: " + email);
        try {
            una_cuenta(t, c);
        } catch (const std::exception& e) {
            // A wait cut short by "Detener" is the user's stop, not a failure of the account.
            if (_detencion_pedida()) {
                _log("⏹ Descarga detenida por el usuario en " + email + ".");
                break;
            }
            _log("✗ Error en " + email + ": " + e.what());
            const auto p = _pista(e.what(), texto_de(c, "host"));
            if (p) _log(*p);
            anotar_fallo(email, e.what(), p);
        } catch (...) {
            _log("✗ Error en " + email + ": error desconocido");
            anotar_fallo(email, "error desconocido", std::nullopt);
        }
    }
    // The last line is written before the job shows as ended, so a page that stops polling
    // when it sees the end has the whole log.
    const bool detenida = _detencion_pedida();
    // Read once, so the last log lines and the final message tell the same story even if a stop
    // arrives in between.
    if (detenida)
        _log("⏹ Descarga detenida por el usuario: se conserva lo descargado hasta ese momento.");
    _log("Proceso finalizado.");
    std::lock_guard<std::mutex> g(STATE_LOCK);
    // Until this is cleared, ruta_descargar refuses a new job.
    STATE.descarga_activa = false;
    STATE.descarga_msg = detenida ? "Detenida por el usuario" : "Completado";
}

Respuesta ruta_descargar(const std::string& cuerpo) {
    try {
        // The whole request is checked before STATE is touched, so a bad body or date leaves the
        // log and progress of the last job as they were.
        const ordered_json leido = _cuerpo_json(cuerpo, false);
        const ordered_json& b = _objeto(leido);
        TrabajoDescarga t;
        if (b.contains("cuentas") && !b["cuentas"].is_null()) {
            if (!b["cuentas"].is_array()) throw std::runtime_error("cuentas no es una lista");
            t.cuentas = b["cuentas"];
        }
        // Both dates are required: a missing one reads as "" and fails like a malformed one.
        auto desde = _fecha_de(texto_de(b, "desde"));
        if (!desde)
            throw std::runtime_error("fecha no valida: desde '" + texto_de(b, "desde") + "'");
        auto hasta = _fecha_de(texto_de(b, "hasta"));
        if (!hasta)
            throw std::runtime_error("fecha no valida: hasta '" + texto_de(b, "hasta") + "'");
        t.desde = *desde;
        t.hasta = *hasta;
        t.solo_dte = bandera(b, "solo_dte", true);
        t.todas_carpetas = bandera(b, "todas_carpetas", false);
        t.incluir_enviados = bandera(b, "incluir_enviados", false);
        {
            // The test and the claim share one lock, so of two requests arriving together only one
            // can start a job.
            std::lock_guard<std::mutex> g(STATE_LOCK);
            // Two jobs would write the same progress, log and document list at once.
            if (STATE.descarga_activa)
                return _json({{"error", "Ya hay una descarga en curso."}}, 500);
            STATE.descarga_activa = true;
            // A stop asked for earlier would otherwise end the new job before its first account.
            STATE.stop_flag = false;
            STATE.descarga_log.clear();
            STATE.descarga_progreso = 0;
            STATE.descarga_total = 0;
            STATE.descarga_msg = "Iniciando...";
            STATE.codigos_invalidados.clear();
            _olvidar_problemas_descarga();
        }
        try {
            std::thread(_run, std::move(t)).detach();
        } catch (...) {
            // Without a thread there is no _run to clear the flag, and each later request would be
            // told that a download is running.
            std::lock_guard<std::mutex> g(STATE_LOCK);
            STATE.descarga_activa = false;
            throw;
        }
        return _json({{"ok", true}});
    } catch (const std::exception& e) {
        return _json({{"error", e.what()}}, 500);
    }
}

// Answers at once, without waiting for the job to end; the page sees the end when descarga_activa
// goes false. With no job running, the flag stays up until the next start lowers it.
Respuesta ruta_stop(const std::string&) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.stop_flag = true;
    }
    return _json({{"ok", true}});
}

// Leaves descarga_activa and stop_flag alone, so a job that is running goes on after the clearing.
Respuesta ruta_limpiar(const std::string&) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.docs = {};
        // Moves under the same lock as the emptied list, so a reader holding the lock does not see
        // one change without the other.
        ++STATE.docs_generacion;
        STATE.descarga_log.clear();
        STATE.descarga_progreso = 0;
        STATE.descarga_total = 0;
        STATE.descarga_msg.clear();
        STATE.codigos_invalidados.clear();
        _olvidar_problemas_descarga();
    }
    return _json({{"ok", true}});
}

}  // namespace velarix
