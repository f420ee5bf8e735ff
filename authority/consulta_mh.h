// The tax authority's public document look-up: a generation code, an issue date and an
// environment in, the document the authority keeps out (as JSON), with retries while its
// server fails for a moment.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The look-up's full address and the public look-up page for people sent as its referrer,
// both on the host of _mh_host().
std::string _mh_consulta();
std::string _mh_pagina_publica();

// A code as typed, read or taken from an annex: 32 hexadecimal digits become upper case
// 8-4-4-4-12; anything else comes back trimmed and in upper case.
std::string _norm_codgen(std::string_view c);
std::string _norm_codgen(const ordered_json& c);
inline std::string _norm_codgen(const std::string& c) { return _norm_codgen(std::string_view(c)); }
inline std::string _norm_codgen(const char* c) { return _norm_codgen(std::string_view(c)); }

// A date as typed: year first (aaaa-m-d) or day first (d-m-aaaa), "-" or "/" between,
// becomes aaaa-mm-dd; anything else comes back trimmed.
std::string _norm_fecha(std::string_view f);
std::string _norm_fecha(const ordered_json& f);
inline std::string _norm_fecha(const std::string& f) { return _norm_fecha(std::string_view(f)); }
inline std::string _norm_fecha(const char* f) { return _norm_fecha(std::string_view(f)); }

// A failed look-up; `code` is the HTTP status of an error answer, 0 when there was none.
struct FalloConsultaMH : std::runtime_error {
    long code;
    FalloConsultaMH(long c, const std::string& texto) : std::runtime_error(texto), code(c) {}
};

// How a pause between attempts is spent; the look-up sleeps when none is given.
using PausaMH = std::function<void(double segundos)>;

// The decoded JSON of the answer, whatever its kind. Throws FalloConsultaMH with the last
// failure once the attempts are over; 400, 403 and 404 are not tried again, any other failure
// is, after a pause of 1.2 s times the attempt's number.
ordered_json _mh_consultar(std::string_view codgen, std::string_view fecha,
                           std::string_view ambiente = "01", double timeout = 25, int intentos = 3,
                           const PausaMH& pausa = {});

// The query string of a look-up, form-encoded in its fixed key order.
std::string _mh_query(std::string_view codigo, std::string_view fecha, std::string_view ambiente);

}  // namespace velarix
