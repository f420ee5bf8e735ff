/*
 * Builds small archives in a temporary folder and compares the JSON tree that _arch_arbol returns
 * with the expected names, order, counts and sizes. The listing takes no path, so a test first
 * creates its DatosTemporales, which sets the root, then fills it, then lists. The last test
 * removes the rights of one folder and gets its tree back as text, through a child process when
 * the run is root.
 */
#include "archive/listado.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// Keeps the order of the list, so the comparisons below check the sorting as well as the names.
std::vector<std::string> nombres(const ordered_json& lista, const char* k) {
    std::vector<std::string> r;
    for (const auto& e : lista) r.push_back(e[k]);
    return r;
}

TEST(Arbol, VacioYOrdenPorPuntosDeCodigo) {
    DatosTemporales d;
    EXPECT_EQ(_arch_arbol(),
              (ordered_json{
                  {"ok", true}, {"base", d.raiz().string()}, {"arbol", ordered_json::array()}}));
    for (const char* c : {"alfa", "Beta", "Ñandú"})
        for (const char* a : {"2024", "2025", "999"})
            for (const char* m : {"01 Enero", "02 Febrero", "12 Diciembre"})
                fs::create_directories(d.raiz() / c / a / m);
    fs::create_directories(d.raiz() / "Vacío" / "2024");  // a year with no month: not listed
    escribir(d.raiz() / "suelto.txt", "x");
    escribir(d.raiz() / "alfa" / "suelto.txt", "x");
    const ordered_json r = _arch_arbol()["arbol"];
    // Names compare by their bytes, whatever the locale: B is 0x42, a is 0x61 and Ñ starts with
    // 0xC3, so "Beta" comes before "alfa" and "Ñandú" last.
    EXPECT_EQ(nombres(r, "contribuyente"), (std::vector<std::string>{"Beta", "alfa", "Ñandú"}));
    // Years sort descending as text, not as numbers: "999" precedes "2025" because 9 is greater
    // than 2 at the first character.
    EXPECT_EQ(nombres(r[0]["anios"], "anio"), (std::vector<std::string>{"999", "2025", "2024"}));
    EXPECT_EQ(nombres(r[0]["anios"][0]["meses"], "mes"),
              (std::vector<std::string>{"12 Diciembre", "02 Febrero", "01 Enero"}));
    const ordered_json& mes = r[0]["anios"][0]["meses"][0];
    // The month folder is empty on disk, yet its three subfolders are listed, in a fixed order
    // that the next test indexes by position.
    EXPECT_EQ(nombres(mes["subs"], "nombre"),
              (std::vector<std::string>{"Libros", "Anexos", "Documentos Soporte"}));
    EXPECT_EQ(mes["total"], 0);
}

TEST(Arbol, CuentaSoloLoQueLista) {
    DatosTemporales d;
    const fs::path m = d.raiz() / "ACME" / "2024" / "07 Julio";
    escribir(m / "_sesion.json", "{}");
    escribir(m / "Otra" / "x.txt", "xx");
    escribir(m / "Libros" / "libro.xlsx", std::string(2048, 'l'));
    escribir(m / "Documentos Soporte" / "Compras" / "a.json", "aa");
    escribir(m / "Documentos Soporte" / "Compras" / "b.json", "bbb");
    escribir(m / "Documentos Soporte" / "Compras" / "hondo" / "c.json", "c");
    fs::create_directories(m / "Documentos Soporte" / "Retenciones");
    escribir(m / "Libros" / ".velarix-abc-libro.xlsx", "a medio escribir");
    fs::create_directories(d.raiz() / ".velarix-guardando-x" / "2024" / "01 Enero");
    fs::create_directories(d.tmp.ruta() / "fuera" / "2024" / "01 Enero");
    fs::create_directory_symlink(d.tmp.ruta() / "fuera", d.raiz() / "Enlace");
    fs::create_symlink("/etc/hostname", m / "Libros" / "enlace.txt");
    const ordered_json r = _arch_arbol()["arbol"];
    ASSERT_EQ(r.size(), 1u);
    const ordered_json& mes = r[0]["anios"][0]["meses"][0];
    // The three are libro.xlsx, a.json and b.json. Left out are _sesion.json, the file in Otra,
    // c.json one level too deep, the .velarix- file and the link.
    EXPECT_EQ(mes["total"], 3);
    EXPECT_EQ(mes["peso"], 2048 + 2 + 3);
    EXPECT_EQ(mes["subs"][0]["archivos"],
              (ordered_json::array({{{"nombre", "libro.xlsx"}, {"tam", 2048}}})));
    // Retenciones holds no file, so it is not listed beside Compras.
    EXPECT_EQ(mes["subs"][2]["hijos"].size(), 1u);
    EXPECT_EQ(mes["subs"][2]["hijos"][0]["nombre"], "Compras");
}

// As root every folder reads; the listing then runs in a child that has given root up.
std::string arbol_sin_privilegios(const fs::path& tmp, const fs::path& ilegible) {
    if (::geteuid() == 0) {
        // The child runs as another user and must be able to cross the whole temporary tree. Links
        // are skipped because changing rights follows them to their target.
        for (auto& e : fs::recursive_directory_iterator(tmp))
            if (e.is_directory() && !e.is_symlink())
                fs::permissions(e.path(), fs::perms(0755), fs::perm_options::add);
        fs::permissions(tmp, fs::perms(0755), fs::perm_options::add);
    }
    // Must come after the loop above, which would otherwise give the rights back.
    fs::permissions(ilegible, fs::perms::none);
    if (::geteuid() != 0) return _arch_arbol()["arbol"].dump();
    int tubo[2];
    if (::pipe(tubo) != 0) return "";
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        const std::string r = _arch_arbol()["arbol"].dump();
        if (::write(tubo[1], r.data(), r.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(tubo[1]);
    // Reads to the end before waiting for the child, which could otherwise block on a full pipe
    // and never exit. A child that failed before writing leaves this empty, and the caller asserts
    // on that.
    std::string r;
    char buf[4096];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;)
        r.append(buf, static_cast<std::size_t>(n));
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    return r;
}

TEST(Arbol, UnaCarpetaIlegibleSeSaltaYSigue) {
    DatosTemporales d;
    for (const char* c : {"A", "B", "C", "D", "E"})
        fs::create_directories(d.raiz() / c / "2024" / "01 Enero");
    _arch_arbol();  // the folders exist before the rights go
    const std::string texto = arbol_sin_privilegios(d.tmp.ruta(), d.raiz() / "C" / "2024");
    ASSERT_FALSE(texto.empty());
    EXPECT_EQ(nombres(ordered_json::parse(texto), "contribuyente"),
              (std::vector<std::string>{"A", "B", "D", "E"}));
}

}  // namespace
}  // namespace velarix
