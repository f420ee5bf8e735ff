// Folder names as the user reads them, and the fetch replies that say a message is gone.
#include "mail/conexion_correo.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

TEST(CarpetaLegible, UtfSieteModificadoDecodificado) {
    const struct {
        const char* nombre;
        const char* legible;
    } casos[] = {
        {"Facturas electr&APM-nicas", "Facturas electrónicas"},
        {"INBOX", "INBOX"},
        {"Ventas &- Compras", "Ventas & Compras"},
        {"&AMk-mission &AOk-t&AOk-", "Émission été"},
        {"Espa&APE-a/A&APE-o 2025", "España/Año 2025"},
        {"&ZeVnLIqe-", "日本語"},
        {"&2D3eAQ-", "\xF0\x9F\x98\x81"},  // a surrogate pair: U+1F601
        {"[Gmail]/Enviados", "[Gmail]/Enviados"},
        // Not modified UTF-7: shown as the server sent it.
        {"Sin cierre &APM", "Sin cierre &APM"},
        {"Malo &A!M-", "Malo &A!M-"},
        {"Suelto &2D0-", "Suelto &2D0-"},    // a lone high surrogate
        {"Relleno &APN-", "Relleno &APN-"},  // padding bits not zero
        {"Corto &AP-", "Corto &AP-"},        // not a whole UTF-16 unit
        {"Ya en UTF-8 \xC3\xB3", "Ya en UTF-8 \xC3\xB3"},
    };
    for (const auto& c : casos) EXPECT_EQ(_carpeta_legible(c.nombre), c.legible) << c.nombre;
}

TEST(BorradoEntretanto, RespuestasSinElMensaje) {
    const struct {
        RespuestaCorreo r;
        bool borrado;
    } casos[] = {
        // Dovecot: the body as NIL, and the tagged NO with its code.
        {{"NO", {{"[EXPUNGEISSUED] Some of the requested messages no longer exist", {}}}}, true},
        {{"OK", {{"3 (INTERNALDATE \"15-Dec-2025 10:00:00 -0600\" RFC822 NIL)", {}}}}, true},
        {{"OK", {{"3 (BODY[] NIL)", {}}}}, true},
        // A server that leaves the message out of an OK.
        {{"OK", {}}, true},
        {{"NO", {{"[SERVERBUG] Internal error", {}}}}, false},
        {{"OK", {{"3 (FLAGS (\\Seen))", {}}}}, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_borrado_entretanto(c.r), c.borrado)
            << c.r.estado << " " << (c.r.items.empty() ? "" : c.r.items[0].texto);
}

}  // namespace
}  // namespace velarix
