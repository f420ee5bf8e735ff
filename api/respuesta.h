// What an action route answers, and how it reads its body.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// One JSON reply: the value and its HTTP status. The router writes it through Handler::_json.
struct RespuestaJson {
    ordered_json valor;
    int codigo = 200;
};

// An action route: takes the whole request body as read by the router.
using RutaPost = RespuestaJson (*)(const std::string& cuerpo);

// Parses a body as JSON text in UTF-8. With vacio_es_objeto an empty body is {}, otherwise an
// empty body is a parse failure. Throws std::exception with the failure's text.
ordered_json _cuerpo_json(const std::string& cuerpo, bool vacio_es_objeto);

// The value when it is a JSON object; throws otherwise, as a route's first key look-up would.
const ordered_json& _objeto(const ordered_json& v);

}  // namespace velarix
