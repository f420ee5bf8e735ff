// Fuzzing harness of the in-memory ZIP reader: any bytes give entries or "not an archive",
// never a crash, and no entry handed out passes the member cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mail/zip_lectura.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        _leer_zip(bytes, [](const EntradaZip&) { return true; },
                  [](const EntradaZip&, std::string&& d) {
                      if (d.empty() || d.size() > ZIP_MAX_ENTRADA) std::abort();
                      return true;
                  });
    } catch (const ExcesoZip&) {
    }
    return 0;
}
