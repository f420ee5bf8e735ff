// The download's date window: the dates are days in El Salvador (UTC−6, no daylight saving),
// while an IMAP server compares its own dates in its own zone. The search is widened by two
// days on each side and each message is then kept by the date it is filed by
// (_fecha_del_correo) read in El Salvador's time, so every message falls in one window only.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

using Fecha = std::chrono::year_month_day;
using Instante = std::chrono::sys_seconds;

// El Salvador's offset from UTC, in hours: −6 all year.
inline constexpr int ZONA_EL_SALVADOR_H = -6;

// dd-Mon-yyyy with English month abbreviations: 5 March 2025 gives 05-Mar-2025.
std::string fi(Fecha d);

// The IMAP search of the window widened by two days on each side:
// (SINCE {desde − 2} BEFORE {hasta + 3}). A message filed by its Date header reached the server
// within a day of it, so one day of the margin covers that delay and the other any zone the
// server keeps its dates in.
std::string _criterio_ventana(Fecha desde, Fecha hasta);

// The day of an instant in El Salvador.
Fecha _dia_el_salvador(Instante t);

// Whether the instant falls on a day of the window, in El Salvador's time.
bool _en_ventana(Instante t, Fecha desde, Fecha hasta);

// The longest delay between a message's Date header and the server's date of it for the
// message still to be filed by its Date header.
inline constexpr std::chrono::hours DEMORA_MAXIMA{24};

// The date a message is filed by: its Date header when the server's date is within a day of
// it (either way), else the server's date; the one of the two it has; nothing with neither.
// A mail delivered days late is filed by its arrival, and found by that window's search.
std::optional<Instante> _fecha_del_correo(std::optional<Instante> cabecera,
                                          std::optional<Instante> interna);

// An RFC 5322 Date header ("Sun, 30 Nov 2025 19:30:00 -0600", the weekday and the seconds
// optional, the obsolete zone names and two-digit years read too); nothing when unreadable.
std::optional<Instante> _fecha_cabecera(std::string_view valor);

// An IMAP INTERNALDATE ("01-Dec-2025 01:30:00 +0000", the day may lead with a blank).
std::optional<Instante> _fecha_interna(std::string_view valor);

// The INTERNALDATE of a FETCH response's text, when it holds one.
std::optional<Instante> _fecha_interna_de_respuesta(std::string_view texto);

}  // namespace velarix
