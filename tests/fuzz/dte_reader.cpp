// Fuzzing harness of the tolerant DTE reader: any bytes must give a record or null, never a
// crash, and a record must have its 41 keys and finite amounts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "documents/json_tolerante.h"
#include "documents/lector_dte.h"
#include "engine/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const velarix::ordered_json doc = velarix::_parse_dte_json(bytes, "fuzz.json");
    if (!doc.is_null()) {
        if (!doc.is_object() || doc.size() != 41) std::abort();
        for (const auto& [k, v] : doc.items())
            if (v.is_number_float() && !std::isfinite(v.get<double>())) std::abort();
        (void)doc.dump(-1, ' ', false, velarix::ordered_json::error_handler_t::replace);
    }
    velarix::_json_dte_tolerante(bytes);
    {
        std::lock_guard<std::mutex> g(velarix::STATE_LOCK);
        velarix::STATE.descarga_log.clear();
    }
    return 0;
}
