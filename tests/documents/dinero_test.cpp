// Money in exact cents: an amount is the decimal it is written as, so a 13 % that ends in a
// half cent goes away from zero where the binary product lies just below the half.
#include <gtest/gtest.h>

#include <string>

#include "documents/dinero.h"
#include "tests/documents/lectura_util.h"

namespace velarix {
namespace {

struct MedioCentavo {
    double base, iva;
};

// Each 13 % ends in a half cent; as doubles the first six (145.5 × 0.13 = 18.914999…) fall just
// below it.
constexpr MedioCentavo MEDIO_CENTAVO[] = {
    {145.5, 18.92}, {4.5, 0.59}, {6.5, 0.85}, {10.5, 1.37},     {21.5, 2.8},
    {39.5, 5.14},   {0.5, 0.07}, {1.5, 0.2},  {-145.5, -18.92}, {-4.5, -0.59},
};

TEST(Dinero, TreceDelMedioCentavoLejosDelCero) {
    for (const auto& c : MEDIO_CENTAVO) {
        EXPECT_EQ(_dinero_por(c.base, 0.13), c.iva) << c.base;
        EXPECT_EQ(_centavos(c.base, 0.13),
                  static_cast<int64_t>(c.iva * 100 + (c.iva < 0 ? -0.5 : 0.5)))
            << c.base;
    }
}

TEST(Dinero, RedondeoTasasYSumasEnCentavos) {
    EXPECT_EQ(_dos_decimales(1.005), 1.01);
    EXPECT_EQ(_dos_decimales(2.675), 2.68);
    EXPECT_EQ(_dos_decimales(0.125), 0.13);
    EXPECT_EQ(_dos_decimales(-0.125), -0.13);
    EXPECT_EQ(_dos_decimales(-0.004), 0.0);
    EXPECT_EQ(_dos_decimales(12.0 / 0.13), 92.31);
    EXPECT_EQ(_dos_decimales(1e300), 1e300);
    EXPECT_EQ(_dinero_por(56.5, 0.13, 1.13), 6.5);
    EXPECT_EQ(_dinero_por(450, 0.13, 1.13), 51.77);
    EXPECT_EQ(_dinero_por(10.4, 1.0, 0.13), 80.0);
    EXPECT_EQ(_dinero_por(145.5, 0.02), 2.91);
    EXPECT_EQ(_dinero_suma({0.1, 0.2}), 0.3);
    EXPECT_EQ(_dinero_suma({39229.17, 0.01}), 39229.18);
    EXPECT_EQ(_dinero_suma({8179.94, 0.01, -0.0}), 8179.95);
    EXPECT_EQ(_dinero_suma({}), 0.0);
}

// A CCF that states no VAT: the reader's 13 % of its taxed amount, to the cent.
TEST(Dinero, IvaEstimadoDelLector) {
    for (const auto& c : MEDIO_CENTAVO) {
        if (c.base < 0) continue;
        const std::string doc =
            R"({"identificacion": {"tipoDte": "03", "codigoGeneracion": "C"}, "emisor": {"nombre": "E"},)"
            R"( "resumen": {"totalGravada": )" +
            std::to_string(c.base) + "}}";
        const auto r = prueba::leer(doc);
        EXPECT_EQ(r.doc["creditoFiscal"].get<double>(), c.iva) << c.base;
        EXPECT_EQ(r.doc["totalCompras"].get<double>(), _dinero_suma({c.base, c.iva})) << c.base;
    }
}

}  // namespace
}  // namespace velarix
