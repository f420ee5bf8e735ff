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

// The largest body one request takes (a month kept in pieces may well be larger in all); a
// larger one is refused before it is read as JSON.
inline constexpr std::size_t MAX_TRABAJO_BYTES = 64u * 1024u * 1024u;

// The data folder's "Trabajo sin archivar", readable by the user only, created when missing.
std::string _trab_dir();

// Every request names its copy by "nit" (the NIT's digits), or, for a taxpayer without one, by
// "perfil" (the page's id of its profile: printable ASCII, at most 64 characters; none gives
// the key "sin-nit"), "anio" and "mes"; and the page's window by "ventana" (at most 64
// characters). A copy that another open window holds is refused with {"ok": false, "ocupado":
// true, "mensaje"}.

// Replaces the saved work of that taxpayer and period with "trabajo" (an object: the page's
// lists), written whole or not at all, and the window holds it from then on; a copy of the key
// kept in pieces goes.
// {"ok": true, "compras", "ventas"}; {"ok": false, "mensaje"} for unusable data or a failed
// write (what was saved before then stays).
ordered_json _trab_guardar(const ordered_json& pedido);

// The copy can also be kept in pieces ("tramos") of a series ("serie": 1 to 64 letters,
// digits, "_" or "-"), numbered 0 to TRAMO_MAX, so that a change of the month writes only the
// pieces it touched:

// Writes piece "tramo" of "serie" with its "docs" and "ventas" whole or not at all (both
// empty: the piece is removed), and the window holds the copy from then on. A piece that the
// index of the series names is part of the copy at once; any other waits for an index.
// {"ok": true}; {"ok": false, "mensaje"} as above.
ordered_json _trab_tramo(const ordered_json& pedido);

// Makes the pieces "tramos" (a list of numbers, in order) of "serie", with "saldos" and
// "bandejaMH" when given, the copy of the key, its header keeping "meses" (the records counted
// by "aaaa-mm", whole numbers above 0, at most 120 months; other entries left out) when given; then
// removes the other pieces of the key and a copy of the same key written whole by _trab_guardar.
// Until then the earlier copy stays.
// {"ok": true, "compras", "ventas"} as counted from the pieces; {"ok": false, "mensaje"} for
// a piece it names that is not there (nothing changes then).
ordered_json _trab_indice(const ordered_json& pedido);

// The reply as JSON text: {"ok": true, "nit", "anio", "mes", "contribuyente", "guardado",
// "compras", "ventas", "perfil", "trabajo"}, or {"ok": false, "mensaje"} when there is none or
// it cannot be read. For a copy in pieces "trabajo" is {"version": 1, "docs", "ventas",
// "saldos"?, "bandejaMH"?}, put together one piece at a time; a piece that is not whole is
// left out and named in a "mensaje" beside "ok": true.
std::string _trab_leer(const ordered_json& pedido);

// {"ok": true, "trabajos": [{"nit", "perfil", "anio", "mes", "contribuyente", "guardado",
// "compras", "ventas", "ocupado", "meses"?}, ...]} sorted by file name ("meses" for a copy whose
// index counted its records by month); "ocupado" is true where a window
// other than the request's holds the copy. Files that are not whole are left out, and the
// temporary file of a save that never ended is removed.
ordered_json _trab_lista(const ordered_json& pedido);

// Removes that saved work (in either form) and the window's hold on it; {"ok": true, "descartado":
// whether there was one}.
ordered_json _trab_descartar(const ordered_json& pedido);

// The window renews its hold on that copy; without "anio" it lets go of every copy it holds
// (the window is closing). {"ok": true}, or refused as above.
ordered_json _trab_latido(const ordered_json& pedido);

}  // namespace velarix
