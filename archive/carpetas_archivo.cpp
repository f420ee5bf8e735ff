#include "archive/carpetas_archivo.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "archive/datos.h"
#include "archive/nombres.h"
#include "archive/titular.h"
#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/log.h"
#include "engine/texto.h"
#include "platform/carpetas.h"

namespace velarix {

namespace fs = std::filesystem;

const std::array<const char*, 3> ARCHIVO_SUBS = {"Libros", "Anexos", "Documentos Soporte"};
const std::array<const char*, 8> ARCHIVO_SOPORTE = {"Compras",
                                                    "Ventas Consumidor Final",
                                                    "Ventas Contribuyentes",
                                                    "Retenciones",
                                                    "Percepciones",
                                                    "Anticipo 2%",
                                                    "Sujetos Excluidos",
                                                    "Otros"};
const std::array<const char*, 13> MESES_NOM = {
    "",           "01 Enero",     "02 Febrero",  "03 Marzo",  "04 Abril",
    "05 Mayo",    "06 Junio",     "07 Julio",    "08 Agosto", "09 Septiembre",
    "10 Octubre", "11 Noviembre", "12 Diciembre"};

namespace {

// Moves one entry of the old archive into the root; across file systems a copy that is
// removed from the old place once it is whole.
bool mover_entrada(const fs::path& origen, const fs::path& destino) {
    std::error_code ec;
    fs::rename(origen, destino, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return false;
    fs::copy(origen, destino, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ec2;
        fs::remove_all(destino, ec2);
        return false;
    }
    fs::remove_all(origen, ec);
    return true;
}

// A link at the old place (or at its "Velarix" folder) could lead anywhere: moving what it
// points to would empty a folder that was never the archive. It stays, and is named once.
bool es_enlace_antiguo(const fs::path& viejo) {
    for (const fs::path& p : {viejo.parent_path(), viejo}) {
        std::error_code ec;
        if (fs::symlink_status(p, ec).type() != fs::file_type::symlink) continue;
        static std::mutex m;
        static std::set<std::string> nombrados;
        bool nuevo;
        {
            std::lock_guard<std::mutex> g(m);
            nuevo = nombrados.insert(p.string()).second;
        }
        if (nuevo)
            _log("El archivo antiguo no se movió: " + p.string() +
                 " es un enlace y se deja como está.");
        return true;
    }
    return false;
}

void mover_archivo_antiguo(const fs::path& raiz) {
    const fs::path viejo = fs::path(_carpeta_home()) / "Velarix" / "Archivo";
    std::error_code ec;
    if (es_enlace_antiguo(viejo)) return;
    if (fs::symlink_status(viejo, ec).type() != fs::file_type::directory) return;
    const fs::path real_viejo = fs::canonical(viejo, ec);
    if (ec) return;
    const fs::path real_raiz = fs::canonical(raiz, ec);
    if (ec || real_viejo == real_raiz) return;
    fs::directory_iterator it(viejo, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::path destino = raiz / it->path().filename();
        if (fs::symlink_status(destino, ec).type() != fs::file_type::not_found) {
            if (ec) return;
            continue;
        }
        if (!mover_entrada(it->path(), destino)) return;
    }
    if (ec) return;
    fs::remove(viejo, ec);
}

// A whole number read from digits, as the year and month are given: a JSON integer, a finite
// number without its fraction, or a text of an optional sign and decimal digits with white space
// around it. The decimal digits without leading zeros; nothing when it is none of these.
std::optional<std::string> entero(const ordered_json& v) {
    if (v.is_number_integer()) return v.dump();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 1e18) return std::nullopt;
        return std::to_string(static_cast<long long>(d));
    }
    if (!v.is_string()) return std::nullopt;
    std::string_view t = _recortar(v.get_ref<const std::string&>());
    bool negativo = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
    if (t == "0") negativo = false;
    return (negativo ? "-" : "") + std::string(t);
}

// The month number the first two characters of mes give, 0 when they give none of 1 to 12.
int numero_mes(const ordered_json& mes, std::string& texto) {
    texto = std::string(_recortar(mes.is_string() ? mes.get<std::string>() : _texto_valor(mes)));
    const auto n = entero(ordered_json(std::string(_primeros_caracteres(texto, 2))));
    if (!n || n->size() > 2) return 0;
    const int m = std::stoi(*n);
    return m >= 1 && m <= 12 ? m : 0;
}

// The month folder's name: canonical when mes says the month and nothing else, else an
// existing folder named exactly mes (any name the listing shows, "Notas" included).
std::string carpeta_mes(const ordered_json& mes, const fs::path& dir_anio) {
    std::string texto;
    const int m = numero_mes(mes, texto);
    if (m > 0) {
        const std::string canonico = MESES_NOM[static_cast<std::size_t>(m)];
        if (mes.is_number_integer() || _n_caracteres(texto) <= 2 || texto == canonico)
            return canonico;
        const std::string_view resto =
            _recortar(std::string_view(texto).substr(_primeros_caracteres(texto, 2).size()));
        if (resto == std::string_view(canonico).substr(3)) return canonico;
    }
    if (!mes.is_string()) return "";
    const std::string& exacto = mes.get_ref<const std::string&>();
    if (exacto.empty() || exacto == "." || exacto == ".." ||
        exacto.find('/') != std::string::npos || exacto.find('\0') != std::string::npos)
        return "";
    std::error_code ec;
    return fs::is_directory(dir_anio / exacto, ec) ? exacto : "";
}

bool bajo(const fs::path& real, const std::string& base) {
    const std::string r = real.string();
    return r == base || (r.size() > base.size() && r.compare(0, base.size(), base) == 0 &&
                         r[base.size()] == '/');
}

}  // namespace

