// Folder and file names made from values that arrive in requests and backups.
#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A name free of the characters a folder or file name cannot hold, of at most maxlen
// characters: unset values are the empty text and other values their text form; trimmed;
// backslash, slash, colon, * ? " < > | and every control character become "-"; runs of white
// space one blank; blanks and dots at both ends removed, also after the cut. "Sin nombre" when
// nothing is left. A cleaned name cleans to itself.
std::string _arch_limpio(const ordered_json& nombre, std::size_t maxlen = 90);

}  // namespace velarix
