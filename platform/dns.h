// Name look-ups that the system's resolver answers (on Windows the nslookup command would).
#pragma once
#include <string>
#include <vector>

namespace velarix {

// The mail exchangers of dominio, in the order of the answer, as the resolver writes them
// (no trailing dot). Asks the system's name servers, or only VELARIX_DNS ("127.0.0.1:PORT")
// when set. Gives up after about segundos; every failure gives the empty list.
std::vector<std::string> _consultar_mx(const std::string& dominio, double segundos);

}  // namespace velarix
