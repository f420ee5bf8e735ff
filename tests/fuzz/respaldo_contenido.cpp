// The restore of a well-formed backup whose names, configuration and contents are the fuzzer's:
// libzip is not built with coverage, so a harness fed raw ZIP bytes (respaldo_zip) mostly
// learns nothing past the first bytes of the format. Here the bytes become a valid archive
// made by the engine's own writer, and the run covers the engine's own code behind the
// reader: the marker test, the bounded reading of "configuracion.json", the cleaning of every
// path part, the guard that keeps each file inside the archive root, the caps and the counts.
//
// Input: lines. The first is "configuracion.json"; then pairs of an entry name and its content
// (an escaped "\n" is a line break). A name is placed under "Archivo/" unless it begins with
// "!", which stores it as it stands. At most 24 entries; the archive is emptied after each run.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/respaldo.h"
#include "engine/zip_escritura.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lineas(std::string_view t) {
    std::vector<std::string> r;
    std::string actual;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') {
            r.push_back(std::move(actual));
            actual.clear();
        } else if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
            actual += '\n';
            ++i;
        } else {
            actual += t[i];
        }
    }
    r.push_back(std::move(actual));
    return r;
}

std::string raiz_datos;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char plantilla[] = "/tmp/velarix-fuzz-respaldo-XXXXXX";
    if (!mkdtemp(plantilla)) abort();
    raiz_datos = plantilla;
    setenv("LOCALAPPDATA", raiz_datos.c_str(), 1);
    setenv("VELARIX_HOME", raiz_datos.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::vector<std::string> l =
        lineas(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<MiembroZip> miembros{{"VELARIX.txt", "VELARIX_RESPALDO_V1\r\n", 0},
                                     {"configuracion.json", l[0], 0}};
    for (std::size_t i = 1; i + 1 < l.size() && miembros.size() < 26; i += 2) {
        const std::string& n = l[i];
        miembros.push_back({!n.empty() && n[0] == '!' ? n.substr(1) : "Archivo/" + n, l[i + 1], 0});
    }
    TopesRestauracion topes;
    topes.entradas = 16;
    topes.por_entrada = 1 << 16;
    topes.total = 1 << 18;
    topes.reserva_disco = 0;
    std::string zip;
    try {
        zip = _zip_escribir(miembros);
    } catch (const std::runtime_error&) {
        return 0;  // names the writer refuses (a member named twice) make no backup to restore
    }
    const ordered_json r = _resp_restaurar(zip, topes);
    if (!r.is_object() || !r.contains("ok")) abort();
    // Nothing lands beside the archive root but the data folder's own folders.
    std::error_code ec;
    fs::remove_all(_arch_base(), ec);
    return 0;
}
