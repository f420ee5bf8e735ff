// Fuzzing harness of the tolerant DTE reader: any bytes must give a record or null, never a
// crash, and a record must have its 41 keys and finite amounts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/json_acotado.h"
#include "documents/json_tolerante.h"
#include "documents/lector_dte.h"
#include "engine/estado.h"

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

    // The reader's own tree builder must give exactly nlohmann's tree (same members, same
    // order, a repeated key in its first place with its last value), refusing only what
    // nests too deep or starts with a byte-order mark.
    velarix::ordered_json mio;
    std::string error;
    const bool ok = velarix::_parse_json(bytes, mio, &error);
    bool suyo_ok = true;
    velarix::ordered_json suyo;
    try {
        suyo = velarix::ordered_json::parse(bytes);
    } catch (const std::exception&) {
        suyo_ok = false;
    }
    if (ok && !suyo_ok) std::abort();
    if (!ok && suyo_ok && error.rfind("anidamiento", 0) != 0 && bytes.rfind("\xEF\xBB\xBF", 0) != 0)
        std::abort();
    // The glued reading gives what parsing "[" + text + "]" gives.
    velarix::ordered_json pegado;
    const auto forma = velarix::_parse_entero_o_pegado(bytes, pegado);
    velarix::ordered_json lista;
    const bool lista_ok = !ok && velarix::_parse_json("[" + std::string(bytes) + "]", lista);
    const auto esperada = ok         ? velarix::FormaJson::entera
                          : lista_ok ? velarix::FormaJson::pegada
                                     : velarix::FormaJson::ninguna;
    if (forma != esperada) std::abort();
    if (forma == velarix::FormaJson::pegada && pegado != lista) std::abort();
    if (ok && mio.dump(-1, ' ', false, velarix::ordered_json::error_handler_t::replace) !=
                  suyo.dump(-1, ' ', false, velarix::ordered_json::error_handler_t::replace))
        std::abort();
    {
        std::lock_guard<std::mutex> g(velarix::STATE_LOCK);
        velarix::STATE.descarga_log.clear();
    }
    return 0;
}
