// The restore's reading of a backup chosen by the user: any bytes, opened as a ZIP, every
// entry read with the inflated size capped. libzip is not built with coverage, so this run
// checks for crashes and over-reads in it but can barely steer past the format's first bytes;
// the engine's own code behind the reader is fuzzed by respaldo_contenido, over archives that
// the engine's writer makes from the fuzzer's names and contents.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/zip_lectura.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velarix::_zip_leer(bytes,
                       [](const std::vector<std::string>& nombres, const velarix::LectorZip& leer) {
                           for (std::size_t i = 0; i < nombres.size() && i < 64; ++i)
                               leer(i, 1 << 20);
                       });
    return 0;
}
