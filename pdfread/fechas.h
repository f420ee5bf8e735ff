// Candidate issue dates in the text of a PDF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

// Dates as aaaa-mm-dd, most probable first.
std::vector<std::string> _fechas_candidatas(std::string_view texto);

}  // namespace velarix
