/*
 * Finds links in a mail's body that seem to lead to a JSON file, downloads them through the given
 * function and adds the results to correo.adjuntos_json, as if they had been attached. It must
 * therefore run before _paso_json walks that list. Downloads share two time allowances, one for
 * the mail and one for the whole download run, and each link waits no longer than the smaller
 * remainder. A link that fails, or does not give a JSON object, is logged and skipped without
 * stopping the others.
 */
#include "download/enlaces.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "documents/decodificacion.h"
#include "engine/json_acotado.h"
#include "engine/texto.h"
#include "engine/log.h"
#include "engine/regex.h"
#include "mail/detencion.h"
#include "download/entidades_html.h"
#include "download/presupuesto_descarga.h"
#include "download/texto_correo.h"
#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "engine/nombres_archivo.h"

namespace velarix {

namespace {

// The match ends at a space, quote, angle bracket or closing bracket, so a link inside an HTML
// attribute or in parentheses comes out without its delimiter.
const Patron& re_url() {
    static const Patron p = _compilar("https?://[^\\s\"'<>)\\]]+");
    return p;
}

// Also finds ".json" inside a query, as in "?archivo=a.json&v=1", where the path itself has
// another ending.
const Patron& re_json() {
    static const Patron p = _compilar("\\.json([?&#]|$)");
    return p;
}

// Expects a link without trailing punctuation. Without a ".json" ending, the word "json" must
// appear along with a download or document word: "/descarga?formato=json" passes, "/api/json"
// alone does not.
bool es_candidato(const std::string& enlace) {
    const std::string low = _minusculas_unicode(enlace);
    std::string base = low.substr(0, low.find('?'));
    base = base.substr(0, base.find('#'));
    if (base.size() >= 5 && base.compare(base.size() - 5, 5, ".json") == 0) return true;
    if (_hay(re_json(), low)) return true;
    if (!_contiene(low, "json")) return false;
    for (const char* w : {"descarga", "download", "dte", "documento"})
        if (_contiene(low, w)) return true;
    return false;
}

// The decodings of an answer, in order, each parsed as JSON.
nlohmann::ordered_json leer_json(const std::string& raw) {
    // The engine's bounded reader: a linked file is a stranger's text, so its nesting is
    // capped and a map of many keys costs linear time.
    auto intentar = [](const std::string& t) {
        nlohmann::ordered_json v;
        // Discarded marks a failed parse; null could not, being valid JSON that a server may
        // return.
        if (!_parse_json(t, v)) v = nlohmann::ordered_json::value_t::discarded;
        return v;
    };
    if (_utf8_valido(raw)) {
        std::string_view sin = _sin_bom_utf8(raw);
        auto v = intentar(std::string(sin));
        if (!v.is_discarded()) return v;
        v = intentar(raw);
        if (!v.is_discarded()) return v;
    }
    return intentar(_desde_latin1(raw));
}

bool termina_en_json(const std::string& nom) {
    const std::string low = _minusculas_unicode(nom);
    return low.size() >= 5 && low.compare(low.size() - 5, 5, ".json") == 0;
}

}  // namespace

std::vector<std::string> _enlaces_candidatos(const std::string& texto_cuerpo) {
    // Entities are decoded first because a link in HTML writes "&" as "&amp;", and the address
    // requested must hold the plain character.
    const std::string texto = _html_unescape(texto_cuerpo);
    std::vector<std::string> candidatos;
    std::set<std::string> vistos;
    for (const auto& m : _todas(re_url(), texto)) {
        std::string enlace = texto.substr(m.inicio, m.fin - m.inicio);
        // Punctuation that closes a sentence is not part of the link. It goes before the candidate
        // test, since "a.json." would not count as ending in ".json", and before the duplicate
        // test, so both spellings count once.
        while (!enlace.empty() && std::string_view(".,;:").find(enlace.back()) != std::string::npos)
            enlace.pop_back();
        if (!es_candidato(enlace)) continue;
        if (vistos.insert(enlace).second) candidatos.push_back(enlace);
    }
    return candidatos;
}

// "/a;v=1/b.json;x=2" gives "b.json": the search for ";" starts at the last slash, so parameters
// of earlier segments do not cut the path short. An address with no slash after the host gives an
// empty name.
std::string _segmento_final(const std::string& url) {
    // The path: after "scheme://host", without query, fragment, or the last segment's
    // ";" parameters; not percent-decoded.
    std::string resto = url.substr(0, url.find('#'));
    resto = resto.substr(0, resto.find('?'));
    size_t esquema = resto.find("://");
    std::string ruta;
    if (esquema != std::string::npos) {
        size_t barra = resto.find('/', esquema + 3);
        if (barra != std::string::npos) ruta = resto.substr(barra);
    }
    size_t ultimo = ruta.rfind('/');
    size_t pc = ruta.find(';', ultimo == std::string::npos ? 0 : ultimo);
    if (pc != std::string::npos) ruta = ruta.substr(0, pc);
    return std::string(_nombre_base(ruta));
}

void _paso_enlaces(CorreoEnCurso& correo, const Descargador& descargar) {
    if (correo.texto_cuerpo.empty()) return;
    const auto candidatos = _enlaces_candidatos(correo.texto_cuerpo);
    std::set<std::string> nombres_ya;
    for (const auto& a : correo.adjuntos_json) nombres_ya.insert(a.first);
    using reloj = std::chrono::steady_clock;
    const double plazo_correo = _plazo_enlaces_correo(), plazo_descarga = _plazo_enlaces_descarga();
    const auto fin_correo = reloj::now() + _duracion(plazo_correo);
    bool correo_agotado = false;
    for (size_t k = 0; k < candidatos.size() && k < ENLACES_POR_CORREO; ++k) {
        if (_detencion_pedida()) break;  // a stop is not kept waiting by the remaining links
        const auto inicio = reloj::now();
        // What is left for the run is worked out again for each link, as earlier ones have used
        // part of it: with 30 s allowed and 22 spent, this link may take 8.
        const auto fin_descarga = inicio + (_duracion(plazo_descarga) - _tiempo_enlaces_descarga());
        correo_agotado = correo_agotado || fin_correo <= inicio;
        if (correo_agotado || fin_descarga <= inicio) {
            const std::string nom = _segmento_final(candidatos[k]);
            _log("  \xE2\x8F\xAD Enlace " + (nom.empty() ? std::to_string(k + 1) : nom) +
                 " omitido: se agotaron los " +
                 (correo_agotado
                      ? _segundos_texto(plazo_correo) + " s de los enlaces del correo"
                      : _segundos_texto(plazo_descarga) + " s de los enlaces de la descarga"));
            // Continues instead of leaving the loop, so each link omitted for lack of time gets
            // its own log line.
            continue;
        }
        _log(
            "  \xF0\x9F\x94\x97 Enlace a JSON detectado en el correo, intentando descarga "
            "directa...");
        const std::string fallo =
            "    \xE2\x8F\xAD No se pudo descargar el enlace directamente \xE2\x80\x94 ignorado";
        const auto limite = std::min(fin_correo, fin_descarga);
        ResultadoEnlace r;
        try {
            r = descargar(candidatos[k], limite);
        } catch (...) {
            r.ok = false;
        }
        // The client's own clock may end a wait a little before the limit: a link that ran to
        // within a tenth of a second of it has spent what was left.
        auto fin = reloj::now();
        // If the limit was 8 s and the link ended at 7.95, the full 8 are charged. The mail is
        // marked as exhausted only when its own limit was the nearer one; the flag is needed
        // because the clock has not quite reached fin_correo.
        if (fin + std::chrono::milliseconds(100) >= limite) {
            fin = std::max(fin, limite);
            correo_agotado = correo_agotado || limite == fin_correo;
        }
        // Charged before the result is looked at, so failed links use up the allowance too.
        _gastar_tiempo_enlaces(fin - inicio);
        if (!r.ok) {
            _log(fallo);
            if (r.sin_respuesta) _log("      \xE2\x8F\xB1 " + r.error);
            continue;
        }
        auto obj = leer_json(r.cuerpo);
        if (obj.is_discarded() || !obj.is_object()) {
            _log(
                "    \xE2\x8F\xAD El enlace no entrega un JSON directo (parece una p\xC3\xA1gina) "
                "\xE2\x80\x94 ignorado");
            continue;
        }
        // The address's own file name is kept if it ends in ".json". Otherwise the document's
        // generation code names the file, and without one the mail's number does, as in
        // "enlace_7.json".
        std::string nom = _segmento_final(candidatos[k]);
        if (!termina_en_json(nom)) {
            const auto* c = _clave(obj, "identificacion");
            const auto* cg = c && c->is_object() ? _clave(*c, "codigoGeneracion") : nullptr;
            if (_fijado(cg) && !cg->is_string()) {
                _log(fallo);  // a code that is present but not text
                continue;
            }
            nom = _fijado(cg) ? cg->get<std::string>() + ".json" : "enlace_" + correo.num + ".json";
        }
        nom = _nombre_sin_reservados(std::string(nom), false);
        // The name is compared after reserved characters are dealt with, in its final form. An
        // attachment or earlier link with that name keeps its place and this copy is dropped.
        if (!nombres_ya.insert(nom).second) continue;
        // The size must be added before the next line moves the body away.
        correo.bytes_tomados += r.cuerpo.size();
        correo.adjuntos_json.emplace_back(nom, std::move(r.cuerpo));
        _log("    \xE2\x9C\x93 JSON descargado por enlace: " + nom);
    }
}

}  // namespace velarix
