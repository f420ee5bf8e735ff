/*
 * Puts GMime behind small functions that return C++ strings, optionals and plain pointers.
 * _parsear_mensaje returns the one owning handle; the parts and inner messages reached from it
 * through _parte_raiz, _subparte and _mensaje_adjunto are borrowed, so callers neither release
 * them nor keep them after the handle is gone. The functions that read a part take such a pointer,
 * accept null and answer with an empty value. The library is initialised on the first call of
 * either function that starts from plain text.
 */
#include "download/mime.h"

#include <mutex>

#include <gmime/gmime.h>

#include "documents/decodificacion.h"
#include "engine/texto.h"

namespace velarix {

namespace {

// GMime needs g_mime_init before other calls; call_once makes threads that arrive together wait
// until it has finished.
void iniciar_gmime() {
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { g_mime_init(); });
}

// Unfolds a raw header value (a line break followed by blanks is one blank run) and trims it.
std::string desplegar(const char* crudo) {
    std::string s;
    // Dropping the line break alone is enough, since the continuation line brings its own blank:
    // "a\r\n b" becomes "a b".
    for (const char* c = crudo; *c; ++c)
        if (*c != '\r' && *c != '\n') s += *c;
    s = std::string(_recortar_de(s, " \t"));
    if (!_utf8_valido(s)) s = _desde_latin1(s);
    return s;
}

// Keeps two cases apart: an absent header gives none, a header present without a raw value gives
// an empty text.
std::optional<std::string> cabecera_de_lista(GMimeHeaderList* lista, const char* nombre) {
    if (!lista) return std::nullopt;
    GMimeHeader* h = g_mime_header_list_get_header(lista, nombre);
    if (!h) return std::nullopt;
    const char* crudo = g_mime_header_get_raw_value(h);
    if (!crudo) return std::string();
    return desplegar(crudo);
}

// Copies the bytes, because the array belongs to the stream and the callers release the stream
// right after.
std::string bytes_de(GMimeStream* mem) {
    GByteArray* a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    if (!a || a->len == 0) return {};
    return std::string(reinterpret_cast<const char*>(a->data), a->len);
}

}  // namespace

void LiberarGObject::operator()(void* p) const {
    if (p) g_object_unref(p);
}

MensajeMime _parsear_mensaje(std::string_view bytes) {
    iniciar_gmime();
    GMimeStream* s = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(s);
    // The bytes are read as a single message, not as an mbox with its separator lines.
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    // These calls drop this function's own references; the message holds references of its own to
    // what it still needs of the stream.
    g_object_unref(parser);
    g_object_unref(s);
    return MensajeMime(m);
}

GMimeObject* _parte_raiz(GMimeMessage* m) { return m ? g_mime_message_get_mime_part(m) : nullptr; }

std::optional<std::string> _cabecera_mensaje(GMimeMessage* m, const char* nombre) {
    if (!m) return std::nullopt;
    return cabecera_de_lista(g_mime_object_get_header_list(GMIME_OBJECT(m)), nombre);
}

std::optional<std::string> _cabecera_parte(GMimeObject* p, const char* nombre) {
    if (!p) return std::nullopt;
    return cabecera_de_lista(g_mime_object_get_header_list(p), nombre);
}

std::string _tipo_contenido(GMimeObject* p) {
    if (!p) return {};
    GMimeContentType* ct = g_mime_object_get_content_type(p);
    if (!ct) return {};
    // GMime returns a newly allocated text here, so it is copied and then freed, unlike the
    // borrowed texts read elsewhere.
    char* mt = g_mime_content_type_get_mime_type(ct);
    if (!mt) return {};
    std::string r(mt);
    g_free(mt);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string _nombre_de_parte(GMimeObject* p) {
    if (!p) return {};
    const char* n = g_mime_object_get_content_disposition_parameter(p, "filename");
    // An empty filename is treated like a missing one, so name still gets its chance.
    if (!n || !*n) n = g_mime_object_get_content_type_parameter(p, "name");
    if (!n) return {};
    std::string r(n);
    if (!_utf8_valido(r)) r = _desde_latin1(r);
    return r;
}

// A null part counts as a leaf, so a walk ends there without a case of its own.
ClaseParte _clase_parte(GMimeObject* p) {
    if (p && GMIME_IS_MULTIPART(p)) return ClaseParte::multiparte;
    if (p && GMIME_IS_MESSAGE_PART(p)) return ClaseParte::mensaje;
    return ClaseParte::hoja;
}

int _num_subpartes(GMimeObject* p) {
    if (!p || !GMIME_IS_MULTIPART(p)) return 0;
    return g_mime_multipart_get_count(GMIME_MULTIPART(p));
}

GMimeObject* _subparte(GMimeObject* p, int i) {
    if (!p || !GMIME_IS_MULTIPART(p)) return nullptr;
    return g_mime_multipart_get_part(GMIME_MULTIPART(p), i);
}

GMimeMessage* _mensaje_adjunto(GMimeObject* p) {
    if (!p || !GMIME_IS_MESSAGE_PART(p)) return nullptr;
    return g_mime_message_part_get_message(GMIME_MESSAGE_PART(p));
}

std::string _contenido_decodificado(GMimeObject* p) {
    if (!p || !GMIME_IS_PART(p)) return {};
    GMimeDataWrapper* w = g_mime_part_get_content(GMIME_PART(p));
    if (!w) return {};
    GMimeStream* mem = g_mime_stream_mem_new();
    // Writing through the wrapper undoes the transfer encoding: a base64 body "SG9sYQ==" comes out
    // as "Hola".
    g_mime_data_wrapper_write_to_stream(w, mem);
    std::string r = bytes_de(mem);
    g_object_unref(mem);
    return r;
}

std::string _contenido_crudo(GMimeObject* p) {
    if (!p || !GMIME_IS_PART(p)) return {};
    GMimeDataWrapper* w = g_mime_part_get_content(GMIME_PART(p));
    if (!w) return {};
    // This is the wrapper's own stream, not a new reference, so it is not released here.
    GMimeStream* origen = g_mime_data_wrapper_get_stream(w);
    if (!origen) return {};
    // The stream is shared with the message and keeps its position. It is rewound before the copy,
    // to read from the start, and again after it, so that the next reader finds it there.
    g_mime_stream_reset(origen);
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_stream_write_to_stream(origen, mem);
    g_mime_stream_reset(origen);
    std::string r = bytes_de(mem);
    g_object_unref(mem);
    return r;
}

// Adds addresses in header order, repeats included, and opens groups down to level 4. Mailboxes
// without an address are skipped.
static void anotar(InternetAddressList* l, std::vector<std::string>& r, int nivel) {
    if (!l || nivel > 4) return;
    for (int k = 0, n = internet_address_list_length(l); k < n; ++k) {
        InternetAddress* a = internet_address_list_get_address(l, k);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* d = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            if (!d) continue;
            std::string s(d);
            for (auto& c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            r.push_back(s);
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            anotar(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), r, nivel + 1);
        }
    }
}

std::vector<std::string> _direcciones(std::string_view valor) {
    iniciar_gmime();
    std::vector<std::string> r;
    // The parser wants a text ended by a null character, which a string_view does not promise,
    // hence the copy.
    const std::string v(valor);
    InternetAddressList* l = internet_address_list_parse(nullptr, v.c_str());
    // The parser returns null when it finds no address; anotar accepts that and the result stays
    // empty.
    anotar(l, r, 0);
    if (l) g_object_unref(l);
    return r;
}

}  // namespace velarix
