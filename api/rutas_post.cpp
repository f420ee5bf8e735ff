/*
 * Picks the handler for a POST whose body has already been read: do_POST walks one fixed table in
 * order and calls the handler of the first row whose path matches. The two routes defined here
 * only signal: one stamps a time in the shared STATE, the other schedules the end of the process.
 */
#include "api/rutas_post.h"

#include <mutex>
#include <vector>

#include "api/ruta_archivo.h"
#include "api/ruta_archivo_zip.h"
#include "api/ruta_completar_mh.h"
#include "api/ruta_descargar.h"
#include "api/ruta_libro_pdf.h"
#include "api/ruta_respaldo.h"
#include "api/ruta_detectar_servidor.h"
#include "api/ruta_ms.h"
#include "api/ruta_proteger_secreto.h"
#include "api/ruta_rescatar_json.h"
#include "api/ruta_trabajo.h"
#include "engine/salida.h"
#include "engine/estado.h"

namespace velarix {

namespace {

constexpr double ESPERA_QUIT = 0.2;

// In dispatch order. A route of another area is one row here, named by its own header.
const std::vector<FilaPost>& tabla_post() {
    // Built on the first call; C++ makes that initialisation safe when several connection threads
    // arrive together.
    static const std::vector<FilaPost> t = {
        {"/api/cerrar-ventana", _ruta_cerrar_ventana_post},
        {"/api/archivo", ruta_archivo},
        {"/api/archivo-zip", ruta_archivo_zip},
        {"/api/respaldo", nullptr, ruta_respaldo},
        {"/api/trabajo", nullptr, ruta_trabajo},
        {"/api/descargar", ruta_descargar},
        {"/api/rescatar-json", nullptr, ruta_rescatar_json},
        {"/api/completar-mh", ruta_completar_mh},
        {"/api/detectar-servidor", ruta_detectar_servidor},
        {"/api/ms/start", ruta_ms_start},
        {"/api/proteger-secreto", ruta_proteger_secreto},
        {"/api/quit", _ruta_quit},
        {"/api/stop", ruta_stop},
        {"/api/limpiar", ruta_limpiar},
        {"/api/libro-pdf", ruta_libro_pdf},
    };
    return t;
}

}  // namespace

Respuesta do_POST(const Peticion& p, std::string cuerpo) {
    // Rows with a null ruta_post, such as /api/respaldo, must set ruta_propia, since that is the
    // only other pointer tried.
    for (const auto& f : tabla_post())
        if (p.ruta == f.ruta)
            return f.ruta_propia ? f.ruta_propia(std::move(cuerpo)) : f.ruta_post(cuerpo);
    return _vacia(404);
}

Respuesta _ruta_cerrar_ventana_post(const std::string&) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.cierre_pedido = ahora();
    }
    return _json({{"ok", true}});
}

Respuesta _ruta_quit(const std::string&) {
    Respuesta r = _json({{"ok", true}});
    // The server runs despues only after the reply was written in full, so the countdown cannot
    // overtake the answer.
    r.despues = [] { _salir_en(ESPERA_QUIT); };
    return r;
}

}  // namespace velarix
