// The archive store: writing a taxpayer's month, asking whether it is archived, reading its
// work state back, deleting it and showing a folder.
#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Items a "guardar" takes; the rest are left out and counted in "omitidos".
inline constexpr std::size_t MAX_ITEMS_ARCHIVO = 1200;

// Replaces the month with the items ({carpeta, nombre, datos}). Every item is decoded and
// written into a folder of its own inside the archive root first, which then takes the
// month's place in one step: a refused or failed save leaves the month as it was.
// {"ok": true, "carpeta", "escritos", "fallos": [], "omitidos"} on success;
// {"ok": false, "mensaje": "Datos del período incorrectos."} for unusable period data;
// {"ok": false, "mensaje", "carpeta", "escritos": [], "fallos": every item's name, "omitidos"}
// when an item cannot be decoded or written (when the disk gives out, mensaje names those same
// files).
// With the taxpayer's NIT digits the month goes to the folder that NIT owns or may claim
// (archive/titular.h), and a taxpayer folder made or found without an owner record gets one.
// Without a NIT, a folder that an owner record or its saved months give to a NIT is refused
// with a message that names that NIT, and nothing is written.
ordered_json _arch_guardar(const ordered_json& contrib, const ordered_json& anio,
                           const ordered_json& mes, const ordered_json& archivos,
                           const std::string& nit = "");

// {"ok": true, "existe", "archivos": the month's files as the listing counts them, "carpeta"}.
ordered_json _arch_existe(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, const std::string& nit = "");

// {"ok": true, "sesion": the month's _sesion.json parsed} or {"ok": false, "mensaje"}.
ordered_json _arch_sesion(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, const std::string& nit = "");

// Removes the month folder (links are removed, never followed): {"ok": true} or
// {"ok": false, "mensaje": "No se encontró esa carpeta."}.
ordered_json _arch_borrar(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, const std::string& nit = "");

// Shows ruta when it is a folder inside the archive, else the archive root.
ordered_json _arch_abrir(const ordered_json& ruta);

}  // namespace velarix
