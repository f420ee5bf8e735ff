#include "engine/zip_lectura.h"

#include <zip.h>

#include <memory>

namespace velarix {

namespace {

std::vector<EntradaZip> entradas_de(zip_t* za) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::vector<EntradaZip> r(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (std::size_t i = 0; i < r.size(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, ZIP_FL_ENC_STRICT, &st) != 0) continue;
        EntradaZip& e = r[i];
        e.nombre = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        e.carpeta = !e.nombre.empty() && e.nombre.back() == '/';
        e.tamano_declarado = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    }
    return r;
}

std::optional<std::string> inflar(zip_t* za, std::size_t indice, std::size_t maximo,
                                  const std::function<void(std::size_t)>& al_inflar) {
    zip_file_t* f = zip_fopen_index(za, indice, 0);
    if (!f) return std::nullopt;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> abierto(f, zip_fclose);
    std::string r;
    char buf[65536];
    while (true) {
        const zip_int64_t k = zip_fread(f, buf, sizeof buf);
        if (k < 0) return std::nullopt;  // damaged data or a checksum that does not match
        if (k == 0) break;
        if (al_inflar) al_inflar(static_cast<std::size_t>(k));
        // The size the entry declares is not trusted: what counts is what inflates.
        if (r.size() + static_cast<std::size_t>(k) > maximo) return std::nullopt;
        r.append(buf, static_cast<std::size_t>(k));
    }
    if (zip_fclose(abierto.release()) != 0) return std::nullopt;
    return r;
}

}  // namespace

bool _zip_abrir(std::string_view datos, bool consistencia,
                const std::function<void(const std::vector<EntradaZip>&, const LectorZip&)>& uso,
                const std::function<void(std::size_t)>& al_inflar) {
    if (datos.empty()) return false;
    zip_error_t err;
    zip_error_init(&err);
    // The buffer is the caller's, alive for the whole call.
    zip_source_t* fuente = zip_source_buffer_create(datos.data(), datos.size(), 0, &err);
    if (!fuente) {
        zip_error_fini(&err);
        return false;
    }
    zip_t* za = zip_open_from_source(fuente, ZIP_RDONLY | (consistencia ? ZIP_CHECKCONS : 0), &err);
    zip_error_fini(&err);
    if (!za) {
        zip_source_free(fuente);
        return false;
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> guarda(za, zip_discard);
    const LectorZip leer = [za, &al_inflar](std::size_t indice, std::size_t maximo) {
        return inflar(za, indice, maximo, al_inflar);
    };
    uso(entradas_de(za), leer);
    return true;
}

bool _zip_leer(std::string_view datos,
               const std::function<void(const std::vector<std::string>&, const LectorZip&)>& uso) {
    return _zip_abrir(datos, true,
                      [&](const std::vector<EntradaZip>& entradas, const LectorZip& leer) {
                          std::vector<std::string> nombres;
                          nombres.reserve(entradas.size());
                          for (const EntradaZip& e : entradas) nombres.push_back(e.nombre);
                          uso(nombres, leer);
                      });
}

}  // namespace velarix
