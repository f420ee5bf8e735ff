/*
 * Notes failures in STATE as two counters and a capped list of JSON entries. The noting functions
 * lock STATE_LOCK themselves, so a caller must not already hold it.
 */
#include "download/problemas_descarga.h"

#include <mutex>

#include "download/presupuesto_descarga.h"
#include "engine/estado.h"

namespace velarix {

namespace {

// A job with thousands of failing accounts must not grow the status reply without end.
constexpr size_t MAX_FALLOS = 50;

}  // namespace

void _anotar_archivo_ilegible() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    ++STATE.descarga_ilegibles;
}

void _anotar_correo_con_error() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    ++STATE.descarga_correos_error;
}

void _anotar_cuenta_fallida(const std::string& email, const std::string& tipo,
                            const std::string& error, const std::string& pista) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    // Keeps the first 50 and drops later ones, so a full list no longer tells how many accounts
    // failed.
    if (STATE.descarga_fallos.size() >= MAX_FALLOS) return;
    STATE.descarga_fallos.push_back(
        ordered_json{{"email", email}, {"tipo", tipo}, {"error", error}, {"pista", pista}});
}

// Takes no lock: the caller already holds STATE_LOCK, and a std::mutex cannot be locked twice by
// one thread.
void _olvidar_problemas_descarga() {
    STATE.descarga_fallos.clear();
    STATE.descarga_ilegibles = 0;
    STATE.descarga_correos_error = 0;
    _olvidar_presupuesto_descarga();
}

}  // namespace velarix
