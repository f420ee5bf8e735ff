// A fixture for tests that keep keys or data under the user's folders: each test gets a home
// folder of its own (VELARIX_HOME), with no LOCALAPPDATA or APPDATA to lead elsewhere, and the
// folder goes when the test ends.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace velarix::prueba {

class HogarTemporal : public ::testing::Test {
  protected:
    void SetUp() override {
        char p[] = "/tmp/velarix-hogar-XXXXXX";
        ASSERT_TRUE(mkdtemp(p));
        home_ = p;
        setenv("VELARIX_HOME", p, 1);
        unsetenv("LOCALAPPDATA");
        unsetenv("APPDATA");
    }
    void TearDown() override {
        unsetenv("VELARIX_HOME");
        unsetenv("LOCALAPPDATA");
        std::filesystem::remove_all(home_);
    }
    std::string home_;
};

}  // namespace velarix::prueba
