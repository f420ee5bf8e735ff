// Whose a taxpayer folder of the archive is: the record "_titular.json" in it names the
// taxpayer's NIT, so that two taxpayers whose names clean to one folder never share it. A folder
// written before folders recorded their owner is known by the NITs its saved months name.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The owner record's file name, at the root of a taxpayer folder.
inline constexpr const char* ARCHIVO_TITULAR = "_titular.json";

// The NIT digits a stored record names (archive/nit.h); a value that is no NIT names nobody ("").
std::string _arch_nit(const ordered_json& nit);

// The NIT digits the owner record of the taxpayer folder dir names; "" when the folder has
// none (an archive written before folders recorded their owner) or it cannot be read.
std::string _arch_titular_de(const std::string& dir);

// The NIT digits an owner record's text names, "" for none.
std::string _arch_nit_de_registro(std::string_view texto);

// The NIT digits the top-level "nit" of a saved month's work state names, "" for none or a
// text that is no work state. Reads no further than that member.
std::string _arch_nit_de_sesion(std::string_view texto);

// Who a taxpayer folder is for. With an owner record, its NIT alone; without one, every NIT
// the saved months ("_sesion.json" of each year and month folder) name, and none means anyone.
struct TitularCarpeta {
    bool existe = false;
    std::string registro;            // the owner record's NIT, "" without a readable one
    std::set<std::string> sesiones;  // read only when there is no owner record

    // The NITs the folder is known by: the owner record's, else its saved months'.
    std::set<std::string> nits() const;
    // Whether a save of this NIT ("" for none) may write into it: a missing folder, the owner
    // record's NIT, or without a record a NIT its months name, or any when they name none.
    bool admite(const std::string& nit) const;
};

TitularCarpeta _arch_titular_carpeta(const std::string& dir);

// How a caller sees the taxpayer folder of a given name (a restore counts what it has
// decided so far); by default the disk under the archive root.
using VistaTitular = std::function<TitularCarpeta(const std::string& nombre)>;

// The taxpayer folder name for a taxpayer and its NIT digits, among the cleaned name (90
// characters), the name followed by the NIT, then by the NIT and " (2)", " (3)"… all within 90
// characters: the one whose owner record names the NIT, else the first that admits it; "" when
// none does. Without a NIT, the cleaned name, as always.
std::string _arch_carpeta_contrib(const ordered_json& contrib, const std::string& nit,
                                  const VistaTitular& vista = {});

// Every taxpayer folder of the NIT, the one its new months go to first: the folder the name
// gives (`_arch_carpeta_contrib`) when it is the NIT's (its owner record or saved months name
// it), then each folder under the archive root whose owner record names the NIT, wherever it
// lies and whatever it is called (renamed by hand, or left by a profile of another name), the
// one with the newest month first (by name among equals), then the folder the name gives when
// it names nobody. When none is the NIT's, or there
// is no NIT, the folder the name gives alone; nothing when that is "". A month of the
// taxpayer is read from the first of them that holds it.
std::vector<std::string> _arch_carpetas_nit(const ordered_json& contrib, const std::string& nit);

// Writes the owner record of the taxpayer folder dir when it has none; an existing one is kept.
void _arch_fijar_titular(const std::string& dir, const std::string& nit,
                         const ordered_json& contrib);

// The NITs of a folder for a message: "06140101901011" or "06140101901011, 06140202902022".
std::string _arch_nits_texto(const std::set<std::string>& nits);

}  // namespace velarix
