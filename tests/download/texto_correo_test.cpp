/*
 * Checks the upper- and lower-casing of mail text by running each sample through the project's
 * function and through GLib's own, then pins three results to literals so that agreement with GLib
 * is not the only evidence.
 */
#include "download/texto_correo.h"

#include <gtest/gtest.h>

#include <glib.h>

namespace velarix {
namespace {

// The returned buffer belongs to the caller, hence the g_free after copying. The copy ends at the
// first zero byte, so "a\0b" gives "A" when raised.
std::string glib(const std::string& s, gchar* (*f)(const gchar*, gssize)) {
    gchar* r = f(s.data(), static_cast<gssize>(s.size()));
    std::string out(r);
    g_free(r);
    return out;
}

// Plain ASCII takes a shortcut past GLib; every text must still come out as GLib cases it.
TEST(TextoCorreo, MayusculasYMinusculasComoGlib) {
    const std::string casos[] = {"",
                                 "11111111-aaaa-4bbb-8ccc-000000000001.pdf",
                                 "Factura_DTE-03-M001p001.PDF",
                                 "INBOX [Gmail]/Sent Mail ~`{|}",
                                 "straße Çañón ǅ ﬁ",
                                 "mixto: abc ñ XYZ",
                                 std::string("a\0b", 3)};
    for (const auto& s : casos) {
        EXPECT_EQ(_mayusculas_unicode(s), glib(s, g_utf8_strup)) << s;
        EXPECT_EQ(_minusculas_unicode(s), glib(s, g_utf8_strdown)) << s;
    }
    EXPECT_EQ(_mayusculas_unicode("straße"), "STRASSE");
    EXPECT_EQ(_mayusculas_unicode(std::string("a\0b", 3)), "A");
    EXPECT_EQ(_mayusculas_unicode("\xff"
                                  "a"),
              "\xef\xbf\xbd"
              "A");  // invalid bytes replaced
}

}  // namespace
}  // namespace velarix
