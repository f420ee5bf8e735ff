#include "archive/respaldo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/carpetas_restauradas.h"
#include "archive/cerrojo.h"
#include "archive/exportacion.h"
#include "archive/marca_restauracion.h"
#include "archive/nombres.h"
#include "archive/titular.h"
#include "engine/zip_lectura.h"
#include "engine/zip_escritura.h"
#include "engine/fijado.h"
#include "engine/hora.h"
#include "engine/json_acotado.h"
#include "engine/texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* MARCA_ENTRADA = "VELARIX.txt";
constexpr const char* CONFIG_ENTRADA = "configuracion.json";
constexpr std::string_view PREFIJO = "Archivo/";
constexpr const char* ULTIMA = "Velarix_Respaldo.zip";
constexpr std::string_view FECHADA = "Velarix_Respaldo_";

// Local storage keys the page writes; a restore hands back only these.
constexpr const char* CLAVES_PAGINA[] = {"dte_perfiles",  "dte_perfil_activo", "dte_access_hash",
                                         "dte_logo",      "dte_cuentas",       "dte_proveedores",
                                         "dte_receptores"};
constexpr std::string_view PREFIJO_FOLIO = "dte_folio_";

std::string texto_marca() {
    return std::string(_RESPALDO_MARCA) +
           "\r\nCopia de seguridad de Velarix.\r\nCreada: " + _hora_local("%Y-%m-%d %H:%M") +
           "\r\n\r\nPara restaurarla: abra Velarix en la otra computadora,\r\n"
           "vaya a Config > Copia de Seguridad y elija \"Restaurar\".\r\n";
}

