// The engine's loopback port.
#pragma once

namespace velarix {

constexpr const char* HOST_LOCAL = "127.0.0.1";
constexpr int PUERTO_INICIAL = 18765;
constexpr int PUERTOS_PROBADOS = 50;

// The first port of the engine: VELARIX_PUERTO when set to a valid port (tests), else 18765.
// It is also where the hand-over request goes.
int _puerto_base();

// The first port from start to start + 49 that can be bound on 127.0.0.1, else start.
int find_free_port(int start = PUERTO_INICIAL);

}  // namespace velarix
