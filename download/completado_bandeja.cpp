#include "download/completado_bandeja.h"

#include <mutex>
#include <optional>
#include <string>

#include "download/documentos_estado.h"
#include "download/indice_docs.h"
#include "engine/base64.h"
#include "engine/claves_json.h"
#include "engine/estado.h"

namespace velarix {

namespace {

using json = nlohmann::ordered_json;

// The keys a completion leaves as the download found them: the files and which ones exist.
bool clave_de_archivo(const std::string& k) {
    return k == "jsonData" || k == "jsonFile" || k == "pdfData" || k == "pdfFile" ||
           k == "tieneJSON" || k == "tienePDF" || k == "_pdfHash" || k == "emailMsgId" ||
           k == "emailAsunto";
}

// The PDF text of a PDF-only record at pos, with the list's generation; none when the position
// names no such record.
std::optional<std::string> pdf_solo_en(size_t pos, unsigned long long& generacion) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    if (pos >= STATE.docs.size()) return std::nullopt;
    const json& d = STATE.docs[pos];
    if (!d.is_object() || _verdadero(d, "tieneJSON")) return std::nullopt;
    const json* p = _clave(d, "pdfData");
    if (!p || !p->is_string()) return std::nullopt;
    generacion = STATE.docs_generacion;
    return p->get<std::string>();
}

}  // namespace

bool _guardar_completado_en_bandeja(size_t pos, std::string_view pdf, const json& resultado) {
    if (!resultado.is_object() || !_verdadero(resultado, "ok")) return false;
    const json* doc = _clave(resultado, "doc");
    if (!doc || !doc->is_object() || pdf.empty()) return false;
    unsigned long long generacion = 0;
    // The PDF is decoded and compared outside the lock: it can be megabytes.
    const std::optional<std::string> texto = pdf_solo_en(pos, generacion);
    if (!texto) return false;
    const std::optional<std::string> bytes = _b64_data_url(*texto);
    if (!bytes || *bytes != pdf) return false;
    std::lock_guard<std::mutex> g(STATE_LOCK);
    if (generacion != STATE.docs_generacion || pos >= STATE.docs.size()) return false;
    json& d = STATE.docs[pos];
    const json* p = _clave(d, "pdfData");
    if (!p || !p->is_string() || p->get_ref<const std::string&>() != *texto) return false;
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (!clave_de_archivo(it.key())) d[it.key()] = it.value();
    d["origenMH"] = true;
    const json* estado = _clave(resultado, "estado");
    d["estadoMH"] = estado && estado->is_string() ? *estado : json("");
    d["anuladoMH"] = _verdadero(resultado, "anulado");
    _doc_cambiado(pos);
    return true;
}

}  // namespace velarix
