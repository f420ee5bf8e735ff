#include "archive/zip.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace velarix {

namespace {

std::string fin_vacio() {
    std::string fin = "PK\x05\x06";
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

std::string _zip_escribir(const std::vector<MiembroZip>& miembros) {
    if (miembros.empty()) return fin_vacio();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!fuente) throw std::runtime_error("no se pudo crear el ZIP en memoria");
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> guarda(fuente, zip_source_free);
    zip_source_keep(fuente);
    zip_t* za = zip_open_from_source(fuente, ZIP_TRUNCATE, &err);
    if (!za) {
        std::string m = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw std::runtime_error("no se pudo abrir el ZIP en memoria: " + m);
    }
    // The members' buffers are the caller's, alive until zip_close.
    for (const MiembroZip& m : miembros) {
        zip_source_t* s = zip_source_buffer(za, m.datos.data(), m.datos.size(), 0);
        const zip_int64_t i = s ? zip_file_add(za, m.nombre.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            if (s) zip_source_free(s);
            const std::string t = zip_strerror(za);
            zip_discard(za);
            throw std::runtime_error("no se pudo agregar " + m.nombre + " al ZIP: " + t);
        }
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(za, idx, m.fecha, 0);
    }
    if (zip_close(za) < 0) {
        const std::string t = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("no se pudo escribir el ZIP: " + t);
    }
    return bytes_de(fuente);
}

bool _zip_leer(std::string_view datos,
               const std::function<void(const std::vector<std::string>&, const LectorZip&)>& uso) {
    if (datos.empty()) return false;
    zip_error_t err;
    zip_error_init(&err);
    // The buffer is the caller's, alive for the whole call.
    zip_source_t* fuente = zip_source_buffer_create(datos.data(), datos.size(), 0, &err);
    if (!fuente) {
        zip_error_fini(&err);
        return false;
    }
    zip_t* za = zip_open_from_source(fuente, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    zip_error_fini(&err);
    if (!za) {
        zip_source_free(fuente);
        return false;
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> guarda(za, zip_discard);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::vector<std::string> nombres;
    nombres.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nm = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT);
        nombres.emplace_back(nm ? nm : "");
    }
    const LectorZip leer = [za](std::size_t indice,
                                std::size_t maximo) -> std::optional<std::string> {
        zip_file_t* f = zip_fopen_index(za, indice, 0);
        if (!f) return std::nullopt;
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> cierre(f, zip_fclose);
        std::string r;
        char buf[65536];
        while (true) {
            const zip_int64_t k = zip_fread(f, buf, sizeof buf);
            if (k < 0) return std::nullopt;  // damaged data or a checksum that does not match
            if (k == 0) return r;
            // The size the entry declares is not trusted: what counts is what inflates.
            if (r.size() + static_cast<std::size_t>(k) > maximo) return std::nullopt;
            r.append(buf, static_cast<std::size_t>(k));
        }
    };
    uso(nombres, leer);
    return true;
}

}  // namespace velarix
