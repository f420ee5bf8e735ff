// The engine's loopback port.
#pragma once

namespace velarix {

constexpr const char* HOST_LOCAL = "127.0.0.1";
// The browser reaches "localhost" on either address, so the engine holds its port on both.
constexpr const char* HOST_LOCAL_V6 = "::1";
constexpr int PUERTO_INICIAL = 18765;
constexpr int PUERTOS_PROBADOS = 50;

// The first port of the engine: VELARIX_PUERTO when set to a valid port (tests), else 18765.
// It is also where the hand-over request goes.
int _puerto_base();

// Whether this machine has the IPv6 loopback address (a socket can be bound on [::1]).
bool _hay_ipv6_local();

// Whether the port can be bound on 127.0.0.1 and, where the machine has the IPv6 loopback
// address (`v6`, as _hay_ipv6_local says), on [::1] too.
bool _puerto_libre(int puerto, bool v6);

// The first port from start to start + 49 that is free as _puerto_libre says; else start.
int find_free_port(int start = PUERTO_INICIAL);

// The port this engine serves on, set once at start-up, and whether "localhost" on that port
// reaches this engine alone: it holds the port on [::1] as well, or the machine has no IPv6
// loopback. Before it is set: 18765, and false.
void _fijar_puerto_propio(int puerto, bool localhost_propio);
int _puerto_propio();
bool _localhost_propio();

}  // namespace velarix
