// What a route answers, and how an action route reads its body.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A complete reply as a route builds it: status, the route's own headers in order, body.
// The server adds the status line and the Server and Date headers and writes it.
// sin_respuesta: end the request without writing anything (the connection is just closed).
struct Respuesta {
    int codigo = 200;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::string cuerpo;
    bool sin_respuesta = false;
    // Runs once the reply has been written (the quit route's exit timer starts there).
    std::function<void()> despues;
};

// The JSON reply of Handler::_json: the value in the engine's wire form (", " and ": ",
// UTF-8 letters as themselves), Content-Type "application/json; charset=utf-8" and
// Content-Length; status 500 with {"error": "serializacion", ...} when it cannot be written.
Respuesta _json(const ordered_json& obj, int code = 200);

// A status with no header of its own and no body (the 404 and 403 rules).
Respuesta _vacia(int code);

// An action route: takes the whole request body as read by the router.
using RutaPost = Respuesta (*)(const std::string& cuerpo);

// Parses a body as JSON text in UTF-8. With vacio_es_objeto an empty body is {}, otherwise an
// empty body is a parse failure. Throws std::exception with the failure's text.
ordered_json _cuerpo_json(const std::string& cuerpo, bool vacio_es_objeto);

// The value when it is a JSON object; throws otherwise, as a route's first key look-up would.
const ordered_json& _objeto(const ordered_json& v);

// The "accion" of an action route's request object; empty when it is not a text.
std::string _accion_de(const ordered_json& o);

// An action route's reply to an action it does not know.
Respuesta _accion_no_reconocida();

}  // namespace velarix
