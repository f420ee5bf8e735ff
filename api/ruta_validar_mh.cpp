/*
 * Finds the state and seal of one document, first among the records held in STATE and then by
 * asking three portal addresses in turn until one gives a usable reply. A seal found locally
 * answers at once, with no request sent. STATE is read under STATE_LOCK, which is released before
 * the network is used. Helpers that meet a member of the wrong kind throw, and the route's outer
 * catch turns that into a 500 reply. When no address gives a usable object, the reply carries ok
 * false and the portal address for the user to open.
 */
#include "api/ruta_validar_mh.h"

#include <chrono>

#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "engine/codificacion_url.h"
#include "engine/fijado.h"
#include "engine/json_texto.h"
#include "authority/portal_mh.h"
#include "engine/json_acotado.h"
#include "engine/estado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

// A null pointer means the key is absent or obj is no object; a key holding JSON null gives a
// valid pointer, so callers test is_null themselves. The pointer refers into obj and must not
// outlive it.
const ordered_json* miembro(const ordered_json& obj, const char* clave) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(clave);
    return it == obj.end() ? nullptr : &*it;
}

// A text member, the empty text when absent or null; any other kind fails the request.
std::string campo_texto(const ordered_json& pet, const char* clave) {
    const ordered_json* v = miembro(pet, clave);
    if (!v || v->is_null()) return "";
    if (!v->is_string()) throw std::runtime_error(std::string("\"") + clave + "\" debe ser texto");
    return v->get<std::string>();
}

// Only an absent member gives "01". A text is taken as sent, even when empty, and any other kind
// by its JSON text: the number 1 gives "1" and null gives "null".
std::string texto_ambiente(const ordered_json& pet) {
    const ordered_json* v = miembro(pet, "ambiente");
    if (!v) return "01";
    if (v->is_string()) return v->get<std::string>();
    return v->dump();
}

// An index too large for any list: it names no record.
constexpr long long FUERA = std::numeric_limits<long long>::max();

// Nothing means the value is no index at all, while FUERA is an index that fails the caller's
// range check. Fractions are cut towards zero and texts may carry a sign: 2.9 gives 2, true gives
// 1, "+007" gives 7 and "-3" gives -3.
std::optional<long long> indice(const ordered_json& v) {
    // Tested before is_number_integer, which also holds for unsigned values and would let one past
    // the signed range through to the conversion.
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        return u > static_cast<unsigned long long>(FUERA) ? FUERA : static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        // The negated comparison also sends NaN to FUERA, since every ordered comparison with NaN
        // is false.
        if (!(std::abs(d) < 1e18)) return FUERA;  // a cast would be undefined
        return static_cast<long long>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        std::string t(_recortar_ascii(v.get<std::string>()));
        size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
        const bool negativo = i == 1 && t[0] == '-';
        // An empty text or a sign alone has no digits to read.
        if (i == t.size()) return std::nullopt;
        for (size_t j = i; j < t.size(); ++j)
            if (!std::isdigit(static_cast<unsigned char>(t[j]))) return std::nullopt;
        // Leading zeros do not count towards the size: "0000000000000000001" is 1.
        while (i + 1 < t.size() && t[i] == '0') ++i;
        // Eighteen digits reach at most 999999999999999999, which fits a long long, so stoll below
        // cannot overflow.
        if (t.size() - i > 18) return FUERA;
        long long n = std::stoll(t.substr(i));
        return negativo ? -n : n;
    }
    return std::nullopt;
}

