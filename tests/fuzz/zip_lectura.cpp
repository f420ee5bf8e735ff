// Fuzzing harness of the in-memory ZIP reader: any bytes give entries or "not an archive",
// never a crash, and no entry handed out passes the member cap. The parsing is libzip's, built
// without coverage, so the fuzzer finds little to steer by here: the run stands as a crash
// and cap check of the reader over random bytes, while the engine's own handling of a ZIP's
// members is fuzzed over archives made whole (respaldo_contenido for backups).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "download/presupuesto_descarga.h"
#include "download/zip_lectura.h"
#include "engine/estado.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        _leer_zip(
            bytes, [](const EntradaZip&) { return true; },
            [](const EntradaZip&, std::string&& d) {
                if (d.empty() || d.size() > ZIP_MAX_ENTRADA) std::abort();
                return true;
            });
    } catch (const ExcesoZip&) {
    }
    std::lock_guard<std::mutex> g(STATE_LOCK);
    _olvidar_presupuesto_descarga();  // each input starts from a fresh download's budget
    return 0;
}
