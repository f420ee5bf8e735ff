/*
 * Signs a Microsoft account in by the OAuth code flow with PKCE, in three requests tied together
 * by a random "state". ruta_ms_start files the secret half in STATE.ms_pending and returns the
 * sign-in address. Microsoft then sends the browser to ruta_oauth_callback, which takes that entry
 * out, trades the code for a token and files the outcome in STATE.ms_result. Meanwhile the page
 * polls ruta_ms_result, which hands the outcome over once. Both maps are used under STATE_LOCK,
 * and each step first purges the expired entries.
 */
#include "api/ruta_ms.h"

#include <openssl/sha.h>

#include <mutex>

#include "engine/codificacion_url.h"
#include "engine/estado.h"
#include "engine/puertos.h"
#include "engine/texto.h"
#include "mail/http_correo.h"
#include "mail/ms_oauth.h"
#include "mail/secreto_protegido.h"

namespace velarix {

namespace {

// One key or value of a query, as text: a byte that is no UTF-8 becomes U+FFFD.
std::string decodificar(const std::string& s) { return _utf8_seguro(_decodificar_pct(s, true)); }

// Absent and null give "", which the caller can replace or refuse; a value of another type throws
// and ends as a 500 reply.
std::string campo_recortado(const ordered_json& j, const char* k) {
    auto it = j.find(k);
    if (it == j.end() || it->is_null()) return "";
    if (!it->is_string()) throw std::runtime_error(std::string(k) + " no es un texto");
    return std::string(_recortar(it->get<std::string>()));
}

// The callback page shows text that came in the query or from a failure; unescaped, a "<" in it
// would be read as markup. "a<b" becomes "a&lt;b". Working byte by byte is fine for UTF-8, as the
// five characters are ASCII and do not occur inside longer sequences.
std::string html_escapado(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            case '"':
                o += "&quot;";
                break;
            case '\'':
                o += "&#x27;";
                break;
            default:
                o += c;
        }
    }
    return o;
}

// Stores a result for a state whose pending entry was taken out.
void guardar_resultado(const std::string& state, ordered_json r) {
    // The time stamp serves the purge of expired entries; ruta_ms_result takes it off before
    // answering.
    r["_t"] = ahora();
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.ms_result[state] = std::move(r);
}

}  // namespace

std::string _valor_consulta(const std::string& consulta, const std::string& clave) {
    // Gives the first value that is not blank, untrimmed. In "code=&code=ab" the first pair ends
    // at 5 with an empty value, so the search goes on at 6 and returns "ab". The pairs are split
    // before decoding, so a "%26" inside a value does not cut it.
    std::size_t i = 0;
    while (i <= consulta.size()) {
        std::size_t f = consulta.find('&', i);
        if (f == std::string::npos) f = consulta.size();
        std::string par = consulta.substr(i, f - i);
        // A pair without "=" is all key: substr up to npos takes the whole of it and the value is
        // "".
        std::size_t igual = par.find('=');
        std::string k = decodificar(par.substr(0, igual));
        std::string v = igual == std::string::npos ? "" : decodificar(par.substr(igual + 1));
        if (k == clave && !std::string(_recortar(v)).empty()) return v;
        i = f + 1;
    }
    return "";
}

Respuesta ruta_ms_start(const std::string& cuerpo) {
    try {
        const ordered_json j = _cuerpo_json(cuerpo, false);
        const ordered_json& o = _objeto(j);
        const std::string email = campo_recortado(o, "email");
        const std::string cid = _ms_client_id(campo_recortado(o, "clientId"));
        std::string tenant = campo_recortado(o, "tenant");
        if (tenant.empty()) tenant = "common";
        if (email.empty()) return _json({{"error", "Falta el correo"}}, 400);
        // Without a real application id Microsoft refuses every sign-in: say so here, before
        // the user is sent to its page.
        if (cid.empty()) return _json({{"error", MS_SIN_CLIENT_ID}}, 400);
        // The browser may take the return to a program of another user instead.
        if (!_localhost_propio()) return _json({{"error", MS_LOCALHOST_AJENO}}, 503);
        // 64 random bytes make 86 characters in unpadded base64url, within the 43 to 128 that PKCE
        // allows. The verifier stays in ms_pending; the browser only gets its hash.
        const std::string verifier = b64url(_bytes_aleatorios(64));
        unsigned char d[SHA256_DIGEST_LENGTH];
        // The hash is taken over the encoded text, not over the 64 bytes behind it, as the S256
        // method requires.
        SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), d);
        const std::string challenge =
            b64url(std::string_view(reinterpret_cast<char*>(d), sizeof d));
        // Key of this sign-in in both maps. Being random, it keeps sign-ins running side by side
        // apart.
        const std::string state = b64url(_bytes_aleatorios(16));
        {
            // Filed before the address is returned, so the entry is there whenever the browser
            // comes back.
            std::lock_guard<std::mutex> g(STATE_LOCK);
            _ms_purgar_vencidos(ahora());
            STATE.ms_pending[state] = {{"verifier", verifier},
                                       {"email", email},
                                       {"client_id", cid},
                                       {"tenant", tenant},
                                       {"_t", ahora()}};
        }
        const std::string params = _formulario({{"client_id", cid},
                                                {"response_type", "code"},
                                                {"redirect_uri", _ms_redirect()},
                                                {"response_mode", "query"},
                                                {"scope", MS_SCOPE},
                                                {"state", state},
                                                {"code_challenge", challenge},
                                                {"code_challenge_method", "S256"},
                                                {"login_hint", email},
                                                {"prompt", "select_account"}});
        // The tenant becomes part of the path, so it is encoded to keep a "/" or "?" in it from
        // changing the address.
        const std::string url = _ms_login_base() + "/" + _codificar_url(tenant, false) +
                                "/oauth2/v2.0/authorize?" + params;
        return _json({{"url", url}, {"state", state}});
    } catch (const std::exception& e) {
        // The JSON library throws when it writes text that is not UTF-8, which would lose the
        // error reply itself.
        return _json({{"error", _utf8_seguro(e.what())}}, 500);
    }
}

