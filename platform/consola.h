// The console guard and the process identity.
#pragma once

namespace velarix {

// Standard output and standard error that are missing or cannot be written are pointed at a
// sink that discards everything, so that console output never fails without a console.
void _guardia_consola();

// Sets the identity the desktop groups the process's windows under; nothing where the system
// has no such facility.
void _fijar_identidad_proceso(const char* id);

}  // namespace velarix
