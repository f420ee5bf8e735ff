// The listing of the whole archive that the page's explorer draws: taxpayers, years, months,
// and in each month the files of its three subfolders with one level of child folders.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

struct EntradaArchivo {
    std::string nombre;
    std::filesystem::file_type tipo;
};

// The entries of a folder sorted by name (descending when asked), links and the archive's own
// temporary files left out; nothing when the folder cannot be read.
std::vector<EntradaArchivo> _arch_entradas(const std::filesystem::path& dir, bool descendente);

// The number of files of a month folder as the listing counts them: those of its three
// subfolders and of their child folders.
std::uintmax_t _arch_archivos_mes(const std::filesystem::path& mes_dir);

// {"ok": true, "base": the archive root, "arbol": [{"contribuyente", "anios": [{"anio",
// "meses": [{"mes", "subs": [{"nombre", "archivos": [{"nombre", "tam"}], "hijos": [{"nombre",
// "archivos"}]}] x3, "total", "peso"}]}]}]}. Names as the disk gives them, taxpayers and files
// ascending, years and months descending (code point order). Links are not followed; a folder
// that cannot be read is left out and the walk goes on.
ordered_json _arch_arbol();

}  // namespace velarix