Respuesta ruta_oauth_callback(const Peticion& p) {
    const std::string state = _valor_consulta(p.consulta, "state");
    const std::string code = _valor_consulta(p.consulta, "code");
    // The description is the longer text for the user; the bare error code is shown only when
    // there is none.
    std::string err = _valor_consulta(p.consulta, "error_description");
    if (err.empty()) err = _valor_consulta(p.consulta, "error");
    std::optional<ordered_json> pendiente;
    {
        // The entry is taken out under the lock, so a code is traded only once: reloading the page
        // finds no entry and shows a failure, without touching the stored result. The trade itself
        // runs after the lock is released, so a slow network does not hold up the other routes.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        _ms_purgar_vencidos(ahora());
        auto it = STATE.ms_pending.find(state);
        if (it != STATE.ms_pending.end()) {
            pendiente = std::move(it->second);
            STATE.ms_pending.erase(it);
        }
    }
    bool ok = false;
    std::string msg;
    if (err.empty() && !code.empty() && pendiente) {
        try {
            // Protected before it is stored, so the page only receives the form that the download
            // later opens with _abrir_secreto.
            const std::string protegido = _proteger_secreto(_ms_canjear_codigo(*pendiente, code));
            guardar_resultado(state, {{"email", pendiente->value("email", "")},
                                      {"refreshToken", protegido},
                                      {"clientId", pendiente->value("client_id", "")},
                                      {"tenant", pendiente->value("tenant", "")}});
            ok = true;
        } catch (const std::exception& e) {
            msg = e.what();
            guardar_resultado(state, {{"error", msg}});
        }
    } else {
        // Only a sign-in this engine started gets a result: a page cannot fill the map.
        if (pendiente)
            guardar_resultado(state,
                              {{"error", err.empty() ? "Autorización cancelada o inválida" : err}});
        msg = err.empty() ? "No se recibió el código de autorización." : err;
    }
    const std::string color = ok ? "#0B3D78" : "#b00020";
    const std::string titulo = ok ? "✓ Conectado correctamente" : "✗ No se pudo conectar";
    const std::string extra =
        ok ? "Ya puede cerrar esta pestaña y volver a Velarix." : "Detalle: " + msg;
    Respuesta r;
    r.cabeceras = {{"Content-Type", "text/html; charset=utf-8"}};
    r.cuerpo =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velarix</title></head>"
        "<body style=\"font-family:sans-serif;text-align:center;padding:60px;color:#333\">"
        "<h2 style=\"color:" +
        color + "\">" + titulo + "</h2><p>" + html_escapado(extra) + "</p></body></html>";
    return r;
}

// Meant to be polled. An unknown state answers "pending" like one still waiting, and so does a
// second request after the result was handed over.
Respuesta ruta_ms_result(const Peticion& p) {
    const std::string state = _valor_consulta(p.consulta, "state");
    ordered_json res;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        _ms_purgar_vencidos(ahora());
        auto it = STATE.ms_result.find(state);
        if (it == STATE.ms_result.end()) {
            // Null marks that there is no result yet; the stored ones are objects, so the two
            // cannot be confused.
            res = nullptr;
        } else {
            res = std::move(it->second);
            STATE.ms_result.erase(it);
        }
    }
    if (res.is_null()) return _json({{"pending", true}});
    res.erase("_t");
    return _json(res);
}

}  // namespace velarix
