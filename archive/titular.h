// Whose a taxpayer folder of the archive is: the record "_titular.json" in it names the
// taxpayer's NIT, so that two taxpayers whose names clean to one folder never share it.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The owner record's file name, at the root of a taxpayer folder.
inline constexpr const char* ARCHIVO_TITULAR = "_titular.json";

// The digits of a NIT as the page sends it ("0614-010190-101-1" gives "06140101901011"); ""
// for an unset value or one without digits.
std::string _arch_nit(const ordered_json& nit);

// The NIT digits the owner record of the taxpayer folder dir names; "" when the folder has
// none (an archive written before folders recorded their owner) or it cannot be read.
std::string _arch_titular_de(const std::string& dir);

// The taxpayer folder name for a taxpayer and its NIT digits: the name cleaned to 90
// characters, unless that folder belongs to another NIT; then the name followed by the NIT,
// within the same 90 characters. Without a NIT, the cleaned name, as always.
std::string _arch_carpeta_contrib(const ordered_json& contrib, const std::string& nit);

// Writes the owner record of the taxpayer folder dir when it has none; an existing one is kept.
void _arch_fijar_titular(const std::string& dir, const std::string& nit,
                         const ordered_json& contrib);

}  // namespace velarix
