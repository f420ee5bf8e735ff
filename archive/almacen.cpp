/*
 * Stores, looks up, reloads, deletes and opens the month folders of the archive. A save is all or
 * nothing: the whole month is built in a temporary folder under the archive root and then takes
 * the place of the former one, so a refused item or a failed write leaves the archived month
 * alone. Saving and deleting hold the archive lock while they change the disk; the lookup and the
 * session read do not take it. Results go back as JSON with an "ok" flag.
 */
#include "archive/almacen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "archive/abrir_carpeta.h"
#include "archive/carpetas_archivo.h"
#include "archive/cerrojo.h"
#include "archive/listado.h"
#include "archive/nombres.h"
#include "archive/titular.h"
#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/json_acotado.h"
#include "engine/texto.h"
#include "engine/claves_json.h"
#include "engine/base64.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* DATOS_INCORRECTOS = "Datos del período incorrectos.";
constexpr const char* NO_ENCONTRADA = "No se encontró esa carpeta.";
constexpr const char* SIN_SESION =
    "Ese período se archivó con una versión anterior y no guarda el estado de trabajo.";
constexpr const char* SESION = "_sesion.json";

// Where one item goes and under what name, as the month folder sees it.
struct Destino {
    std::vector<std::string> carpeta;  // empty for a month-root item
    std::string nombre;
    bool valido = true;  // false for an item that is not an object

    // Path as reported in escritos: {"Libros"} and "a.pdf" give "Libros/a.pdf", while a month-root
    // item gives just its name.
    std::string relativo() const {
        std::string r;
        for (const auto& p : carpeta) r += p + "/";
        return r + nombre;
    }
};

// Splits at each slash and keeps empty pieces, so even "" yields one element and callers may read
// index 0 unchecked. "A//b" gives "A", "" and "b".
std::vector<std::string> partes(const std::string& s) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (true) {
        const std::size_t j = s.find('/', i);
        r.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) return r;
        i = j + 1;
    }
}

bool es_uno_de(const std::string& s, const auto& lista) {
    return std::any_of(std::begin(lista), std::end(lista), [&](const char* n) { return s == n; });
}

// Maps an item to at most two folder levels. A first segment outside ARCHIVO_SUBS falls back to
// Libros, and segments past the second are ignored. An item that is not an object still gets a
// name, so that a refusal can list it.
Destino destino_de(const ordered_json& item) {
    Destino d;
    const ordered_json* n = _clave(item, "nombre");
    d.nombre = _fijado(n) ? _arch_limpio(*n, 120) : "archivo";
    if (!item.is_object()) {
        d.valido = false;
        return d;
    }
    const ordered_json* c = _clave(item, "carpeta");
    const std::vector<std::string> p = partes(_fijado(c) ? _texto_valor(*c) : "Libros");
    // Compared before any cleaning, and only the first segment counts: "_raiz/x" also lands in the
    // month root.
    if (p[0] == "_raiz") return d;
    std::string sub = _arch_limpio(p[0], 40);
    if (!es_uno_de(sub, ARCHIVO_SUBS)) sub = "Libros";
    d.carpeta.push_back(sub);
    // Anexos stays flat, so its second segment is dropped. Under Documentos Soporte a second
    // segment missing from ARCHIVO_SOPORTE becomes Otros; under the other folders the cleaned text
    // is used as it is.
    if (p.size() > 1 && sub != "Anexos") {
        std::string segunda = _arch_limpio(p[1], 40);
        if (sub == "Documentos Soporte" && !es_uno_de(segunda, ARCHIVO_SOPORTE)) segunda = "Otros";
        d.carpeta.push_back(segunda);
    }
    return d;
}

// The item's bytes: unset datos is an empty file; a text is a data URL or bare base64.
std::optional<std::string> bytes_de(const ordered_json& item) {
    const ordered_json* v = _clave(item, "datos");
    // Empty and unreadable differ here: an empty string is written as an empty file, while nullopt
    // makes guardar refuse the whole save.
    if (!_fijado(v)) return std::string();
    if (!v->is_string()) return std::nullopt;
    return _b64_data_url(v->get_ref<const std::string&>());
}

