/*
 * Finds the mail server behind an address in two stages. The domain after the @ is first compared
 * with the fixed consumer lists, which settles the answer without a lookup. Otherwise the domain's
 * MX names are fetched, joined into one lower-case text and searched for provider marks, the first
 * match winning. When no mark fits, an MX inside the domain itself points to its own hosting, and
 * the last resort is a suggestion built from the domain.
 */
#include "mail/deteccion_servidor.h"

#include <cctype>

#include "engine/texto.h"
#include "platform/dns.h"

namespace velarix {

const std::vector<std::string> DOMINIOS_MICROSOFT = {"outlook.com", "hotmail.com", "live.com",
                                                     "msn.com",     "hotmail.es",  "outlook.es"};

namespace {

constexpr double ESPERA_MX = 8;
constexpr std::size_t MAX_MX = 6;

// The detection table: consumer domains, MX markers and each provider's IMAP server.
const std::vector<std::string> DOMINIOS_GOOGLE = {"gmail.com", "googlemail.com"};
const char* const DOMINIO_YAHOO = "yahoo.com";
const std::vector<std::string> DOMINIOS_APPLE = {"icloud.com", "me.com"};
const char* const SUFIJO_MX_M365 = "mail.protection.outlook.com";
const std::vector<std::string> MARCAS_GOOGLE = {"google", "aspmx"};
const char* const MARCA_HOSTINGER = "hostinger";
const char* const MARCA_TITAN = "titan.email";
const char* const MARCA_ZOHO = "zoho";
const std::vector<std::string> MARCAS_GODADDY = {"secureserver", "godaddy"};
const std::vector<std::string> MARCAS_IONOS = {"ionos", "kundenserver", "1and1"};
const char* const MARCA_OVH = "ovh";

const char* const IMAP_GOOGLE = "imap.gmail.com";
const char* const IMAP_YAHOO = "imap.mail.yahoo.com";
const char* const IMAP_APPLE = "imap.mail.me.com";
const char* const IMAP_HOSTINGER = "imap.hostinger.com";
const char* const IMAP_TITAN = "imap.titan.email";
const char* const IMAP_ZOHO = "imap.zoho.com";
const char* const IMAP_GODADDY = "imap.secureserver.net";
const char* const IMAP_IONOS = "imap.ionos.com";
const char* const IMAP_OVH = "ssl0.ovh.net";

constexpr int PUERTO = 993;

// Whole-text equality: "gmail.com" is in DOMINIOS_GOOGLE, "mail.gmail.com" is not and goes on to
// the MX lookup.
bool en(const std::vector<std::string>& lista, const std::string& s) {
    for (const auto& x : lista)
        if (x == s) return true;
    return false;
}

bool contiene(const std::string& t, const std::string& p) { return t.find(p) != std::string::npos; }

bool contiene_alguna(const std::string& t, const std::vector<std::string>& ps) {
    for (const auto& p : ps)
        if (contiene(t, p)) return true;
    return false;
}

std::string minusculas(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes outside ASCII may have as plain char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The result without an "mx" member, used when no lookup was made or when it gave no names.
ordered_json conocido(bool ok, const char* tipo, const std::string& host, const std::string& msg) {
    return {{"ok", ok}, {"tipo", tipo}, {"host", host}, {"port", PUERTO}, {"msg", msg}};
}

}  // namespace

// Takes one label per turn, from inicio up to the next dot. An empty label fails, so "a..b",
// ".com" and "empresa.com." are all refused.
bool _es_nombre_host(const std::string& s) {
    if (s.empty() || s.size() > 253) return false;
    std::size_t inicio = 0;
    for (;;) {
        std::size_t punto = s.find('.', inicio);
        std::string e =
            s.substr(inicio, punto == std::string::npos ? std::string::npos : punto - inicio);
        if (e.empty() || e.size() > 63 || e.front() == '-' || e.back() == '-') return false;
        for (char c : e)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        if (punto == std::string::npos) return true;
        inicio = punto + 1;
    }
}

std::vector<std::string> _mx_lookup(const std::string& dominio) {
    std::vector<std::string> r;
    // The domain comes from what the user typed, so it is checked before it reaches the resolver.
    if (!_es_nombre_host(dominio)) return r;
    for (std::string h : _consultar_mx(dominio, ESPERA_MX)) {
        // Lower case and no final dot are what the later searches and the suffix comparison in
        // _detectar_imap rely on. A bare "." shrinks to nothing and is skipped.
        h = minusculas(h);
        while (!h.empty() && h.back() == '.') h.pop_back();
        if (h.empty() || contiene(h, "root-servers")) continue;
        r.push_back(h);
        // Only names kept count towards the limit; skipped ones do not use it up.
        if (r.size() == MAX_MX) break;
    }
    return r;
}

ordered_json _detectar_imap(const std::string& email_addr) {
    // The last @ counts, and a text without one is taken as a domain as a whole, so "empresa.com"
    // can be looked up too.
    std::size_t arroba = email_addr.rfind('@');
    const std::string dom = minusculas(std::string(
        _recortar(arroba == std::string::npos ? email_addr : email_addr.substr(arroba + 1))));
    // This answer carries just "ok" and "msg"; a reader of the result cannot count on "tipo" or
    // "host" here.
    if (dom.empty() || dom.find('.') == std::string::npos)
        return {{"ok", false}, {"msg", "Escriba un correo válido."}};
    if (en(DOMINIOS_GOOGLE, dom))
        return conocido(
            true, "gmail", IMAP_GOOGLE,
            "Correo de Gmail: elija el tipo \"Gmail\" y use una contraseña de aplicación.");
    if (en(DOMINIOS_MICROSOFT, dom))
        return conocido(true, "m365", "",
                        "Cuenta personal de Microsoft: elija \"Microsoft 365 / Outlook\" y use el "
                        "botón \"Conectar con Microsoft\".");
    if (dom == DOMINIO_YAHOO)
        return conocido(true, "imap", IMAP_YAHOO,
                        "Detectado: correo de Yahoo (requiere contraseña de aplicación).");
    if (en(DOMINIOS_APPLE, dom))
        return conocido(true, "imap", IMAP_APPLE,
                        "Detectado: correo de iCloud (requiere contraseña de aplicación).");

    const std::vector<std::string> mx = _mx_lookup(dom);
    std::string mxs;
    // Joined with blanks, which no mark contains, so a match lies within one name and cannot arise
    // from the end of one and the start of the next.
    for (const auto& h : mx) mxs += (mxs.empty() ? "" : " ") + h;
    auto con_mx = [&](bool ok, const char* tipo, const std::string& host, const std::string& msg) {
        return ordered_json{{"ok", ok},       {"tipo", tipo}, {"host", host},
                            {"port", PUERTO}, {"mx", mx},     {"msg", msg}};
    };
    auto _r = [&](const std::string& host, const std::string& nombre) {
        return con_mx(true, "imap", host,
                      "Detectado: su correo está en " + nombre + ". Servidor: " + host);
    };
    // The front of DOMINIOS_MICROSOFT is "outlook.com", so reordering that list changes this test.
    // The tests from here on look at all the names together: when a domain mixes providers, the
    // order of these lines decides.
    if (contiene(mxs, SUFIJO_MX_M365) || contiene(mxs, DOMINIOS_MICROSOFT.front()))
        return con_mx(true, "m365", "",
                      "Detectado: su correo está en Microsoft 365. Elija \"Microsoft 365 / "
                      "Outlook\" y use el botón \"Conectar con Microsoft\".");
    if (contiene_alguna(mxs, MARCAS_GOOGLE))
        return con_mx(true, "gmail", IMAP_GOOGLE,
                      "Detectado: su correo está en Google Workspace. Elija tipo \"Gmail\" y use "
                      "una contraseña de aplicación.");
    if (contiene(mxs, MARCA_HOSTINGER)) return _r(IMAP_HOSTINGER, "Hostinger");
    if (contiene(mxs, MARCA_TITAN)) return _r(IMAP_TITAN, "Titan Email");
    if (contiene(mxs, MARCA_ZOHO)) return _r(IMAP_ZOHO, "Zoho Mail");
    if (contiene_alguna(mxs, MARCAS_GODADDY)) return _r(IMAP_GODADDY, "GoDaddy");
    if (contiene_alguna(mxs, MARCAS_IONOS)) return _r(IMAP_IONOS, "IONOS");
    if (contiene(mxs, MARCA_OVH)) return _r(IMAP_OVH, "OVH");
    // With no names the joined text is empty and no mark matched, so the flow arrives here.
    // Returning now also guarantees that mx.front() below has an element.
    if (mx.empty())
        return conocido(false, "imap", "",
                        std::string("No se pudo consultar el dominio (sin internet o dominio "
                                    "nuevo). Escriba el servidor de su hosting (ej: ") +
                            IMAP_HOSTINGER + " o mail." + dom + ").");
    // The dot before the domain keeps lookalikes out: for "empresa.com", "mx.empresa.com" matches
    // and "otraempresa.com" does not. The size test comes first because the position given to
    // compare would wrap around for a shorter name.
    for (const auto& h : mx) {
        const std::string cola = "." + dom;
        if (h == dom ||
            (h.size() > cola.size() && h.compare(h.size() - cola.size(), cola.size(), cola) == 0))
            return _r("mail." + dom, "su propio hosting (tipo cPanel)");
    }
    // "ok" is true although the host is a guess; only the text tells the user so.
    return con_mx(true, "imap", "mail." + dom,
                  "Proveedor no reconocido (" + mx.front() + "). Sugerencia: mail." + dom +
                      " — si no funciona, consulte el panel de su hosting.");
}

}  // namespace velarix
