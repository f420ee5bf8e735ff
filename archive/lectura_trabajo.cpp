/*
 * Reads back the unarchived work of one key, which may lie on disk as a single file or as a folder
 * of pieces, and answers with JSON text in either case. The form is decided first, from what
 * exists and which is newer, and the matching reader then builds the reply. Failures come back as
 * a reply with "ok" false and a message.
 */
#include "archive/lectura_trabajo.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "archive/tramos_trabajo.h"
#include "engine/claves_json.h"
#include "engine/json_acotado.h"
#include "engine/json_texto.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* SIN_TRABAJO = "No hay trabajo sin archivar de ese período.";
constexpr const char* DANADO =
    "El trabajo sin archivar de ese período está dañado y no se puede leer.";

// The reply of "leer" for a copy kept in pieces, as text: the pieces go into it one by one, so
// that no more than the reply and one piece is held at a time.
std::string leer_tramos(const fs::path& carpeta, const ClaveTrabajo& c) {
    const std::string dir = carpeta.string();
    const auto indice = _tramos_leer_indice(dir);
    if (!indice) return _texto_json({{"ok", false}, {"mensaje", DANADO}});
    // Validation comes before any text is written, because the counts and the list of damaged
    // pieces stand ahead of the work in the reply. The same result then drives both appends below,
    // so what is announced and what is appended rest on one check.
    const Ensamblado e = _tramos_validar(dir, *indice);
    ordered_json r = {{"ok", true}};
    for (const char* k : {"nit", "anio", "mes", "contribuyente", "guardado"})
        r[k] = _valor_de(indice->cabecera, k);
    r["compras"] = e.compras;
    r["ventas"] = e.ventas;
    r["perfil"] = c.perfil;
    if (!e.malos.empty()) {
        std::string lista;
        for (long long n : e.malos) lista += (lista.empty() ? "" : ", ") + std::to_string(n);
        r["mensaje"] =
            "Una parte del trabajo sin archivar de ese período está dañada y se dejó "
            "fuera (tramos " +
            lista + ").";
    }
    std::string texto = _texto_json(r);
    // There is always a brace to remove, since the object holds at least "ok"; the last line of
    // the function puts it back.
    texto.pop_back();  // the closing brace: the work goes after the last member
    // The reply's room taken once: grown as it fills it would be copied again and again.
    texto.reserve(texto.size() + e.bytes + indice->otros.size() + 64);
    texto += ", \"trabajo\": {\"version\": 1, \"docs\": [";
    // The flag picks the list: false appends the "docs" records, true the "ventas".
    _tramos_anexar(dir, *indice, e, false, texto);
    texto += "], \"ventas\": [";
    _tramos_anexar(dir, *indice, e, true, texto);
    texto += ']';
    const std::string_view otros = indice->otros;
    // The index's other members are spliced in without their outer braces: `{"a": 1}` adds `, "a":
    // 1`. An empty `{}` is skipped, as it would leave a comma with nothing after it.
    if (otros.size() > 2 && otros.front() == '{' && otros.back() == '}') {
        texto += ", ";
        texto += otros.substr(1, otros.size() - 2);
    }
    texto += "}}";
    return texto;
}

// The single file holds two JSON objects: the header on its first line and the work in everything
// after the first newline.
std::string leer_entera(const fs::path& ruta, const ClaveTrabajo& c) {
    std::optional<std::string> bytes;
    if (_trab_archivo_propio(ruta.string())) bytes = _leer_archivo(ruta.string());
    if (!bytes) return _texto_json({{"ok", false}, {"mensaje", SIN_TRABAJO}});
    const std::size_t fin = bytes->find('\n');
    ordered_json cabecera, trabajo;
    // The newline test must come first, since both cuts depend on its position. A file that ends
    // right at the newline leaves an empty work text, which does not parse and is reported as
    // damaged.
    if (fin == std::string::npos ||
        !_parse_json(_utf8_seguro(std::string_view(*bytes).substr(0, fin)), cabecera) ||
        !cabecera.is_object() ||
        !_parse_json(_utf8_seguro(std::string_view(*bytes).substr(fin + 1)), trabajo) ||
        !trabajo.is_object())
        return _texto_json({{"ok", false}, {"mensaje", DANADO}});
    // The raw bytes are released before the reply is built, so they are not held beside the parsed
    // work and its text.
    bytes.reset();
    ordered_json r = {{"ok", true}};
    for (const char* k : {"nit", "anio", "mes", "contribuyente", "guardado", "compras", "ventas"})
        r[k] = _valor_de(cabecera, k);
    r["perfil"] = c.perfil;
    r["trabajo"] = std::move(trabajo);
    return _texto_json(r);
}

}  // namespace

bool _trab_carpeta_propia(const std::string& ruta) {
    std::error_code ec;
    return fs::symlink_status(ruta, ec).type() == fs::file_type::directory;
}

// When both forms exist, the single file wins only if its time is strictly later than the index's.
// Equal times, or a time that cannot be read, give the pieces. A folder without an index does not
// count as a copy.
FormaTrabajo _trab_forma(const std::string& carpeta_datos, const ClaveTrabajo& c) {
    const fs::path dir = carpeta_datos;
    const fs::path entera = dir / c.archivo();
    const fs::path carpeta = dir / c.carpeta();
    const bool hay_entera = _trab_archivo_propio(entera.string());
    const bool hay_tramos =
        _trab_carpeta_propia(carpeta.string()) && _tramos_hay_indice(carpeta.string());
    if (hay_entera && hay_tramos) {
        std::error_code e1, e2;
        const auto t_entera = fs::last_write_time(entera, e1);
        const auto t_tramos = fs::last_write_time(_tramos_indice_ruta(carpeta.string()), e2);
        return !e1 && !e2 && t_entera > t_tramos ? FormaTrabajo::entera : FormaTrabajo::tramos;
    }
    return hay_tramos   ? FormaTrabajo::tramos
           : hay_entera ? FormaTrabajo::entera
                        : FormaTrabajo::ninguna;
}

// With no copy at all the single-file reader is still called; its own check finds no file and
// gives the "no work" reply.
std::string _trab_leer_copia(const std::string& carpeta_datos, const ClaveTrabajo& c) {
    const fs::path dir = carpeta_datos;
    if (_trab_forma(carpeta_datos, c) == FormaTrabajo::tramos)
        return leer_tramos(dir / c.carpeta(), c);
    return leer_entera(dir / c.archivo(), c);
}

}  // namespace velarix