// Joins names for a message. The length is tested before a name is added, so the last one may run
// past 200 bytes: names of 150 and 100 bytes are both shown (252 with the separator), and a third
// becomes "…".
std::string lista_corta(const std::vector<std::string>& nombres) {
    std::string r;
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        if (i > 0) r += ", ";
        if (r.size() > 200) return r + "…";
        r += nombres[i];
    }
    return r;
}

std::vector<std::string> nombres_de(const std::vector<Destino>& destinos) {
    std::vector<std::string> r;
    r.reserve(destinos.size());
    for (const auto& d : destinos) r.push_back(d.nombre);
    return r;
}

// A refused save stores none of its items: each one is listed in fallos.
ordered_json rechazo(const std::string& mensaje, const std::string& carpeta,
                     const std::vector<Destino>& destinos, std::size_t omitidos) {
    ordered_json fallos = ordered_json::array();
    for (auto& n : nombres_de(destinos)) fallos.push_back(std::move(n));
    return {{"ok", false},        {"mensaje", mensaje},
            {"carpeta", carpeta}, {"escritos", ordered_json::array()},
            {"fallos", fallos},   {"omitidos", omitidos}};
}

// Puts the finished folder in the month's place; the former month ends up in `preparada`
// (to be removed) or is gone. False when the month was left as it was.
bool poner_en_su_lugar(const std::string& preparada, const std::string& mes,
                       const std::string& raiz) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link in the month's place counts as
    // present and is not mistaken for a free name.
    if (fs::symlink_status(mes, ec).type() == fs::file_type::not_found) {
        fs::rename(preparada, mes, ec);
        return !ec;
    }
    // After the swap the former month sits under the preparada path, where the cleanup in guardar
    // deletes it.
    if (_intercambiar_rutas(preparada, mes)) return true;
    // A file system without the one-step swap: the former month steps aside first.
    const std::string aparte = _carpeta_temporal_en(raiz, "anterior-");
    if (aparte.empty()) return false;
    // The target is the empty folder just made, which a POSIX rename may replace.
    fs::rename(mes, aparte, ec);
    if (ec) {
        fs::remove(aparte, ec);
        return false;
    }
    fs::rename(preparada, mes, ec);
    if (ec) {
        std::error_code ec2;
        // Puts the former month back, since the caller will report that the archive stayed as it
        // was.
        fs::rename(aparte, mes, ec2);
        return false;
    }
    fs::rename(aparte, preparada, ec);  // so that the caller's removal takes it
    if (ec) fs::remove_all(aparte, ec);
    return true;
}

// A save without a NIT into a folder another taxpayer's NIT owns writes nothing.
ordered_json ajena(const std::string& carpeta, const TitularCarpeta& titular,
                   const std::string& mes_dir, const ordered_json& archivos) {
    // Destinations are worked out only to fill fallos in the refusal; no item's bytes are decoded.
    std::vector<Destino> destinos;
    if (archivos.is_array())
        for (std::size_t i = 0; i < std::min(archivos.size(), MAX_ITEMS_ARCHIVO); ++i)
            destinos.push_back(destino_de(archivos[i]));
    const std::size_t omitidos = archivos.is_array() ? archivos.size() - destinos.size() : 0;
    return rechazo("La carpeta «" + carpeta + "» del archivo es del contribuyente de NIT " +
                       _arch_nits_texto(titular.nits()) +
                       ": sin el NIT del perfil no se archiva en ella. Escriba el NIT en el "
                       "perfil y archive de nuevo. El archivo quedó como estaba.",
                   mes_dir, destinos, omitidos);
}

