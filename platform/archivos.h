// File-system operations the engine needs beyond what std::filesystem offers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

// A file's size and time of its last change, enough to tell that it was written again.
struct SelloArchivo {
    long long tam = 0;
    long long segundos = 0;
    long long nanos = 0;
};

// The stamp of the file at ruta (followed through links); nothing when it cannot be looked at.
std::optional<SelloArchivo> _sello_archivo(const std::string& ruta);

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> _leer_archivo(const std::string& ruta);

// Creates one folder readable by its owner only (mode 0700). True when it exists as a folder
// afterwards, also when it was there already (its mode is then left alone).
bool _crear_carpeta_privada(const std::string& ruta);

// Writes the bytes to a new file of that path, created exclusively and never through a link;
// false when the file exists, the path is a link, or any write fails (what was written is
// then removed).
bool _escribir_archivo_nuevo(const std::string& ruta, std::string_view bytes);

// Writes the bytes to a temporary name beside ruta and renames it over ruta, so that ruta
// holds either its former content or the whole new one; a link at ruta is replaced, never
// followed. False on any failure (the temporary file is removed).
bool _escribir_archivo_atomico(const std::string& ruta, std::string_view bytes);

// Every temporary file or folder the archive makes begins with this: a name the archive
// cleans can never begin with a dot, so no archived name looks like one.
inline constexpr std::string_view PREFIJO_TEMPORAL = ".velarix-";

// The name is one of those temporary files or folders (walks pass them over).
bool _es_temporal(std::string_view nombre);

// Makes a new private folder with a unique name beginning with the temporary prefix and
// prefijo inside dir; "" when it cannot.
std::string _carpeta_temporal_en(const std::string& dir, const std::string& prefijo);

// Swaps two existing paths in one step; false when the file system cannot (nothing moved).
bool _intercambiar_rutas(const std::string& a, const std::string& b);

// Bytes that the file system holding ruta still lets this user write; nothing when it cannot
// tell. VELARIX_PRUEBA_ESPACIO_LIBRE (tests only: a figure in bytes) answers in its place, so
// that a full disk can be shown without filling one.
std::optional<std::uint64_t> _espacio_libre(const std::string& ruta);

}  // namespace velarix
