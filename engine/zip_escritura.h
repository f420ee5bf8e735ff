// ZIP archives written in memory (libzip).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace velarix {

// A whole ZIP in memory from (name, content) members, compressed with Deflate at the default
// level or stored. No members gives the 22-byte end record alone. Throws on a writer failure;
// a member that cannot be added is left out and counted in omitidos when given.
std::string _zip_en_memoria(const std::vector<std::pair<std::string, std::string>>& miembros,
                            bool comprimir, int* omitidos = nullptr);

}  // namespace velarix
