/*
 * Checks how an issuer's name, NIT and NRC, and the receptor's name, are picked from a page by
 * where its words stand. _emisor_por_posicion is given the bytes of fixture PDFs, while
 * _emisor_de_palabras is given pages built here word by word, so each limit can be met exactly. A
 * page is built by appending words with push_back or linea and passing the list to pagina. The
 * optional second argument of both readers is the receptor's NIT, whose numbers must not be taken
 * for the issuer's.
 */
#include <gtest/gtest.h>

#include "comun.h"
#include "pdfread/emisor_posicion.h"

namespace velarix {
namespace {

using prueba::fixture;

// The default width puts the usual right limit at 0.55 x 612 = 336.6, so an issuer word built
// further right falls outside the zone unless a test passes a wider page.
PalabrasPagina pagina(std::vector<PalabraPdf> ws, double ancho = 612) {
    return PalabrasPagina{ancho, std::move(ws)};
}

// Words of one line, each placed after the previous one.
void linea(std::vector<PalabraPdf>& ws, double x, double top, const std::string& texto) {
    // A word advances x by 6 per byte plus 3 for the space: "Datos NIT:" from x 30 puts "Datos" at
    // 30 and "NIT:" at 63. An accented letter counts as two bytes in UTF-8.
    size_t i = 0;
    while (i <= texto.size()) {
        size_t j = texto.find(' ', i);
        // The last word has no space after it, so the end of the text closes it; i then becomes
        // size + 1 and the loop ends.
        if (j == std::string::npos) j = texto.size();
        // Two spaces in a row give j == i: no empty word is added, but x still moves by 3.
        if (j > i) ws.push_back({texto.substr(i, j - i), x, top});
        x += 6.0 * static_cast<double>(j - i) + 3.0;
        i = j + 1;
    }
}

TEST(EmisorPorPosicion, BloquesLadoALado) {
    EmisorLeido e = _emisor_por_posicion(fixture("emisor_lado_a_lado.pdf"), "06142505881021");
    EXPECT_EQ(e.nombre, "DISTRIBUIDORA EJEMPLO, SOCIEDAD ANONIMA DE CAPITAL VARIABLE");
    EXPECT_EQ(e.nit, "0614-010190-101-3");
    EXPECT_EQ(e.nrc, "1234567") << "the NRC at x0 325 lies left of the limit 327";
    EXPECT_EQ(e.receptor, "EMPRESA CLIENTE UNO");
}

TEST(EmisorPorPosicion, LimiteDerecho) {
    // Without label words right of the middle the limit is 330 - 6: the NRC at 325 is out.
    EXPECT_EQ(_emisor_por_posicion(fixture("emisor_lado_a_lado_sin_etiquetas.pdf")).nrc, "");
    // 25 points lower: not side by side, the limit is 0.55 x 612.
    EmisorLeido e = _emisor_por_posicion(fixture("emisor_receptor_25_abajo.pdf"));
    // The NRC is read again under the wider limit, 336.6 against the 324 of the case above.
    EXPECT_EQ(e.nrc, "1234567");
    EXPECT_EQ(e.nombre, "DISTRIBUIDORA EJEMPLO,")
        << "the RECEPTOR word now stands in the zone, under the name";
}

TEST(EmisorPorPosicion, SinEncabezadoDelEmisor) {
    EXPECT_EQ(_emisor_por_posicion(fixture("llave_etiquetada.pdf")).nombre, "");
    // A receptor block alone yields nothing, not even the receptor's name: without an issuer
    // heading the whole result stays empty. Bytes that are no PDF end the same way, with empty
    // fields instead of an error.
    std::vector<PalabraPdf> ws;
    linea(ws, 300, 100, "RECEPTOR");
    linea(ws, 300, 116, "Nombre: CLIENTE UNO SA");
    EmisorLeido e = _emisor_de_palabras(pagina(ws));
    EXPECT_EQ(e.receptor, "");
    EXPECT_EQ(e.nombre, "");
    EXPECT_EQ(_emisor_por_posicion("no es un pdf").nombre, "");
    EXPECT_EQ(_emisor_por_posicion("").nit, "");
}

TEST(EmisorPorPosicion, Encabezados) {
    struct Caso {
        std::string palabra;
        bool es;
    };
    for (Caso c :
         {Caso{"Emisor:", true}, Caso{"EMISOR.", true}, Caso{"emisor", true},
          Caso{"EXPORTADOR", true}, Caso{"EMISORA", false}, Caso{"EMISOR/EXPORTADOR", false}}) {
        // The heading must be the whole word in either case, with a closing colon or full stop
        // allowed. When it isn't one, the labelled name below it must not be returned, which shows
        // that the label alone doesn't open a zone.
        std::vector<PalabraPdf> ws;
        ws.push_back({c.palabra, 30, 100});
        linea(ws, 30, 116, "Nombre: FERRETERIA CENTRAL");
        EXPECT_EQ(_emisor_de_palabras(pagina(ws)).nombre == "FERRETERIA CENTRAL", c.es)
            << c.palabra;
    }
}

TEST(EmisorPorPosicion, BandaVerticalYFilas) {
    std::vector<PalabraPdf> ws;
    // The heading's top is y0 = 100, so the zone takes tops from 100 up to but not including 230.
    ws.push_back({"EMISOR", 30, 100});
    ws.push_back({"NIT:", 30, 100});  // top equal to y0 belongs to the zone
    ws.push_back({"0614-010190-101-3", 60, 100});
    ws.push_back({"NRC:", 30, 230});  // top equal to y0 + 130 does not
    ws.push_back({"99999", 60, 230});
    EmisorLeido e = _emisor_de_palabras(pagina(ws));
    EXPECT_EQ(e.nit, "0614-010190-101-3");
    EXPECT_EQ(e.nrc, "");

    // Tops 101.9 and 102.1 fall into different rows; 98.1 and 101.9 share one.
    std::vector<PalabraPdf> f;
    // Tops 0.2 apart are split while tops 3.8 apart are joined, so the gap between neighbouring
    // words does not decide a row.
    f.push_back({"EMISOR", 30, 90});
    f.push_back({"NRC:", 30, 101.9});
    f.push_back({"4444", 60, 102.1});
    f.push_back({"NIT:", 30, 98.1});
    f.push_back({"0614-010190-101-3", 60, 101.9});
    EmisorLeido g = _emisor_de_palabras(pagina(f));
    EXPECT_EQ(g.nrc, "") << "NRC: and its number stand on two rows";
    EXPECT_EQ(g.nit, "0614-010190-101-3");
}

TEST(EmisorPorPosicion, NitEnLaLineaSiguienteYDelReceptor) {
    std::vector<PalabraPdf> ws;
    ws.push_back({"EMISOR", 30, 100});
    // The label closes one row and its number opens the next, and they are still paired. The NIT
    // keeps its hyphens, while the NRC loses them: 123456-7 becomes 1234567.
    linea(ws, 30, 116, "Datos NIT:");
    linea(ws, 30, 130, "1234-567890-123-4 NRC: 123456-7");
    EmisorLeido e = _emisor_de_palabras(pagina(ws));
    EXPECT_EQ(e.nit, "1234-567890-123-4");
    EXPECT_EQ(e.nrc, "1234567");

    std::vector<PalabraPdf> r;
    r.push_back({"EMISOR", 30, 100});
    // This is the receptor's NIT without hyphens, and the argument below has them: they are
    // compared by digits, so the first NIT is skipped and the next one taken.
    linea(r, 30, 116, "NIT: 12345678901234");
    linea(r, 30, 130, "NIT: 0614-010190-101-3");
    linea(r, 30, 144, "NRC: 4567-8");
    linea(r, 30, 158, "NRC: 2222");
    EmisorLeido f = _emisor_de_palabras(pagina(r), "1234-567890-123-4");
    EXPECT_EQ(f.nit, "0614-010190-101-3");
    EXPECT_EQ(f.nrc, "2222") << "45678 lies inside the receptor's number";
}

TEST(EmisorPorPosicion, ContinuacionYNombreComercial) {
    std::vector<PalabraPdf> ws;
    ws.push_back({"EMISOR", 30, 100});
    linea(ws, 30, 116, "Nombre: DISTRIBUIDORA EJEMPLO,");
    linea(ws, 30, 130, "Giro: venta de repuestos");
    linea(ws, 30, 144, "SOCIEDAD ANONIMA DE CAPITAL VARIABLE");
    EXPECT_EQ(_emisor_de_palabras(pagina(ws)).nombre, "DISTRIBUIDORA EJEMPLO,")
        << "only the first non-empty line after the name decides";

    std::vector<PalabraPdf> sa;
    sa.push_back({"EMISOR", 30, 100});
    // The legal form alone on the next line is not joined to the name, unlike a line starting with
    // SOCIEDAD ANONIMA.
    linea(sa, 30, 116, "Nombre: DISTRIBUIDORA EJEMPLO");
    linea(sa, 30, 130, "S.A. DE C.V.");
    EXPECT_EQ(_emisor_de_palabras(pagina(sa)).nombre, "DISTRIBUIDORA EJEMPLO");

    std::vector<PalabraPdf> tn;
    tn.push_back({"EMISOR", 30, 100});
    // A name run together without spaces gives way to the trade name, which is found at top 300
    // although the zone ends at 230.
    linea(tn, 30, 116, "Nombre: DISTRIBUIDORAEJEMPLOSADECV");
    linea(tn, 30, 300, "Nombre Comercial: TIENDA EJEMPLO");
    EXPECT_EQ(_emisor_de_palabras(pagina(tn)).nombre, "TIENDA EJEMPLO");
    // The trade name line added four words; removing three leaves a lone "Nombre", so the
    // joined-up name is kept for want of a better one.
    tn.pop_back();
    tn.pop_back();
    tn.pop_back();
    EXPECT_EQ(_emisor_de_palabras(pagina(tn)).nombre, "DISTRIBUIDORAEJEMPLOSADECV");
}

TEST(EmisorPorPosicion, RuidoNumerosYLargo) {
    std::vector<PalabraPdf> ws;
    ws.push_back({"EMISOR", 30, 100});
    // No line has a label here, and the first two are passed over although they are in capitals;
    // the third is the first acceptable name.
    linea(ws, 30, 116, "FACTURACION DEL SUR");
    linea(ws, 30, 130, "$ 1500 PAGADOS CONTADO");
    linea(ws, 30, 144, "FERRETERIA LA PALMA");
    EXPECT_EQ(_emisor_de_palabras(pagina(ws)).nombre, "FERRETERIA LA PALMA");

    // A name joined with its continuation line is cut to 120 characters.
    std::vector<PalabraPdf> l;
    // The first line gives 74 characters, ", " adds 2 and the continuation 77, so 153 are cut to
    // 120. The width of 6000 moves the right limit to 3300, far beyond these words.
    l.push_back({"EMISOR", 30, 100});
    linea(l, 30, 116, "Nombre: DISTRIBUIDORA " + std::string(60, 'X'));
    linea(l, 30, 130, "SOCIEDAD ANONIMA DE CAPITAL VARIABLE " + std::string(40, 'Y'));
    std::string n = _emisor_de_palabras(pagina(l, 6000)).nombre;
    EXPECT_EQ(n.size(), 120u);
    // rfind with position 0 can match only at the start, so this checks the prefix, including the
    // comma put between the two lines.
    EXPECT_EQ(n.rfind("DISTRIBUIDORA " + std::string(60, 'X') + ", SOCIEDAD", 0), 0u);
}

TEST(EmisorPorPosicion, NombreDelReceptor) {
    std::vector<PalabraPdf> ws;
    ws.push_back({"EMISOR", 30, 100});
    linea(ws, 30, 116, "Nombre: FERRETERIA CENTRAL");
    ws.push_back({"RECEPTOR", 330, 100});
    // Both names stand on the row at top 116, so the x limit is what keeps them apart. The
    // receptor's name ends before the "NIT:" on its own line.
    linea(ws, 332, 116, "Nombre o Razón Social: EMPRESA CLIENTE UNO NIT: 1234-567890-123-4");
    EmisorLeido e = _emisor_de_palabras(pagina(ws));
    EXPECT_EQ(e.receptor, "EMPRESA CLIENTE UNO");
    EXPECT_EQ(e.nombre, "FERRETERIA CENTRAL");
}

}  // namespace
}  // namespace velarix
