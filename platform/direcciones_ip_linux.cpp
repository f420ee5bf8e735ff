/*
 * Recognises literal addresses by letting the system parse them, and flattens socket addresses of
 * both families into one 16-byte form, so they can be compared alike.
 */
#include "platform/direcciones_ip.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace velarix {

bool _es_ip_literal(const std::string& texto) {
    unsigned char b[16];
    // Sixteen bytes hold either family's result; only 1 means parsed.
    return ::inet_pton(AF_INET, texto.c_str(), b) == 1 ||
           ::inet_pton(AF_INET6, texto.c_str(), b) == 1;
}

std::optional<std::array<std::uint8_t, 16>> _bytes_ip(const sockaddr* dir) {
    if (!dir) return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    if (dir->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(dir);
        const std::uint32_t v4 = ntohl(a->sin_addr.s_addr);
        // Bytes 0 to 9 stay zero from the initialiser; v4 0x0A000001 ends as 10, 0, 0, 1.
        b[10] = b[11] = 0xFF;
        b[12] = v4 >> 24;
        b[13] = (v4 >> 16) & 0xFF;
        b[14] = (v4 >> 8) & 0xFF;
        b[15] = v4 & 0xFF;
        return b;
    }
    if (dir->sa_family != AF_INET6) return std::nullopt;
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(dir);
    std::copy(a6->sin6_addr.s6_addr, a6->sin6_addr.s6_addr + 16, b.begin());
    return b;
}

}  // namespace velarix
