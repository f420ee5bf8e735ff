/*
 * Builds an archive in a growable libzip memory source, adds the members one by one, and reads the
 * source back as a string once zip_close has written it. Member data is not copied on the way in:
 * libzip reads it during zip_close, so the vector must stay unchanged until then. With nothing to
 * store, libzip is bypassed or its archive discarded, and a bare end record is returned.
 */
#include "engine/zip_escritura.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace velarix {

namespace {

std::string fin_vacio() {
    std::string fin = "PK\x05\x06";
    // Four signature bytes and 18 zeros: no entries, no directory, no comment.
    fin.append(18, '\0');
    return fin;
}

// The bytes a source in memory holds once its archive is closed.
std::string bytes_de(zip_source_t* fuente) {
    if (zip_source_open(fuente) < 0) throw std::runtime_error("no se pudo leer el ZIP escrito");
    zip_source_seek(fuente, 0, SEEK_END);
    const zip_int64_t largo = zip_source_tell(fuente);
    zip_source_seek(fuente, 0, SEEK_SET);
    std::string bytes;
    if (largo > 0) {
        bytes.resize(static_cast<std::size_t>(largo));
        if (zip_source_read(fuente, bytes.data(), static_cast<zip_uint64_t>(largo)) != largo) {
            zip_source_close(fuente);
            throw std::runtime_error("no se pudo leer el ZIP escrito");
        }
    }
    zip_source_close(fuente);
    return bytes;
}

}  // namespace

std::string _zip_escribir(const std::vector<MiembroZip>& miembros, bool comprimir, int* omitidos) {
    if (omitidos) *omitidos = 0;
    if (miembros.empty()) return fin_vacio();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!fuente) throw std::runtime_error("no se pudo crear el ZIP en memoria");
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> guarda(fuente, zip_source_free);
    // zip_open_from_source takes over one reference, which zip_close gives up; this second one,
    // released by guarda, keeps the written bytes there for bytes_de.
    zip_source_keep(fuente);
    zip_t* za = zip_open_from_source(fuente, ZIP_TRUNCATE, &err);
    if (!za) {
        std::string m = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw std::runtime_error("no se pudo abrir el ZIP en memoria: " + m);
    }
    std::size_t agregados = 0;
    // The members' buffers are the caller's, alive until zip_close.
    for (const MiembroZip& m : miembros) {
        zip_source_t* s = zip_source_buffer(za, m.datos.data(), m.datos.size(), 0);
        const zip_int64_t i = s ? zip_file_add(za, m.nombre.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            // libzip owns the source only after zip_file_add succeeds, so a refused one is freed
            // here.
            if (s) zip_source_free(s);
            if (omitidos) {
                ++*omitidos;
                continue;
            }
            const std::string t = zip_strerror(za);
            zip_discard(za);
            throw std::runtime_error("no se pudo agregar " + m.nombre + " al ZIP: " + t);
        }
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_set_file_compression(za, idx, comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (m.fecha) zip_file_set_mtime(za, idx, *m.fecha, 0);
        ++agregados;
    }
    if (agregados == 0) {
        zip_discard(za);
        return fin_vacio();
    }
    if (zip_close(za) < 0) {
        // A failed zip_close leaves za open; its text is copied first because zip_discard frees
        // it.
        const std::string t = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("no se pudo escribir el ZIP: " + t);
    }
    return bytes_de(fuente);
}

}  // namespace velarix