// Not the engine's JSON writer: that one writes invalid UTF-8 as U+FFFD, and a restore must
// never put back a key or a value other than the one stored, so a configuration that is not
// valid UTF-8 is written as nothing rather than altered.
std::string texto_config(const ordered_json& c) {
    if (!_fijado(c)) return "{}";
    try {
        return c.dump(1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (...) {
        return "{}";
    }
}

ordered_json rechazo(const char* m) { return {{"ok", false}, {"mensaje", m}}; }

// Why an archive file of a backup was not put back, as the reply tells the user.
enum class Motivo { ilegible, fuera, tope, no_escrito, sin_espacio, titular };

const char* texto_motivo(Motivo m) {
    switch (m) {
        case Motivo::ilegible:
            return "dañados o ilegibles en la copia";
        case Motivo::fuera:
            return "con una ruta fuera del archivo";
        case Motivo::tope:
            return "más allá de lo que acepta una restauración";
        case Motivo::no_escrito:
            return "no se pudieron escribir en el disco";
        case Motivo::sin_espacio:
            return "sin espacio en el disco";
        case Motivo::titular:
            return "que darían la carpeta de un contribuyente a otro NIT";
    }
    return "";
}

// The archive files a restore passed over: how many for each reason, with the first names.
class Omitidos {
  public:
    void anotar(const std::string& entrada, Motivo m) {
        Grupo& g = grupos_[static_cast<std::size_t>(m)];
        ++g.cuenta;
        ++total_;
        if (g.ejemplos.size() < 5)
            g.ejemplos.push_back(std::string(
                _primeros_caracteres(_utf8_seguro(entrada.substr(PREFIJO.size())), 120)));
    }
    std::size_t total() const { return total_; }
    ordered_json motivos() const {
        ordered_json r = ordered_json::array();
        for (std::size_t i = 0; i < grupos_.size(); ++i)
            if (grupos_[i].cuenta > 0)
                r.push_back({{"motivo", texto_motivo(static_cast<Motivo>(i))},
                             {"archivos", grupos_[i].cuenta},
                             {"ejemplos", grupos_[i].ejemplos}});
        return r;
    }

  private:
    struct Grupo {
        std::size_t cuenta = 0;
        std::vector<std::string> ejemplos;
    };
    std::array<Grupo, 6> grupos_{};
    std::size_t total_ = 0;
};

// The parts of an archive entry's path below "Archivo/", each cleaned; empty parts dropped.
std::vector<std::string> partes_de(const std::string& n) {
    std::vector<std::string> partes;
    std::size_t ini = PREFIJO.size();
    while (ini <= n.size()) {
        std::size_t fin = n.find('/', ini);
        if (fin == std::string::npos) fin = n.size();
        if (fin > ini) partes.push_back(_arch_limpio(n.substr(ini, fin - ini), 120));
        ini = fin + 1;
    }
    return partes;
}

// The destination below the archive root, the taxpayer folder being the one chosen for it.
fs::path destino_de(const fs::path& raiz, const std::vector<std::string>& partes,
                    const CarpetasRestauradas& carpetas) {
    fs::path destino = raiz;
    for (std::size_t i = 0; i < partes.size(); ++i)
        destino /= i == 0 && partes.size() > 1 ? carpetas.carpeta(partes[0]) : partes[i];
    return destino;
}

// An owner record of the backup that would put another NIT on a folder whose record here
// names one.
bool cambiaria_el_titular(const fs::path& destino, const std::vector<std::string>& partes,
                          const std::string& bytes) {
    if (partes.size() != 2 || partes[1] != ARCHIVO_TITULAR) return false;
    const std::string aqui = _arch_titular_de(destino.parent_path().string());
    return !aqui.empty() && _arch_nit_de_registro(bytes) != aqui;
}

// Whether writing `bytes` more into the folder would leave less than the reserve free; a file
// system that cannot tell is taken at its word by the write itself.
bool llenaria_el_disco(const fs::path& carpeta, std::size_t bytes, const TopesRestauracion& topes) {
    const auto libre = _espacio_libre(carpeta.string());
    return libre && *libre < static_cast<std::uint64_t>(bytes) + topes.reserva_disco;
}

// Puts the archive files of a backup back, under the archive lock, between the marks of a
// restore in progress. Every file passed over is counted with its reason; a disk that would
// fill stops the restore there, and the reply says so.
ordered_json restaurar_archivo(const std::vector<EntradaZip>& zip,
                               const std::vector<std::string>& nombres, const LectorZip& leer,
                               const TopesRestauracion& topes, std::size_t tam_copia,
                               ordered_json config) {
    const fs::path raiz = _arch_base();
    const std::string raiz_real = _arch_base_real();
    std::vector<std::size_t> entradas;
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        const std::string& n = nombres[i];
        if (n.compare(0, PREFIJO.size(), PREFIJO) == 0 && n.back() != '/') entradas.push_back(i);
    }
    const std::string inflada = _resp_inflado_excesivo(zip, entradas, tam_copia, topes);
    if (!inflada.empty()) return {{"ok", false}, {"mensaje", inflada}, {"archivos", 0}};
    // A disk that cannot take every file the backup declares is told before the first one.
    bool sin_espacio = llenaria_el_disco(raiz, _resp_bytes_declarados(zip, entradas), topes);
    if (!sin_espacio && !_marca_restauracion_poner(entradas.size()))
        return rechazo(
            "No se pudo empezar la restauración: la carpeta de datos no admite "
            "escritura. El archivo quedó como estaba.");
    const bool marcada = !sin_espacio;
    std::vector<std::vector<std::string>> partes;
    partes.reserve(entradas.size());
    for (const std::size_t i : entradas) partes.push_back(partes_de(nombres[i]));
    const CarpetasRestauradas carpetas(partes, entradas, leer, topes.por_entrada);
    Omitidos omitidos;
    std::size_t escritos = 0, leidas = 0, total = 0;
    // The folder of the last file put back, made and found inside the archive: a backup keeps a
    // folder's files together, and the next ones need neither again. A restore writes only
    // files, so it never turns a folder it checked into a link; a link already at a file's own
    // place still gets the whole check.
    std::string carpeta_vista;
    for (std::size_t k = 0; k < entradas.size(); ++k) {
        const std::size_t i = entradas[k];
        const std::string& n = nombres[i];
        if (sin_espacio) {
            omitidos.anotar(n, Motivo::sin_espacio);
            continue;
        }
        if (leidas >= topes.entradas || total >= topes.total) {
            omitidos.anotar(n, Motivo::tope);
            continue;
        }
        if (partes[k].size() > 1 && carpetas.carpeta(partes[k][0]).empty()) {
            omitidos.anotar(n, Motivo::titular);
            continue;
        }
        const fs::path destino = destino_de(raiz, partes[k], carpetas);
        const std::string carpeta = destino.parent_path().string();
        std::error_code ec;
        const bool vista = !carpeta_vista.empty() && carpeta == carpeta_vista &&
                           !fs::is_symlink(fs::symlink_status(destino, ec));
        if (destino == raiz || (!vista && !_arch_dentro_de(destino.string(), raiz_real))) {
            omitidos.anotar(n, Motivo::fuera);
            continue;
        }
        ++leidas;
        const auto bytes = leer(i, std::min(topes.por_entrada, topes.total - total));
        if (!bytes) {
            omitidos.anotar(n, Motivo::ilegible);
            continue;
        }
        total += bytes->size();
        if (cambiaria_el_titular(destino, partes[k], *bytes)) {
            omitidos.anotar(n, Motivo::titular);
            continue;
        }
        // Checked before anything of this member reaches the disk, its folders included.
        if (llenaria_el_disco(raiz, bytes->size(), topes)) {
            sin_espacio = true;
            omitidos.anotar(n, Motivo::sin_espacio);
            continue;
        }
        if (!vista) {
            fs::create_directories(carpeta, ec);
            if (!_arch_dentro_de(carpeta, raiz_real)) {
                omitidos.anotar(n, Motivo::fuera);
                continue;
            }
            carpeta_vista = carpeta;
        }
        if (!_escribir_archivo_atomico(destino.string(), *bytes)) {
            sin_espacio = llenaria_el_disco(raiz, bytes->size(), topes);
            omitidos.anotar(n, sin_espacio ? Motivo::sin_espacio : Motivo::no_escrito);
            continue;
        }
        ++escritos;
    }
    if (marcada) _marca_restauracion_quitar();
    if (sin_espacio)
        return {{"ok", false},
                {"mensaje",
                 "No hay espacio suficiente en el disco: la restauración se detuvo "
                 "antes de llenarlo. Se repusieron " +
                     std::to_string(escritos) + " de " + std::to_string(entradas.size()) +
                     " archivos; libere espacio y vuelva a restaurar la copia."},
                {"archivos", escritos},
                {"omitidos", omitidos.total()},
                {"motivos", omitidos.motivos()}};
    // The configuration is moved in, never copied: it may hold hundreds of thousands of keys.
    ordered_json r = {{"ok", true}};
    r["configuracion"] = std::move(config);
    r["archivos"] = escritos;
    r["omitidos"] = omitidos.total();
    r["motivos"] = omitidos.motivos();
    if (!carpetas.apartes().empty()) r["aparte"] = carpetas.apartes();
    return r;
}

}  // namespace