std::string _arch_base() {
    const fs::path raiz = fs::path(_datos_base()) / "Archivo";
    std::error_code ec;
    fs::create_directories(raiz, ec);
    try {
        mover_archivo_antiguo(raiz);
    } catch (...) {
        // A move that fails waits for the next call.
    }
    return raiz.string();
}

std::string _resp_dir() {
    const fs::path d = fs::path(_datos_base()) / "Respaldos";
    std::error_code ec;
    fs::create_directories(d, ec);
    return d.string();
}

std::string _arch_base_real() {
    try {
        std::error_code ec;
        const fs::path r = fs::canonical(_arch_base(), ec);
        return ec ? std::string() : r.string();
    } catch (...) {
        return "";
    }
}

bool _arch_dentro_de(const std::string& ruta, const std::string& raiz_real) {
    if (ruta.empty() || raiz_real.empty() || ruta.find('\0') != std::string::npos) return false;
    try {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(fs::absolute(ruta), ec);
        if (ec) return false;
        return bajo(real, raiz_real);
    } catch (...) {
        return false;
    }
}

bool _arch_dentro(const std::string& ruta) { return _arch_dentro_de(ruta, _arch_base_real()); }

std::string _arch_mes_dir(const ordered_json& contrib, const ordered_json& anio,
                          const ordered_json& mes, bool crear, const std::string& nit) {
    try {
        const auto a = entero(anio);
        if (!a) return "";
        const std::vector<std::string> carpetas = _arch_carpetas_nit(contrib, nit);
        if (carpetas.empty()) return "";
        const fs::path raiz = _arch_base();
        // The month where one of the taxpayer's folders holds it, else in its first folder.
        fs::path dir;
        for (const std::string& carpeta : carpetas) {
            const fs::path dir_anio = raiz / carpeta / *a;
            const std::string nombre_mes = carpeta_mes(mes, dir_anio);
            std::error_code ec;
            if (!nombre_mes.empty() &&
                fs::symlink_status(dir_anio / nombre_mes, ec).type() == fs::file_type::directory) {
                dir = dir_anio / nombre_mes;
                break;
            }
        }
        if (dir.empty()) {
            const fs::path dir_anio = raiz / carpetas.front() / *a;
            const std::string nombre_mes = carpeta_mes(mes, dir_anio);
            if (nombre_mes.empty()) return "";
            dir = dir_anio / nombre_mes;
        }
        if (crear) {
            // The taxpayer's folder could be a link planted by hand: nothing is made outside.
            if (!_arch_dentro(dir.string())) return "";
            for (const char* sub : ARCHIVO_SUBS) {
                std::error_code ec;
                fs::create_directories(dir / sub, ec);
                if (!fs::is_directory(dir / sub, ec)) return "";
            }
        }
        return dir.string();
    } catch (...) {
        return "";
    }
}

}  // namespace velarix
