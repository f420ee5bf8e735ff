/*
 * Makes calls and events out of a byte pipe. siguiente cuts whole messages from pendiente, and
 * both public functions loop on it, one until the answer with its id arrives and the other until
 * its event does; events passed over on the way go to eventos for a later wait. All state lives in
 * the ConexionDevtools without a lock, so one thread at a time may use it. Once rota is set,
 * nothing here clears it or reads the pipe again.
 */
#include "engine/protocolo_devtools.h"

#include "platform/tuberias.h"

namespace velarix {

namespace {

// Far more than the PDF of the longest book, as base64 in one answer; anything larger is a
// browser gone wrong.
constexpr std::size_t MENSAJE_MAXIMO = std::size_t{1} << 30;

// Events kept while nobody waits for them; the oldest go first.
constexpr std::size_t EVENTOS_MAXIMOS = 4096;

double segundos_hasta(PlazoDevtools plazo) {
    return std::chrono::duration<double>(plazo - std::chrono::steady_clock::now()).count();
}

// The next whole message, read within the time left; nothing when the connection broke.
std::optional<nlohmann::json> siguiente(ConexionDevtools& c, PlazoDevtools plazo) {
    while (!c.rota) {
        // Starts at revisado so that a large answer arriving in many pieces is not scanned from
        // its beginning after each read.
        const std::size_t fin = c.pendiente.find('\0', c.revisado);
        if (fin != std::string::npos) {
            // The last argument turns parse exceptions off: bad JSON comes back as a discarded
            // value, tested below.
            nlohmann::json m = nlohmann::json::parse(c.pendiente.begin(), c.pendiente.begin() + fin,
                                                     nullptr, false);
            c.pendiente.erase(0, fin + 1);
            // The bytes left over may already hold another whole message, so the search starts
            // from zero before anything more is read.
            c.revisado = 0;
            if (m.is_discarded() || !m.is_object()) break;
            return m;
        }
        c.revisado = c.pendiente.size();
        if (c.pendiente.size() > MENSAJE_MAXIMO) break;
        const double queda = segundos_hasta(plazo);
        // Running out of time ends here as well, so an expired deadline breaks the connection just
        // as a failed read does.
        if (queda <= 0 || _leer_tuberia(c.lectura, c.pendiente, queda) <= 0) break;
    }
    c.rota = true;
    return std::nullopt;
}

bool de_sesion(const nlohmann::json& m, const std::string& sesion) {
    const auto s = m.find("sessionId");
    // Without a session only messages that carry no sessionId match, so a page's events are not
    // taken for the browser's own.
    if (sesion.empty()) return s == m.end();
    return s != m.end() && s->is_string() && s->get_ref<const std::string&>() == sesion;
}

void guardar_evento(ConexionDevtools& c, nlohmann::json m) {
    if (c.eventos.size() >= EVENTOS_MAXIMOS) c.eventos.pop_front();
    c.eventos.push_back(std::move(m));
}

bool es_evento(const nlohmann::json& m, const std::string& metodo, const std::string& sesion) {
    const auto me = m.find("method");
    return me != m.end() && me->is_string() && me->get_ref<const std::string&>() == metodo &&
           de_sesion(m, sesion);
}

}  // namespace

std::optional<nlohmann::json> _devtools_llamar(ConexionDevtools& c, const std::string& metodo,
                                               const nlohmann::json& parametros,
                                               const std::string& sesion, PlazoDevtools plazo) {
    if (c.rota) return std::nullopt;
    const long id = c.siguiente_id++;
    nlohmann::json pedido = {{"id", id}, {"method", metodo}, {"params", parametros}};
    if (!sesion.empty()) pedido["sessionId"] = sesion;
    std::string texto = pedido.dump();
    texto.push_back('\0');
    const double queda = segundos_hasta(plazo);
    // A failed write may leave part of a message in the pipe, and the next one would be joined to
    // it, so the connection is given up.
    if (queda <= 0 || !_escribir_tuberia(c.escritura, texto, queda)) {
        c.rota = true;
        return std::nullopt;
    }
    while (auto m = siguiente(c, plazo)) {
        const auto i = m->find("id");
        if (i == m->end()) {
            if (m->contains("method")) guardar_evento(c, std::move(*m));
            continue;
        }
        if (!i->is_number_integer() || i->get<long>() != id) continue;  // a call given up on
        const auto r = m->find("result");
        // An error answer fails this call alone: rota stays false and further calls can follow.
        if (m->contains("error") || r == m->end()) return std::nullopt;
        return std::move(*r);
    }
    return std::nullopt;
}

bool _devtools_esperar_evento(ConexionDevtools& c, const std::string& metodo,
                              const std::string& sesion, PlazoDevtools plazo) {
    // The event may have come during an earlier call, such as a page load that fires before the
    // answer to its navigation. It is erased when found, so one event satisfies one wait.
    for (auto it = c.eventos.begin(); it != c.eventos.end(); ++it)
        if (es_evento(*it, metodo, sesion)) {
            c.eventos.erase(it);
            return true;
        }
    while (auto m = siguiente(c, plazo)) {
        if (es_evento(*m, metodo, sesion)) return true;
        if (!m->contains("id") && m->contains("method")) guardar_evento(c, std::move(*m));
    }
    return false;
}

}  // namespace velarix
