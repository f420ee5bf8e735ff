// What a mail download could not do, noted in STATE beside its log lines: accounts that did
// not log in or could not be reached, attachments and mails it could not read. The status
// route hands these out so that the page never shows such a job as a plain success.
#pragma once
#include <string>

namespace velarix {

// An attachment that could not be read: a damaged or password-protected ZIP, a JSON file that
// is no DTE.
void _anotar_archivo_ilegible();

// A mail whose reading failed part-way.
void _anotar_correo_con_error();

// An account that failed. `tipo` is "acceso" (the login was refused), "servidor" (the server
// could not be reached) or "otro"; `pista` is the hint line's advice, or empty.
void _anotar_cuenta_fallida(const std::string& email, const std::string& tipo,
                            const std::string& error, const std::string& pista);

// Forgets what an earlier job noted and spent; called under the STATE lock by the start and the
// clear.
void _olvidar_problemas_descarga();

}  // namespace velarix
