// The in-memory operation log shown in the page.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

// Appends "[HH:MM:SS] " + msg to STATE descarga_log; past 500 lines only the last 400 remain.
// Takes the STATE lock itself: never call it while holding that lock.
void _log(std::string_view msg);

// The cap rule alone, for the log and its tests.
void _log_anexar(std::vector<std::string>& lineas, std::string linea);

}  // namespace velarix
