/*
 * Checks how a taxpayer's NIT decides which folder of the archive is theirs. The NIT comes from
 * the folder's owner record or, without one, from the work states of its months; the tests cover
 * reading both, the rule that admits a NIT to a folder, the choice of a folder name, and the
 * search across folders that were renamed or split. Tests that touch the disk create
 * DatosTemporales first and then write records and _sesion.json files under its root, because the
 * functions called look there.
 */
#include "archive/titular.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/declarados.h"
#include "tests/archive/comun.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

// A missing value and a refused one both come back as "", unlike _nit_digitos, which tells them
// apart. A number over 20 digits is dropped whole rather than cut.
TEST(ArchivoTitular, ElNitDeUnRegistroSonSusDigitosYLoQueNoEsNitNoNombraANadie) {
    const struct {
        ordered_json nit;
        std::string digitos;
    } casos[] = {
        {"0614-010190-101-1", "06140101901011"},
        {nullptr, ""},
        {6140101901011LL, "6140101901011"},
        {std::string(40, '9'), ""},
        {true, ""},
    };
    for (const auto& c : casos) EXPECT_EQ(_arch_nit(c.nit), c.digitos) << c.nit.dump();
    EXPECT_EQ(_arch_nit_de_registro(R"({"nit":")" + std::string(21, '1') + R"("})"), "");
}

TEST(ArchivoTitular, LaCarpetaDeOtroNitDaUnaPropiaYUnRegistroIlegibleNoEsDueno) {
    prueba::DatosTemporales d;
    // The name is cleaned first, so the final dot goes and both spellings lead to one folder.
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A.", "111"), "EMPRESA S.A");
    fs::create_directories(d.raiz() / "EMPRESA S.A");
    _arch_fijar_titular((d.raiz() / "EMPRESA S.A").string(), "111", "EMPRESA S.A.");
    EXPECT_EQ(_arch_titular_de((d.raiz() / "EMPRESA S.A").string()), "111");
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A", "111"), "EMPRESA S.A");
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A", "222"), "EMPRESA S.A 222");
    // Without a NIT the name alone decides, even though the folder already belongs to 111.
    EXPECT_EQ(_arch_carpeta_contrib("EMPRESA S.A", ""), "EMPRESA S.A");
    // A record already there is never rewritten for another NIT.
    _arch_fijar_titular((d.raiz() / "EMPRESA S.A").string(), "222", "EMPRESA S.A");
    EXPECT_EQ(_arch_titular_de((d.raiz() / "EMPRESA S.A").string()), "111");

    fs::create_directories(d.raiz() / "OTRA");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(d.raiz() / "OTRA" / ARCHIVO_TITULAR) << "{no es json";
    EXPECT_EQ(_arch_titular_de((d.raiz() / "OTRA").string()), "");
    // An unreadable record names no owner and the folder has no months that name one, so 222 is
    // admitted and gets no suffix.
    EXPECT_EQ(_arch_carpeta_contrib("OTRA", "222"), "OTRA");
}