// Builds the month aside, then swaps it in. The caller must hold the archive lock and have checked
// the owner, because neither is done here. A list of the wrong type is thrown to the caller, not
// answered as JSON.
ordered_json guardar(const std::string& mes_dir, const ordered_json& archivos,
                     const std::string& nit, const ordered_json& contrib) {
    std::size_t total = 0;
    // An unset list counts as zero items and the save goes on: the month is then replaced by one
    // holding just the standard subfolders.
    if (_fijado(archivos)) {
        if (!archivos.is_array()) throw std::runtime_error("La lista de archivos no es una lista.");
        total = archivos.size();
    }
    const std::size_t n = std::min(total, MAX_ITEMS_ARCHIVO);
    // Items beyond the limit are counted, not stored: a list of MAX_ITEMS_ARCHIVO + 3 gives
    // omitidos 3, and the save can still succeed.
    const std::size_t omitidos = total - n;
    std::vector<Destino> destinos;
    destinos.reserve(n);
    for (std::size_t i = 0; i < n; ++i) destinos.push_back(destino_de(archivos[i]));

    const std::string raiz = _arch_base();
    if (!_arch_dentro(mes_dir) || !_arch_dentro(fs::path(mes_dir).parent_path().string()))
        return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    // Placed under the archive root so that the final step can be a rename, which cannot cross
    // file systems.
    const std::string preparada = _carpeta_temporal_en(raiz, "guardando-");
    if (preparada.empty())
        return rechazo("No se pudo preparar el período en el disco. El archivo quedó como estaba.",
                       mes_dir, destinos, omitidos);
    // Runs on each way out, exceptions included. After a failure it deletes the half-built folder;
    // after a replacement, the former month now at that path; after a first save the path is gone
    // and nothing happens.
    struct Limpieza {
        std::string ruta;
        ~Limpieza() {
            std::error_code ec;
            fs::remove_all(ruta, ec);
        }
    } limpieza{preparada};

    std::error_code ec;
    // Errors are not examined here: a folder that could not be made shows up later as a failed
    // write.
    for (const char* sub : ARCHIVO_SUBS) fs::create_directory(fs::path(preparada) / sub, ec);
    std::vector<std::string> ilegibles;
    bool disco_fallo = false;
    ordered_json escritos = ordered_json::array();
    // The loop goes on after a failure so that the message can name every unreadable item. With A
    // good, B unreadable, C good and D unreadable, A is written to the temporary folder, C is only
    // decoded, and the refusal names B and D.
    for (std::size_t i = 0; i < n; ++i) {
        const Destino& d = destinos[i];
        std::optional<std::string> bytes = d.valido ? bytes_de(archivos[i]) : std::nullopt;
        if (!bytes) {
            ilegibles.push_back(d.nombre);
            continue;
        }
        if (!ilegibles.empty() || disco_fallo) continue;  // refused anyway: only checked
        fs::path dir = preparada;
        for (const auto& p : d.carpeta) dir /= p;
        fs::create_directories(dir, ec);
        if (!_escribir_archivo_atomico((dir / d.nombre).string(), *bytes)) {
            disco_fallo = true;
            continue;
        }
        escritos.push_back(d.relativo());
    }
    // Tested before the disk failure, so when both happened the unreadable items are what the
    // message reports.
    if (!ilegibles.empty())
        return rechazo("No se guardó nada: " + std::to_string(ilegibles.size()) +
                           (ilegibles.size() == 1 ? " archivo no trae datos válidos ("
                                                  : " archivos no traen datos válidos (") +
                           lista_corta(ilegibles) + "). El archivo quedó como estaba.",
                       mes_dir, destinos, omitidos);
    // Those written before the disk gave out are not kept either, so the message names every
    // file of the save, as fallos does.
    if (disco_fallo)
        return rechazo(
            "No se pudo escribir en el disco; " +
                (destinos.size() == 1 ? std::string("no se guardó el archivo: ")
                                      : "no se guardó ninguno de los " +
                                            std::to_string(destinos.size()) + " archivos: ") +
                lista_corta(nombres_de(destinos)) + ". El archivo quedó como estaba.",
            mes_dir, destinos, omitidos);
    // A rename needs the parent folder in place; if this fails, the replacement below fails and is
    // reported.
    fs::create_directories(fs::path(mes_dir).parent_path(), ec);
    if (!poner_en_su_lugar(preparada, mes_dir, raiz))
        return rechazo(
            "No se pudo reemplazar la carpeta del período. El archivo quedó como estaba.", mes_dir,
            destinos, omitidos);
    // Done last, so a refused save does not change the recorded owner. The month lies two levels
    // below the taxpayer's folder, hence the two parent steps.
    _arch_fijar_titular(fs::path(mes_dir).parent_path().parent_path().string(), nit, contrib);
    return {{"ok", true},
            {"carpeta", mes_dir},
            {"escritos", escritos},
            {"fallos", ordered_json::array()},
            {"omitidos", omitidos}};
}

}  // namespace

