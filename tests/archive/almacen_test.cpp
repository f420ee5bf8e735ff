#include "archive/almacen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "engine/base64.h"
#include "tests/archive/comun.h"

namespace velarix {
namespace {

// Files past a size cannot be written for as long as it lives: a disk that fills up half-way
// through a save. The process's own limit stands in for a full disk.
class DiscoLleno {
  public:
    explicit DiscoLleno(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &antes_);
        senal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit l = antes_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~DiscoLleno() {
        ::setrlimit(RLIMIT_FSIZE, &antes_);
        ::signal(SIGXFSZ, senal_);
    }

  private:
    rlimit antes_{};
    sighandler_t senal_;
};

TEST(ArchivoGuardar, ElDiscoLlenoNombraEnElMensajeLosMismosArchivosQueFallos) {
    prueba::DatosTemporales d;
    const ordered_json previo = {{{"nombre", "previo.xlsx"}, {"datos", _b64_codificar("antes")}}};
    ASSERT_EQ(_arch_guardar("ACME", 2024, 3, previo)["ok"], true);
    // f0 to f2 fit, f3 to f7 do not.
    ordered_json archivos = ordered_json::array();
    for (int i = 0; i < 8; ++i)
        archivos.push_back({{"carpeta", "Anexos"},
                            {"nombre", "f" + std::to_string(i) + ".csv"},
                            {"datos", _b64_codificar(std::string(i < 3 ? 10 : 20000, 'x'))}});
    ordered_json r;
    {
        DiscoLleno lleno(4096);
        r = _arch_guardar("ACME", 2024, 3, archivos);
    }
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["escritos"], ordered_json::array());
    const ordered_json esperados = {"f0.csv", "f1.csv", "f2.csv", "f3.csv",
                                    "f4.csv", "f5.csv", "f6.csv", "f7.csv"};
    EXPECT_EQ(r["fallos"], esperados);
    const std::string mensaje = r["mensaje"];
    EXPECT_NE(mensaje.find("f0.csv, f1.csv, f2.csv, f3.csv, f4.csv, f5.csv, f6.csv, f7.csv"),
              std::string::npos)
        << mensaje;
    EXPECT_NE(mensaje.find("El archivo quedó como estaba."), std::string::npos) << mensaje;
    // The month is whole: the former save, and nothing of the failed one.
    const auto mes = d.raiz() / "ACME" / "2024" / "03 Marzo";
    EXPECT_TRUE(prueba::fs::exists(mes / "Libros" / "previo.xlsx"));
    EXPECT_FALSE(prueba::fs::exists(mes / "Anexos" / "f0.csv"));
}

}  // namespace
}  // namespace velarix
