// The work of a period that has not been archived yet: the page's registers as they stand,
// kept in the data folder beside the archive (never inside it, so no listing counts it as an
// archived month), one file per taxpayer and period, so that a reload, a closed window or a
// browser that died can offer it back.
#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The largest request body a save takes; a larger one is refused before it is read as JSON.
inline constexpr std::size_t MAX_TRABAJO_BYTES = 64u * 1024u * 1024u;

// The data folder's "Trabajo sin archivar", readable by the user only, created when missing.
std::string _trab_dir();

// Replaces the saved work of that taxpayer (the NIT's digits; none gives the key "sin-nit")
// and period with `trabajo` (an object: the page's lists), written whole or not at all.
// {"ok": true, "compras", "ventas"}; {"ok": false, "mensaje"} for unusable data or a failed
// write (what was saved before then stays).
ordered_json _trab_guardar(const ordered_json& nit, const ordered_json& anio,
                           const ordered_json& mes, const ordered_json& contribuyente,
                           const ordered_json& trabajo);

// {"ok": true, "nit", "anio", "mes", "contribuyente", "guardado", "compras", "ventas",
// "trabajo"}, or {"ok": false, "mensaje"} when there is none or it cannot be read.
ordered_json _trab_leer(const ordered_json& nit, const ordered_json& anio, const ordered_json& mes);

// {"ok": true, "trabajos": [{"nit", "anio", "mes", "contribuyente", "guardado", "compras",
// "ventas"}, ...]} sorted by taxpayer and period; files that are not whole are left out, and
// the temporary file of a save that never ended is removed.
ordered_json _trab_lista();

// Removes that saved work; {"ok": true, "descartado": whether there was one}.
ordered_json _trab_descartar(const ordered_json& nit, const ordered_json& anio,
                             const ordered_json& mes);

}  // namespace velarix
