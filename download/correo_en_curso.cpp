/*
 * Registers each new document in STATE and the account, not yet invalidated.
 */
#include "download/correo_en_curso.h"

namespace velarix {

RefDoc _anexar_nuevo(CuentaEnCurso& cuenta, DocumentoDte d) {
    RefDoc r = _anexar_doc(std::move(d));
    cuenta.nuevos_docs.push_back({r, false});
    return r;
}

}  // namespace velarix
