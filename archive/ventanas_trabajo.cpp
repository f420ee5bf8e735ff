/*
 * Holds live in one in-memory map from copy to window and expiry, so they end with the process.
 * The three public functions guard it with a single mutex, and an expired hold is erased when its
 * copy is next looked up.
 */
#include "archive/ventanas_trabajo.h"

#include <map>
#include <mutex>

namespace velarix {

namespace {

using Reloj = std::chrono::steady_clock;

struct Tenencia {
    std::string ventana;
    // Measured on the steady clock, so changing the system time neither stretches nor cuts a hold.
    Reloj::time_point hasta;
};

std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

std::map<std::string, Tenencia>& tenencias() {
    static std::map<std::string, Tenencia> t;
    return t;
}

// The live holder of `archivo`, with the holds that ran out forgotten on the way.
const Tenencia* vigente(const std::string& archivo, Reloj::time_point ahora) {
    // The caller must hold cerrojo() and keep it while using the returned pointer, which points
    // into the map.
    auto& t = tenencias();
    const auto it = t.find(archivo);
    if (it == t.end()) return nullptr;
    if (it->second.hasta <= ahora) {
        t.erase(it);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

bool _ventana_tomar(const std::string& archivo, const std::string& ventana) {
    std::lock_guard<std::mutex> g(cerrojo());
    const auto ahora = Reloj::now();
    const Tenencia* t = vigente(archivo, ahora);
    if (t && t->ventana != ventana) return false;
    // Reached with no live holder or the same window, so taking and renewing are one step: the
    // expiry becomes 8 seconds from now.
    if (!ventana.empty()) tenencias()[archivo] = {ventana, ahora + PLAZO_VENTANA};
    return true;
}

bool _ventana_ajena(const std::string& archivo, const std::string& ventana) {
    std::lock_guard<std::mutex> g(cerrojo());
    const Tenencia* t = vigente(archivo, Reloj::now());
    return t && t->ventana != ventana;
}

void _ventana_soltar(const std::string& archivo, const std::string& ventana) {
    if (ventana.empty()) return;
    std::lock_guard<std::mutex> g(cerrojo());
    auto& t = tenencias();
    for (auto it = t.begin(); it != t.end();) {
        if (it->second.ventana == ventana && (archivo.empty() || it->first == archivo))
            it = t.erase(it);
        else
            ++it;
    }
}

}  // namespace velarix
