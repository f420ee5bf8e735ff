// The mail download job: POST "/api/descargar" starts it on a thread of its own, "/api/stop"
// asks it to stop, "/api/limpiar" clears the documents and the log; _run is the job.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "api/respuesta.h"
#include "download/recorrido.h"

namespace velarix {

struct TrabajoDescarga {
    ordered_json cuentas = ordered_json::array();
    Fecha desde;
    Fecha hasta;
    bool solo_dte = true;
    bool todas_carpetas = false;
    bool incluir_enviados = false;
};

// Body {"cuentas", "desde", "hasta", "solo_dte", "todas_carpetas", "incluir_enviados"}
// (required JSON). {"ok": true} once the job runs; status 500 {"error"} for a body or date it
// cannot read, and while another download runs.
Respuesta ruta_descargar(const std::string& cuerpo);
Respuesta ruta_stop(const std::string& cuerpo);
Respuesta ruta_limpiar(const std::string& cuerpo);

// "aaaa-mm-dd" (year of four digits, month and day of one or two) as a date that exists.
std::optional<Fecha> _fecha_de(const std::string& texto);

// The hint line after a failed account, or none.
std::optional<std::string> _pista(const std::string& error, const std::string& host_enviado);

// How far an account's run got when it failed: before connecting (opening its secret,
// refreshing a token), while connecting and logging in, or past the login.
enum class FaseCuenta { antes, conectando, dentro };

// The kind of an account's failure for the page: "acceso" when the login was refused (hint rows
// 2 and 3), "servidor" when the server could not be found or reached (hint row 1, or any other
// failure while connecting), "otro" for the rest.
std::string _clase_fallo(const std::string& error, FaseCuenta fase);

// The job: each account in order, then descarga_activa false, "Completado", "Proceso
// finalizado.".
void _run(TrabajoDescarga t);

}  // namespace velarix
