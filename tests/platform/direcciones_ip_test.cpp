/*
 * Checks that numeric IPs are told apart from other host text, and that socket addresses become
 * bytes comparable between IPv4 and IPv6, with an empty result for a null pointer or another
 * family.
 */
#include "platform/direcciones_ip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace velarix {
namespace {

TEST(DireccionesIp, LiteralesYNombres) {
    for (const char* ip : {"127.0.0.1", "10.1.2.3", "::1", "::ffff:192.168.0.1", "fe80::1"})
        EXPECT_TRUE(_es_ip_literal(ip)) << ip;
    // Three or five parts do not make an IPv4 literal, and the brackets a URL puts round an IPv6
    // address are not part of it.
    for (const char* host : {"", "imap.gmail.com", "localhost", "127.0.0", "1.2.3.4.5", "[::1]"})
        EXPECT_FALSE(_es_ip_literal(host)) << host;
}

// An IPv4 address and its IPv4-mapped IPv6 form give the same bytes, so one rule judges both.
TEST(DireccionesIp, BytesDeUnaDireccion) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    ::inet_pton(AF_INET, "192.168.10.7", &v4.sin_addr);
    sockaddr_in6 mapeada{};
    mapeada.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, "::ffff:192.168.10.7", &mapeada.sin6_addr);
    const auto a = _bytes_ip(reinterpret_cast<sockaddr*>(&v4));
    const auto b = _bytes_ip(reinterpret_cast<sockaddr*>(&mapeada));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // In the mapped form bytes 10 and 11 are 0xFF and the IPv4 address fills 12 to 15, here 192 to
    // 7.
    EXPECT_EQ((*a)[10], 0xFF);
    EXPECT_EQ((*a)[12], 192);
    EXPECT_EQ((*a)[15], 7);

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, "2001:db8::5", &v6.sin6_addr);
    const auto c = _bytes_ip(reinterpret_cast<sockaddr*>(&v6));
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)[0], 0x20);
    EXPECT_EQ((*c)[1], 0x01);
    EXPECT_EQ((*c)[15], 5);

    sockaddr otra{};
    otra.sa_family = AF_UNIX;
    EXPECT_FALSE(_bytes_ip(&otra));
    EXPECT_FALSE(_bytes_ip(nullptr));
}

}  // namespace
}  // namespace velarix