ordered_json _config_conocida(const ordered_json& config) {
    ordered_json r = ordered_json::object();
    if (!config.is_object()) return r;
    for (auto it = config.begin(); it != config.end(); ++it) {
        const std::string& k = it.key();
        const ordered_json& v = it.value();
        if (!v.is_string()) continue;
        const bool conocida = std::any_of(std::begin(CLAVES_PAGINA), std::end(CLAVES_PAGINA),
                                          [&](const char* c) { return k == c; }) ||
                              (k.size() > PREFIJO_FOLIO.size() &&
                               k.compare(0, PREFIJO_FOLIO.size(), PREFIJO_FOLIO) == 0);
        // Appended, not looked up: the keys of a parsed map are already unique, and a search
        // of the whole reply per key would make a big configuration cost quadratic time.
        if (conocida) r.get_ref<ordered_json::object_t&>().emplace_back(k, v);
    }
    return r;
}

ResultadoRespaldo _resp_crear(const ordered_json& config_json, bool guardar_en_disco) {
    ResultadoRespaldo r;
    std::vector<MiembroZip> miembros;
    const std::time_t ahora = std::time(nullptr);
    miembros.push_back({MARCA_ENTRADA, texto_marca(), ahora});
    miembros.push_back({CONFIG_ENTRADA, texto_config(config_json), ahora});
    {
        std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
        const std::string raiz = _arch_base();
        std::vector<MiembroZip> archivo = _arch_miembros(raiz, raiz, std::string(PREFIJO));
        r.archivos = archivo.size();
        for (auto& m : archivo) miembros.push_back(std::move(m));
        r.datos = _zip_escribir(miembros);
    }
    if (!guardar_en_disco) return r;
    const fs::path d = _resp_dir();
    std::error_code ec;
    const std::string no_guardada = "No se pudo guardar la copia de seguridad en " + d.string();
    if (!fs::is_directory(d, ec)) {
        r.fallo = no_guardada + ": la carpeta no existe.";
        return r;
    }
    // Each copy is written beside the one it replaces before taking its place.
    const auto libre = _espacio_libre(d.string());
    if (libre &&
        *libre < static_cast<std::uint64_t>(r.datos.size()) * 2 + (std::uint64_t{16} << 20)) {
        r.fallo = "No hay espacio suficiente en el disco para guardar la copia de seguridad.";
        return r;
    }
    const fs::path ultima = d / ULTIMA;
    const fs::path fechada = d / (std::string(FECHADA) + _hora_local("%Y-%m-%d") + ".zip");
    for (const fs::path& copia : {ultima, fechada})
        if (!_escribir_archivo_atomico(copia.string(), r.datos)) {
            r.fallo = no_guardada + ".";
            return r;
        }
    r.ruta = ultima.string();
    _resp_purgar(d.string());
    return r;
}

