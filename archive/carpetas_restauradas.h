// Where a restore puts each taxpayer folder of a backup: under its own name, unless the folder
// of that name here is another taxpayer's (its owner record, or without one its saved months,
// name other NITs than the backup's folder does); then beside it, in the folder a save of the
// backup's NIT would use, so that no restore hands a folder, or its months, to another NIT.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/titular.h"
#include "engine/zip_lectura.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;

class CarpetasRestauradas {
  public:
    // `partes`: the cleaned path parts below "Archivo/" of each archive entry of the backup,
    // with `indices` its entry number in the ZIP; an entry of two parts or more lies in a
    // taxpayer folder. The backup's owner records and, only where they are needed, its saved
    // months are read through `leer`, each at most `maximo` bytes. Decides every folder before
    // anything is written, from the archive root as it is.
    CarpetasRestauradas(const std::vector<std::vector<std::string>>& partes,
                        const std::vector<std::size_t>& indices, const LectorZip& leer,
                        std::size_t maximo);

    // The folder the backup's taxpayer folder `copia` goes to; "" when none may take it.
    std::string carpeta(const std::string& copia) const;

    // One {"copia", "carpeta", "nit", "nitEquipo"} per folder put beside the one of its name.
    ordered_json apartes() const;

  private:
    struct Grupo {
        std::string nombre;
        std::vector<std::size_t> registros;  // entries of its owner record, in ZIP order
        std::vector<std::size_t> sesiones;   // entries of its months' saved state
        bool leido = false;
        std::string registro;
        std::set<std::string> nits_sesiones;
        std::string destino;
    };

    const LectorZip& leer_;
    std::size_t maximo_;
    std::vector<Grupo> grupos_;
    std::map<std::string, std::size_t> por_nombre_;
    // The folders decided so far, with the groups that go into each.
    std::map<std::string, std::vector<std::size_t>> decididas_;
    ordered_json apartes_ = ordered_json::array();

    void leer_identidad(Grupo& g);
    std::set<std::string> nits(Grupo& g);
    TitularCarpeta vista(const std::string& nombre);
    void decidir(Grupo& g);
};

}  // namespace velarix
