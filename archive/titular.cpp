/*
 * Settles which folder under the archive root a taxpayer's months belong to, and records that
 * ownership. A folder's owner comes from its owner record or, when that yields no NIT, from the
 * NITs read out of its saved months. Those findings travel in a TitularCarpeta, which
 * _arch_carpeta_contrib uses to grade candidate names and _arch_carpetas_nit uses to order the
 * folders to read from. An empty NIT stands for "nobody" throughout, so a failed read and a
 * missing name look the same to callers. Nothing is cached here: each call looks at the disk
 * again, unless a caller supplies its own view.
 */
#include "archive/titular.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "archive/carpetas_archivo.h"
#include "archive/nit.h"
#include "archive/nombres.h"
#include "engine/fijado.h"
#include "engine/json_acotado.h"
#include "engine/texto_valor.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* SESION = "_sesion.json";
// Names tried after the NIT alone: " (2)" to " (n)". Only names that clean alike and NITs
// written into other taxpayers' names ever push a taxpayer past the first two.
constexpr int CANDIDATAS = 50;

// Reads a work state up to its top-level "nit" and stops there: a month's state can hold tens
// of megabytes of records after it.
class NitDeSesion : public nlohmann::json_sax<ordered_json> {
  public:
    // Stays empty unless the top-level member is reached and holds a NIT, so a read cut short by
    // bad text gives the same answer as a state without one.
    std::string nit;

