// Fuzzing harness of the IMAP dialogue: any bytes, as the server's whole side of a session, go
// through the greeting, LOGIN, the folder choice over LIST, EXAMINE, SEARCH, both FETCH shapes
// of the walk and LOGOUT without a crash. A server's fault is an ErrorCorreo and nothing else;
// after one, every later command of the session is refused the same way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/estado.h"
#include "mail/conexion_correo.h"
#include "download/recorrido.h"
#include "mail/sesion_imap.h"

namespace {

template <class F>
void paso(F&& f) {
    try {
        f();
    } catch (const velarix::ErrorCorreo&) {
        // The server's answer was refused: the walk reports it and goes on or stops.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    std::string_view servidor(reinterpret_cast<const char*>(data), size);
    SesionImap s(
        [&servidor](char* b, std::size_t n) {
            const std::size_t k = std::min(n, servidor.size());
            std::copy_n(servidor.data(), k, b);
            servidor.remove_prefix(k);
            return k;
        },
        [](std::string_view) {}, [] {});
    paso([&] { s.saludo(); });
    paso([&] { s.login("yo@x.test", "clave \"secreta\""); });
    paso([&] {
        for (const std::string& c : _elegir_carpetas(s, true, false))
            if (c.empty()) std::abort();
    });
    paso([&] {
        for (const ItemCorreo& i : s.list().items) (void)_carpeta_de_lista(i);
    });
    paso([&] { s.select("INBOX", true); });
    paso([&] { s.search(std::nullopt, "(SINCE 01-Mar-2025 BEFORE 01-Apr-2025)"); });
    paso([&] { s.fetch("1", "(BODY.PEEK[HEADER.FIELDS (FROM)])"); });
    paso([&] {
        for (const ItemCorreo& i : s.fetch("1", "(RFC822)").items)
            if (i.es_par() && i.texto.empty()) std::abort();
    });
    paso([&] { s.close(); });
    paso([&] { s.logout(); });
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.descarga_log.clear();
    return 0;
}
