// IP addresses as the system writes them: a literal address in a text, and the address held in
// a socket address.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct sockaddr;

namespace velarix {

// Whether the text is a literal IPv4 or IPv6 address (not a host name).
bool _es_ip_literal(const std::string& texto);

// The 16 bytes of the address in a socket address, an IPv4 address in its IPv4-mapped IPv6
// form (::ffff:a.b.c.d); none for a socket address of another family.
std::optional<std::array<std::uint8_t, 16>> _bytes_ip(const sockaddr* dir);

}  // namespace velarix