// The seal the engine already holds for the document at that index, if any.
std::optional<ordered_json> sello_local(const ordered_json& idx_valor) {
    auto idx = indice(idx_valor);
    if (!idx) return std::nullopt;
    ordered_json sello, json;
    {
        // The lock covers only the copying of one value out of the record; the search inside
        // jsonData works on that copy after release.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // The negative test must come before the cast to size_t, which would turn -1 into a huge
        // position.
        if (*idx < 0 || *idx >= static_cast<long long>(STATE.docs.size())) return std::nullopt;
        const ordered_json& rec = STATE.docs[static_cast<size_t>(*idx)];
        // On a const JSON value, operator[] with a missing key is undefined, so _fijado has to be
        // asked first. A record with its own selloRecep never has its jsonData copied.
        if (_fijado(rec, "selloRecep"))
            sello = rec["selloRecep"];
        else if (_fijado(rec, "jsonData"))
            json = rec["jsonData"];
    }
    if (!sello.is_null()) return sello;
    if (json.is_null()) return std::nullopt;
    if (!json.is_object()) return std::nullopt;
    // Inside jsonData the order is respuestaHacienda's selloRecibido, then its selloCertificacion,
    // then the selloRecibido at the top level. An absent respuestaHacienda counts as an empty
    // object so that the last one is still tried.
    ordered_json rh =
        _fijado(json, "respuestaHacienda") ? json["respuestaHacienda"] : ordered_json::object();
    if (!rh.is_object()) return std::nullopt;
    if (_fijado(rh, "selloRecibido")) return rh["selloRecibido"];
    if (_fijado(rh, "selloCertificacion")) return rh["selloCertificacion"];
    if (_fijado(json, "selloRecibido")) return json["selloRecibido"];
    return std::nullopt;
}

// The first set key in list order decides. With exigir_texto a set value that is not text throws
// instead of giving way to the next key; without it the value's JSON text is returned.
std::string primer_texto(const ordered_json& obj, std::initializer_list<const char*> claves,
                         bool exigir_texto) {
    for (const char* k : claves) {
        if (!_fijado(obj, k)) continue;
        const ordered_json& v = obj[k];
        if (v.is_string()) return v.get<std::string>();
        if (exigir_texto)
            throw std::runtime_error(std::string("\"") + k + "\" del portal no es texto");
        return v.dump();
    }
    return "";
}

}  // namespace

// The two character sets differ only in the dot, which is left out of the one for a path.
std::string _mh_pct(const std::string& valor, bool en_ruta) {
    return _codificar_pct(valor, en_ruta ? "-_~" : "-._~");
}

std::string _mh_consulta_json(const std::string& codigo, const std::string& fecha,
                              const std::string& ambiente) {
    // nlohmann with ensure_ascii writes \uXXXX (lower-case hex, surrogate pairs) and ", "/": "
    // is ours to add.
    auto t = [](const std::string& s) {
        // The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would
        // throw.
        return ordered_json(s).dump(-1, ' ', true, ordered_json::error_handler_t::replace);
    };
    // Code "A1", an empty date and ambiente "01" give {"codigoGeneracion": "A1", "fecEmi": "",
    // "ambiente": "01"}.
    return "{\"codigoGeneracion\": " + t(codigo) + ", \"fecEmi\": " + t(fecha) +
           ", \"ambiente\": " + t(ambiente) + "}";
}

