// The Microsoft sign-in (authorization code with PKCE) and the token refresh.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

extern const char* const MS_SIN_CLIENT_ID;
extern const char* const MS_SCOPE;
// The sign-in cannot start: the engine does not hold its port on [::1], where the browser may
// take "localhost" to another program.
extern const char* const MS_LOCALHOST_AJENO;

// The redirect address: http://localhost on the engine's own port. The identity platform
// takes any port for a loopback redirect of a public client, and the engine holds that port on
// both loopback addresses, so the browser brings the code back to this engine only.
std::string _ms_redirect();

// The identity platform's address: VELARIX_LOGIN_URL, else https://login.microsoftonline.com.
std::string _ms_login_base();

// The application (client) id a sign-in or a refresh uses: the account's own when it has a real
// one, else the setting VELARIX_MS_CLIENT_ID when it holds a GUID; empty when neither does (the
// all-zero placeholder is no id), and the caller then answers MS_SIN_CLIENT_ID.
std::string _ms_client_id(const std::string& propio);

// URL-safe base64 without "=".
std::string b64url(std::string_view bytes);

// n bytes from the system's secure random source.
std::string _bytes_aleatorios(std::size_t n);

// The identity platform's address + "/" + tenant ("common" when empty) + "/oauth2/v2.0/token".
std::string _ms_token_endpoint(const std::string& tenant);

// The access token for a plain refresh token (refresh grant, 30 s). Throws ErrorCorreo with a
// text made only of the status, the reason phrase and the platform's error and
// error_description; a new refresh token in the answer is not kept.
std::string _ms_access_token(const std::string& refresh_token, const std::string& client_id,
                             const std::string& tenant);

// The code exchange of a finished sign-in: the refresh token of the answer. Same failures.
std::string _ms_canjear_codigo(const ordered_json& pendiente, const std::string& code);

// Pending sign-ins and results older than this are dropped, so no page can grow them.
constexpr double MS_VIGENCIA = 15 * 60;

// Drops the expired entries of STATE ms_pending and ms_result; the caller holds STATE_LOCK.
void _ms_purgar_vencidos(double ahora);

}  // namespace velarix