ordered_json _arch_guardar(const ordered_json& contrib, const ordered_json& anio,
                           const ordered_json& mes, const ordered_json& archivos,
                           const std::string& nit) {
    // The folder is chosen under the lock: a save or restore running meanwhile may have just
    // given it an owner.
    std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
    const std::string mes_dir = _arch_mes_dir(contrib, anio, mes, false, nit);
    if (mes_dir.empty()) return {{"ok", false}, {"mensaje", DATOS_INCORRECTOS}};
    const fs::path dir_contrib = fs::path(mes_dir).parent_path().parent_path();
    const TitularCarpeta titular = _arch_titular_carpeta(dir_contrib.string());
    if (!titular.admite(nit))
        return ajena(dir_contrib.filename().string(), titular, mes_dir, archivos);
    return guardar(mes_dir, archivos, nit, contrib);
}

// "existe" follows the file count, not the folder: a month folder with no counted files answers
// false with 0.
ordered_json _arch_existe(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, const std::string& nit) {
    const std::string mes_dir = _arch_mes_dir(contrib, anio, mes, false, nit);
    std::uintmax_t cuenta = 0;
    std::error_code ec;
    // The question before a replacement names as many files as the explorer lists.
    if (!mes_dir.empty() && _arch_dentro(mes_dir) && fs::is_directory(mes_dir, ec))
        cuenta = _arch_archivos_mes(mes_dir);
    return {{"ok", true}, {"existe", cuenta > 0}, {"archivos", cuenta}, {"carpeta", mes_dir}};
}

ordered_json _arch_sesion(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, const std::string& nit) {
    const std::string mes_dir = _arch_mes_dir(contrib, anio, mes, false, nit);
    std::error_code ec;
    const fs::path archivo = fs::path(mes_dir) / SESION;
    // The empty test must come first: with no month folder, archivo would be the bare name
    // _sesion.json, looked up in the working directory.
    if (mes_dir.empty() || !_arch_dentro(archivo.string()) || !fs::is_regular_file(archivo, ec))
        return {{"ok", false}, {"mensaje", SIN_SESION}};
    try {
        std::ifstream f(archivo, std::ios::binary);
        if (!f) throw std::runtime_error("no se pudo abrir " + std::string(SESION));
        std::ostringstream s;
        s << f.rdbuf();
        if (f.bad()) throw std::runtime_error("no se pudo leer " + std::string(SESION));
        ordered_json sesion;
        std::string error;
        // The bytes pass through _utf8_seguro before parsing. A parse error is thrown so that it
        // shares the catch below with the read errors.
        if (!_parse_json(_utf8_seguro(s.str()), sesion, &error)) throw std::runtime_error(error);
        return {{"ok", true}, {"sesion", std::move(sesion)}};
    } catch (const std::exception& e) {
        return {{"ok", false},
                {"mensaje",
                 "No se pudo leer el período: " + std::string(_primeros_caracteres(e.what(), 90))}};
    }
}

ordered_json _arch_borrar(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, const std::string& nit) {
    const std::string mes_dir = _arch_mes_dir(contrib, anio, mes, false, nit);
    // The same lock _arch_guardar holds, so no save can swap the month between the directory test
    // and the removal.
    std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
    std::error_code ec;
    if (mes_dir.empty() || !_arch_dentro(mes_dir) || !fs::is_directory(mes_dir, ec))
        return {{"ok", false}, {"mensaje", NO_ENCONTRADA}};
    fs::remove_all(mes_dir, ec);
    return {{"ok", true}};
}

ordered_json _arch_abrir(const ordered_json& ruta) {
    const std::string raiz = _arch_base();
    std::string carpeta = _fijado(ruta) ? _texto_valor(ruta) : raiz;
    std::error_code ec;
    // A path outside the archive, or one that is not a folder, falls back to the root instead of
    // failing. Of the two, only the root can still be missing at this point, and _abrir_carpeta
    // then creates it.
    if (!_arch_dentro(carpeta) || !fs::is_directory(carpeta, ec)) carpeta = raiz;
    return _abrir_carpeta(carpeta);
}

}  // namespace velarix
