#include "archive/titular.h"

#include <filesystem>
#include <system_error>

#include "archive/carpetas_archivo.h"
#include "archive/nombres.h"
#include "engine/fijado.h"
#include "engine/json_acotado.h"
#include "engine/texto_valor.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

std::string _arch_nit(const ordered_json& nit) {
    if (!_fijado(nit)) return "";
    std::string r;
    for (char c : _texto_valor(nit))
        if (c >= '0' && c <= '9') r += c;
    // A NIT has 14 digits and a DUI 9; anything far longer is no identity number.
    return r.size() > 20 ? r.substr(0, 20) : r;
}

std::string _arch_titular_de(const std::string& dir) {
    try {
        const auto bytes = _leer_archivo((fs::path(dir) / ARCHIVO_TITULAR).string());
        if (!bytes) return "";
        ordered_json j;
        if (!_parse_json(*bytes, j) || !j.is_object()) return "";
        const auto it = j.find("nit");
        return it == j.end() ? "" : _arch_nit(*it);
    } catch (...) {
        return "";
    }
}

std::string _arch_carpeta_contrib(const ordered_json& contrib, const std::string& nit) {
    const std::string nombre = _arch_limpio(contrib, 90);
    if (nit.empty()) return nombre;
    const std::string dir = (fs::path(_arch_base()) / nombre).string();
    const std::string titular = _arch_titular_de(dir);
    if (titular.empty() || titular == nit) return nombre;
    const std::size_t cabe = 90 - 1 - nit.size();
    return _arch_limpio(ordered_json(_arch_limpio(contrib, cabe) + " " + nit), 90);
}

void _arch_fijar_titular(const std::string& dir, const std::string& nit,
                         const ordered_json& contrib) {
    if (nit.empty()) return;
    std::error_code ec;
    if (!fs::is_directory(dir, ec) || !_arch_dentro(dir)) return;
    if (fs::exists(fs::path(dir) / ARCHIVO_TITULAR, ec)) return;
    const ordered_json registro = {
        {"nit", nit}, {"contribuyente", _fijado(contrib) ? _texto_valor(contrib) : ""}};
    _escribir_archivo_atomico((fs::path(dir) / ARCHIVO_TITULAR).string(), registro.dump(2));
}

}  // namespace velarix
