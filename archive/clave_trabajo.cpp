/*
 * Turns a taxpayer, year and month into a key whose texts serve as file and folder names, and
 * reads such names back. Without a NIT the key may carry a profile instead. Keys from requests,
 * file names and folder names are all built by _trab_clave, which checks the ranges. The two name
 * readers then rebuild the name from the key and accept only an exact match, so that one key has
 * one spelling.
 */
#include "archive/clave_trabajo.h"

#include <algorithm>
#include <cctype>

#include "archive/nit.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"

namespace velarix {

namespace {

constexpr const char* SIN_NIT = "sin-nit";
constexpr const char* SUFIJO_TRAMOS = ".tramos";

}  // namespace

// Pads to four digits, so year 7 gives "0007"; the min keeps the unsigned subtraction from
// wrapping.
std::string ClaveTrabajo::texto_anio() const {
    std::string s = std::to_string(anio);
    return std::string(4 - std::min<std::size_t>(4, s.size()), '0') + s;
}

std::string ClaveTrabajo::texto_mes() const { return (mes < 10 ? "0" : "") + std::to_string(mes); }

// Without a NIT, the profile's bytes follow "sin-nit" in hex: profile "ab" gives "sin-nit-6162".
// Hex keeps characters such as '/' and '_' out of the name, and unsigned char keeps both table
// indexes within 0 to 15.
std::string ClaveTrabajo::titular() const {
    if (!nit.empty()) return nit;
    std::string t = SIN_NIT;
    if (perfil.empty()) return t;
    static const char* hex = "0123456789abcdef";
    t += '-';
    for (unsigned char ch : perfil) {
        t += hex[ch >> 4];
        t += hex[ch & 15];
    }
    return t;
}

std::string ClaveTrabajo::carpeta() const { return base() + SUFIJO_TRAMOS; }

// Takes 7, 7.0 and " 07 " but not 7.5; a text with a sign is refused. The range is left to the
// caller.
std::optional<long long> _trab_entero(const ordered_json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d != static_cast<double>(static_cast<long long>(d))) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    std::size_t i = 0, j = s.size();
    while (i < j && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (j > i && std::isspace(static_cast<unsigned char>(s[j - 1]))) --j;
    // At most six digits, so the sum below cannot overflow; "000007" still reads as 7.
    if (i == j || j - i > 6) return std::nullopt;
    long long n = 0;
    for (std::size_t k = i; k < j; ++k) {
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
        n = n * 10 + (s[k] - '0');
    }
    return n;
}

// A NIT wins over the profile, which is then neither checked nor stored.
std::optional<ClaveTrabajo> _trab_clave(const ordered_json& nit, const ordered_json& anio,
                                        const ordered_json& mes, const ordered_json& perfil) {
    ClaveTrabajo c;
    const std::optional<std::string> digitos = _nit_digitos(nit);
    if (!digitos) return std::nullopt;
    c.nit = *digitos;
    if (c.nit.empty() && perfil.is_string()) {
        c.perfil = perfil.get<std::string>();
        if (c.perfil.size() > MAX_PERFIL_TRABAJO ||
            !std::all_of(c.perfil.begin(), c.perfil.end(),
                         [](char ch) { return ch > ' ' && ch < 127; }))
            return std::nullopt;
    } else if (c.nit.empty() && _fijado(perfil)) {
        // Refused rather than dropped, since dropping it would give the key of plain "sin-nit".
        return std::nullopt;
    }
    const auto a = _trab_entero(anio), m = _trab_entero(mes);
    if (!a || !m || *a < 1 || *a > 9999 || *m < 1 || *m > 12) return std::nullopt;
    c.anio = static_cast<int>(*a);
    c.mes = static_cast<int>(*m);
    return c;
}

std::optional<ClaveTrabajo> _trab_clave_del_archivo(const std::string& nombre) {
    const std::size_t guion_bajo = nombre.rfind('_');
    // From the last underscore on, the name has exactly 13 characters, as in "_2024-07.json".
    if (guion_bajo == std::string::npos || nombre.size() != guion_bajo + 13 ||
        nombre.compare(guion_bajo + 8, 5, ".json") != 0 || nombre[guion_bajo + 5] != '-')
        return std::nullopt;
    const std::string nit = nombre.substr(0, guion_bajo);
    const auto digitos = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    std::string perfil;
    const std::string con_perfil = std::string(SIN_NIT) + "-";
    if (nit.rfind(con_perfil, 0) == 0) {
        const std::string hex = nit.substr(con_perfil.size());
        // Each profile byte takes two digits, hence the even length and the doubled limit.
        if (hex.empty() || hex.size() % 2 || hex.size() > 2 * MAX_PERFIL_TRABAJO)
            return std::nullopt;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const auto valor = [](char ch) {
                return ch >= '0' && ch <= '9'   ? ch - '0'
                       : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                                : -1;
            };
            const int alto = valor(hex[i]), bajo = valor(hex[i + 1]);
            if (alto < 0 || bajo < 0) return std::nullopt;
            perfil += static_cast<char>(alto * 16 + bajo);
        }
    } else if (nit != SIN_NIT && (nit.empty() || nit.size() > MAX_DIGITOS_NIT || !digitos(nit))) {
        return std::nullopt;
    }
    const bool sin_nit = nit.rfind(SIN_NIT, 0) == 0;
    auto c = _trab_clave(sin_nit ? ordered_json("") : ordered_json(nit),
                         ordered_json(nombre.substr(guion_bajo + 1, 4)),
                         ordered_json(nombre.substr(guion_bajo + 6, 2)),
                         perfil.empty() ? ordered_json(nullptr) : ordered_json(perfil));
    // Number reading trims white space, so a month written " 7" passes as 7; comparing with the
    // rebuilt name refuses it.
    if (c && c->archivo() != nombre) return std::nullopt;
    return c;
}

std::optional<ClaveTrabajo> _trab_clave_del_pedido(const ordered_json& pedido) {
    return _trab_clave(_valor_de(pedido, "nit"), _valor_de(pedido, "anio"),
                       _valor_de(pedido, "mes"), _valor_de(pedido, "perfil"));
}

std::optional<ClaveTrabajo> _trab_clave_de_carpeta(const std::string& nombre) {
    const std::string sufijo = SUFIJO_TRAMOS;
    if (nombre.size() <= sufijo.size() ||
        nombre.compare(nombre.size() - sufijo.size(), sufijo.size(), sufijo) != 0)
        return std::nullopt;
    // Swaps the suffix for ".json", so that folder names go through the same checks as file names.
    auto c = _trab_clave_del_archivo(nombre.substr(0, nombre.size() - sufijo.size()) + ".json");
    if (c && c->carpeta() != nombre) return std::nullopt;
    return c;
}

}  // namespace velarix
