/*
 * Presents a Microsoft Graph mailbox through the IMAP-like calls of ConexionCorreo. search reads
 * the listing of the date window page by page into msgs and answers with the numbers 1 to n. fetch
 * turns such a number back into msgs[n - 1], requests the message and, where flagged, its
 * attachments, and has _mensaje_mime rebuild a mail text from the JSON. So search must run before
 * fetch, and a new search gives the numbers a new meaning. Both make their requests through get_,
 * which the constructor receives, and hand it the token each time.
 */
#include "mail/graph_imap.h"

#include <openssl/rand.h>

#include <cstdio>
#include <set>

#include "engine/base64.h"
#include "engine/json_acotado.h"
#include "engine/log.h"
#include "engine/texto.h"
#include "mail/http_correo.h"

namespace velarix {

namespace {

constexpr const char* GRAPH_BASE = "https://graph.microsoft.com/v1.0";
constexpr long ESPERA_GRAPH = 60;
// With 50 messages kept per page, one search holds at most 60 × 50 = 3000 messages.
constexpr int MAX_PAGINAS = 60;
constexpr std::size_t MENSAJES_POR_PAGINA = 50;
constexpr std::size_t ADJUNTOS_POR_PAGINA = 25;
// Midnight in El Salvador as a UTC time of day.
constexpr const char* HORA_UTC_MEDIANOCHE = "T06:00:00Z";

std::string fecha(std::chrono::year_month_day d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return b;
}

// Going through sys_days carries over month and year ends: 2024-02-29 gives 2024-03-01.
std::chrono::year_month_day dia_siguiente(std::chrono::year_month_day d) {
    return std::chrono::year_month_day{std::chrono::sys_days{d} + std::chrono::days{1}};
}

// "2024-01-15T10:00:00Z" (fractions of a second allowed) as "15 Jan 2024 10:00:00 +0000".
std::optional<std::string> fecha_rfc5322(const std::string& iso) {
    static const char* const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int a, m, d, h, mi, se;
    char z = 0;
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &a, &m, &d, &h, &mi, &se) != 6)
        return std::nullopt;
    // sscanf stops after the seconds and leaves a fraction such as ".123Z" unread, so the zone is
    // checked on the last character. A time with an offset such as "+02:00" is refused, since the
    // output states +0000.
    z = iso.empty() ? 0 : iso.back();
    if (m < 1 || m > 12 || (z != 'Z' && z != 'z')) return std::nullopt;
    char b[48];
    std::snprintf(b, sizeof b, "%d %s %04d %02d:%02d:%02d +0000", d, meses[m - 1], a, h, mi, se);
    return std::string(b);
}

// The entries of a page's "value" beyond what the page was asked for are dropped: a server
// that sends more cannot make the listing grow past its limits. True when some were dropped.
bool recortar_pagina(ordered_json& pagina, std::size_t maximo) {
    // A page of another shape is left untouched; the callers test the shape themselves before
    // reading entries.
    if (!pagina.is_object()) return false;
    auto v = pagina.find("value");
    if (v == pagina.end() || !v->is_array() || v->size() <= maximo) return false;
    auto& a = v->get_ref<ordered_json::array_t&>();
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(maximo), a.end());
    return true;
}

