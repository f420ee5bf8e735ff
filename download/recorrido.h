// The mailbox walk of one account over an open connection: folders, the date window, the
// own-mail filters, the per-mail stages in their fixed order, and the end of the account.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "mail/conexion_correo.h"
#include "download/correo_en_curso.h"
#include "download/ventana_fechas.h"

namespace velarix {

// The words that exclude a listed folder, with the sent-mail words unless incluir_enviados.
std::vector<std::string> _palabras_excluidas(bool incluir_enviados);

// "INBOX" first, then the listed folders not excluded (only with todas_carpetas). Linear in
// the folder list; a stop asked for before or while it is read ends the choice, so the walk
// reads nothing more.
std::vector<std::string> _elegir_carpetas(ConexionCorreo& conn, bool todas_carpetas,
                                          bool incluir_enviados);

// Without "Todas las carpetas" only INBOX is read, and documents filed in a subfolder would be
// missed without a word: the log names the folders a walk of every folder would read. Nothing
// when the connection's one search covers the mailbox, after a stop, or when the list fails
// (the user did not ask for it).
void _avisar_carpetas_sin_leer(ConexionCorreo& conn, bool incluir_enviados);

// Whether a From header names the account's own address: the parsed addresses are compared
// whole (case and surrounding blanks ignored), never as substrings.
bool _es_propio(const std::string& from_decodificado, const std::string& usuario);

// The walk after the mailbox is open, through the end of the account; the count of new
// documents. Errors of list, search and logout leave it. A message is kept when the date it is
// filed by (_fecha_del_correo) is a day of the window in El Salvador; one the wider search
// found and left out gets a line of its own.
long long _recorrer_buzon(ConexionCorreo& conn, const std::string& usuario, Fecha fecha_desde,
                          Fecha fecha_hasta, bool solo_dte, bool todas_carpetas,
                          bool incluir_enviados);

}  // namespace velarix
