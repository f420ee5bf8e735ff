// A Microsoft 365 / Outlook mailbox read through the Microsoft Graph mail API, behind the same
// ConexionCorreo as an IMAP mailbox: search lists the window's messages, fetch rebuilds one
// message with its file attachments as MIME bytes.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mail/conexion_correo.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The Graph v1.0 endpoint: VELARIX_GRAPH_URL, else https://graph.microsoft.com/v1.0.
std::string _graph_base();

// One GET of url with "Authorization: Bearer token", 60 s; the body parsed as JSON. Throws
// ErrorCorreo on a status outside 200-299 (its code and reason phrase), a network or TLS
// failure, the time-out, a body that is not UTF-8 JSON.
ordered_json _graph_get(const std::string& url, const std::string& token);

class GraphIMAP : public ConexionCorreo {
  public:
    using Getter = std::function<ordered_json(const std::string& url, const std::string& token)>;

    GraphIMAP(std::string usuario, std::string token, std::chrono::year_month_day fecha_desde,
              std::chrono::year_month_day fecha_hasta, bool todas_carpetas = false,
              bool incluir_enviados = false, Getter get = _graph_get);

    RespuestaCorreo list() override;  // ("OK", []): the walk reads the inbox alone
    bool lista_carpetas() const override { return false; }
    RespuestaCorreo select(const std::string& carpeta, bool readonly = true) override;
    // Lists the messages received from midnight UTC of desde to midnight UTC after hasta,
    // following @odata.nextLink (60 pages at most) only while it stays on the API's own
    // scheme, host and port: another link ends the search with an error.
    RespuestaCorreo search(const std::optional<std::string>& charset,
                           const std::string& criterio) override;
    // num: a number of the last search; q is ignored. ("OK", [(num, the MIME message)]).
    RespuestaCorreo fetch(const std::string& num, const std::string& q) override;
    // adelantar_fetch keeps the contract's default and ignores the hint: each fetch is its own
    // GETs, made when the walk asks for the message.
    RespuestaCorreo close() override;
    RespuestaCorreo logout() override;

    std::string usuario;
    std::string token;
    std::chrono::year_month_day desde;
    std::chrono::year_month_day hasta;
    bool todas;
    std::vector<ordered_json> msgs;

  private:
    Getter get_;
};

// The MIME message fetch answers for one Graph message, its summary and its attachment list
// (null when none was asked for).
std::string _mensaje_mime(const ordered_json& mensaje, const ordered_json& resumen,
                          const ordered_json& adjuntos);

}  // namespace velarix
