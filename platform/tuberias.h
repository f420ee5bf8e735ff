// Reading and writing the non-blocking pipes of a child program, every wait with a limit.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

// Writes all of datos within `segundos`; false when the other end is closed, on an error, or
// when the time runs out first.
bool _escribir_tuberia(int fd, std::string_view datos, double segundos);

// Waits at most `segundos` for bytes and appends what is there to destino: how many were
// appended, 0 when the other end is closed, -1 on time out or an error.
long _leer_tuberia(int fd, std::string& destino, double segundos);

void _cerrar_tuberia(int fd);

}  // namespace velarix
