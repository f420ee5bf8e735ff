// The MIME parser seam: messages parsed with GMime and the few readings of a part the mail
// download makes (type, file name, raw headers, content with or without its transfer
// encoding). Every function here answers "none" instead of failing on damaged input.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

namespace velarix {

struct LiberarGObject {
    void operator()(void* p) const;
};

// A parsed message; the parts reached through it live as long as it does.
using MensajeMime = std::unique_ptr<GMimeMessage, LiberarGObject>;

// Parses an RFC 5322 message from its bytes; null when the bytes hold no message at all.
MensajeMime _parsear_mensaje(std::string_view bytes);

// The message's root part (its body part tree starts here); null when it has none.
GMimeObject* _parte_raiz(GMimeMessage* m);

// A header of the message as received (folds removed, surrounding blanks kept out), none when
// absent. Bytes outside ASCII that are not valid UTF-8 are read as Latin-1.
std::optional<std::string> _cabecera_mensaje(GMimeMessage* m, const char* nombre);

// The same for one part's own header list.
std::optional<std::string> _cabecera_parte(GMimeObject* p, const char* nombre);

// "type/subtype" in lower case; empty when the part has none.
std::string _tipo_contenido(GMimeObject* p);

// The file name the parser gives: filename of Content-Disposition, else name of Content-Type
// (RFC 2231 values decoded); empty when neither is there.
std::string _nombre_de_parte(GMimeObject* p);

enum class ClaseParte { hoja, multiparte, mensaje };
ClaseParte _clase_parte(GMimeObject* p);

// The sub-parts of a multipart, in order; empty for any other part.
int _num_subpartes(GMimeObject* p);
GMimeObject* _subparte(GMimeObject* p, int i);

// The message a message/rfc822 part carries; null when none.
GMimeMessage* _mensaje_adjunto(GMimeObject* p);

// A leaf part's content decoded from its transfer encoding; empty when it has none.
std::string _contenido_decodificado(GMimeObject* p);

// A leaf part's content as it stands in the message, still in its transfer encoding.
std::string _contenido_crudo(GMimeObject* p);

// The mailbox addresses of an address header (groups opened), in lower case.
std::vector<std::string> _direcciones(std::string_view valor);

}  // namespace velarix
