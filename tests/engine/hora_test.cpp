/*
 * Checks the formatting of one fixed instant in UTC and in the machine's zone.
 */
#include "engine/hora.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velarix {
namespace {

// 2025-03-10 18:05:09 UTC.
constexpr std::time_t INSTANTE = 1741629909;

TEST(Hora, UtcEnElFormatoPedido) {
    EXPECT_EQ(_hora_utc("%Y-%m-%dT%H:%M:%SZ", INSTANTE), "2025-03-10T18:05:09Z");
    EXPECT_EQ(_hora_utc("%Y-%m-%d", INSTANTE), "2025-03-10");
    EXPECT_EQ(_hora_utc("", INSTANTE), "");
}

TEST(Hora, LocalSegunLaZonaDeLaMaquina) {
    // TZ is shared by the whole process, and getenv's pointer may not survive setenv, so the value
    // is copied first and put back at the end.
    const char* antes = std::getenv("TZ");
    const std::string guardada = antes ? antes : "";
    setenv("TZ", "CST6", 1);  // El Salvador's offset, with no daylight saving
    tzset();
    EXPECT_EQ(_hora_local("%Y-%m-%d %H:%M", INSTANTE), "2025-03-10 12:05");
    EXPECT_EQ(_hora_local("%H:%M:%S", INSTANTE), "12:05:09");
    if (antes)
        setenv("TZ", guardada.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace velarix
