/*
 * Chooses which messages to fetch ahead of a folder's walk, and finds a message's size in a FETCH
 * response. _por_adelantar updates the caller's window in place, so the same window must be passed
 * on each call for a folder. Messages already looked at are not offered again.
 */
#include "download/adelanto_fetch.h"

#include <algorithm>

#include "engine/texto.h"
#include "mail/conexion_correo.h"

namespace velarix {

std::vector<std::size_t> _por_adelantar(VentanaAdelanto& v, std::size_t desde, std::size_t total,
                                        const SeraEntero& entero, const TamanoPeek& tamano) {
    while (!v.en_vuelo.empty() && v.en_vuelo.front().first < desde) v.en_vuelo.pop_front();
    v.siguiente = std::max(v.siguiente, desde);
    std::size_t bytes = 0;
    for (const auto& e : v.en_vuelo) bytes += e.second;
    std::vector<std::size_t> enviar;
    while (v.siguiente < total && v.en_vuelo.size() < FETCHS_ADELANTADOS) {
        const std::size_t i = v.siguiente;
        const auto e = entero(i);
        // siguiente stays put, so the next call asks about this message again.
        if (!e) break;
        if (!*e) {
            ++v.siguiente;
            continue;
        }
        const std::size_t cuenta = tamano(i).value_or(BYTES_ADELANTADOS);
        // A lone oversized message can push bytes above the limit, so the sum is capped before the
        // unsigned subtraction, which would otherwise wrap. With 3 MiB in flight, 1 MiB still
        // goes; one byte more waits.
        if (!v.en_vuelo.empty() &&
            (cuenta > BYTES_ADELANTADOS - std::min(bytes, BYTES_ADELANTADOS)))
            break;
        v.en_vuelo.emplace_back(i, cuenta);
        bytes += cuenta;
        enviar.push_back(i);
        ++v.siguiente;
    }
    return enviar;
}

std::optional<std::size_t> _tamano_de_respuesta(std::string_view texto) {
    // Servers may write the item's name in any case; the name stands after "(" or a blank.
    static constexpr std::string_view NOMBRE = "RFC822.SIZE ";
    for (std::size_t k = 0; k + NOMBRE.size() <= texto.size(); ++k) {
        if (k > 0 && texto[k - 1] != '(' && texto[k - 1] != ' ') continue;
        if (!_igual_sin_caso(texto.substr(k, NOMBRE.size()), NOMBRE)) continue;
        std::size_t i = k + NOMBRE.size(), n = 0, cifras = 0;
        for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i, ++cifras) {
            if (cifras >= 15) return std::nullopt;
            n = n * 10 + static_cast<std::size_t>(texto[i] - '0');
        }
        if (cifras == 0) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

}  // namespace velarix
