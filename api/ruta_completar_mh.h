// POST "/api/completar-mh": the engine's side of the tax authority's document look-up, in three
// modes: the manual look-up of one typed code and date; the key-only reading of PDF and image
// files, which renders each PDF's first page for the page's QR reader and looks nothing up;
// and the completion of a batch of files, looked up one after the other with a pause between
// them, stopping after three refusals.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "api/respuesta.h"

namespace velarix {

Respuesta ruta_completar_mh(const std::string& cuerpo);

// Helpers open to the tests.
// File data of an item: the part after the last comma of a data URL or bare base64, decoded
// skipping characters outside the alphabet; nothing when it does not decode.
std::optional<std::string> _datos_de_archivo(const ordered_json& datos);

}  // namespace velarix
