// The two walks over a mail's parts: the whole MIME tree as parsed (attached message/rfc822
// mails included), and the nested walk that also opens attached .eml/.msg files.
#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

namespace velarix {

// Deepest attached mail the nested walk enters (the downloaded mail has depth 0).
inline constexpr int PROFUNDIDAD_ANIDADOS = 4;
// Deepest multipart nesting either walk follows; a part below it is not visited.
inline constexpr int PROFUNDIDAD_MIME = 64;

// Most parts one mail may hold, attached mails included: the parser keeps every part of a
// message in memory, a few kilobytes each, so a mail of a million tiny parts (within the
// IMAP caps) would take gigabytes. Real mails hold a few dozen.
inline constexpr std::size_t MAX_PARTES_CORREO = 1000;

// Raised when a mail holds more parts than MAX_PARTES_CORREO: the mail is not read.
struct ExcesoPartes : std::runtime_error {
    ExcesoPartes()
        : std::runtime_error("el correo tiene más de " + std::to_string(MAX_PARTES_CORREO) +
                             " partes: no se leyó") {}
};

// An upper bound of the parts the parser would make of the message `bytes`, counted without
// parsing it: one for the root, one for each delimiter line of a boundary some header of it
// declares, one for each message/ content type; each boundary declared counts too, so that
// deep nesting is bounded as well. Stops counting past `tope` (the answer is then tope + 1).
std::size_t _partes_declaradas(std::string_view bytes, std::size_t tope = MAX_PARTES_CORREO);

// The header block of a message: its bytes up to and including the first empty line.
std::string_view _solo_cabeceras(std::string_view bytes);

using VisitaParte = std::function<void(GMimeObject*)>;

// Depth-first in document order: the mail's root part, then its parts, each multipart
// followed by its own; a message/rfc822 part is followed by the tree of the mail it holds.
void _recorrer_arbol(GMimeMessage* msg, const VisitaParte& visita);

// The nested walk: the parts of `mensaje` depth-first without entering message parts; after
// a part that is an attached mail (message/rfc822, application/vnd.ms-outlook, or a file
// name ending in .eml or .msg) come the parts of that mail's own nested walk at prof + 1.
// Nothing past depth 4. An attached mail that cannot be taken out is passed over. Throws
// ExcesoPartes once the walk, attached mails included, has met MAX_PARTES_CORREO parts, or
// before parsing an attached mail that would take it past them.
void _partes_con_anidados(GMimeMessage* mensaje, const VisitaParte& visita, int prof = 0);

}  // namespace velarix
