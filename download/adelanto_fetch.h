// The full fetches a folder's walk sends ahead of the message it handles: the next messages to
// be fetched whole, as many as fit in a few megabytes by the sizes peeked with their dates, so
// that the server streams them while the walk is busy instead of waiting to be asked.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velarix {

// What may be in flight ahead of the walk, in bytes of the messages' peeked sizes. A message
// larger than this, or of unknown size, still goes when nothing else is in flight.
inline constexpr std::size_t BYTES_ADELANTADOS = 4u << 20;

// The messages of one folder sent ahead and not yet fetched, by their position in its list.
struct VentanaAdelanto {
    std::size_t siguiente = 0;                                 // the first one not yet looked at
    std::deque<std::pair<std::size_t, std::size_t>> en_vuelo;  // position, bytes counted for it
};

// Whether message i is to be fetched whole; none while that is not known yet.
using SeraEntero = std::function<std::optional<bool>(std::size_t i)>;
// The peeked size of message i; none when unknown.
using TamanoPeek = std::function<std::optional<std::size_t>(std::size_t i)>;

// The walk is at message `desde` of `total`: the ones before it leave the window, and the
// positions to send ahead now are returned in order, from the first not yet looked at. Those
// not fetched whole are passed over; it stops at one not known yet, at FETCHS_ADELANTADOS in
// flight, or at one that does not fit in BYTES_ADELANTADOS beside those in flight (a message of
// unknown size fills the window, so it goes alone, one ahead).
std::vector<std::size_t> _por_adelantar(VentanaAdelanto& v, std::size_t desde, std::size_t total,
                                        const SeraEntero& entero, const TamanoPeek& tamano);

// The RFC822.SIZE of a FETCH response's text, when it holds one.
std::optional<std::size_t> _tamano_de_respuesta(std::string_view texto);

}  // namespace velarix
