/*
 * Checks how the issuer's name, NIT and NRC are read from plain text, where only the order of
 * lines and words is known. _emisor_desde_texto also takes the receptor's NIT and name, both
 * optional, and uses them to refuse data of the other party. Most texts are built with unir, whose
 * list positions are the line indexes that the distance and zone limits count. The last case feeds
 * it the text that _llave_desde_pdf extracts from a PDF.
 */
#include <gtest/gtest.h>

#include "comun.h"
#include "pdfread/emisor_texto.h"
#include "pdfread/llave.h"

namespace velarix {
namespace {

// Each string becomes one line, so adding or removing an element moves the ones after it and can
// change what a window or zone case proves.
std::string unir(std::initializer_list<std::string> l) {
    std::string r;
    for (const auto& s : l) r += s + "\n";
    return r;
}

TEST(EmisorDesdeTexto, TextoVacio) {
    EmisorLeido e = _emisor_desde_texto("", "123", "X");
    EXPECT_EQ(e.nombre, "");
    EXPECT_EQ(e.nit, "");
    EXPECT_EQ(e.nrc, "");
}

TEST(EmisorDesdeTexto, EtiquetaConFormaDeSociedad) {
    EmisorLeido e =
        _emisor_desde_texto("Nombre o razón social: EJEMPLO, S.A. DE C.V.\nNIT: 0614-010190-101-3");
    // The closing full stop is trimmed from the name, so "C.V." comes back as "C.V".
    EXPECT_EQ(e.nombre, "EJEMPLO, S.A. DE C.V");
    EXPECT_EQ(e.nit, "0614-010190-101-3");
}

TEST(EmisorDesdeTexto, EtiquetaSeguidaDeMasCampos) {
    EmisorLeido e = _emisor_desde_texto("Nombre: COMERCIAL EJEMPLO   NIT: 1234-567890-123-4");
    // The name stops before the spaces and the next label instead of running to the end of the
    // line.
    EXPECT_EQ(e.nombre, "COMERCIAL EJEMPLO");
    EXPECT_EQ(e.nit, "1234-567890-123-4");
}

TEST(EmisorDesdeTexto, EtiquetaGanaALaFormaDeSociedadDeArriba) {
    // The label wins from two lines below, so the order in the text does not decide between a
    // labelled name and a line that merely looks like a company.
    EmisorLeido e =
        _emisor_desde_texto(unir({"OTRA EMPRESA S.A. DE C.V.", "linea", "Razon social: LA BUENA"}));
    EXPECT_EQ(e.nombre, "LA BUENA");
}

TEST(EmisorDesdeTexto, NitDelReceptorSeSalta) {
    std::string t =
        unir({"NIT: 06142505881021 NIT: 0614-010190-101-3", "NRC: 1234-5", "Nombre: TIENDA UNO"});
    // The receptor's NIT is given with and without hyphens and must be skipped both times, which
    // leaves the second NIT of the same line. The NRC loses its hyphen: 1234-5 becomes 12345.
    for (const char* rec : {"0614-250588-102-1", "06142505881021"}) {
        EmisorLeido e = _emisor_desde_texto(t, rec);
        EXPECT_EQ(e.nit, "0614-010190-101-3") << rec;
        EXPECT_EQ(e.nrc, "12345");
    }
    EmisorLeido solo = _emisor_desde_texto("NIT: 0614-250588-102-1\nNRC: 55555", "06142505881021");
    EXPECT_EQ(solo.nit, "");
    EXPECT_EQ(solo.nrc, "") << "without an issuer NIT no NRC is read";
}

TEST(EmisorDesdeTexto, NitDeDiezDigitosDaLosPrimerosNueve) {
    // A run of ten digits is neither refused nor returned whole.
    EXPECT_EQ(_emisor_desde_texto("NIT: 1234567890").nit, "123456789");
}

TEST(EmisorDesdeTexto, VentanaDelNrc) {
    // The NRC may stand three lines below the NIT, as here, but not four. In the third text it
    // stands two lines above and is still found.
    std::string tres = unir({"NIT: 0614-010190-101-3", "a", "b", "NRC: 777-1"});
    std::string cuatro = unir({"NIT: 0614-010190-101-3", "a", "b", "c", "NRC: 777-1"});
    std::string antes = unir({"NRC: 888", "x", "NIT: 0614-010190-101-3"});
    EXPECT_EQ(_emisor_desde_texto(tres).nrc, "7771");
    EXPECT_EQ(_emisor_desde_texto(cuatro).nrc, "");
    EXPECT_EQ(_emisor_desde_texto(antes).nrc, "888");
}

TEST(EmisorDesdeTexto, FinDeLaZona) {
    // RECEPTOR at index 2 does not limit the zone; at index 4 it does.
    std::string en2 = unir({"a", "b", "RECEPTOR", "c", "d", "Nombre: LA TIENDA"});
    std::string en4 = unir({"a", "b", "c", "d", "RECEPTOR", "Nombre: LA TIENDA"});
    // A line naming both parties does not end the zone, even at index 4, where RECEPTOR alone
    // does.
    std::string ambos = unir({"a", "b", "c", "d", "EMISOR / RECEPTOR", "Nombre: LA TIENDA"});
    EXPECT_EQ(_emisor_desde_texto(en2).nombre, "LA TIENDA");
    EXPECT_EQ(_emisor_desde_texto(en4).nombre, "");
    EXPECT_EQ(_emisor_desde_texto(ambos).nombre, "LA TIENDA");
    // The receptor's NIT ends the zone as the word RECEPTOR would, and is recognised although the
    // text has hyphens and the argument has none.
    std::string digitos =
        unir({"a", "b", "c", "d", "Cliente 0614-250588-102-1", "Nombre: LA TIENDA"});
    EXPECT_EQ(_emisor_desde_texto(digitos, "06142505881021").nombre, "");
}

TEST(EmisorDesdeTexto, NombreDelReceptorNoSeAcepta) {
    // The first label holds the start of the receptor's longer name, so it is refused and the
    // search goes on to the next label instead of giving up.
    std::string t = unir({"Nombre: DISTRIBUIDORA EJEMPLO", "Razon social: OTRA TIENDA"});
    EXPECT_EQ(_emisor_desde_texto(t, "", "DISTRIBUIDORA EJEMPLO, S.A. DE C.V.").nombre,
              "OTRA TIENDA");
    // Shorter than 12 normalised characters: refused only when equal.
    std::string corto = unir({"Nombre: CASA SOL", "Razon social: OTRA TIENDA"});
    EXPECT_EQ(_emisor_desde_texto(corto, "", "CASA SOL S.A.").nombre, "CASA SOL");
    // Equality ignores case, so even this short name is refused.
    EXPECT_EQ(_emisor_desde_texto(corto, "", "casa sol").nombre, "OTRA TIENDA");
}

TEST(EmisorDesdeTexto, PasesDeEncabezadoYMayusculas) {
    // "Nombre comercial:" matches neither label pattern.
    EXPECT_EQ(_emisor_desde_texto("Nombre comercial: TIENDITA\nxx").nombre, "");
    // The capitals pass skips a title line; after an EMISOR heading it is a candidate.
    EXPECT_EQ(_emisor_desde_texto("FACTURA ELECTRONICA\nFERRETERIA CENTRAL").nombre,
              "FERRETERIA CENTRAL");
    EXPECT_EQ(_emisor_desde_texto("EMISOR (datos)\nFACTURA ELECTRONICA").nombre,
              "FACTURA ELECTRONICA");
    EXPECT_EQ(_emisor_desde_texto("ABCDEFGHIJ\nxx").nombre, "")
        << "exactly 10 characters is not enough";
    EXPECT_EQ(_emisor_desde_texto("ABCDEFGHIJK\nxx").nombre, "ABCDEFGHIJK");
}

TEST(EmisorDesdeTexto, NombreGuardadoHasta80Caracteres) {
    // This reader cuts at 80 characters, whereas the one working by position allows 120 for a
    // joined name.
    std::string largo(90, 'B');
    EXPECT_EQ(_emisor_desde_texto("Nombre: " + largo).nombre, std::string(80, 'B'));
}

TEST(EmisorDesdeTexto, PdfConElNitDelReceptorPrimero) {
    // Here the line breaks come from the PDF text extraction, so a change there can fail this case
    // with the issuer reader untouched.
    auto lectura = _llave_desde_pdf(prueba::fixture("emisor_texto_nit_receptor.pdf"));
    EmisorLeido e = _emisor_desde_texto(lectura.texto, "0614-250588-102-1", "EMPRESA CLIENTE UNO");
    EXPECT_EQ(e.nit, "0614-010190-101-3");
    EXPECT_EQ(e.nrc, "12345");
    EXPECT_EQ(e.nombre, "COMERCIAL LA ESQUINA, S.A. DE C.V");
}

}  // namespace
}  // namespace velarix
