// The mail download's handles on records of STATE docs. A record is named by its position in
// the list and the list's generation: "/api/limpiar" and the end-of-account clean-up replace
// the list (a new generation), after which older handles name nothing.
#pragma once
#include <cstddef>

#include "documents/lector_dte.h"

namespace velarix {

struct RefDoc {
    unsigned long long generacion = 0;
    size_t pos = 0;
};

// Appends under the STATE lock; the handle of the appended record.
RefDoc _anexar_doc(DocumentoDte d);

// A record's text key read as the reader of records does: a missing or non-text key is "".
std::string _texto_de(const DocumentoDte& d, const char* clave);
bool _verdadero(const DocumentoDte& d, const char* clave);

}  // namespace velarix
