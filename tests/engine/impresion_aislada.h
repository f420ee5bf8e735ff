// A fixture for the printing tests: each test gets a folder of its own, with TMPDIR pointing
// into it so that the printing's own folders land there and can be looked for afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/procesos.h"
#include "tests/carpeta_temporal.h"

namespace velarix::prueba {

// The end of a stand-in browser's script that writes a PDF the printing accepts to "$pdf".
inline constexpr const char* PDF_VALIDO =
    "{ printf '%%PDF-1.4\\n'; head -c 400 /dev/zero | tr '\\\\0' x; printf '\\n%%%%EOF\\n'; } > "
    "\"$pdf\"\n";

class ImpresionAislada : public ::testing::Test {
  protected:
    CarpetaTemporal carpeta;
    const fs::path dir = carpeta.ruta();

    void SetUp() override {
        // As the engine does at start: a stand-in browser that leaves closes its pipe under a
        // write, which must be an error, not the end of the test program.
        _ignorar_conexiones_rotas();
        const char* antes = getenv("TMPDIR");
        tmpdir_antes = antes ? antes : "";
        fs::create_directory(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (tmpdir_antes.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", tmpdir_antes.c_str(), 1);
    }
    // Whether a folder whose name starts with `prefijo` is left in the test's TMPDIR.
    bool quedan_carpetas(const std::string& prefijo) {
        for (auto& e : fs::directory_iterator(dir / "tmp"))
            if (e.path().filename().string().rfind(prefijo, 0) == 0) return true;
        return false;
    }

  private:
    std::string tmpdir_antes;
};

}  // namespace velarix::prueba
