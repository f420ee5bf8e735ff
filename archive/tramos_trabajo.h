// An unarchived copy kept in numbered pieces of records inside its own folder: each piece is
// written once and again only when one of its records changes, and an index names the pieces
// (of one series, in order) that make the copy, so that no request carries the whole month.
// The caller holds the copy's lock around every call and checks the key, series and numbers.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The highest piece number a series may use.
inline constexpr long long TRAMO_MAX = 999999;

// A regular file at ruta, never a link to one.
bool _trab_archivo_propio(const std::string& ruta);

// The first line of the file at ruta (a regular file, whole to its end of line) read as a JSON
// object, without reading what follows it; nothing otherwise.
std::optional<ordered_json> _trab_primera_linea(const std::string& ruta);

// A series name: 1 to 64 characters of letters, digits, "_" and "-".
bool _serie_valida(std::string_view serie);

// A piece and the records it holds.
struct CuentaTramo {
    long long tramo = 0;
    std::size_t compras = 0;
    std::size_t ventas = 0;
};

// Writes piece `tramo` of `serie` in the folder whole or not at all: `docs` and `ventas` are
// the JSON lists of its records. With both lists empty the piece is removed instead. False
// when the write or removal fails (the piece then stays as it was).
bool _tramo_escribir(const std::string& dir, const std::string& serie, long long tramo,
                     const ordered_json& docs, const ordered_json& ventas);

// The counts that piece carries on disk; nothing when it is missing or not one of ours.
std::optional<CuentaTramo> _tramo_cuenta(const std::string& dir, const std::string& serie,
                                         long long tramo);

// What the index of a folder says: its first line (the copy's header, with "serie" and
// "tramos") and the JSON object of the copy's other members ("saldos", "bandejaMH") as text.
struct IndiceTramos {
    ordered_json cabecera;
    std::string serie;
    std::vector<CuentaTramo> tramos;
    std::string otros = "{}";
};

// The folder's index path, and whether a real file lies there.
std::string _tramos_indice_ruta(const std::string& dir);
bool _tramos_hay_indice(const std::string& dir);

// The index of the folder; nothing when there is none or it is not whole.
std::optional<IndiceTramos> _tramos_leer_indice(const std::string& dir);

// Writes the index whole or not at all; the header's "compras", "ventas", "serie" and
// "tramos" are set from `indice.tramos`. False when the write fails.
bool _tramos_escribir_indice(const std::string& dir, IndiceTramos& indice);

// Removes every piece of the folder that is not one of `quedan` of `serie`, and the temporary
// files of writes that never ended.
void _tramos_podar(const std::string& dir, const std::string& serie,
                   const std::vector<CuentaTramo>& quedan);

// Removes the temporary files of writes that never ended.
void _tramos_limpiar_restos(const std::string& dir);

// A copy in pieces put together one piece at a time. _tramos_validar reads every piece the
// index names whole: the counts and bytes are those of the whole ones, `malos` the numbers of
// the pieces missing or not whole. _tramos_anexar then appends the records of the whole ones,
// in the index's order, to `out` as the items of a JSON list (", " between them, no brackets):
// the sales with `de_ventas`, else the purchases.
struct Ensamblado {
    std::size_t compras = 0;
    std::size_t ventas = 0;
    std::size_t bytes = 0;
    std::vector<long long> malos;
};
Ensamblado _tramos_validar(const std::string& dir, const IndiceTramos& indice);
void _tramos_anexar(const std::string& dir, const IndiceTramos& indice, const Ensamblado& e,
                    bool de_ventas, std::string& out);

}  // namespace velarix
