/*
 * Normalises a generation code and a date, builds the look-up address from them and repeats the
 * GET through _mh_http until it gets JSON, meets a status that is not worth repeating, or runs out
 * of attempts or time. One deadline covers the requests and the pauses, so each attempt is given
 * only what remains of it. The normalisers do not reject input they fail to recognise: they pass
 * it on trimmed, and the server decides.
 */
#include "authority/consulta_mh.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "authority/portal_mh.h"
#include "authority/valores_mh.h"
#include "engine/codificacion_url.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "engine/json_acotado.h"

namespace velarix {

namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// A number of one or two digits written with two.
std::string dos(std::string_view n) {
    return n.size() == 1 ? "0" + std::string(n) : std::string(n);
}

// Splits "a<sep>b<sep>c" with each separator "-" or "/" into its three numbers.
bool tres_numeros(std::string_view t, std::string_view& a, std::string_view& b,
                  std::string_view& c) {
    // Only the first two separators split the text. A third one stays inside `c` and fails the
    // digit check, so "1-2-3-4" is refused. The parts are views into `t` and live no longer than
    // it does.
    size_t p1 = t.find_first_of("-/");
    if (p1 == std::string_view::npos) return false;
    size_t p2 = t.find_first_of("-/", p1 + 1);
    if (p2 == std::string_view::npos) return false;
    a = t.substr(0, p1);
    b = t.substr(p1 + 1, p2 - p1 - 1);
    c = t.substr(p2 + 1);
    for (auto parte : {a, b, c}) {
        if (parte.empty()) return false;
        for (char ch : parte)
            if (!es_digito(ch)) return false;
    }
    return true;
}

void dormir(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

void agregar_form(std::string& out, std::string_view clave, std::string_view valor) {
    if (!out.empty()) out += '&';
    out += _codificar_pct(clave, "-._~", true);
    out += '=';
    out += _codificar_pct(valor, "-._~", true);
}

}  // namespace

std::string _mh_consulta() { return "https://" + _mh_host() + "/prod/consultas/publica/simple/1"; }

std::string _mh_pagina_publica() { return "https://" + _mh_host() + "/consultaPublica"; }

std::string _norm_codgen(std::string_view c) {
    // Hexadecimal digits are gathered wherever they stand, so hyphens and blanks in odd places do
    // not matter. If the count is not 32, the gathered digits are dropped and the original text is
    // used.
    std::string hex;
    for (unsigned char ch : c)
        if (_valor_hex(static_cast<char>(ch)) >= 0)
            hex += static_cast<char>(ch >= 'a' ? ch - 32 : ch);
    if (hex.size() == 32)
        return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
               hex.substr(16, 4) + "-" + hex.substr(20);
    return _mayusculas(_recortar(c));
}

std::string _norm_codgen(const ordered_json& c) { return _norm_codgen(_texto_mh(c)); }

std::string _norm_fecha(std::string_view f) {
    std::string_view t = _recortar(f);
    std::string_view a, b, c;
    if (tres_numeros(t, a, b, c)) {
        // The four-digit part tells the order: "2024/3/5" and "5/3/2024" both become "2024-03-05".
        if (a.size() == 4 && b.size() <= 2 && c.size() <= 2)
            return std::string(a) + "-" + dos(b) + "-" + dos(c);
        if (a.size() <= 2 && b.size() <= 2 && c.size() == 4)
            return std::string(c) + "-" + dos(b) + "-" + dos(a);
    }
    return std::string(t);
}

std::string _norm_fecha(const ordered_json& f) { return _norm_fecha(_texto_mh(f)); }

std::string _mh_query(std::string_view codigo, std::string_view fecha, std::string_view ambiente) {
    std::string q;
    agregar_form(q, "codigoGeneracion", codigo);
    agregar_form(q, "fechaEmi", fecha);
    agregar_form(q, "ambiente", ambiente.empty() ? std::string_view("01") : ambiente);
    return q;
}

ordered_json _mh_consultar(std::string_view codgen, std::string_view fecha,
                           std::string_view ambiente, double timeout, int intentos,
                           const PausaMH& pausa) {
    const std::string url =
        _mh_consulta() + "?" + _mh_query(_norm_codgen(codgen), _norm_fecha(fecha), ambiente);
    const std::vector<std::pair<std::string, std::string>> cabeceras = {
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)"},
        {"Accept", "application/json, text/plain, */*"},
        {"Accept-Language", "es-SV,es;q=0.9"},
        {"Referer", _mh_pagina_publica()},
    };
    // The wait is in whole seconds and at least one, so 0.4 becomes 1 instead of rounding to 0.
    const long espera = std::max(1L, std::lround(timeout));
    // The whole look-up, retries and pauses included, ends by this time.
    const double plazo = _mh_plazo();
    // The steady clock keeps the deadline right when the system time is changed meanwhile.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(plazo);
    auto restante = [&] {
        return std::chrono::duration<double>(limite - std::chrono::steady_clock::now()).count();
    };
    FalloConsultaMH ultimo(0, "sin intentos");
    for (int i = 0; i < std::max(1, intentos); ++i) {
        // The first attempt is always made; a later one needs at least 0.05 s left.
        if (i > 0 && restante() < 0.05) break;
        // The floor of 0.001 matters: _mh_http reads zero or less as "use the default limit",
        // which would hand a spent look-up a whole new allowance.
        RespuestaMh r = _mh_http("GET", url, cabeceras, "", espera, std::max(0.001, restante()));
        if (r.estado == 0) {
            ultimo = FalloConsultaMH(0, r.error.empty() ? "sin respuesta" : r.error);
        } else if (r.estado >= 400) {
            ultimo = FalloConsultaMH(r.estado, "HTTP Error " + std::to_string(r.estado));
        } else {
            ordered_json v;
            std::string error;
            // A reply below 400 succeeds only if its body parses. One that does not is recorded
            // with code 0, so it is tried again like a lost connection.
            if (_parse_json(_utf8_seguro(r.cuerpo), v, &error)) return v;
            ultimo = FalloConsultaMH(0, "la respuesta no es JSON: " + error);
        }
        if (ultimo.code == 400 || ultimo.code == 403 || ultimo.code == 404) break;
        if (i < intentos - 1) {
            // With three attempts the pauses are 1.2 s and 2.4 s, and none follows the last
            // attempt.
            const double s = 1.2 * (i + 1);
            if (s >= restante()) break;  // no time would be left for the next attempt
            if (pausa)
                pausa(s);
            else
                dormir(s);
        }
    }
    throw ultimo;
}

}  // namespace velarix
