#include "download/etapas.h"

#include "download/adjuntos.h"
#include "download/documentos_json.h"
#include "download/enlace_pdf.h"
#include "download/enlaces.h"

namespace velarix {

void _procesar_correo(CuentaEnCurso& cuenta, CorreoEnCurso& correo) {
    _paso_adjuntos(correo);
    try {
        _paso_cuerpo(correo);
        if (!correo.texto_cuerpo.empty()) _paso_enlaces(correo);
    } catch (...) {
        // The body and its links only add files: the mail goes on with what it has.
    }
    _paso_json(cuenta, correo);
    _regla_correo_duplicado(correo);
    _primera_pasada_pdf(correo);
    _segunda_pasada_pdf(cuenta, correo);
}

}  // namespace velarix
