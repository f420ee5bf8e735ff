// The mailbox download of one account: opens the mailbox (IMAP, or Microsoft Graph with an
// access token) and walks it over the date window.
#pragma once
#include <optional>
#include <string>

#include "mail/imap.h"
#include "download/recorrido.h"

namespace velarix {

// The count of new documents. Failures to open the mailbox, of the folder list, a search or
// the logout leave it with their text (the invalidation clean-up has run by then).
long long descargar_cuenta(const std::string& usuario, const std::string& password,
                           Fecha fecha_desde, Fecha fecha_hasta, bool solo_dte, bool todas_carpetas,
                           const std::string& host = HOST_IMAP_GOOGLE,
                           const std::string& port = "993",
                           const std::optional<std::string>& oauth_token = std::nullopt,
                           const std::optional<std::string>& graph_token = std::nullopt,
                           bool incluir_enviados = false);

}  // namespace velarix