void _resp_purgar(const std::string& d, std::size_t dejar) {
    std::vector<std::string> nombres;
    std::error_code ec;
    fs::directory_iterator it(d, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() >= FECHADA.size() + 4 && n.compare(0, FECHADA.size(), FECHADA) == 0 &&
            n.compare(n.size() - 4, 4, ".zip") == 0)
            nombres.push_back(n);
    }
    if (ec) return;
    std::sort(nombres.begin(), nombres.end());
    if (nombres.size() <= dejar) return;
    for (std::size_t i = 0; i + dejar < nombres.size(); ++i) {
        std::error_code ec2;
        fs::remove(fs::path(d) / nombres[i], ec2);
    }
}

ordered_json _resp_restaurar(const std::string& datos_zip, const TopesRestauracion& topes) {
    ordered_json r;
    const bool es_zip = _zip_abrir(
        datos_zip, true, [&](const std::vector<EntradaZip>& entradas, const LectorZip& leer) {
            std::vector<std::string> nombres;
            nombres.reserve(entradas.size());
            for (const EntradaZip& e : entradas) nombres.push_back(e.nombre);
            const auto marca = std::find(nombres.begin(), nombres.end(), MARCA_ENTRADA);
            if (marca == nombres.end()) {
                r = rechazo("Ese archivo no es una copia de seguridad de Velarix.");
                return;
            }
            const auto texto = leer(static_cast<std::size_t>(marca - nombres.begin()), 1 << 20);
            if (!texto) {
                r = rechazo("No se pudo leer la copia de seguridad.");
                return;
            }
            if (_utf8_seguro(*texto).find(_RESPALDO_MARCA) == std::string::npos) {
                r = rechazo("La copia de seguridad tiene un formato desconocido.");
                return;
            }
            ordered_json config = ordered_json::object();
            const auto c = std::find(nombres.begin(), nombres.end(), CONFIG_ENTRADA);
            if (c != nombres.end()) {
                // The configuration carries the logo: it may be large, never beyond what the
                // page's own storage can hold.
                const auto t =
                    leer(static_cast<std::size_t>(c - nombres.begin()), topes.configuracion);
                // The engine's bounded reader: nesting capped, big maps in linear time.
                ordered_json v;
                if (t && _parse_json(_utf8_seguro(*t), v)) config = _config_conocida(v);
            }
            // Only the archive's files are put back under the lock: a save waits for them,
            // never for the configuration.
            std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
            r = restaurar_archivo(entradas, nombres, leer, topes, datos_zip.size(),
                                  std::move(config));
        });
    if (!es_zip) return rechazo("El archivo no es una copia de seguridad válida.");
    return r;
}

}  // namespace velarix
