/*
 * Checks the in-memory log: _log_anexar adds a line to a vector and, once it passes 500, keeps
 * only the newest 400, while _log puts the time before a message and stores it in the shared
 * STATE.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "engine/estado.h"

namespace velarix {
namespace {

std::vector<std::string> numeradas(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) _log_anexar(v, std::to_string(i));
    return v;
}

TEST(Log, QuinientasLineasSeGuardanTodas) {
    auto v = numeradas(500);
    ASSERT_EQ(v.size(), 500u);
    EXPECT_EQ(v.front(), "1");
    EXPECT_EQ(v.back(), "500");
}

TEST(Log, LaQuinientasUnaDejaDeLa102ALa501) {
    auto v = numeradas(501);
    ASSERT_EQ(v.size(), 400u);
    EXPECT_EQ(v.front(), "102");
    EXPECT_EQ(v.back(), "501");
    // Then it grows again up to 500 before the next cut.
    for (int i = 502; i <= 601; ++i) _log_anexar(v, std::to_string(i));
    EXPECT_EQ(v.size(), 500u);
    _log_anexar(v, "602");
    EXPECT_EQ(v.size(), 400u);
    EXPECT_EQ(v.front(), "203");
}

TEST(Log, LineaConHoraEntreCorchetes) {
    {
        // The inner braces release the lock before _log runs: a std::mutex cannot be taken twice
        // by one thread.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    _log("Proceso finalizado.");
    std::lock_guard<std::mutex> g(STATE_LOCK);
    ASSERT_EQ(STATE.descarga_log.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(STATE.descarga_log[0],
                         std::regex(R"(\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] Proceso finalizado\.)")))
        << STATE.descarga_log[0];
    // STATE outlives the test, so the line is removed for whatever runs next in this process.
    STATE.descarga_log.clear();
}

}  // namespace
}  // namespace velarix
