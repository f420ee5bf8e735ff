// The mark of a restore in progress: written in the data folder before a restore writes its
// first file and removed once it has ended, so that one still there was cut short (the engine
// was killed, the machine lost power) and the archive may hold old and restored files side by
// side until the backup is restored again.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace velarix {

// Writes the mark with the local time and the backup's number of archive files; false when it
// cannot be written (the restore then does not start).
bool _marca_restauracion_poner(std::size_t archivos);

// Removes the mark; a restore that ended, whole or stopped with its reply, calls it.
void _marca_restauracion_quitar();

// The local time ("aaaa-mm-dd hh:mm") at which a restore that never ended began; nothing when
// the last restore ended.
std::optional<std::string> _marca_restauracion_inicio();

}  // namespace velarix
