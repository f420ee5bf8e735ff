/*
 * Appends records to STATE docs and reads their loosely typed keys without throwing on a missing
 * one.
 */
#include "download/documentos_estado.h"

#include <mutex>

#include "engine/estado.h"
#include "engine/claves_json.h"

namespace velarix {

RefDoc _anexar_doc(DocumentoDte d) {
    // One lock covers the append and the reading of position and generation; otherwise another
    // thread's append could make the handle name the wrong record.
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.docs.push_back(std::move(d));
    return RefDoc{STATE.docs_generacion, STATE.docs.size() - 1};
}

std::string _texto_de(const DocumentoDte& d, const char* clave) {
    const DocumentoDte* it = _clave(d, clave);
    if (!it || !it->is_string()) return {};
    return it->get_ref<const std::string&>();
}

// Text counts by length, so "0" is true while the number 0 is false.
bool _verdadero(const DocumentoDte& d, const char* clave) {
    const DocumentoDte* it = _clave(d, clave);
    if (!it) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) return !it->get<std::string>().empty();
    return !it->is_null() && !it->empty();
}

}  // namespace velarix
