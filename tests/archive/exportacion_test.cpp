#include "archive/exportacion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "archive/cerrojo.h"
#include "engine/zip_lectura.h"
#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// The entries of a ZIP with their contents.
std::map<std::string, std::string> entradas(const std::string& zip) {
    std::map<std::string, std::string> r;
    EXPECT_TRUE(_zip_leer(zip, [&](const std::vector<std::string>& n, const LectorZip& leer) {
        for (std::size_t i = 0; i < n.size(); ++i) r[n[i]] = leer(i, 1 << 20).value_or("?");
    }));
    return r;
}

// A save swaps a month whole while it holds the archive lock: a download asked for meanwhile
// waits for it, and so carries one save's files, never some of each.
TEST(Exportacion, LeeElNivelBajoElCerrojoDelArchivo) {
    DatosTemporales d;
    const fs::path mes = d.raiz() / "ACME" / "2024" / "07 Julio";
    escribir(mes / "Libros" / "a.txt", "primero");
    escribir(mes / "Libros" / "b.txt", "primero");

    std::unique_lock<std::mutex> guardando(_cerrojo_archivo());
    auto zip = std::async(std::launch::async, [] { return _arch_zip("ACME", "2024", "07 Julio"); });
    auto suelto = std::async(std::launch::async, [] {
        return _arch_archivo_suelto("ACME", "2024", "07 Julio", "Libros", "a.txt").first;
    });
    EXPECT_EQ(zip.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    escribir(mes / "Libros" / "a.txt", "segundo");
    escribir(mes / "Libros" / "b.txt", "segundo");
    guardando.unlock();

    const auto e = entradas(zip.get());
    EXPECT_EQ(e.at("07 Julio/Libros/a.txt"), "segundo");
    EXPECT_EQ(e.at("07 Julio/Libros/b.txt"), "segundo");
    EXPECT_EQ(suelto.get(), "segundo");
}

}  // namespace
}  // namespace velarix
