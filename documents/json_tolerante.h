// Tolerant reading of DTE JSON text: documents glued to the tax authority's answer and seal,
// loose pairs after the document, text around it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

struct LecturaTolerante {
    ordered_json valor;                // the value read, or null
    std::optional<std::string> sello;  // a reception seal found beside it
};

// Reads a DTE JSON text (UTF-8) tolerantly: the whole text when it is JSON (any kind of
// value, no seal); else glued objects, giving the first that carries a DTE and the last
// seal of more than five characters among them; else the first balanced object and a seal
// found by pattern in the text after it. A text that none of these reads is tried once more
// mended by _json_reparado. Nothing readable gives (null, no seal). Keeps no state, never
// throws.
LecturaTolerante _json_dte_tolerante(std::string_view txt);

// The text with two slips of issuing systems mended, outside strings: a member whose value is
// missing ("clave": , or "clave": }) gets null, and a comma just before a closing brace or
// bracket goes. Nothing when the text has neither.
std::optional<std::string> _json_reparado(std::string_view txt);

// Why a text is not JSON, in words for the log: empty, or where the reading stopped.
std::string _motivo_json_ilegible(std::string_view txt);

// The first balanced {...} of the text, parsed, and the text after it (a view into txt);
// (null, empty) when there is none or it is not JSON.
std::pair<ordered_json, std::string_view> _primer_objeto_json(std::string_view txt);

}  // namespace velarix
