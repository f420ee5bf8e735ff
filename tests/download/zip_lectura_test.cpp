#include "download/zip_lectura.h"

#include <gtest/gtest.h>

#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;

std::vector<std::string> leidos(const std::string& z, bool* abre = nullptr) {
    std::vector<std::string> r;
    bool ok = _leer_zip(
        z, [](const EntradaZip&) { return true; },
        [&](const EntradaZip& e, std::string&& d) {
            r.push_back(e.nombre + "=" + d);
            return true;
        });
    if (abre) *abre = ok;
    return r;
}

// A ZIP whose entries are stored (not deflated), so bytes of the data can be changed.
std::string zip_guardado(const std::vector<EntradaPrueba>& entradas) {
    return zip_armado([&](zip_t* z) {
        for (const auto& e : entradas) {
            zip_source_t* s = zip_source_buffer(z, e.datos.data(), e.datos.size(), 0);
            zip_int64_t i = zip_file_add(z, e.nombre.c_str(), s, 0);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
            if (e.utf8)
                zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, "clave");
        }
    });
}

TEST(LeerZip, OrdenDelDirectorio) {
    EXPECT_EQ(leidos(zip_de({{"b.json", "2"}, {"a.json", "1"}})),
              (std::vector<std::string>{"b.json=2", "a.json=1"}));
}

TEST(LeerZip, CrcQueNoCoincideSeSalta) {
    std::string z = zip_guardado({{"malo.json", "DATOS-ORIGINALES"}, {"bueno.json", "ok"}});
    size_t p = z.find("DATOS-ORIGINALES");
    ASSERT_NE(p, std::string::npos);
    z[p] = 'X';
    EXPECT_EQ(leidos(z), (std::vector<std::string>{"bueno.json=ok"}));
}

TEST(LeerZip, EntradaCifradaSeSalta) {
    // utf8 marks the entry to encrypt in this helper.
    std::string z = zip_guardado({{"secreto.json", "{}", true}, {"libre.json", "{}"}});
    EXPECT_EQ(leidos(z), (std::vector<std::string>{"libre.json={}"}));
}

TEST(LeerZip, TamanoDeclaradoFalsoNoPasaElTope) {
    // The member inflates to 30 MB but both headers claim 10 bytes.
    std::string z = zip_de({{"bomba.pdf", std::string(30u << 20, 'A')}});
    for (const char* firma : {"PK\x03\x04", "PK\x01\x02"}) {
        size_t p = z.find(firma);
        ASSERT_NE(p, std::string::npos);
        size_t campo = std::string(firma) == "PK\x03\x04" ? 22 : 24;
        z[p + campo] = 10;
        z[p + campo + 1] = z[p + campo + 2] = z[p + campo + 3] = 0;
    }
    bool abre = false;
    auto r = leidos(z, &abre);
    EXPECT_TRUE(abre);
    EXPECT_TRUE(r.empty());
}

TEST(LeerZip, BytesQueNoSonZip) {
    bool abre = true;
    EXPECT_TRUE(leidos("no es un zip", &abre).empty());
    EXPECT_FALSE(abre);
}

}  // namespace
}  // namespace velarix
