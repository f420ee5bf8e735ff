// The listing of the whole archive that the page's explorer draws: taxpayers, years, months,
// and in each month the files of its three subfolders with one level of child folders.
#pragma once
#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// {"ok": true, "base": the archive root, "arbol": [{"contribuyente", "anios": [{"anio",
// "meses": [{"mes", "subs": [{"nombre", "archivos": [{"nombre", "tam"}], "hijos": [{"nombre",
// "archivos"}]}] x3, "total", "peso"}]}]}]}. Names as the disk gives them, taxpayers and files
// ascending, years and months descending (code point order). Links are not followed; a folder
// that cannot be read is left out and the walk goes on.
ordered_json _arch_arbol();

}  // namespace velarix
