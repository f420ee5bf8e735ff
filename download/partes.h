// The two walks over a mail's parts: the whole MIME tree as parsed (attached message/rfc822
// mails included), and the nested walk that also opens attached .eml/.msg files.
#pragma once
#include <functional>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

namespace velarix {

// Deepest attached mail the nested walk enters (the downloaded mail has depth 0).
inline constexpr int PROFUNDIDAD_ANIDADOS = 4;
// Deepest multipart nesting either walk follows; a part below it is not visited.
inline constexpr int PROFUNDIDAD_MIME = 64;

using VisitaParte = std::function<void(GMimeObject*)>;

// Depth-first in document order: the mail's root part, then its parts, each multipart
// followed by its own; a message/rfc822 part is followed by the tree of the mail it holds.
void _recorrer_arbol(GMimeMessage* msg, const VisitaParte& visita);

// The nested walk: the parts of `mensaje` depth-first without entering message parts; after
// a part that is an attached mail (message/rfc822, application/vnd.ms-outlook, or a file
// name ending in .eml or .msg) come the parts of that mail's own nested walk at prof + 1.
// Nothing past depth 4. An attached mail that cannot be taken out is passed over.
void _partes_con_anidados(GMimeMessage* mensaje, const VisitaParte& visita, int prof = 0);

}  // namespace velarix
