/*
 * Picks the mailbox connection for one account and hands it to the shared walk, which sees only
 * the ConexionCorreo interface. The connection lives until the walk returns or throws.
 */
#include "download/descarga.h"

#include <memory>

#include "mail/graph_imap.h"

namespace velarix {

// A Graph token that is present but empty counts as none and leads to IMAP with the password. The
// unnamed token parameter is not used.
long long descargar_cuenta(const std::string& usuario, const std::string& password,
                           Fecha fecha_desde, Fecha fecha_hasta, bool solo_dte, bool todas_carpetas,
                           const std::string& host, const std::string& port,
                           const std::optional<std::string>&,
                           const std::optional<std::string>& graph_token, bool incluir_enviados) {
    std::unique_ptr<ConexionCorreo> conn;
    if (graph_token && !graph_token->empty())
        conn = std::make_unique<GraphIMAP>(usuario, *graph_token, fecha_desde, fecha_hasta,
                                           todas_carpetas, incluir_enviados);
    else
        conn = conectar_imap(usuario, password, host, port);
    return _recorrer_buzon(*conn, usuario, fecha_desde, fecha_hasta, solo_dte, todas_carpetas,
                           incluir_enviados);
}

}  // namespace velarix