// A text member, "" when missing or not a text.
std::string texto_de(const ordered_json& o, const char* k) {
    if (!o.is_object()) return "";
    auto it = o.find(k);
    return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

// Only a JSON true counts; a missing member, the text "true" or the number 1 gives false.
bool verdadero(const ordered_json& o, const char* k) {
    if (!o.is_object()) return false;
    auto it = o.find(k);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Reads from.emailAddress.address, checking each level, and gives "" as soon as one is missing or
// of another type.
std::string remitente(const ordered_json& o) {
    if (!o.is_object()) return "";
    auto f = o.find("from");
    if (f == o.end() || !f->is_object()) return "";
    auto e = f->find("emailAddress");
    if (e == f->end() || !e->is_object()) return "";
    return texto_de(*e, "address");
}

bool ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// A header value on one line: line breaks become blanks, text outside ASCII an encoded word.
std::string valor_cabecera(std::string s) {
    // A line break inside a subject would end the header there, and the rest would be read as
    // another header or as the body.
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    if (ascii(s)) return s;
    // For example, "Año" becomes "=?UTF-8?B?QcOxbw==?=".
    return "=?UTF-8?B?" + _b64_codificar(_utf8_seguro(s)) + "?=";
}

// MIME allows 76 characters per base64 line: 100 bytes give 136 characters, so lines of 76 and 60.
// The last line also ends in CRLF, which lets a boundary follow directly.
std::string b64_en_lineas(const std::string& bytes) {
    std::string b = _b64_codificar(bytes), o;
    for (std::size_t i = 0; i < b.size(); i += 76) o += b.substr(i, 76) + "\r\n";
    return o;
}

// The underscore is not in the base64 alphabet, and the bodies of all parts are base64, so the
// boundary cannot turn up inside one. Its length is 10 + 24 = 34 characters, under MIME's limit of
// 70.
std::string frontera() {
    unsigned char r[12];
    RAND_bytes(r, sizeof r);
    std::string s = "=_velarix_";
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : r) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

// A file name parameter: a quoted ASCII name, or the RFC 2231 form for any other.
std::string parametro_nombre(const char* k, const std::string& nombre) {
    std::string limpio;
    for (char c : nombre) limpio += (c == '\r' || c == '\n') ? ' ' : c;
    if (ascii(limpio)) {
        std::string q;
        for (char c : limpio) {
            // Inside a quoted string a quote or backslash needs a backslash before it, or the name
            // would end early.
            if (c == '"' || c == '\\') q += '\\';
            q += c;
        }
        return std::string(k) + "=\"" + q + "\"";
    }
    return std::string(k) + "*=UTF-8''" + _codificar_url(_utf8_seguro(limpio), false);
}

// Drops blanks, control characters, non-ASCII bytes and the separators MIME forbids in a type
// name; when nothing remains, defecto keeps the Content-Type header well formed.
std::string token_mime(std::string s, const char* defecto) {
    std::string o;
    for (unsigned char c : s)
        if (c > 32 && c < 127 && c != '/' && c != ';' && c != '"' && c != '\\' && c != '(' &&
            c != ')' && c != '<' && c != '>' && c != '@' && c != ',' && c != ':' && c != '[' &&
            c != ']' && c != '?' && c != '=')
            o += static_cast<char>(c);
    return o.empty() ? defecto : o;
}

}  // namespace

std::string _graph_base() { return _base_api("VELARIX_GRAPH_URL", GRAPH_BASE); }

// The status is tested before the body, so an error page is reported by its code and not as bad
// JSON. The error text is built without the url or the token.
ordered_json _graph_get(const std::string& url, const std::string& token) {
    RespuestaHttp r =
        _https_pedir("GET", url, {{"Authorization", "Bearer " + token}}, "", ESPERA_GRAPH, true);
    if (r.codigo < 200 || r.codigo > 299)
        throw ErrorCorreo("HTTP Error " + std::to_string(r.codigo) + ": " + r.razon);
    if (!_utf8_valido(r.cuerpo)) throw ErrorCorreo("Graph reply is not UTF-8");
    ordered_json v;
    if (!_parse_json(r.cuerpo, v)) throw ErrorCorreo("Graph reply is not JSON");
    return v;
}

// Asking for sent mail also sets todas, because search chooses only between the inbox and the
// whole mailbox.
GraphIMAP::GraphIMAP(std::string usuario_, std::string token_,
                     std::chrono::year_month_day fecha_desde,
                     std::chrono::year_month_day fecha_hasta, bool todas_carpetas,
                     bool incluir_enviados, Getter get)
    : usuario(std::move(usuario_)),
      token(std::move(token_)),
      desde(fecha_desde),
      hasta(fecha_hasta),
      todas(todas_carpetas || incluir_enviados),
      get_(std::move(get)) {}

// There are no folders to name: their choice was fixed in the constructor, and select ignores the
// name it gets.
RespuestaCorreo GraphIMAP::list() { return {"OK", {}}; }

// The "0" is a fixed answer and not the size of the mailbox; the real number of messages comes
// from search.
RespuestaCorreo GraphIMAP::select(const std::string&, bool) {
    return {"OK", {{"0", std::nullopt}}};
}

// Both arguments are ignored; the window comes from desde and hasta. For 2024-01-01 to 2024-01-31
// the filter runs from 2024-01-01T06:00:00Z up to, but not including, 2024-02-01T06:00:00Z.
RespuestaCorreo GraphIMAP::search(const std::optional<std::string>&, const std::string&) {
    const std::string base = _graph_base();
    // The window's days are El Salvador's (UTC−6): from 06:00 UTC of its first day to 06:00 UTC
    // after its last one.
    const std::string filtro = "receivedDateTime ge " + fecha(desde) + HORA_UTC_MEDIANOCHE +
                               " and receivedDateTime lt " + fecha(dia_siguiente(hasta)) +
                               HORA_UTC_MEDIANOCHE;
    std::string url = base + (todas ? "/me/messages" : "/me/mailFolders/inbox/messages") +
                      "?$filter=" + _codificar_url(filtro, true) +
                      "&$select=id,subject,receivedDateTime,hasAttachments,from&$top=" +
                      std::to_string(MENSAJES_POR_PAGINA);
    const std::string origen = _origen_https(base);
    // Emptied before the first request: if a page fails midway, msgs holds just the pages read so
    // far and nothing of the previous search.
    msgs.clear();
    int paginas = 0;
    bool recortada = false;
    std::set<std::string> pedidas;
    // Leaves either with url empty, the listing being complete, or after 60 pages with url still
    // set; the notice after the loop depends on that difference.
    while (!url.empty() && paginas < MAX_PAGINAS) {
        // A link back to a page already read would list the same messages again, for ever.
        if (!pedidas.insert(url).second) {
            _log(
                "⚠ Microsoft 365: el listado de mensajes vuelve a una página ya leída; se "
                "revisan los " +
                std::to_string(msgs.size()) + " mensajes leídos hasta ahí");
            // Cleared so that the notice about too many messages does not appear as well.
            url.clear();
            break;
        }
        ordered_json pagina = get_(url, token);
        // The call has to stand left of the ||: the other way round, once one page had been cut,
        // the later ones would no longer be.
        recortada = recortar_pagina(pagina, MENSAJES_POR_PAGINA) || recortada;
        if (pagina.is_object()) {
            auto v = pagina.find("value");
            if (v != pagina.end() && v->is_array())
                for (const auto& m : *v) msgs.push_back(m);
        }
        // The last page has no such link, which gives "" and ends the loop.
        url = texto_de(pagina, "@odata.nextLink");
        ++paginas;
        // The token goes only where the mail API itself lives.
        if (!url.empty() && (origen.empty() || _origen_https(url) != origen))
            throw ErrorCorreo("Graph: the next page link leaves the mail API");
    }
    if (recortada)
        _log("⚠ Microsoft 365: una página del listado trajo más de " +
             std::to_string(MENSAJES_POR_PAGINA) +
             " mensajes; de cada página se toman solo los primeros " +
             std::to_string(MENSAJES_POR_PAGINA));
    if (!url.empty())
        _log("⚠ Microsoft 365: más de " + std::to_string(MAX_PAGINAS * MENSAJES_POR_PAGINA) +
             " mensajes en el periodo; solo se revisan los primeros " +
             std::to_string(msgs.size()));
    // Numbers start at 1, as in IMAP: three messages give "1 2 3", none gives "".
    std::string numeros;
    for (std::size_t i = 1; i <= msgs.size(); ++i)
        numeros += (i > 1 ? " " : "") + std::to_string(i);
    return {"OK", {{numeros, std::nullopt}}};
}

// mensaje is the full reply and resumen the entry of the listing, which fills in what mensaje
// lacks. The received date is read from resumen alone.
std::string _mensaje_mime(const ordered_json& mensaje, const ordered_json& resumen,
                          const ordered_json& adjuntos) {
    std::string asunto = texto_de(mensaje, "subject");
    if (asunto.empty()) asunto = texto_de(resumen, "subject");
    if (asunto.empty()) asunto = "(sin asunto)";
    std::string id_mensaje = texto_de(mensaje, "internetMessageId");
    // Derived from the Graph id, so the same entry gets the same Message-ID each time it is
    // fetched.
    if (id_mensaje.empty())
        id_mensaje =
            "<graph-" + std::string(_primeros_caracteres(texto_de(resumen, "id"), 40)) + "@graph>";
    std::string de;
    try {
        de = remitente(mensaje);
        if (de.empty()) de = remitente(resumen);
    } catch (...) {
        de.clear();
    }
    std::string cab = "Subject: " + valor_cabecera(asunto) + "\r\n" +
                      "Message-ID: " + valor_cabecera(id_mensaje) + "\r\n";
    // The walk keeps a message by its Date header: the time the mailbox received it.
    if (auto d = fecha_rfc5322(texto_de(resumen, "receivedDateTime")))
        cab += "Date: " + *d + "\r\n";
    if (!de.empty()) cab += "From: " + valor_cabecera(de) + "\r\n";
    cab += "MIME-Version: 1.0\r\n";

    std::string contenido;
    std::string subtipo = "plain";
    if (mensaje.is_object() && mensaje.contains("body") && mensaje["body"].is_object()) {
        contenido = texto_de(mensaje["body"], "content");
        if (texto_de(mensaje["body"], "contentType") == "html") subtipo = "html";
    }
    // Starts with its own headers and the blank line after them, so it can either complete the
    // header block of a simple mail or stand as the first part of a multipart one.
    const std::string parte_texto =
        "Content-Type: text/" + subtipo +
        "; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        b64_en_lineas(_utf8_seguro(contenido));

    std::vector<std::string> partes;
    if (adjuntos.is_object() && adjuntos.contains("value") && adjuntos["value"].is_array()) {
        for (const auto& a : adjuntos["value"]) {
            std::string tipo_odata = texto_de(a, "@odata.type");
            const std::string sufijo = "fileAttachment";
            // Compares the end of the type, as in "#microsoft.graph.fileAttachment". Attached
            // items and links to files have other types and are passed over.
            if (tipo_odata.size() < sufijo.size() ||
                tipo_odata.compare(tipo_odata.size() - sufijo.size(), sufijo.size(), sufijo) != 0)
                continue;
            std::string b64 = texto_de(a, "contentBytes");
            // An attachment with empty content, or with content that does not decode as base64, is
            // left out without failing the whole message.
            if (b64.empty()) continue;
            auto bytes = _b64_decodificar(b64);
            if (!bytes) continue;
            std::string ct = texto_de(a, "contentType");
            if (ct.empty()) ct = "application/octet-stream";
            // "application/pdf" splits at the slash; a type without one keeps its text as the main
            // type and gets "octet-stream" as the subtype.
            std::size_t barra = ct.find('/');
            std::string principal = token_mime(ct.substr(0, barra), "application");
            std::string sub =
                token_mime(barra == std::string::npos ? "" : ct.substr(barra + 1), "octet-stream");
            std::string nombre = texto_de(a, "name");
            if (nombre.empty()) nombre = "adjunto";
            partes.push_back(
                "Content-Type: " + principal + "/" + sub + "; " + parametro_nombre("name", nombre) +
                "\r\nContent-Disposition: attachment; " + parametro_nombre("filename", nombre) +
                "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + b64_en_lineas(*bytes));
        }
    }
    const bool con_adjuntos =
        verdadero(mensaje, "hasAttachments") || verdadero(resumen, "hasAttachments");
    // A mail flagged as having attachments becomes multipart even when none could be used; it then
    // holds the text part alone.
    if (!con_adjuntos && partes.empty()) return cab + parte_texto;
    const std::string f = frontera();
    std::string m = cab + "Content-Type: multipart/mixed; boundary=\"" + f + "\"\r\n\r\n";
    m += "--" + f + "\r\n" + parte_texto;
    for (const auto& p : partes) m += "--" + f + "\r\n" + p;
    // The two extra hyphens mark the closing boundary. The parts end in CRLF, so each boundary
    // starts on its own line.
    m += "--" + f + "--\r\n";
    return m;
}

// The query is ignored: even a request for a few headers gets the whole message, at the cost of
// one or two requests.
RespuestaCorreo GraphIMAP::fetch(const std::string& num, const std::string&) {
    std::size_t n = 0;
    // At most nine digits are accepted, so an accepted number cannot overflow n.
    bool ok = !num.empty() && num.size() < 10;
    for (char c : num) {
        if (c < '0' || c > '9')
            ok = false;
        else
            n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!ok || n < 1 || n > msgs.size()) throw ErrorCorreo("FETCH: no such message: " + num);
    const ordered_json& resumen = msgs[n - 1];
    // The id becomes part of the path, where characters with a meaning in urls would change the
    // request.
    const std::string id = _codificar_url(texto_de(resumen, "id"), true);
    const std::string base = _graph_base() + "/me/messages/" + id;
    ordered_json mensaje =
        get_(base + "?$select=subject,body,internetMessageId,hasAttachments,from", token);
    ordered_json adjuntos;
    // Either flag is enough. Without one adjuntos stays null, which _mensaje_mime reads as no
    // attachments.
    if (verdadero(mensaje, "hasAttachments") || verdadero(resumen, "hasAttachments")) {
        adjuntos = get_(base + "/attachments?$top=" + std::to_string(ADJUNTOS_POR_PAGINA), token);
        // The next page is not followed; a link to it is enough to warn, even if this page was
        // within the limit.
        if (recortar_pagina(adjuntos, ADJUNTOS_POR_PAGINA) ||
            (adjuntos.is_object() && adjuntos.contains("@odata.nextLink")))
            _log("    ⚠ Más de " + std::to_string(ADJUNTOS_POR_PAGINA) +
                 " adjuntos en un correo: solo se revisan los primeros " +
                 std::to_string(ADJUNTOS_POR_PAGINA));
    }
    // The mail goes in the literal of the pair, where callers of fetch look for it.
    return {"OK", {{num, _mensaje_mime(mensaje, resumen, adjuntos)}}};
}

// There is nothing to release here, and msgs stays as it was.
RespuestaCorreo GraphIMAP::close() { return {"OK", {{"", std::nullopt}}}; }

RespuestaCorreo GraphIMAP::logout() { return {"OK", {{"", std::nullopt}}}; }

}  // namespace velarix
