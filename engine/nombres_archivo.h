// File and entry names made safe from what documents, mail and the page call their files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

// The last component of a path written with "/" or "\\".
std::string_view _nombre_base(std::string_view ruta);

// The extension of a path's last component in lower case, with its dot (".pdf"); empty when it
// has none or the name is only dots and an extension (".pdf", "..pdf").
std::string _extension_archivo(std::string_view ruta);

// Each character that no common file system allows in a name (< > : / \ | ? * ") becomes
// "_", and with tambien_control every control character too.
std::string _nombre_sin_reservados(std::string nombre, bool tambien_control);

// Every character outside [A-Za-z0-9._-] becomes one "_" (a letter of several bytes too).
std::string _nombre_ascii_seguro(const std::string& nombre);

// An entry path safe for any extractor: backslashes become "_", empty, "." and ".." segments
// are dropped.
std::string _ruta_zip_segura(const std::string& ruta);

// Names made unique in list order, ignoring case: the second "a.pdf" becomes "a (2).pdf".
std::vector<std::string> _nombres_unicos(const std::vector<std::string>& nombres);

}  // namespace velarix
