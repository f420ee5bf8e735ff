// What an engine killed in the middle of a save, a backup or a restore leaves behind, dealt
// with when the next engine starts.
#pragma once
#include <cstddef>

namespace velarix {

// Removes every temporary file or folder of the archive (the ".velarix-" names: a month being
// prepared, a file being written, a backup copy being saved) from the archive tree and the
// backup folder: none of them is ever whole, and no other engine is writing at start. Links
// are not followed. Answers how many were removed; says so in the log.
std::size_t _arch_quitar_restos();

// The start-up step of the archive, when the data folder exists: the leftovers above, and a
// line in the log when the last restore never ended.
void _arch_al_arrancar();

}  // namespace velarix
