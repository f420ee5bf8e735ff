// The engine's tolerant DTE reader: one JSON file in, one DocumentoDte record out.
#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A DocumentoDte: the flat record of one purchase-side document, 41 keys in the engine's order.
using DocumentoDte = ordered_json;

// Reads the bytes of one DTE JSON file (UTF-8 with or without a byte-order mark, Windows-1252
// or Latin-1; glued to the tax authority's answer, wrapped in an envelope, flat, or buried in
// other JSON) into its record, whose jsonFile is fname and whose jsonData is the root as
// read. A file that is not a readable DTE gives null. Every finding goes to the operation log
// through _log, each line naming fname. Keeps no state and may run on many threads at once;
// never throws.
DocumentoDte _parse_dte_json(std::string_view data_bytes, std::string_view fname);

}  // namespace velarix
