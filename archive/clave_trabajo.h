// The key that names an unarchived copy: whose (the NIT's digits, or without one the page's id
// of the taxpayer's profile) and which month, the names of its file and of its folder of pieces
// beside the archive, and the key read back from such a name.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A taxpayer's profile id as a key takes it: printable ASCII, at most this long.
inline constexpr std::size_t MAX_PERFIL_TRABAJO = 64;

// The taxpayer, year and month a request names, and the file they give.
struct ClaveTrabajo {
    std::string nit;     // digits only; empty without a NIT
    std::string perfil;  // without a NIT, the page's own id of the taxpayer's profile
    int anio = 0;
    int mes = 0;

    std::string texto_anio() const;
    std::string texto_mes() const;
    // Without a NIT the profile id goes in hexadecimal, so that any id gives a plain name and
    // two profiles never share a file.
    std::string titular() const;
    std::string base() const { return titular() + "_" + texto_anio() + "-" + texto_mes(); }
    std::string archivo() const { return base() + ".json"; }
    // The folder of the copy kept in pieces.
    std::string carpeta() const;
};

// A whole number from a JSON number or a text of decimal digits with blanks around it.
std::optional<long long> _trab_entero(const ordered_json& v);

// The key of a NIT (its digits by the archive's rule), a year from 1 to 9999, a month from 1 to
// 12 and, without a NIT, a profile id; nothing when one of them is not usable.
std::optional<ClaveTrabajo> _trab_clave(const ordered_json& nit, const ordered_json& anio,
                                        const ordered_json& mes,
                                        const ordered_json& perfil = nullptr);

// The key a request names by "nit", "anio", "mes" and "perfil".
std::optional<ClaveTrabajo> _trab_clave_del_pedido(const ordered_json& pedido);

// The file name of a saved work back to its key; nothing for any other name.
std::optional<ClaveTrabajo> _trab_clave_del_archivo(const std::string& nombre);

// The key of a folder of pieces from its name; nothing for any other name.
std::optional<ClaveTrabajo> _trab_clave_de_carpeta(const std::string& nombre);

}  // namespace velarix
