/*
 * Turns the dates of a mail into UTC instants and decides by them whether it belongs to the
 * window. The Date header and the server's date are parsed apart but share the same number, month,
 * zone and time checks, and either gives nothing when it cannot be read. One of the two is then
 * chosen, shifted to El Salvador's time and cut to a day, which is compared with both ends of the
 * window. The search text is built from the same window, only wider.
 */
#include "download/ventana_fechas.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "engine/texto.h"

namespace velarix {

using namespace std::chrono;

namespace {

const char* const MESES_EN[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Going through sys_days carries over month and year ends: 1 March 2025 less 2 days is 27
// February.
Fecha mas_dias(Fecha d, int n) { return Fecha{sys_days(d) + days(n)}; }

// The month from 1 to 12, or 0 for a word that is no month; callers must test for 0 before
// building a date.
int mes_de(std::string_view t) {
    for (int i = 0; i < 12; ++i)
        if (_igual_sin_caso(t, MESES_EN[i])) return i + 1;
    return 0;
}

bool digitos(std::string_view t) {
    // Nine digits at most, so that numero cannot overflow an int.
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects text that digitos has accepted; it does no checks of its own.
int numero(std::string_view t) {
    int v = 0;
    for (char c : t) v = v * 10 + (c - '0');
    return v;
}

// The zone's offset in minutes: ±hhmm, or a name of RFC 5322 (unknown names count as UTC,
// as the RFC asks for the military ones).
std::optional<int> zona(std::string_view t) {
    // The sign applies to hours and minutes together: -0630 gives -(6 * 60 + 30) = -390.
    if (t.size() == 5 && (t[0] == '+' || t[0] == '-') && digitos(t.substr(1))) {
        int h = numero(t.substr(1, 2)), m = numero(t.substr(3, 2));
        if (h > 23 || m > 59) return std::nullopt;
        return (t[0] == '-' ? -1 : 1) * (h * 60 + m);
    }
    static const std::pair<const char*, int> nombres[] = {
        {"UT", 0},        {"UTC", 0},       {"GMT", 0},       {"Z", 0},
        {"EST", -5 * 60}, {"EDT", -4 * 60}, {"CST", -6 * 60}, {"CDT", -5 * 60},
        {"MST", -7 * 60}, {"MDT", -6 * 60}, {"PST", -8 * 60}, {"PDT", -7 * 60}};
    for (const auto& [n, v] : nombres)
        if (_igual_sin_caso(t, n)) return v;
    return 0;
}

std::optional<Instante> instante(int anio, int mes, int dia, std::string_view hora,
                                 int minutos_zona) {
    // hh:mm or hh:mm:ss
    int h = 0, m = 0, s = 0;
    std::size_t p1 = hora.find(':');
    if (p1 == std::string_view::npos) return std::nullopt;
    std::size_t p2 = hora.find(':', p1 + 1);
    std::string_view th = hora.substr(0, p1);
    std::string_view tm =
        hora.substr(p1 + 1, p2 == std::string_view::npos ? std::string_view::npos : p2 - p1 - 1);
    std::string_view ts = p2 == std::string_view::npos ? "0" : hora.substr(p2 + 1);
    if (!digitos(th) || !digitos(tm) || !digitos(ts)) return std::nullopt;
    h = numero(th);
    m = numero(tm);
    s = numero(ts);
    // Second 60 is let through for leap seconds; it simply runs on into the next minute.
    if (h > 23 || m > 59 || s > 60) return std::nullopt;
    Fecha f{year(anio), month(static_cast<unsigned>(mes)), day(static_cast<unsigned>(dia))};
    // Refuses days the month does not have, such as 30 February, before they are turned into an
    // instant.
    if (!f.ok()) return std::nullopt;
    // The zone is subtracted to reach UTC: 30 Nov 19:30 at -0600 is 19:30 + 6 h, that is 1 Dec
    // 01:30.
    return Instante{sys_days(f)} + hours(h) + minutes(m) + seconds(s) - minutes(minutos_zona);
}

// Words of a date text: blanks and commas separate them, comments in parentheses are dropped.
std::vector<std::string_view> palabras(std::string_view v) {
    std::vector<std::string_view> w;
    std::size_t i = 0;
    int parentesis = 0;
    while (i < v.size()) {
        char c = v[i];
        if (c == '(') ++parentesis;
        if (parentesis > 0 || std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (c == ')' && parentesis > 0) --parentesis;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < v.size() && v[j] != ',' && v[j] != '(' &&
               !std::isspace(static_cast<unsigned char>(v[j])))
            ++j;
        w.push_back(v.substr(i, j - i));
        i = j;
    }
    return w;
}

}  // namespace

std::string fi(Fecha d) {
    char b[32];
    std::snprintf(b, sizeof b, "%02u-%s-%d", static_cast<unsigned>(d.day()),
                  MESES_EN[static_cast<unsigned>(d.month()) - 1], static_cast<int>(d.year()));
    return b;
}

std::string _criterio_ventana(Fecha desde, Fecha hasta) {
    // BEFORE leaves its own day out, hence + 3 for two days of margin: a window of 1 to 5 March
    // 2025 asks for SINCE 27-Feb-2025 BEFORE 08-Mar-2025.
    return "(SINCE " + fi(mas_dias(desde, -2)) + " BEFORE " + fi(mas_dias(hasta, 3)) + ")";
}

std::optional<Instante> _fecha_del_correo(std::optional<Instante> cabecera,
                                          std::optional<Instante> interna) {
    if (!interna) return cabecera;
    if (!cabecera) return interna;
    // The gap is taken without sign, so a header ahead of the server's clock is treated like one
    // behind it; exactly 24 hours still keeps the header.
    const auto demora = *interna > *cabecera ? *interna - *cabecera : *cabecera - *interna;
    return demora <= DEMORA_MAXIMA ? cabecera : interna;
}

// The shift comes before the cut to days: 1 Dec 01:30 UTC becomes 30 Nov 19:30 and so counts as 30
// November.
Fecha _dia_el_salvador(Instante t) { return Fecha{floor<days>(t + hours(ZONA_EL_SALVADOR_H))}; }

bool _en_ventana(Instante t, Fecha desde, Fecha hasta) {
    const sys_days d{_dia_el_salvador(t)};
    return d >= sys_days(desde) && d <= sys_days(hasta);
}

std::optional<Instante> _fecha_cabecera(std::string_view valor) {
    auto w = palabras(valor);
    std::size_t i = 0;
    // A first word that starts with a letter is taken as the weekday and skipped without being
    // checked.
    if (i < w.size() && !w[i].empty() && std::isalpha(static_cast<unsigned char>(w[i][0]))) ++i;
    // Day, month, year and time must all be there; only the zone may be missing, and it then
    // counts as UTC.
    if (i + 3 >= w.size()) return std::nullopt;
    if (!digitos(w[i]) || !digitos(w[i + 2])) return std::nullopt;
    const int dia = numero(w[i]);
    const int mes = mes_de(w[i + 1]);
    int anio = numero(w[i + 2]);
    if (mes == 0) return std::nullopt;
    // Short years: 49 becomes 2049, 50 becomes 1950, and the three-digit 125 becomes 2025.
    if (w[i + 2].size() <= 2)
        anio += anio < 50 ? 2000 : 1900;
    else if (w[i + 2].size() == 3)
        anio += 1900;
    const auto z = i + 4 < w.size() ? zona(w[i + 4]) : std::optional<int>(0);
    if (!z) return std::nullopt;
    return instante(anio, mes, dia, w[i + 3], *z);
}

std::optional<Instante> _fecha_interna(std::string_view valor) {
    while (!valor.empty() && valor.front() == ' ') valor.remove_prefix(1);
    // dd-Mon-yyyy hh:mm:ss +zzzz
    std::size_t g1 = valor.find('-');
    // Each search runs only if the one before it found its mark, so testing b2 alone covers all
    // four.
    std::size_t g2 = g1 == std::string_view::npos ? g1 : valor.find('-', g1 + 1);
    std::size_t b1 = g2 == std::string_view::npos ? g2 : valor.find(' ', g2 + 1);
    std::size_t b2 = b1 == std::string_view::npos ? b1 : valor.find(' ', b1 + 1);
    if (b2 == std::string_view::npos) return std::nullopt;
    std::string_view d = valor.substr(0, g1), m = valor.substr(g1 + 1, g2 - g1 - 1),
                     a = valor.substr(g2 + 1, b1 - g2 - 1), h = valor.substr(b1 + 1, b2 - b1 - 1),
                     z = valor.substr(b2 + 1);
    if (!digitos(d) || !digitos(a) || a.size() != 4 || mes_de(m) == 0) return std::nullopt;
    const auto minutos = zona(z);
    // The zone must be five characters long, so short names that zona knows, such as GMT, are
    // refused here.
    if (!minutos || z.size() != 5) return std::nullopt;
    return instante(numero(a), mes_de(m), numero(d), h, *minutos);
}

std::optional<Instante> _fecha_interna_de_respuesta(std::string_view texto) {
    // Servers may write the item's name in any case.
    std::string mayus(texto);
    // Upper-casing byte by byte keeps the length, so position k found in the copy is valid in
    // texto too.
    for (char& c : mayus) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t k = mayus.find("INTERNALDATE");
    if (k == std::string::npos) return std::nullopt;
    const std::size_t a = texto.find('"', k);
    const std::size_t b = a == std::string_view::npos ? a : texto.find('"', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    return _fecha_interna(texto.substr(a + 1, b - a - 1));
}

}  // namespace velarix
