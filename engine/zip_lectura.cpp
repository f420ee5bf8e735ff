/*
 * Opens a ZIP held in memory through libzip, lists its entries and lends the callback a reader
 * that inflates one entry at a time under a cap. For checked archives the directory records are
 * also parsed by hand, since the spans of stored bytes are needed to mark overlapping entries
 * before the callback sees the list. An entry's position in the list is its libzip index, which
 * ties the list, the spans and the reader together. Archive and reader last as long as the
 * callback runs.
 */
#include "engine/zip_lectura.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace velarix {

namespace {

std::vector<EntradaZip> entradas_de(zip_t* za) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::vector<EntradaZip> r(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (std::size_t i = 0; i < r.size(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // A failed stat leaves a blank entry in its place, so later entries keep their libzip
        // index.
        if (zip_stat_index(za, i, ZIP_FL_ENC_STRICT, &st) != 0) continue;
        EntradaZip& e = r[i];
        e.nombre = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        e.carpeta = !e.nombre.empty() && e.nombre.back() == '/';
        e.tamano_declarado = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    }
    return r;
}

// Little-endian number: the bytes 34 12 give 0x1234. The caller must have checked that pos + bytes
// lies inside d.
std::uint64_t le(std::string_view d, std::size_t pos, int bytes) {
    std::uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(d[pos + static_cast<std::size_t>(k)]);
    return v;
}

// Where each central-directory entry's stored bytes lie in the archive, from its local header
// to the end of its data, read from the records themselves: libzip does not tell. Empty when
// the records cannot be followed, which leaves the archive to libzip's own checks.
std::vector<std::pair<std::uint64_t, std::uint64_t>> tramos(std::string_view d) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> r;
    if (d.size() < 22) return r;
    std::size_t fin = std::string_view::npos;
    // Searched from the back because a comment of up to 65535 bytes may follow the 22-byte end
    // record; p == 0 stops the loop before the unsigned position wraps.
    for (std::size_t p = d.size() - 22;; --p) {
        if (d.compare(p, 4, "PK\x05\x06") == 0) {
            fin = p;
            break;
        }
        if (p == 0 || d.size() - p > 22 + 65535) break;
    }
    if (fin == std::string_view::npos) return r;
    std::uint64_t n = le(d, fin + 10, 2), inicio = le(d, fin + 16, 4);
    // All ones mean the real values sit in the ZIP64 end record, which the 20-byte locator just
    // before the plain record points to.
    if ((n == 0xFFFF || inicio == 0xFFFFFFFF) && fin >= 20 &&
        d.compare(fin - 20, 4, "PK\x06\x07") == 0) {
        const std::uint64_t z = le(d, fin - 20 + 8, 8);
        if (z > d.size() || d.size() - z < 56 || d.compare(z, 4, "PK\x06\x06") != 0) return r;
        n = le(d, z + 32, 8);
        inicio = le(d, z + 48, 8);
    }
    std::uint64_t p = inicio;
    for (std::uint64_t i = 0; i < n; ++i) {
        // The bound is tested before the subtraction, which would wrap for p past the end. A bad
        // record drops the spans gathered so far, so marcar_solapadas marks nothing.
        if (p > d.size() || d.size() - p < 46 || d.compare(p, 4, "PK\x01\x02") != 0) return {};
        std::uint64_t comprimido = le(d, p + 20, 4), inflado = le(d, p + 24, 4),
                      local = le(d, p + 42, 4);
        const std::uint64_t nombre = le(d, p + 28, 2), extra = le(d, p + 30, 2),
                            nota = le(d, p + 32, 2);
        if (d.size() - p - 46 < nombre + extra + nota) return {};
        // The 64-bit sizes and offset, in this order, for the fields that hold all ones.
        for (std::uint64_t e = p + 46 + nombre; e + 4 <= p + 46 + nombre + extra;) {
            const std::uint64_t id = le(d, e, 2), largo = le(d, e + 2, 2);
            if (e + 4 + largo > p + 46 + nombre + extra) break;
            if (id == 1) {
                std::uint64_t q = e + 4;
                for (std::uint64_t* campo : {&inflado, &comprimido, &local})
                    if (*campo == 0xFFFFFFFF && q + 8 <= e + 4 + largo) {
                        *campo = le(d, q, 8);
                        q += 8;
                    }
            }
            e += 4 + largo;
        }
        if (local > d.size() || d.size() - local < 30 || d.compare(local, 4, "PK\x03\x04") != 0)
            return {};
        // The local header's own name and extra lengths count, as they may differ from the
        // directory's. Header at 0, name 5, extra 0, compressed 10: data from 35, span 0 to 45.
        const std::uint64_t datos = local + 30 + le(d, local + 26, 2) + le(d, local + 28, 2);
        r.emplace_back(local, datos + comprimido);
        p += 46 + nombre + extra + nota;
    }
    return r;
}

// Marks every entry whose stored bytes share some with another entry's.
void marcar_solapadas(std::string_view datos, std::vector<EntradaZip>& entradas) {
    const auto t = tramos(datos);
    if (t.size() != entradas.size()) return;
    std::vector<std::size_t> orden(t.size());
    for (std::size_t i = 0; i < orden.size(); ++i) orden[i] = i;
    // Sorted by start, an entry overlaps an earlier one exactly when it starts before the furthest
    // end so far. With spans 0-100, 10-20 and 30-40, the third clears the second but not the
    // first, so dueno stays on the first and both are marked.
    std::sort(orden.begin(), orden.end(),
              [&](std::size_t a, std::size_t b) { return t[a] < t[b]; });
    std::uint64_t hasta = 0;
    std::size_t dueno = 0;  // the entry reaching furthest so far
    for (std::size_t k = 0; k < orden.size(); ++k) {
        const std::size_t i = orden[k];
        if (k > 0 && t[i].first < hasta) {
            entradas[i].solapada = true;
            entradas[dueno].solapada = true;
        }
        if (k == 0 || t[i].second > hasta) {
            hasta = t[i].second;
            dueno = i;
        }
    }
}

std::optional<std::string> inflar(zip_t* za, std::size_t indice, std::size_t maximo,
                                  const std::function<void(std::size_t)>& al_inflar) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, indice, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    // An entry that inflates past what it declares is refused one byte past it, before the
    // rest is inflated.
    const std::size_t limite = st.size < maximo ? static_cast<std::size_t>(st.size) : maximo;
    zip_file_t* f = zip_fopen_index(za, indice, 0);
    if (!f) return std::nullopt;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> abierto(f, zip_fclose);
    std::string r;
    char buf[65536];
    while (true) {
        // r never exceeds limite, so the subtraction cannot wrap. For limite 10 this asks for 11
        // bytes, gets 10, then asks for 1: zero back is the end, a byte is too much.
        const std::size_t pedir = std::min(sizeof buf, limite - r.size() + 1);
        const zip_int64_t k = zip_fread(f, buf, pedir);
        if (k < 0) return std::nullopt;  // damaged data or a checksum that does not match
        if (k == 0) break;
        if (al_inflar) al_inflar(static_cast<std::size_t>(k));
        // The size the entry declares is not trusted: what counts is what inflates.
        if (r.size() + static_cast<std::size_t>(k) > limite) return std::nullopt;
        r.append(buf, static_cast<std::size_t>(k));
    }
    // Catches a short entry, and one declared above maximo whose data stops within the cap.
    if (r.size() != st.size) return std::nullopt;
    // Released first, so the result of closing can be checked without abierto closing it again.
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
        // A failed open leaves the source with the caller; after success it belongs to za and goes
        // with zip_discard.
        zip_source_free(fuente);
        return false;
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> guarda(za, zip_discard);
    std::vector<EntradaZip> entradas = entradas_de(za);
    if (consistencia) marcar_solapadas(datos, entradas);
    // Holds za and references to locals, so it must not be kept or called after uso returns.
    const LectorZip leer = [za, &al_inflar, &entradas](std::size_t indice, std::size_t maximo) {
        if (indice < entradas.size() && entradas[indice].solapada)
            return std::optional<std::string>();
        return inflar(za, indice, maximo, al_inflar);
    };
    uso(entradas, leer);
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
