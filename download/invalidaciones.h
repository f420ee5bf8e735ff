// Invalidation events: recognising one among a mail's JSON files, the code it annuls, and
// recording and marking that code for the whole download run.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "download/correo_en_curso.h"

namespace velarix {

const std::vector<std::string>& PALABRAS_INVALIDACION();

// Whether an object carries a DTE's own structure (identificacion with cuerpoDocumento or
// resumen), at its root or nested in an envelope.
bool _tiene_estructura_dte(const nlohmann::ordered_json& obj);

// The tax authority's own event layout: emisor, a documento object and motivo, and neither
// cuerpoDocumento nor resumen.
bool _es_evento_mh(const nlohmann::ordered_json& obj);

// Whether the file is an invalidation event. Words in the file name or subject count only for
// a file without a DTE's structure, so an invoice named "anulacion.json" stays an invoice.
bool _es_invalidacion(const std::string& fn2_lower, const std::string& asunto_lower,
                      const nlohmann::ordered_json& obj);

// The annulled document's generation code in upper case (more than 10 characters), or none.
std::optional<std::string> _extraer_codigo_invalidado(const nlohmann::ordered_json& obj);

// The digits of the NIT of the issuer an event speaks for: its emisor's nit, else the nit of its
// documento's emisor; empty when it names none.
std::string _nit_emisor_evento(const nlohmann::ordered_json& obj);

// Records the event's code with its issuer in STATE codigos_invalidados, marks the records of
// STATE docs of that code and that issuer (esInvalidado) and writes the event's log lines. An
// event without an issuer annuls nothing, and a record of the same code but another issuer is
// left alone; the log says so.
void _aplicar_invalidacion(CuentaEnCurso& cuenta, const std::string& fn,
                           const nlohmann::ordered_json& obj_check);

// A record's key for invalidation: codigoGen, else numDTE, upper case.
std::string _codigo_de_doc(const nlohmann::ordered_json& d);

// The digits of a record's issuer NIT (nitProv).
std::string _nit_de_doc(const nlohmann::ordered_json& d);

// Whether an event of this run annulled the record: its code and its issuer's NIT. Called with
// STATE_LOCK held.
bool _invalidado_en_estado(const nlohmann::ordered_json& d);

// Whether an event of this run named the record's code for another issuer (and so left it
// alone). Called with STATE_LOCK held.
bool _invalidado_de_otro_emisor(const nlohmann::ordered_json& d);

}  // namespace velarix
