// Showing a folder of the archive or the backups in the system's file manager.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Creates the folder when missing, then starts the file manager on it (the system's opener, from an
// argument list, without a shell and without waiting; the child is reaped). Answers
// {"ok", "mensaje" (only when ok is false), "carpeta": ruta as given}.
ordered_json _abrir_carpeta(const std::string& ruta);

}  // namespace velarix
