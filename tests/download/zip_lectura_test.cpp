#include "download/zip_lectura.h"

#include <gtest/gtest.h>

#include "mail/detencion.h"
#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;

std::vector<std::string> leidos(const std::string& z, bool* abre = nullptr,
                                std::vector<std::string>* refusados = nullptr,
                                CupoZip* cupo = nullptr) {
    std::vector<std::string> r;
    bool ok = _leer_zip(
        z, [](const EntradaZip&) { return true; },
        [&](const EntradaZip& e, std::string&& d) {
            r.push_back(e.nombre + "=" + d);
            return true;
        },
        [&](const EntradaZip& e, const char* motivo) {
            if (refusados) refusados->push_back(e.nombre + ": " + motivo);
        },
        cupo);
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

// The central directory lists one deflate stream many times (the attachment that inflates a
// quarter of a gigabyte from 26 KB): the structure check refuses the archive, whether the
// listings share the stream's name or each has its own.
TEST(LeerZip, UnFlujoListadoMuchasVecesNoAbre) {
    const std::string datos(1 << 20, 'A');
    EntradaAMano r{"a.pdf", 8, crc(datos), 0, datos.size(), 0};
    const std::string d = desinflado(datos);
    r.comprimido = d.size();
    const std::string cuerpo = cabecera_local(r) + d;
    std::vector<EntradaAMano> mismo(10, r), distintos;
    for (int k = 0; k < 10; ++k) {
        distintos.push_back(r);
        distintos.back().nombre = "a" + std::to_string(k) + ".pdf";
    }
    for (const auto& lista : {mismo, distintos}) {
        bool abre = true;
        CupoZip cupo;
        EXPECT_TRUE(leidos(con_directorio(cuerpo, lista), &abre, nullptr, &cupo).empty());
        EXPECT_FALSE(abre);
        EXPECT_EQ(cupo.inflado, 0u);
    }
}

// An entry whose stored data holds another entry whole, headers and all, as the overlapping
// bombs are built: both agree with their headers, and both are refused and named.
TEST(LeerZip, EntradasQueSeSolapanSeRechazan) {
    const std::string interno = "{\"b\":1}";
    EntradaAMano b{"b.json", 0, crc(interno), interno.size(), interno.size(), 0};
    EntradaAMano a{"a.json", 0, 0, 0, 0, 0};
    a.local = 0;
    const std::string dentro = cabecera_local(b) + interno;  // b's header inside a's data
    a.crc = crc(dentro);
    a.comprimido = a.inflado = dentro.size();
    b.local = cabecera_local(a).size();
    const std::string z = con_directorio(cabecera_local(a) + dentro, {a, b});
    std::vector<std::string> refusados;
    bool abre = false;
    EXPECT_TRUE(leidos(z, &abre, &refusados).empty());
    EXPECT_TRUE(abre);
    EXPECT_EQ(refusados, (std::vector<std::string>{std::string("a.json: ") + ZIP_SOLAPADA,
                                                   std::string("b.json: ") + ZIP_SOLAPADA}));
    // Laid out one after the other, the same two entries are read.
    EntradaAMano a2{"a.json", 0, crc(interno), interno.size(), interno.size(), 0};
    EntradaAMano b2 = b;
    b2.local = cabecera_local(a2).size() + interno.size();
    const std::string bien =
        con_directorio(cabecera_local(a2) + interno + cabecera_local(b2) + interno, {a2, b2});
    EXPECT_EQ(leidos(bien), (std::vector<std::string>{"a.json=" + interno, "b.json=" + interno}));
}

// A member that declares 1,000 bytes and inflates to 20 MiB is refused as lying once it
// passes what it declares: what it inflates stays near its word, not at the member cap.
TEST(LeerZip, LaEntradaQueMienteSuTamanoSeCortaAlPasarlo) {
    const std::string datos(20u << 20, 'A');
    const std::string d = desinflado(datos);
    EntradaAMano r{"m.pdf", 8, crc(datos), d.size(), 1000, 0};
    std::vector<std::string> refusados;
    CupoZip cupo;
    EXPECT_TRUE(
        leidos(con_directorio(cabecera_local(r) + d, {r}), nullptr, &refusados, &cupo).empty());
    EXPECT_EQ(refusados, (std::vector<std::string>{std::string("m.pdf: ") + ZIP_MIENTE}));
    EXPECT_LE(cupo.inflado, 1000u + 1);
}

// Every byte inflated counts against the one budget handed in, members taken or not: members
// that inflate whole and then fail their checksum use it up as well.
TEST(LeerZip, LoInfladoSinTomarCuentaEnElCupo) {
    std::string z = zip_guardado({{"x.json", std::string(100000, 'x')}});
    const size_t p = z.find("xxxx");
    z[p] = 'y';  // the checksum no longer matches
    CupoZip cupo;
    EXPECT_TRUE(leidos(z, nullptr, nullptr, &cupo).empty());
    EXPECT_EQ(cupo.inflado, 100000u);
    cupo.inflado = ZIP_MAX_INFLADO - 1000;
    EXPECT_THROW(leidos(z, nullptr, nullptr, &cupo), ExcesoZip);
}

// A stop of the download ends the reading between members and inside one.
TEST(LeerZip, UnaDetencionCortaLaLectura) {
    estado_limpio();
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.stop_flag = true;
    }
    EXPECT_THROW(leidos(zip_de({{"a.json", "{}"}})), DescargaDetenida);
    int vistas = 0;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.stop_flag = false;
    }
    const std::string z = zip_de({{"a.json", std::string(1 << 20, ' ')}, {"b.json", "{}"}});
    EXPECT_THROW(_leer_zip(
                     z, [](const EntradaZip&) { return true; },
                     [&](const EntradaZip&, std::string&&) {
                         ++vistas;
                         std::lock_guard<std::mutex> g(STATE_LOCK);
                         STATE.stop_flag = true;
                         return true;
                     }),
                 DescargaDetenida);
    EXPECT_EQ(vistas, 1);
    estado_limpio();
}

}  // namespace
}  // namespace velarix