    bool null() override { return valor(ordered_json()); }
    bool boolean(bool) override { return valor(ordered_json()); }
    bool number_integer(number_integer_t v) override { return valor(ordered_json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return valor(ordered_json(v)); }
    // Booleans, nulls, floats and binaries are passed on as null, since only a string or a whole
    // number is worth checking as a NIT.
    bool number_float(number_float_t, const string_t&) override { return valor(ordered_json()); }
    bool string(string_t& v) override { return valor(ordered_json(v)); }
    bool binary(binary_t&) override { return valor(ordered_json()); }
    bool start_object(std::size_t) override { return abrir(); }
    bool end_object() override { return cerrar(); }
    bool start_array(std::size_t) override { return abrir(); }
    bool end_array() override { return cerrar(); }
    bool key(string_t& k) override {
        // Recomputed at every key, so a "nit" inside a record, at level 2 or deeper, is not taken
        // for the month's own.
        es_nit_ = nivel_ == 1 && k == "nit";
        return true;
    }
    // Returning false ends the parse quietly instead of throwing; whatever preceded the error had
    // no top-level NIT.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Containers open at this point: 0 outside the root, 1 directly inside it.
    std::size_t nivel_ = 0;
    bool es_nit_ = false;

    // Returning false stops the parser. That happens once the NIT's value arrives, valid or not,
    // so the first top-level "nit" decides; it also happens for a bare value at level 0, which is
    // no work state.
    bool valor(const ordered_json& v) {
        if (nivel_ == 1 && es_nit_) {
            nit = _arch_nit(v);
            return false;  // found: nothing after it is read
        }
        return nivel_ > 0;
    }
    bool abrir() {
        if (nivel_ == 1 && es_nit_) return false;  // a nit that is no value names nobody
        ++nivel_;
        // Without this reset, the flag could outlive its key and a later value be misread.
        es_nit_ = false;
        return nivel_ < PROFUNDIDAD_JSON_MAX;
    }
    // Closing the root brings the level to 0 and stops the read, so text after it is not looked
    // at.
    bool cerrar() {
        if (nivel_ > 0) --nivel_;
        return nivel_ > 0;
    }
};

std::string nit_de_sesion_en(std::ifstream& f) {
    NitDeSesion sax;
    try {
        // The last argument turns off the check for trailing text, which a read that stops early
        // has no use for.
        ordered_json::sax_parse(f, &sax, nlohmann::detail::input_format_t::json, false);
    } catch (...) {
        // An unreadable state names nobody.
    }
    return sax.nit;
}

// Looks exactly two levels down, year then month, without checking how those folders are named.
// Each level has its own error code, so one unreadable year does not end the walk over the others.
std::set<std::string> nits_de_sesiones(const fs::path& dir) {
    std::set<std::string> r;
    std::error_code ec;
    fs::directory_iterator anios(dir, ec);
    for (; !ec && anios != fs::directory_iterator(); anios.increment(ec)) {
        if (!anios->is_directory(ec)) continue;
        std::error_code ec2;
        fs::directory_iterator meses(anios->path(), ec2);
        for (; !ec2 && meses != fs::directory_iterator(); meses.increment(ec2)) {
            const fs::path s = meses->path() / SESION;
            std::error_code ec3;
            if (!fs::is_regular_file(s, ec3)) continue;
            std::ifstream f(s, std::ios::binary);
            if (!f) continue;
            const std::string nit = nit_de_sesion_en(f);
            if (!nit.empty()) r.insert(nit);
        }
    }
    return r;
}

// The newest month a taxpayer folder holds, "aaaamm", "" for none: of two folders of one NIT
// whose name is not the profile's, its new months go where its latest ones are.
std::string ultimo_mes(const fs::path& dir) {
    // Tests only the first n characters, so longer text passes; that is why the year's length is
    // checked separately, while a month folder may carry more after its two digits.
    const auto digitos = [](const std::string& t, std::size_t n) {
        return t.size() >= n && std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n),
                                            [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string r;
    std::error_code ec;
    fs::directory_iterator anios(dir, ec);
    for (; !ec && anios != fs::directory_iterator(); anios.increment(ec)) {
        const std::string anio = anios->path().filename().string();
        std::error_code ec2;
        if (anio.size() != 4 || !digitos(anio, 4) || !anios->is_directory(ec2)) continue;
        fs::directory_iterator meses(anios->path(), ec2);
        for (; !ec2 && meses != fs::directory_iterator(); meses.increment(ec2)) {
            const std::string mes = meses->path().filename().string();
            std::error_code ec3;
            if (digitos(mes, 2) && meses->is_directory(ec3))
                r = std::max(r, anio + mes.substr(0, 2));
        }
    }
    return r;
}

// For a 14-digit NIT, n = 1 gives a 15-character tail and leaves 75 for the name; n = 2 adds "
// (2)" and leaves 71. The name is shortened before the tail is joined, so the final limit of 90
// does not cut off the part that tells candidates apart.
std::string candidata(const ordered_json& contrib, const std::string& nit, int n) {
    if (n == 0) return _arch_limpio(contrib, 90);
    const std::string cola = " " + nit + (n == 1 ? "" : " (" + std::to_string(n) + ")");
    const std::size_t cabe = cola.size() < 89 ? 90 - cola.size() : 1;
    return _arch_limpio(ordered_json(_arch_limpio(contrib, cabe) + cola), 90);
}

}  // namespace

std::string _arch_nit(const ordered_json& nit) { return _nit_digitos(nit).value_or(""); }

std::string _arch_nit_de_registro(std::string_view texto) {
    ordered_json j;
    if (!_parse_json(texto, j) || !j.is_object()) return "";
    const auto it = j.find("nit");
    return it == j.end() ? "" : _arch_nit(*it);
}

// A missing, unreadable or malformed record all give "", which sends _arch_titular_carpeta on to
// the saved months.
std::string _arch_titular_de(const std::string& dir) {
    try {
        const auto bytes = _leer_archivo((fs::path(dir) / ARCHIVO_TITULAR).string());
        return bytes ? _arch_nit_de_registro(*bytes) : "";
    } catch (...) {
        return "";
    }
}

std::string _arch_nit_de_sesion(std::string_view texto) {
    NitDeSesion sax;
    try {
        ordered_json::sax_parse(texto.begin(), texto.end(), &sax,
                                nlohmann::detail::input_format_t::json, false);
    } catch (...) {
        // An unreadable state names nobody.
    }
    return sax.nit;
}

std::set<std::string> TitularCarpeta::nits() const {
    if (!registro.empty()) return {registro};
    return sesiones;
}

// The record outranks the months. An empty NIT is refused by a folder with any known owner,
// because the set of months' NITs never holds "".
bool TitularCarpeta::admite(const std::string& nit) const {
    if (!existe) return true;
    if (!registro.empty()) return registro == nit;
    return sesiones.empty() || sesiones.count(nit) > 0;
}

TitularCarpeta _arch_titular_carpeta(const std::string& dir) {
    TitularCarpeta t;
    try {
        std::error_code ec;
        // The link itself is examined, not its target, so a dangling link still counts as a taken
        // name. It is set before the reads, so an exception in them cannot make the folder look
        // free.
        t.existe = fs::symlink_status(dir, ec).type() != fs::file_type::not_found;
        if (!t.existe) return t;
        t.registro = _arch_titular_de(dir);
        if (t.registro.empty()) t.sesiones = nits_de_sesiones(dir);
    } catch (...) {
        // What could not be read names nobody; the folder still exists.
    }
    return t;
}

std::string _arch_carpeta_contrib(const ordered_json& contrib, const std::string& nit,
                                  const VistaTitular& vista) {
    // Must come first: further down, an empty NIT would equal the empty record of an unowned
    // folder and rank it as a sure match.
    if (nit.empty()) return _arch_limpio(contrib, 90);
    const fs::path raiz = _arch_base();
    // The owner record's NIT first, then a folder whose months name it, then a folder of
    // before that names nobody, then a new one: the first of the best kind found.
    std::string elegida;
    int mejor = -1;
    for (int n = 0; n < CANDIDATAS && mejor < 3; ++n) {
        const std::string nombre = candidata(contrib, nit, n);
        const TitularCarpeta t =
            vista ? vista(nombre) : _arch_titular_carpeta((raiz / nombre).string());
        if (!t.admite(nit)) continue;
        // Ranks 3 for the record, 2 for the months, 1 for an unowned folder, 0 for a free name. If
        // the plain name is another's, the second is free and the third has this NIT's record, the
        // ranks seen are none, 0 and 3, and the third wins.
        const int clase = !t.existe ? 0 : t.registro == nit ? 3 : t.sesiones.count(nit) ? 2 : 1;
        // Strictly greater, so the earliest name wins among equals; starting from -1 lets even a
        // free name be chosen.
        if (clase > mejor) {
            mejor = clase;
            elegida = nombre;
        }
    }
    return elegida;
}

std::vector<std::string> _arch_carpetas_nit(const ordered_json& contrib, const std::string& nit) {
    const std::string por_nombre = _arch_carpeta_contrib(contrib, nit);
    std::vector<std::string> r;
    if (nit.empty()) {
        if (!por_nombre.empty()) r.push_back(por_nombre);
        return r;
    }
    const fs::path raiz = _arch_base();
    const TitularCarpeta t =
        por_nombre.empty() ? TitularCarpeta{} : _arch_titular_carpeta((raiz / por_nombre).string());
    // Being admitted is not enough here: a missing or unowned folder admits the NIT without being
    // its own.
    const bool suya = t.existe && (t.registro == nit || t.sesiones.count(nit));
    if (suya) r.push_back(por_nombre);
    std::vector<std::pair<std::string, std::string>> propias;  // {newest month, name}
    std::error_code ec;
    fs::directory_iterator it(raiz, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string nombre = it->path().filename().string();
        std::error_code ec2;
        // A link planted in the archive could lead anywhere: it is nobody's folder.
        if (nombre == por_nombre || _es_temporal(nombre) ||
            it->symlink_status(ec2).type() != fs::file_type::directory)
            continue;
        // Only the owner record counts for folders found by walking the root; the NIT is not empty
        // here, so one without a record cannot match.
        if (_arch_titular_de(it->path().string()) == nit)
            propias.emplace_back(ultimo_mes(it->path()), std::move(nombre));
    }
    // The "aaaamm" texts have equal length, so text order is date order, and a folder without
    // months ("") goes last.
    std::sort(propias.begin(), propias.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (auto& p : propias) r.push_back(std::move(p.second));
    // A folder that names nobody is added last if it exists. A name not yet on disk is added only
    // when nothing else was found, so that new months still have a destination.
    if (!suya && !por_nombre.empty() && (r.empty() || t.existe)) r.push_back(por_nombre);
    return r;
}

void _arch_fijar_titular(const std::string& dir, const std::string& nit,
                         const ordered_json& contrib) {
    if (nit.empty()) return;
    std::error_code ec;
    if (!fs::is_directory(dir, ec) || !_arch_dentro(dir)) return;
    // Existence alone is enough: a record that cannot be read is kept too, not replaced.
    if (fs::exists(fs::path(dir) / ARCHIVO_TITULAR, ec)) return;
    const ordered_json registro = {
        {"nit", nit}, {"contribuyente", _fijado(contrib) ? _texto_valor(contrib) : ""}};
    _escribir_archivo_atomico((fs::path(dir) / ARCHIVO_TITULAR).string(), registro.dump(2));
}

std::string _arch_nits_texto(const std::set<std::string>& nits) {
    std::string r;
    for (const auto& n : nits) r += (r.empty() ? "" : ", ") + n;
    return r;
}

}  // namespace velarix
