// The download's window in El Salvador's days and the dates read from a message (the walk over
// a real Dovecot with mail on both edges of a month is in tests/api/descarga_test.js).
#include "download/ventana_fechas.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

using namespace std::chrono;

// Builds an instant from UTC civil time. El Salvador is six hours behind with no daylight saving,
// so a local day begins at 06:00 here: utc(2025, 12, 1, 6, 0) is midnight of 1 December there.
Instante utc(int a, unsigned m, unsigned d, int h, int mi, int s = 0) {
    return Instante{sys_days(year(a) / month(m) / day(d))} + hours(h) + minutes(mi) + seconds(s);
}

TEST(VentanaFechas, CriterioDosDiasMasACadaLado) {
    // IMAP's BEFORE leaves out the day it names, so two spare days after 30 November need 3
    // December: mail the server dates 2 December is still found.
    EXPECT_EQ(_criterio_ventana(2025y / 11 / 1, 2025y / 11 / 30),
              "(SINCE 30-Oct-2025 BEFORE 03-Dec-2025)");
    EXPECT_EQ(_criterio_ventana(2024y / 12 / 31, 2024y / 12 / 31),
              "(SINCE 29-Dec-2024 BEFORE 03-Jan-2025)");
}

// The month a message is filed in, by its Date header and the server's date of it.
TEST(VentanaFechas, MesDelCorreo) {
    const Fecha nov1 = 2025y / 11 / 1, nov30 = 2025y / 11 / 30;
    const Fecha dic1 = 2025y / 12 / 1, dic31 = 2025y / 12 / 31;
    const std::optional<Instante> nada;
    // The Date header decides while it lies within 24 hours of the server's date, either way and
    // with exactly 24 hours included; beyond that the server's date does. Sent 30 November 20:00
    // and received 1 December 20:00 UTC counts as November, but received one second later it
    // counts as December.
    const struct {
        const char* caso;
        std::optional<Instante> cabecera, interna;
        int mes;  // 11, 12, or 0: kept in neither window (no date at all: kept in both)
    } casos[] = {
        {"llega el 2 de diciembre un correo del 28 de noviembre", utc(2025, 11, 28, 6, 0),
         utc(2025, 12, 2, 15, 0), 12},
        {"ultima tarde, llega en minutos", utc(2025, 12, 1, 1, 30), utc(2025, 12, 1, 1, 31), 11},
        {"llega justo un dia despues", utc(2025, 11, 30, 20, 0), utc(2025, 12, 1, 20, 0), 11},
        {"llega un dia y un segundo despues", utc(2025, 11, 30, 20, 0), utc(2025, 12, 1, 20, 0, 1),
         12},
        {"fechado un dia despues de llegar (reloj adelantado)", utc(2025, 12, 1, 7, 0),
         utc(2025, 11, 30, 7, 0), 12},
        {"fechado dias despues de llegar", utc(2025, 12, 5, 7, 0), utc(2025, 11, 30, 7, 0), 11},
        {"sin fecha Date: la del servidor", nada, utc(2025, 12, 1, 5, 0), 11},
        {"sin fecha del servidor: la Date", utc(2025, 12, 1, 7, 0), nada, 12},
        {"octubre", utc(2025, 10, 31, 20, 0), utc(2025, 10, 31, 20, 5), 0},
    };
    for (const auto& c : casos) {
        const auto f = _fecha_del_correo(c.cabecera, c.interna);
        ASSERT_TRUE(f) << c.caso;
        // Both windows are tried for each date, so a message counted in two months, or lost
        // between them, fails here; October's case has mes 0 and must miss both.
        EXPECT_EQ(_en_ventana(*f, nov1, nov30), c.mes == 11) << c.caso;
        EXPECT_EQ(_en_ventana(*f, dic1, dic31), c.mes == 12) << c.caso;
    }
    EXPECT_EQ(_fecha_del_correo(nada, nada), nada);
}

TEST(VentanaFechas, DiaEnElSalvador) {
    const Fecha desde = 2025y / 11 / 1, hasta = 2025y / 11 / 30;
    const struct {
        Instante t;
        bool dentro;
    } casos[] = {
        {utc(2025, 12, 1, 1, 30), true},  // 30 Nov 19:30 in El Salvador
        {utc(2025, 12, 1, 5, 59, 59), true},  {utc(2025, 12, 1, 6, 0), false},  // 1 Dec 00:00
        {utc(2025, 11, 1, 5, 59, 59), false},                                   // 31 Oct 23:59:59
        {utc(2025, 11, 1, 6, 0), true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_en_ventana(c.t, desde, hasta), c.dentro) << c.t.time_since_epoch().count();
}

TEST(VentanaFechas, CabeceraDate) {
    // The weekday, the seconds and the zone may be left out: a missing zone is read as UTC, and
    // CST as -0600, so 20:30 CST becomes 02:30 UTC the next day. A two-digit 25 means 2025.
    // Impossible days or hours give no date instead of rolling over to a neighbouring one.
    const struct {
        const char* valor;
        std::optional<Instante> t;
    } casos[] = {
        {"Sun, 30 Nov 2025 19:30:00 -0600", utc(2025, 12, 1, 1, 30)},
        {"30 Nov 2025 19:30 -0600", utc(2025, 12, 1, 1, 30)},
        {"Mon,  1 Dec 2025 01:30:00 +0000 (UTC)", utc(2025, 12, 1, 1, 30)},
        {"Sun, 30 Nov 2025 20:30:00 CST", utc(2025, 12, 1, 2, 30)},
        {"Sun, 30 Nov 2025 20:30:00 GMT", utc(2025, 11, 30, 20, 30)},
        {"sun, 30 nov 25 20:30:00 +0100", utc(2025, 11, 30, 19, 30)},
        {"Tue, 1 Jul 2025 10:00:00", utc(2025, 7, 1, 10, 0)},
        {"30 Feb 2025 10:00:00 +0000", std::nullopt},
        {"30 Nov 2025 25:00:00 +0000", std::nullopt},
        {"ayer por la tarde", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(_fecha_cabecera(c.valor), c.t) << c.valor;
}

TEST(VentanaFechas, FechaInterna) {
    EXPECT_EQ(_fecha_interna("01-Dec-2025 01:30:00 +0000"), utc(2025, 12, 1, 1, 30));
    // IMAP pads a one-digit day with a space, and the offset is subtracted: 01:30 at -0600 is
    // 07:30 UTC.
    EXPECT_EQ(_fecha_interna(" 1-Dec-2025 01:30:00 -0600"), utc(2025, 12, 1, 7, 30));
    EXPECT_EQ(_fecha_interna("01-Xyz-2025 01:30:00 +0000"), std::nullopt);
    // The quoted date is picked out of a whole FETCH reply, its item name matched in either case;
    // a reply without that item gives no date.
    EXPECT_EQ(_fecha_interna_de_respuesta("7 (INTERNALDATE \"30-Nov-2025 19:30:00 -0600\")"),
              utc(2025, 12, 1, 1, 30));
    EXPECT_EQ(_fecha_interna_de_respuesta("7 (internaldate \"30-Nov-2025 19:30:00 -0600\")"),
              utc(2025, 12, 1, 1, 30));
    EXPECT_EQ(_fecha_interna_de_respuesta("7 (FLAGS (\\Seen))"), std::nullopt);
}

}  // namespace
}  // namespace velarix
