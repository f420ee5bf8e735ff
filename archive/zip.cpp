/*
 * Opens ZIP bytes held in memory with libzip, collects the entry names and lends the caller's
 * callback a reader that inflates one entry at a time. The archive handle lives only while the
 * callback runs, so the reader must not be kept after it returns. A true result says that the
 * archive opened; an entry that fails shows only in what the reader returns.
 */
#include "archive/zip.h"

#include <zip.h>

#include <memory>

namespace velarix {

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
        // libzip takes over the source only when the open succeeds, so it is freed by hand only
        // here.
        zip_source_free(fuente);
        return false;
    }
    // Discarding closes the archive without writing anything and releases the source with it.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guarda(za, zip_discard);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::vector<std::string> nombres;
    nombres.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nm = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT);
        // A name libzip cannot give still takes a slot, which keeps each position in `nombres`
        // equal to the entry index the reader expects.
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
