/*
 * Gets Microsoft tokens for a mail account and supplies the pieces of its browser sign-in. The
 * code exchange and the later refresh differ only in their form fields and in the member they want
 * back; both settle the client id first, then go through one POST that checks the status, the JSON
 * and that member. Sign-ins in progress and their results sit in shared STATE maps, which are
 * purged by age.
 */
#include "mail/ms_oauth.h"

#include <openssl/rand.h>

#include <cctype>
#include <string>

#include "engine/base64.h"
#include "engine/json_acotado.h"
#include "engine/puertos.h"
#include "engine/estado.h"
#include "engine/texto.h"
#include "mail/conexion_correo.h"
#include "mail/http_correo.h"
#include "platform/carpetas.h"

namespace velarix {

const char* const MS_SIN_CLIENT_ID =
    "Velarix no tiene configurado el identificador de aplicación de Microsoft (variable "
    "VELARIX_MS_CLIENT_ID), y sin él Microsoft rechaza el inicio de sesión. Configúrelo y vuelva "
    "a abrir Velarix.";
// offline_access is what makes the platform issue a refresh token, the member that
// _ms_canjear_codigo requires.
const char* const MS_SCOPE = "https://graph.microsoft.com/Mail.Read offline_access";
const char* const MS_LOCALHOST_AJENO =
    "Otro programa ocupa la dirección de regreso del inicio de sesión (localhost en IPv6, "
    "puerto del motor). Cierre ese programa y vuelva a abrir Velarix.";

// OAuth requires the address in the code exchange to equal the one the sign-in was started with,
// so both must come from here while the engine keeps the same port.
std::string _ms_redirect() {
    return "http://localhost:" + std::to_string(_puerto_propio()) + "/oauth/callback";
}

namespace {

constexpr const char* LOGIN_BASE = "https://login.microsoftonline.com";
constexpr long ESPERA_TOKEN = 30;

// Zeros and dashes only: the placeholder older accounts may carry, which Microsoft refuses.
bool es_marcador(std::string_view id) {
    return id.find_first_not_of("0-") == std::string_view::npos;
}

// 8-4-4-4-12 hexadecimal digits.
bool es_guid(std::string_view id) {
    // The 36 characters are 32 digits and the four dashes at the positions tested below.
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = id[i];
        if (guion ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The texts of an error answer that may be shown: never its body, which may hold a token.
std::string texto_de_fallo(const RespuestaHttp& r) {
    std::string t = "HTTP Error " + std::to_string(r.codigo) + ": " + r.razon;
    try {
        ordered_json j;
        // A body that is not a JSON object adds nothing, and the status line alone is reported.
        // With both members the text reads "HTTP Error 400: Bad Request — invalid_grant: " and the
        // description.
        if (_parse_json(r.cuerpo, j) && j.is_object()) {
            std::string e =
                j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
            std::string d = j.contains("error_description") && j["error_description"].is_string()
                                ? j["error_description"].get<std::string>()
                                : "";
            if (!e.empty()) t += " — " + e;
            if (!d.empty()) t += (e.empty() ? " — " : ": ") + d;
        }
    } catch (...) {
    }
    // The reason phrase is raw bytes from the server and need not be UTF-8.
    return _utf8_seguro(t);
}

// POSTs the form and answers the member clave of the JSON answer.
std::string pedir_token(const std::string& tenant,
                        const std::vector<std::pair<std::string, std::string>>& campos,
                        const char* clave) {
    RespuestaHttp r = _https_pedir("POST", _ms_token_endpoint(tenant),
                                   {{"Content-Type", "application/x-www-form-urlencoded"}},
                                   _formulario(campos), ESPERA_TOKEN);
    if (r.codigo < 200 || r.codigo > 299) throw ErrorCorreo(texto_de_fallo(r));
    ordered_json j;
    if (!_parse_json(r.cuerpo, j)) throw ErrorCorreo("La respuesta de Microsoft no es JSON.");
    // The order matters: contains comes before the lookup, and the type test before get_ref, which
    // throws on a value that is not a string. The error names only the member, so no token in the
    // reply reaches it.
    if (!j.is_object() || !j.contains(clave) || !j[clave].is_string() ||
        j[clave].get_ref<const std::string&>().empty())
        throw ErrorCorreo(std::string("La respuesta de Microsoft no trae ") + clave + ".");
    return j[clave].get<std::string>();
}

}  // namespace

std::string _ms_client_id(const std::string& propio) {
    const std::string cuenta(_recortar(propio));
    // The account's own id is taken as written once trimmed, GUID or not; only the setting below
    // must have the GUID form.
    if (!cuenta.empty() && !es_marcador(cuenta)) return cuenta;
    const std::string ajuste(_recortar(_variable_entorno("VELARIX_MS_CLIENT_ID")));
    return es_guid(ajuste) && !es_marcador(ajuste) ? ajuste : "";
}

namespace {

// The id to send, or the clear refusal before any request leaves.
std::string client_id_o_fallo(const std::string& propio) {
    std::string cid = _ms_client_id(propio);
    if (cid.empty()) throw ErrorCorreo(MS_SIN_CLIENT_ID);
    return cid;
}

}  // namespace

std::string _ms_login_base() { return _base_api("VELARIX_LOGIN_URL", LOGIN_BASE); }

// "+" and "/" have meanings of their own in URLs, hence the swaps: the bytes FB FF encode as
// "+/8=" and come out as "-_8".
std::string b64url(std::string_view bytes) {
    std::string s = _b64_codificar(bytes);
    while (!s.empty() && s.back() == '=') s.pop_back();
    for (char& c : s) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return s;
}

std::string _bytes_aleatorios(std::size_t n) {
    std::string b(n, '\0');
    // RAND_bytes answers 1 only on success. On any other result b must not be used, as it may
    // still hold its initial zeros.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("no random bytes");
    return b;
}

std::string _ms_token_endpoint(const std::string& tenant) {
    // The tenant is encoded with "/" included, so it stays one path segment: "a/b" becomes
    // "a%2Fb".
    return _ms_login_base() + "/" + _codificar_url(tenant.empty() ? "common" : tenant, false) +
           "/oauth2/v2.0/token";
}

std::string _ms_access_token(const std::string& refresh_token, const std::string& client_id,
                             const std::string& tenant) {
    // client_id_o_fallo runs while the form is being built, so a missing id throws before
    // pedir_token sends anything.
    return pedir_token(tenant,
                       {{"client_id", client_id_o_fallo(client_id)},
                        {"grant_type", "refresh_token"},
                        {"refresh_token", refresh_token},
                        {"scope", MS_SCOPE}},
                       "access_token");
}

std::string _ms_canjear_codigo(const ordered_json& p, const std::string& code) {
    // value gives "" for an absent member but throws a JSON type error when the member holds
    // another type, so p must store these as strings. The verifier lets the platform match this
    // exchange to the PKCE challenge of the same sign-in.
    return pedir_token(p.value("tenant", ""),
                       {{"client_id", client_id_o_fallo(p.value("client_id", ""))},
                        {"grant_type", "authorization_code"},
                        {"code", code},
                        {"redirect_uri", _ms_redirect()},
                        {"code_verifier", p.value("verifier", "")},
                        {"scope", MS_SCOPE}},
                       "refresh_token");
}

void _ms_purgar_vencidos(double ahora) {
    for (auto* mapa : {&STATE.ms_pending, &STATE.ms_result})
        for (auto it = mapa->begin(); it != mapa->end();) {
            auto t = it->second.find("_t");
            // An entry without a numeric _t counts as expired, since its age could never be
            // computed and it would stay for good. With _t at 1000 an entry is kept at 1900 and
            // dropped at 1901.
            bool vencido =
                t == it->second.end() || !t->is_number() || ahora - t->get<double>() > MS_VIGENCIA;
            // erase invalidates the erased iterator, so the loop goes on from the one it returns.
            it = vencido ? mapa->erase(it) : std::next(it);
        }
}

}  // namespace velarix
