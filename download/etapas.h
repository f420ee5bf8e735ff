// The stages of one kept mail, in their fixed order, on the mail's record.
#pragma once
#include "download/correo_en_curso.h"

namespace velarix {

// Attachments; body text and links (one guard: they only add files); JSON documents and
// invalidation events; the duplicate-mail rule; the two PDF passes. An error that no stage
// catches leaves it, and the walk ends the mail with it.
void _procesar_correo(CuentaEnCurso& cuenta, CorreoEnCurso& correo);

}  // namespace velarix
