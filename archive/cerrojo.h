// The one lock under which the archive is written: saving or deleting a month, making a
// backup and restoring one never run at the same time.
#pragma once
#include <mutex>

namespace velarix {

std::mutex& _cerrojo_archivo();

}  // namespace velarix
