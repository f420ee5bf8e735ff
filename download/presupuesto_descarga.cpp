/*
 * Keeps a job's inflated bytes and link time as running totals in STATE, and looks the caps up at
 * each call instead of storing them. Inflated bytes are compared with their cap here; link time is
 * only added up and reported, so comparing it with its limits is left to callers.
 */
#include "download/presupuesto_descarga.h"

#include <cstdlib>
#include <mutex>

#include "engine/estado.h"
#include "mail/detencion.h"
#include "platform/carpetas.h"

namespace velarix {

namespace {

// A value that is empty, 0 or followed by other text, such as "10MB", falls back to the constant.
unsigned long long tope_inflado() {
    const std::string v = _variable_entorno("VELARIX_MAX_INFLADO_DESCARGA");
    if (v.empty()) return DESCARGA_MAX_INFLADO;
    char* fin = nullptr;
    const unsigned long long n = std::strtoull(v.c_str(), &fin, 10);
    return fin && *fin == '\0' && n > 0 ? n : DESCARGA_MAX_INFLADO;
}

}  // namespace

bool _gastar_inflado_descarga(std::size_t n) {
    const unsigned long long tope = tope_inflado();
    std::lock_guard<std::mutex> g(STATE_LOCK);
    // Added before the comparison, so the bytes stay counted even when the answer is false.
    STATE.descarga_inflado += n;
    return STATE.descarga_inflado <= tope;
}

bool _inflado_descarga_agotado() {
    const unsigned long long tope = tope_inflado();
    std::lock_guard<std::mutex> g(STATE_LOCK);
    // Landing exactly on the cap still returns true from _gastar_inflado_descarga, yet already
    // counts as used up here.
    return STATE.descarga_inflado >= tope;
}

std::string _tope_inflado_descarga_texto() {
    const unsigned long long t = tope_inflado();
    // Only exact multiples get the larger unit: 1.5 GiB reads "1536 MiB".
    if (t % (1ull << 30) == 0) return std::to_string(t >> 30) + " GiB";
    if (t % (1ull << 20) == 0) return std::to_string(t >> 20) + " MiB";
    return std::to_string(t) + " bytes";
}

double _plazo_enlaces_correo() {
    return _segundos_de_entorno("VELARIX_PLAZO_ENLACES_CORREO", PLAZO_ENLACES_CORREO);
}

double _plazo_enlaces_descarga() {
    return _segundos_de_entorno("VELARIX_PLAZO_ENLACES_DESCARGA", PLAZO_ENLACES_DESCARGA);
}

std::chrono::steady_clock::duration _tiempo_enlaces_descarga() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    return STATE.descarga_tiempo_enlaces;
}

void _gastar_tiempo_enlaces(std::chrono::steady_clock::duration d) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.descarga_tiempo_enlaces += d;
}

void _olvidar_presupuesto_descarga() {
    STATE.descarga_inflado = 0;
    STATE.descarga_tiempo_enlaces = {};
}

}  // namespace velarix
