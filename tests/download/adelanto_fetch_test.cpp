// Which full fetches the walk sends ahead, by the messages' peeked sizes and pre-filter, and
// the size read from a FETCH response.
#include "download/adelanto_fetch.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/conexion_correo.h"

namespace velarix {
namespace {

constexpr long long KIB = 1024;
// No real size is negative, so -1 cannot be mistaken for one; the tamano lambda below turns it
// into an empty optional.
constexpr long long DESCONOCIDO = -1;

// One folder's messages and the walk's stops in it: at each one, what is sent ahead.
TEST(AdelantoFetch, VentanaPorTamanosYPrefiltro) {
    // Every step lists only what that call newly sends, in order. With 1.5 MiB messages, the stop
    // at 0 sends two (3 MiB), since a third would make 4.5 MiB. The stop at 1 drops message 0 from
    // the window, keeps 1 and adds 2.
    const struct {
        const char* caso;
        std::string entero;  // per message: 's' fetched whole, 'n' not (own mail), '?' not known
        std::vector<long long> tamanos;  // bytes, DESCONOCIDO when not peeked
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> pasos;  // desde, sent
    } casos[] = {
        {"small messages: as many as the connection keeps in flight, then one per message",
         std::string(12, 's'),
         std::vector<long long>(12, 3 * KIB),
         {{0, {0, 1, 2, 3, 4, 5, 6, 7}}, {0, {}}, {1, {8}}, {2, {9}}, {5, {10, 11}}, {12, {}}}},
        {"1.5 MiB each: two fit in the bytes",
         "ssssss",
         std::vector<long long>(6, 1536 * KIB),
         {{0, {0, 1}}, {1, {2}}, {2, {3}}, {3, {4}}}},
        {"3 MiB each: one ahead at a time",
         "ssss",
         std::vector<long long>(4, 3072 * KIB),
         {{0, {0}}, {1, {1}}, {2, {2}}}},
        {"a message larger than the bytes still goes when nothing is in flight",
         "sss",
         {3 * KIB, 10240 * KIB, 3 * KIB},
         {{0, {0}}, {1, {1}}, {2, {2}}}},
        {"a size not peeked fills the window: alone, one ahead as without sizes",
         "ssss",
         {3 * KIB, DESCONOCIDO, 3 * KIB, 3 * KIB},
         {{0, {0}}, {1, {1}}, {2, {2, 3}}}},
        {"own mail is passed over, a message not yet known stops the window",
         "snns?s",
         std::vector<long long>(6, 3 * KIB),
         {{0, {0, 3}}, {1, {}}, {4, {}}}},
        {"the walk jumps past messages in flight (skipped, failed): they leave the window",
         std::string(20, 's'),
         std::vector<long long>(20, 3 * KIB),
         {{0, {0, 1, 2, 3, 4, 5, 6, 7}}, {6, {8, 9, 10, 11, 12, 13}}, {15, {15, 16, 17, 18, 19}}}},
    };
    for (const auto& c : casos) {
        // One window serves all the steps of a case, because each call depends on what the earlier
        // ones left in flight. In the last case the jump to 6 keeps 6 and 7, so six more fit under
        // the limit of eight.
        VentanaAdelanto v;
        // The use of at() makes an index past the end throw, so a window that looks beyond the
        // last message fails the test.
        const auto entero = [&](std::size_t i) -> std::optional<bool> {
            if (c.entero.at(i) == '?') return std::nullopt;
            return c.entero[i] == 's';
        };
        // An empty optional means the size was not peeked, which differs from a size of zero.
        const auto tamano = [&](std::size_t i) -> std::optional<std::size_t> {
            if (c.tamanos.at(i) == DESCONOCIDO) return std::nullopt;
            return static_cast<std::size_t>(c.tamanos[i]);
        };
        for (const auto& [desde, esperado] : c.pasos) {
            EXPECT_EQ(_por_adelantar(v, desde, c.entero.size(), entero, tamano), esperado)
                << c.caso << ", at " << desde;
            // The count limit must hold after each step, also when small messages would leave
            // plenty of room in bytes.
            EXPECT_LE(v.en_vuelo.size(), FETCHS_ADELANTADOS) << c.caso;
        }
    }
}

TEST(AdelantoFetch, TamanoDeLaRespuesta) {
    // The item name matches in either case but only as a whole, so X-RFC822.SIZE gives nothing.
    // Zero is a real size. A number of twenty nines does not fit in 64 bits and gives no size
    // instead of a wrapped one.
    const std::pair<const char*, std::optional<std::size_t>> casos[] = {
        {"12 (INTERNALDATE \"17-Jul-1996 02:44:25 -0700\" RFC822.SIZE 4286 "
         "BODY[HEADER.FIELDS (DATE SUBJECT FROM)] {120}",
         4286},
        {"3 (rfc822.size 0 BODY[HEADER] {2}", 0},
        {"3 (UID 7 RFC822.SIZE 99)", 99},
        {"3 (X-RFC822.SIZE 5)", std::nullopt},
        {"3 (RFC822.SIZE NIL)", std::nullopt},
        {"3 (RFC822.SIZE 99999999999999999999)", std::nullopt},
        {"3 (INTERNALDATE \"17-Jul-1996 02:44:25 -0700\")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texto, tamano] : casos)
        EXPECT_EQ(_tamano_de_respuesta(texto), tamano) << texto;
}

}  // namespace
}  // namespace velarix
