// What a restore may inflate: each archive file of a backup by what a real file of its kind
// holds, and all of them together by the backup's own size and by the free disk, checked from
// the sizes the backup declares before anything is written (the ZIP reader never inflates an
// entry past the size it declares).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/zip_lectura.h"

namespace velarix {

// What a restore accepts at most: entries read, bytes one entry inflates to, bytes in all,
// bytes of the configuration.
struct TopesRestauracion {
    std::size_t entradas = 200000;
    std::size_t por_entrada = std::size_t{512} << 20;
    std::size_t total = std::size_t{16} << 30;
    // "configuracion.json": the page's local storage, a few MiB at most in any browser.
    std::size_t configuracion = std::size_t{64} << 20;
    // Free space a restore leaves on the disk: it stops before writing a file past it.
    std::size_t reserva_disco = std::size_t{64} << 20;
    // The archive's files of a real backup inflate to a few times its size (the work states
    // and DTEs, JSON, to 5-30 times; PDFs, images and workbooks, already compressed, to about
    // once): past this many times, what it holds was made to inflate, not archived.
    std::size_t proporcion = 100;
    // Below this many bytes in all the proportion is not asked: a tiny backup of a few short
    // texts inflates far more than its ZIP frame weighs, and costs nothing.
    std::size_t piso_total = std::size_t{64} << 20;
};

// The most one archive file named `nombre` (its last path part) may inflate to, by its kind.
std::size_t _resp_tope_de_tipo(const std::string& nombre);

// The entries of `entradas` at `indices` (the archive files of a backup of `tam_copia` bytes)
// checked before a restore: the refusal's message when one passes the bound of its kind or all
// of them pass the proportion to the backup's size; "" when they fit.
std::string _resp_inflado_excesivo(const std::vector<EntradaZip>& entradas,
                                   const std::vector<std::size_t>& indices, std::size_t tam_copia,
                                   const TopesRestauracion& topes);

// What the same entries declare in all.
std::uint64_t _resp_bytes_declarados(const std::vector<EntradaZip>& entradas,
                                     const std::vector<std::size_t>& indices);

}  // namespace velarix
