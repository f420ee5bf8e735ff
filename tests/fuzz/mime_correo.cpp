// Fuzzing harness of the walk over a mail's parts: any bytes parsed as a message go through
// the DTE-mail test, the attachment step (attached mails and ZIP members included) and the
// body step without a crash; every file taken has a name and the PDFs are data URLs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "engine/estado.h"
#include "download/adjuntos.h"
#include "download/cabeceras.h"
#include "download/mime.h"
#include "download/partes.h"
#include "download/presupuesto_descarga.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CorreoEnCurso c;
    c.num = "7";
    // As the walk does: a mail of more parts than a mail may hold is parsed for its headers.
    c.msg = _parsear_mensaje(_partes_declaradas(bytes) > MAX_PARTES_CORREO ? _solo_cabeceras(bytes)
                                                                           : bytes);
    if (c.msg) {
        (void)_es_dte(c.msg.get());
        (void)_decode_hdr(_cabecera_mensaje(c.msg.get(), "Subject"));
        (void)_direcciones(_cabecera_mensaje(c.msg.get(), "From").value_or(""));
        try {
            _paso_adjuntos(c);
        } catch (const std::runtime_error&) {
            // The per-mail caps: the walk ends the mail with this error.
        }
        _paso_cuerpo(c);
        for (const auto& [n, b] : c.adjuntos_json)
            if (n.empty()) std::abort();
        for (const auto& [n, u] : c.adjuntos_pdf)
            if (n.empty() || u.rfind("data:application/pdf;base64,", 0) != 0) std::abort();
    }
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.descarga_log.clear();
    _olvidar_presupuesto_descarga();  // each input starts from a fresh download's budget
    return 0;
}
