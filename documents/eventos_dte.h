// Event files of the tax authority that travel beside DTEs and are none themselves.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

// A contingency event: an issuer's notice of the documents it sent late while it could not
// reach the authority (its list detalleDTE and its reason motivo), without a body or a summary
// of its own. It names documents but is none.
bool _es_evento_contingencia(const nlohmann::ordered_json& obj);

// The log line that names a contingency event file, which is taken into nothing.
void _anotar_evento_contingencia(const std::string& fn);

}  // namespace velarix