// Only a nit at the first level counts: those inside docs or ventas are passed over even when they
// come earlier in the text. Reading stops once it is found, so broken text after "333" does no
// harm.
TEST(ArchivoTitular, ElNitDeUnaSesionEsElDeSuPrimerNivel) {
    const struct {
        std::string texto;
        std::string nit;
    } casos[] = {
        {R"({"version":1,"nit":"06140101901011","docs":[]})", "06140101901011"},
        {R"({"docs":[{"nit":"111"}],"ventas":{"nit":"222"},"nit":"0614-020290-202-2"})",
         "06140202902022"},
        {R"({"docs":[{"nit":"111"}]})", ""},
        {R"({"nit":6140101901011})", "6140101901011"},
        {R"({"nit":{"x":"111"},"y":"222"})", ""},
        {R"({"nit":null})", ""},
        {R"(["nit","111"])", ""},
        {R"({"nit": "333", no es json)", "333"},
        {"{no es json", ""},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(_arch_nit_de_sesion(c.texto), c.nit) << c.texto;
    // The records after it are never read: a member that follows and cannot be parsed costs
    // nothing.
    EXPECT_EQ(_arch_nit_de_sesion(R"({"nit":"444","docs":[)" + std::string(1000, '[')), "444");
}

// A folder that does not exist admits anyone. An owner record admits its own NIT alone; without a
// record, the NITs of the months decide, and one match is enough, as with 333 among 111 and 333.
// With neither, anyone is admitted. An empty NIT is refused wherever an owner is known.
TEST(ArchivoTitular, QuienPuedeEscribirEnUnaCarpeta) {
    const struct {
        TitularCarpeta t;
        std::string nit;
        bool admite;
    } casos[] = {
        {{false, "", {}}, "111", true},      {{false, "", {}}, "", true},
        {{true, "111", {}}, "111", true},    {{true, "111", {}}, "222", false},
        {{true, "111", {}}, "", false},      {{true, "", {}}, "222", true},
        {{true, "", {}}, "", true},          {{true, "", {"111", "333"}}, "333", true},
        {{true, "", {"111"}}, "222", false}, {{true, "", {"111"}}, "", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.t.admite(c.nit), c.admite) << c.t.existe << " " << c.t.registro << " "
                                               << _arch_nits_texto(c.t.sesiones) << " / " << c.nit;
}

TEST(ArchivoTitular, LaCarpetaQueSeEligeParaUnNit) {
    prueba::DatosTemporales d;
    // Makes a folder with one month. An empty registro writes no owner record, and an empty
    // sesion_nit writes a work state without a nit, so the two sources of ownership can be set
    // apart.
    const auto carpeta = [&](const std::string& nombre, const std::string& registro,
                             const std::string& sesion_nit) {
        const fs::path dir = d.raiz() / nombre;
        fs::create_directories(dir / "2025" / "01 Enero");
        if (!registro.empty())
            std::ofstream(dir / ARCHIVO_TITULAR) << R"({"nit":")" + registro + R"("})";
        std::ofstream(dir / "2025" / "01 Enero" / "_sesion.json")
            << (sesion_nit.empty() ? std::string(R"({"version":1})")
                                   : R"({"version":1,"nit":")" + sesion_nit + R"("})");
    };
    carpeta("UNO", "111", "");
    carpeta("UNO 222", "333", "");
    carpeta("DOS", "", "111");
    carpeta("DOS 222", "", "");
    carpeta("TRES", "", "");
    carpeta("TRES 222", "222", "");
    // Five characters over the limit of 90, so the suffix has to take its room from the name: "
    // 222" leaves 86 letters and " 222 (2)" leaves 82.
    const std::string largo(95, 'X');
    carpeta(largo.substr(0, 90), "111", "");
    carpeta(largo.substr(0, 90 - 4) + " 222", "111", "");
    const struct {
        std::string contrib, nit, carpeta;
    } casos[] = {
        {"UNO", "111", "UNO"},
        {"UNO", "222", "UNO 222 (2)"},
        {"UNO", "", "UNO"},
        {"DOS", "111", "DOS"},
        {"DOS", "222", "DOS 222"},
        {"TRES", "444", "TRES"},
        // Its own folder wins over one that would take anyone.
        {"TRES", "222", "TRES 222"},
        {largo, "222", largo.substr(0, 90 - 8) + " 222 (2)"},
    };
    // For UNO and 222, "UNO" is 111's and "UNO 222" is 333's, so the number (2) is added. DOS has
    // no record, but its month names 111, so 222 moves on to "DOS 222", which names nobody. The
    // long name goes through the same steps, as 111 holds both of its first two candidates.
    for (const auto& c : casos) EXPECT_EQ(_arch_carpeta_contrib(c.contrib, c.nit), c.carpeta);
    // A caller's own view of the folders (a restore's) decides instead of the disk.
    EXPECT_EQ(
        _arch_carpeta_contrib("UNO", "111",
                              [](const std::string& n) {
                                  // On disk UNO belongs to 111, which would give "UNO"; this view
                                  // says 999 owns it and that no other folder exists, hence "UNO
                                  // 111".
                                  return TitularCarpeta{n == "UNO", n == "UNO" ? "999" : "", {}};
                              }),
        "UNO 111");
}

// A taxpayer folder with an owner record and a month's work state declaring one record.
void carpeta_de(const fs::path& dir, const std::string& nit, const std::string& mes,
                const std::string& clave) {
    fs::create_directories(dir / "2025" / mes);
    // An empty nit leaves out the record and puts an empty nit in the work state, so the folder
    // names no owner at all.
    if (!nit.empty()) std::ofstream(dir / ARCHIVO_TITULAR) << R"({"nit":")" + nit + R"("})";
    std::ofstream(dir / "2025" / mes / "_sesion.json")
        << R"({"version":1,"nit":")" + nit + R"(","docs":[{"codigoGen":")" + clave + R"("}]})";
}

TEST(ArchivoTitular, UnaCarpetaRenombradaAManoSigueSiendoDeSuNit) {
    prueba::DatosTemporales d;
    // ACME's folder, renamed by hand with its owner record inside, and another taxpayer's
    // folder of ACME's name.
    carpeta_de(d.raiz() / "ACME (2024-2025)", "111", "01 Enero", "ENE");
    carpeta_de(d.raiz() / "ACME", "222", "01 Enero", "AJENO");
    fs::create_directories(d.tmp.ruta() / "fuera");
    carpeta_de(d.tmp.ruta() / "fuera", "111", "03 Marzo", "FUERA");
    fs::create_directory_symlink(d.tmp.ruta() / "fuera", d.raiz() / "ENLACE");

    // "ACME" is left out although the name matches, because its record says 222. ENLACE also leads
    // to a record of 111, but links are not followed.
    EXPECT_EQ(_arch_carpetas_nit("ACME", "111"), std::vector<std::string>{"ACME (2024-2025)"});
    const fs::path renombrada = d.raiz() / "ACME (2024-2025)";
    EXPECT_EQ(_arch_mes_dir("ACME", "2025", "1", false, "111"),
              (renombrada / "2025" / "01 Enero").string());
    // A new month goes to the taxpayer's folder, not to a new one.
    EXPECT_EQ(_arch_mes_dir("ACME", "2025", "2", true, "111"),
              (renombrada / "2025" / "02 Febrero").string());
    const ordered_json dec = _arch_declarados("ACME", "111");
    EXPECT_EQ(dec["carpeta"], "ACME (2024-2025)");
    // February has no work state to read and March lies behind the link, so January is the one
    // month declared.
    ASSERT_EQ(dec["meses"].size(), 1u) << dec.dump();
    EXPECT_EQ(dec["meses"][0]["claves"], ordered_json::array({"ENE"}));
    EXPECT_EQ(dec["meses"][0]["contribuyente"], "ACME (2024-2025)");
    // The other NIT of that name keeps its own; without a NIT the name alone decides.
    EXPECT_EQ(_arch_carpetas_nit("ACME", "222"), std::vector<std::string>{"ACME"});
    EXPECT_EQ(_arch_carpetas_nit("ACME", ""), std::vector<std::string>{"ACME"});
    // With no folder of that name or NIT, the answer is the name a new folder would take.
    EXPECT_EQ(_arch_carpetas_nit("NUEVO", "333"), std::vector<std::string>{"NUEVO"});
}

TEST(ArchivoTitular, DosCarpetasDeUnNitSonLosMesesDeUnContribuyente) {
    prueba::DatosTemporales d;
    carpeta_de(d.raiz() / "ACME", "111", "02 Febrero", "FEB");
    carpeta_de(d.raiz() / "ACME viejo", "111", "01 Enero", "ENE");
    // Both hold March: it is read, and replaced, where the first folder holds it.
    carpeta_de(d.raiz() / "ACME", "111", "03 Marzo", "MAR");
    carpeta_de(d.raiz() / "ACME viejo", "111", "03 Marzo", "MAR-COPIA");
    const std::vector<std::string> esperadas{"ACME", "ACME viejo"};
    // Here the name gives the first place to ACME. In the next check it gives none, and the newest
    // month, March, is the same in both folders.
    EXPECT_EQ(_arch_carpetas_nit("ACME", "111"), esperadas);
    // A profile renamed: its name gives no folder of its own, and every month is found.
    EXPECT_EQ(_arch_carpetas_nit("ACME RENOMBRADA, S.A.", "111"), esperadas);
    EXPECT_EQ(_arch_mes_dir("ACME RENOMBRADA, S.A.", "2025", "01", false, "111"),
              (d.raiz() / "ACME viejo" / "2025" / "01 Enero").string());
    // Neither folder holds April, so the path falls in the first of the list.
    EXPECT_EQ(_arch_mes_dir("ACME RENOMBRADA, S.A.", "2025", "04", false, "111"),
              (d.raiz() / "ACME" / "2025" / "04 Abril").string());
    const ordered_json dec = _arch_declarados("ACME RENOMBRADA, S.A.", "111");
    EXPECT_EQ(dec["carpeta"], "ACME");
    ordered_json vistos = ordered_json::array();
    for (const auto& m : dec["meses"])
        vistos.push_back({m["mes"], m["contribuyente"], m["claves"][0]});
    // Months come newest first, and March appears once, from ACME; MAR-COPIA is hidden by the
    // order of the folders.
    EXPECT_EQ(vistos, ordered_json::parse(R"([["03","ACME","MAR"],["02","ACME","FEB"],
                                              ["01","ACME viejo","ENE"]])"));
    // The folder the name gives comes first, whether its owner record or its months say whose.
    carpeta_de(d.raiz() / "LEGADO", "", "05 Mayo", "LEG");
    // LEGADO has the newest month but names no owner, so it follows the folders whose records say
    // 111.
    EXPECT_EQ(_arch_carpetas_nit("LEGADO", "111"),
              (std::vector<std::string>{"ACME", "ACME viejo", "LEGADO"}));
    EXPECT_EQ(_arch_carpetas_nit("ACME viejo", "111"),
              (std::vector<std::string>{"ACME viejo", "ACME"}));
    // No owner record here: the work state alone ties this folder to 111. Its month is older than
    // those of the others, so its first place below comes from the name.
    fs::create_directories(d.raiz() / "VIEJA" / "2024" / "12 Diciembre");
    std::ofstream(d.raiz() / "VIEJA" / "2024" / "12 Diciembre" / "_sesion.json")
        << R"({"version":1,"nit":"111","docs":[]})";
    EXPECT_EQ(_arch_carpetas_nit("VIEJA", "111"),
              (std::vector<std::string>{"VIEJA", "ACME", "ACME viejo"}));
    // Without one of its name, the folder of the newest month takes the new ones.
    carpeta_de(d.raiz() / "ACME viejo", "111", "06 Junio", "JUN");
    // June moves "ACME viejo" ahead of ACME. VIEJA is absent: a folder without an owner record is
    // reached by its own name, not by the NIT in its months.
    EXPECT_EQ(_arch_carpetas_nit("ACME RENOMBRADA, S.A.", "111"),
              (std::vector<std::string>{"ACME viejo", "ACME"}));
    EXPECT_EQ(_arch_mes_dir("ACME RENOMBRADA, S.A.", "2025", "07", true, "111"),
              (d.raiz() / "ACME viejo" / "2025" / "07 Julio").string());
}

}  // namespace
}  // namespace velarix
