#include "download/zip_lectura.h"

namespace velarix {

bool _leer_zip(std::string_view bytes, const std::function<bool(const EntradaZip&)>& elegir,
               const std::function<bool(const EntradaZip&, std::string&&)>& tomar,
               const std::function<void(const EntradaZip&)>& ilegible, CupoZip* cupo) {
    // An attachment's archive is opened as mail programs open it, without the structure check
    // the archive's own imports ask for; what it inflates in all is capped.
    CupoZip propio;
    CupoZip& total = cupo ? *cupo : propio;
    const auto contar = [&total](std::size_t n) {
        total.inflado += n;
        if (total.inflado > ZIP_MAX_INFLADO)
            throw ExcesoZip("la carpeta comprimida pasa de 256 MiB al descomprimirse");
    };
    return _zip_abrir(
        bytes, false,
        [&](const std::vector<EntradaZip>& entradas, const LectorZip& leer) {
            for (std::size_t i = 0; i < entradas.size(); ++i) {
                if (!elegir(entradas[i])) continue;
                auto datos = leer(i, ZIP_MAX_ENTRADA);
                if (!datos) {
                    if (ilegible) ilegible(entradas[i]);
                    continue;
                }
                if (datos->empty()) continue;
                if (!tomar(entradas[i], std::move(*datos))) break;
            }
        },
        contar);
}

}  // namespace velarix
