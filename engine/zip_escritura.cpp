#include "engine/zip_escritura.h"

#include <zip.h>

#include <cstdio>
#include <stdexcept>

namespace velarix {

namespace {

std::string zip_vacio() {
    std::string fin = "PK\x05\x06";
    fin.append(18, '\0');
    return fin;
}

}  // namespace

std::string _zip_en_memoria(const std::vector<std::pair<std::string, std::string>>& miembros,
                            bool comprimir, int* omitidos) {
    if (omitidos) *omitidos = 0;
    if (miembros.empty()) return zip_vacio();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!fuente) throw std::runtime_error("no se pudo crear el ZIP en memoria");
    zip_source_keep(fuente);
    zip_t* za = zip_open_from_source(fuente, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(fuente);
        std::string m = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw std::runtime_error("no se pudo abrir el ZIP en memoria: " + m);
    }
    int agregados = 0;
    // The member buffers are the caller's strings, alive until zip_close below.
    for (const auto& [nombre, contenido] : miembros) {
        zip_source_t* s = zip_source_buffer(za, contenido.data(), contenido.size(), 0);
        zip_int64_t idx = s ? zip_file_add(za, nombre.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (s) zip_source_free(s);
            if (omitidos) ++*omitidos;
            continue;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                                 comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        ++agregados;
    }
    if (agregados == 0) {
        zip_discard(za);
        zip_source_free(fuente);
        return zip_vacio();
    }
    if (zip_close(za) < 0) {
        std::string m = zip_strerror(za);
        zip_discard(za);
        zip_source_free(fuente);
        throw std::runtime_error("no se pudo escribir el ZIP: " + m);
    }
    std::string bytes;
    if (zip_source_open(fuente) < 0) {
        zip_source_free(fuente);
        throw std::runtime_error("no se pudo leer el ZIP escrito");
    }
    zip_source_seek(fuente, 0, SEEK_END);
    zip_int64_t largo = zip_source_tell(fuente);
    zip_source_seek(fuente, 0, SEEK_SET);
    if (largo > 0) {
        bytes.resize(static_cast<size_t>(largo));
        zip_int64_t leidos =
            zip_source_read(fuente, bytes.data(), static_cast<zip_uint64_t>(largo));
        if (leidos != largo) {
            zip_source_close(fuente);
            zip_source_free(fuente);
            throw std::runtime_error("no se pudo leer el ZIP escrito");
        }
    }
    zip_source_close(fuente);
    zip_source_free(fuente);
    return bytes;
}

}  // namespace velarix
