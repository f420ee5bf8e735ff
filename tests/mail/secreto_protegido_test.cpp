/*
 * Checks that a secret sealed by _proteger_secreto is recovered by _abrir_secreto, and that
 * failures of either surface as ErrorSecreto. The sealed text is the marker "prot1:" followed by
 * base64. The key belongs to the home folder named by VELARIX_HOME, so changing that variable
 * between the two calls changes whether the text opens.
 */
#include "mail/secreto_protegido.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base64.h"
#include "tests/hogar_temporal.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

class SecretoProtegido : public prueba::HogarTemporal {
  protected:
    // Turns the outcome into text: "abrió" on success, otherwise the error's message.
    static std::string mensaje_al_abrir(const std::string& v) {
        try {
            _abrir_secreto(v);
            return "abrió";
        } catch (const ErrorSecreto& e) {
            return e.what();
        }
    }
};

TEST_F(SecretoProtegido, VaYVuelveConLetrasYBlancos) {
    for (const std::string& s :
         std::vector<std::string>{"ñandú á €", " con blancos ", "a", std::string(5000, 'x')}) {
        std::string p = _proteger_secreto(s);
        EXPECT_EQ(p.rfind("prot1:", 0), 0u);
        EXPECT_TRUE(_b64_decodificar(p.substr(6)));
        // A secret as short as "a" may turn up in the base64 by chance, so only longer ones are
        // searched for.
        if (s.size() > 3) {
            EXPECT_EQ(p.find(s), std::string::npos);
        }
        EXPECT_EQ(_abrir_secreto(p), s);
        std::string q = _proteger_secreto(s);
        // Sealing the same secret twice gives different texts, so sealed values cannot be compared
        // to tell whether two secrets are equal.
        EXPECT_NE(p, q);
        EXPECT_EQ(_abrir_secreto(q), s);
    }
}

TEST_F(SecretoProtegido, VacioFaltaElSecreto) {
    try {
        _proteger_secreto("");
        FAIL();
    } catch (const ErrorSecreto& e) {
        EXPECT_STREQ(e.what(), "Falta el secreto.");
    }
}

TEST_F(SecretoProtegido, LoQueNoAbreDaElMensajeUnico) {
    const std::string bueno = _proteger_secreto("clave");
    const std::string cuerpo = bueno.substr(6);
    const std::string casos[] = {
        "",
        "prot1:",
        "prot1:no es base64!",
        "prot1:" + cuerpo.substr(1),  // wrong length
        "prot1:" + cuerpo + "\n",     // a line break is not strict base64
        "PROT1:" + cuerpo,            // the marker is case-sensitive
        "prot2:" + cuerpo,
        " prot1:" + cuerpo,
        _b64_codificar("clave"),  // the older plain form
        "prot1:" + _b64_codificar("clave"),
    };
    for (const auto& c : casos)
        EXPECT_EQ(mensaje_al_abrir(c),
                  "La credencial guardada no se puede abrir en este equipo. Vuelva a ingresar la "
                  "contraseña o reconecte la cuenta.")
            << c;
    // Protected for another user (another home folder, another key).
    std::string otro = home_ + "/otro";
    fs::create_directories(otro);
    setenv("VELARIX_HOME", otro.c_str(), 1);
    EXPECT_NE(mensaje_al_abrir(bueno), "abrió");
    setenv("VELARIX_HOME", home_.c_str(), 1);
    // Back in the first home the same text opens, so the failure came from the key and not from
    // the text.
    EXPECT_EQ(_abrir_secreto(bueno), "clave");
}

TEST_F(SecretoProtegido, BytesQueNoSonUtf8NoAbren) {
    // Sealing accepts these bytes; the refusal comes only on opening.
    std::string p = _proteger_secreto("\xff\xfe");
    EXPECT_NE(mensaje_al_abrir(p), "abrió");
}

TEST_F(SecretoProtegido, ElPlatformNoPuedeCrearLaClave) {
    // The home folder is a file: no key folder can be made.
    std::string archivo = home_ + "/archivo";
    { std::ofstream(archivo) << "x"; }
    setenv("VELARIX_HOME", archivo.c_str(), 1);
    try {
        _proteger_secreto("clave");
        FAIL();
    } catch (const ErrorSecreto& e) {
        EXPECT_STREQ(e.what(), "No se pudo proteger el secreto.");
    }
}

}  // namespace
}  // namespace velarix
