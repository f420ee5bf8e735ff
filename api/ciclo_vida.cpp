// Start-up, serving and exit of the engine process.
#include "api/ciclo_vida.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/servidor.h"
#include "archive/restos.h"
#include "api/ciclo_vida_pagina.h"
#include "engine/puertos.h"
#include "engine/salida.h"
#include "engine/estado.h"
#include "engine/impresion_pdf.h"
#include "engine/json_acotado.h"
#include "engine/ventana.h"
#include "engine/watchdog.h"
#include "platform/consola.h"
#include "platform/archivos.h"
#include "platform/carpetas.h"
#include "platform/procesos.h"
#include "platform/sockets.h"

namespace velarix {

namespace {

constexpr double ESPERA_QUIT = 2.0;       // the hand-over request's time-out
constexpr double PLAZO_RELEVO = 6.0;      // for the old engine to answer and let go of its port
constexpr double GRACIA_ARRANQUE = 30.0;  // before the page's first ping
constexpr double ESPERA_VENTANA = 1.0;

void dormir(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Waits until the old engine has let go of the port on every loopback address it holds, or
// the hand-over's limit has passed: a loaded machine can take longer than any fixed pause.
void esperar_relevo(int puerto) {
    const bool v6 = _hay_ipv6_local();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(PLAZO_RELEVO);
    while (std::chrono::steady_clock::now() < fin) {
        if (_puerto_libre(puerto, v6)) return;
        dormir(0.05);
    }
}

// Tests start the engine with documents already in place (VELARIX_PRUEBA_DOCS: a JSON file
// holding a list of records).
void cargar_documentos_de_prueba() {
    const std::string archivo = _variable_entorno("VELARIX_PRUEBA_DOCS");
    if (archivo.empty()) return;
    ordered_json v;
    if (!_parse_json(_leer_archivo(archivo).value_or(""), v) || !v.is_array()) {
        std::fprintf(stderr, "VELARIX_PRUEBA_DOCS: %s no contiene una lista JSON\n",
                     archivo.c_str());
        return;
    }
    std::lock_guard<std::mutex> g(STATE_LOCK);
    for (auto& d : v) STATE.docs.push_back(std::move(d));
}

}  // namespace

int main_engine() {
    _fijar_identidad_proceso("Velarix.Velarix");
    _guardia_consola();
    _ignorar_conexiones_rotas();
    _preparar_memoria();
    HTML_APP();
    cargar_documentos_de_prueba();

    const int base = _puerto_base();
    if (!_puerto_enlazable(HOST_LOCAL, base)) {
        _post_vacio(HOST_LOCAL, base, "/api/quit", ESPERA_QUIT);
        esperar_relevo(base);
    }
    int puerto = find_free_port(base);
    int escucha = _socket_enlazado(HOST_LOCAL, puerto, true);
    if (escucha < 0) {
        std::fprintf(stderr, "Velarix: no se pudo abrir el puerto %d en %s: %s\n", puerto,
                     HOST_LOCAL, std::strerror(errno));
        return 1;
    }
    // The same port on [::1], so that no other program answers the browser there (the
    // Microsoft sign-in comes back to "localhost").
    std::vector<int> escuchas = {escucha};
    const bool v6 = _hay_ipv6_local();
    const int escucha_v6 = v6 ? _socket_enlazado(HOST_LOCAL_V6, puerto, true) : -1;
    if (escucha_v6 >= 0) escuchas.push_back(escucha_v6);
    _fijar_puerto_propio(puerto, !v6 || escucha_v6 >= 0);
    // An engine that was killed mid-print left its print folder behind.
    _borrar_impresiones_viejas();
    // Only now is no older engine left that could be writing the archive.
    _arch_al_arrancar();
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.last_ping = ahora() + GRACIA_ARRANQUE;
    }
    std::thread(_watchdog).detach();

    const std::string url = std::string("http://") + HOST_LOCAL + ":" + std::to_string(puerto);
    std::printf("\n  Velarix está corriendo en: %s\n\n", url.c_str());
    std::fflush(stdout);

    if (_variable_entorno("VELARIX_SIN_VENTANA") != "1") {
        std::thread([url] {
            dormir(ESPERA_VENTANA);
            if (!_abrir_ventana_app(url)) {
                std::fputs(_aviso_sin_ventana(url).c_str(), stdout);
                std::fflush(stdout);
            }
        }).detach();
    }

    _preparar_parada();
    _al_interrumpir(_detener_servidor);
    _servir(escuchas, puerto);
    for (int e : escuchas) _cerrar(e);
    // Request threads and the watchdog may still be running: end without running the static
    // destructors under them.
    std::fflush(nullptr);
    _terminar_proceso(0);
}

}  // namespace velarix
