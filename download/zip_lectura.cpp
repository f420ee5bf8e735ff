#include "download/zip_lectura.h"

#include <zip.h>

namespace velarix {

namespace {

struct Archivo {
    zip_t* z = nullptr;
    ~Archivo() {
        if (z) zip_discard(z);
    }
};

// Inflates one entry; none when it cannot be read or passes `limite` actual bytes.
std::optional<std::string> inflar(zip_t* z, zip_uint64_t i, size_t limite, size_t& total) {
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (!f) return std::nullopt;
    std::string datos;
    char buf[65536];
    bool ok = true;
    for (;;) {
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            ok = false;  // damaged data or a CRC that does not match
            break;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
        if (total > ZIP_MAX_INFLADO) {
            zip_fclose(f);
            throw ExcesoZip("la carpeta comprimida pasa de 256 MiB al descomprimirse");
        }
        if (datos.size() + static_cast<size_t>(n) > limite) {
            ok = false;
            break;
        }
        datos.append(buf, static_cast<size_t>(n));
    }
    if (zip_fclose(f) != 0) ok = false;
    if (!ok) return std::nullopt;
    return datos;
}

}  // namespace

bool _leer_zip(std::string_view bytes,
               const std::function<bool(const EntradaZip&)>& elegir,
               const std::function<bool(const EntradaZip&, std::string&&)>& tomar) {
    zip_error_t err;
    zip_error_init(&err);
    // The source reads the caller's buffer in place: it outlives the archive.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) {
        zip_error_fini(&err);
        return false;
    }
    Archivo a;
    a.z = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!a.z) {
        zip_source_free(src);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(a.z, 0);
    size_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a.z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT, &st) != 0)
            continue;
        EntradaZip e;
        e.nombre = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        e.carpeta = !e.nombre.empty() && e.nombre.back() == '/';
        e.tamano_declarado = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (!elegir(e)) continue;
        auto datos = inflar(a.z, static_cast<zip_uint64_t>(i), ZIP_MAX_ENTRADA, total);
        if (!datos || datos->empty()) continue;
        if (!tomar(e, std::move(*datos))) break;
    }
    return true;
}

}  // namespace velarix
