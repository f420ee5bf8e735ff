/*
 * Walks the members of a ZIP held in memory, handing the chosen ones to the caller one at a time.
 * A counting callback given to the archive reader keeps the running totals and throws when a cap
 * is passed or a stop is asked for. A member that cannot be read is reported and does not end the
 * walk.
 */
#include "download/zip_lectura.h"

#include "download/presupuesto_descarga.h"
#include "mail/detencion.h"

namespace velarix {

bool _leer_zip(std::string_view bytes, const std::function<bool(const EntradaZip&)>& elegir,
               const std::function<bool(const EntradaZip&, std::string&&)>& tomar,
               const std::function<void(const EntradaZip&, const char*)>& ilegible, CupoZip* cupo) {
    // Without a shared quota the count starts from zero for this archive alone.
    CupoZip propio;
    CupoZip& total = cupo ? *cupo : propio;
    size_t de_esta = 0;  // what the member being read has inflated
    const auto contar = [&](std::size_t n) {
        if (_detencion_pedida()) throw DescargaDetenida();
        total.inflado += n;
        de_esta += n;
        // The bytes are added before the test: with 200 MiB already counted, 60 more make 260 and
        // throw.
        if (total.inflado > ZIP_MAX_INFLADO)
            throw ExcesoZip(
                "las carpetas comprimidas del correo pasan de 256 MiB al descomprimirse");
        if (!_gastar_inflado_descarga(n))
            throw ExcesoZip("las carpetas comprimidas de la descarga pasan de " +
                            _tope_inflado_descarga_texto() + " al descomprimirse");
    };
    return _zip_abrir(
        bytes, true,
        [&](const std::vector<EntradaZip>& entradas, const LectorZip& leer) {
            for (std::size_t i = 0; i < entradas.size(); ++i) {
                if (_detencion_pedida()) throw DescargaDetenida();
                const EntradaZip& e = entradas[i];
                if (!elegir(e)) continue;
                // Must restart for each member, since it is compared below with that member's own
                // declared size.
                de_esta = 0;
                auto datos = leer(i, ZIP_MAX_ENTRADA);
                if (!datos) {
                    if (ilegible)
                        ilegible(e, e.solapada                     ? ZIP_SOLAPADA
                                    : de_esta > e.tamano_declarado ? ZIP_MIENTE
                                                                   : ZIP_DANADA);
                    continue;
                }
                if (datos->empty()) continue;
                // Stopping early is not a failure: the result still tells only whether the archive
                // opened.
                if (!tomar(e, std::move(*datos))) break;
            }
        },
        contar);
}

}  // namespace velarix
