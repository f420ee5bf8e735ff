// ZIP archives written in memory (libzip), for the file routes' downloads and the archive's
// exports and backups.
#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace velarix {

struct MiembroZip {
    std::string nombre;  // "/" between parts; UTF-8 (flagged as such only when not ASCII)
    std::string datos;
    std::optional<std::time_t> fecha = std::nullopt;  // the time of writing when none
};

// The whole archive, members compressed with Deflate at the default level or stored; with no
// member the 22-byte end record alone. Throws std::runtime_error when libzip fails to write
// it. A member that cannot be added fails the whole archive, or, when omitidos is given, is
// left out and counted there.
std::string _zip_escribir(const std::vector<MiembroZip>& miembros, bool comprimir = true,
                          int* omitidos = nullptr);

}  // namespace velarix