Respuesta ruta_validar_mh(const std::string& cuerpo) {
    try {
        ordered_json pet = _cuerpo_json(cuerpo, false);
        _objeto(pet);
        std::string codigo(_recortar_ascii(campo_texto(pet, "codigoGeneracion")));
        std::string fecha(_recortar_ascii(campo_texto(pet, "fecEmi")));
        std::string ambiente = texto_ambiente(pet);
        // Checked after all three fields are read, so a fecEmi of the wrong kind answers 500 even
        // when the code is missing too. An empty fecha is accepted and sent on as it is.
        if (codigo.empty())
            return _json(ordered_json{{"error", "Código de generación requerido"}}, 400);

        const ordered_json* idx = miembro(pet, "idx");
        // The index is optional: one that is absent, null, unreadable, out of range or without a
        // seal leads on to the portal, not to an error.
        if (idx && !idx->is_null()) {
            if (auto sello = sello_local(*idx)) {
                return _json(ordered_json{{"ok", true},
                                          {"estado", "PROCESADO"},
                                          {"selloRecibido", *sello},
                                          {"fuente", "json_local"},
                                          {"mensaje", "Sello encontrado en el JSON del DTE"}});
            }
        }

        const std::string host = _mh_host();
        const std::string base = "https://" + host;
        // Never requested here; it only goes back in the reply.
        const std::string url_portal = base + "/consultaPublica?ambiente=" + _mh_pct(ambiente) +
                                       "&codigoGeneracion=" + _mh_pct(codigo);
        const std::vector<std::pair<std::string, std::string>> cabeceras = {
            {"User-Agent",
             "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/124"},
            {"Content-Type", "application/json"},
            {"Accept", "application/json, text/plain, */*"},
            {"Origin", base},
            {"Referer", base + "/consultaPublica"},
            {"X-Requested-With", "XMLHttpRequest"},
        };
        const std::string consulta = _mh_consulta_json(codigo, fecha, ambiente);
        struct Pedido {
            const char* metodo;
            std::string url;
        };
        // Tried in this order. The POST addresses take the query as a JSON body, while the GET one
        // carries the code in its path and the rest in its query string.
        const Pedido pedidos[] = {
            {"POST", base + "/fesvcf-api/consultadte/v1/dte"},
            {"POST", base + "/api/v1/dte/consulta"},
            {"GET", base + "/fesvcf-api/consultadte/v1/dte/" + _mh_pct(codigo, true) +
                        "?fecEmi=" + _mh_pct(fecha) + "&ambiente=" + _mh_pct(ambiente)},
        };
        // The three addresses share one deadline: a portal that drips its answers cannot
        // keep the check waiting past it.
        const auto limite =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(_mh_plazo());
        for (const auto& p : pedidos) {
            // With a limit of 10 seconds and 7 spent on the first address, the second is handed 3.
            const double restante =
                std::chrono::duration<double>(limite - std::chrono::steady_clock::now()).count();
            if (restante < 0.05) break;  // too little left to start a request
            auto texto =
                _mh_pedir(p.metodo, p.url, cabeceras, p.metodo[0] == 'P' ? consulta : "", restante);
            if (!texto) continue;
            std::string t = _utf8_seguro(*texto);
            if (_recortar_ascii(t).empty()) continue;
            ordered_json resp;
            if (!_parse_json(t, resp) || !resp.is_object()) continue;
            // An object with none of these five members set, such as {"message": "x"}, is no
            // answer about the document, and the next address is tried.
            bool usable = false;
            for (const char* k :
                 {"estado", "estadoDoc", "selloRecibido", "selloCertificacion", "codigoGeneracion"})
                usable = usable || _fijado(resp, k);
            if (!usable) continue;
            std::string estado = _mayusculas(primer_texto(resp, {"estado", "estadoDoc"}, true));
            // A reply that names only a seal or a code counts as processed.
            if (estado.empty()) estado = "PROCESADO";
            // The seal keeps the JSON kind the portal gave it, and is an empty text when neither
            // member is set.
            ordered_json sello = "";
            for (const char* k : {"selloRecibido", "selloCertificacion"})
                if (_fijado(resp, k)) {
                    sello = resp[k];
                    break;
                }
            // Presence alone is tested, so a null date is passed on as null and only an absent one
            // becomes an empty text.
            const ordered_json* fc = miembro(resp, "fechaHoraCertificacion");
            return _json(ordered_json{{"ok", true},
                                      {"estado", estado},
                                      {"selloRecibido", sello},
                                      {"fechaCertificacion", fc ? *fc : ordered_json("")},
                                      {"datos", resp},
                                      {"url", url_portal},
                                      {"fuente", "api_mh"}});
        }
        // Reached when the shared time runs out or when no address gave a usable reply; the answer
        // does not tell the two apart.
        return _json(ordered_json{{"ok", false},
                                  {"estado", "SIN RESPUESTA"},
                                  {"selloRecibido", ""},
                                  {"url", url_portal},
                                  {"fuente", "sin_conexion"},
                                  {"mensaje",
                                   "El portal MH no responde automáticamente desde aplicaciones "
                                   "externas. Use el botón Abrir portal MH."}});
    } catch (const std::exception& e) {
        return _json(ordered_json{{"error", std::string("validar_mh: ") + e.what()}}, 500);
    }
}

}  // namespace velarix
