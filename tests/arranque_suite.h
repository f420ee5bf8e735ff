// A suite's shared set-up that cannot fail silently: googletest skips every test of a suite whose
// set-up failed, and ctest counts a skipped test as passed. The set-up runs here instead, and each
// test of the suite fails with its reason.
#pragma once
#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace velarix::prueba {

class ArranqueSuite {
  public:
    // Runs the set-up; what it throws is kept as the reason. Assertions inside it would be
    // recorded on the suite and skip its tests again: the set-up throws instead.
    template <class F>
    void correr(F&& preparar) {
        error_.clear();
        try {
            preparar();
        } catch (const std::exception& e) {
            error_ = e.what();
        } catch (...) {
            error_ = "excepción desconocida";
        }
    }
    void fallar(const std::string& motivo) { error_ = motivo; }
    const std::string& error() const { return error_; }

  private:
    std::string error_;
};

}  // namespace velarix::prueba

// In a fixture's SetUp: the test fails, with the set-up's reason, when the suite's set-up failed.
#define VELARIX_EXIGIR_ARRANQUE(arranque)                                               \
    do {                                                                                \
        if (!(arranque).error().empty())                                                \
            GTEST_FAIL() << "la preparación de la suite falló: " << (arranque).error(); \
    } while (0)
