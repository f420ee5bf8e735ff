// An instant written as text, in the machine's local time or in UTC: what the log, the backups
// and the saved work stamp themselves with.
#pragma once
#include <ctime>
#include <string>

namespace velarix {

// `t` (now by default) in the strftime format given, in local time.
std::string _hora_local(const char* formato, std::time_t t = std::time(nullptr));

// `t` (now by default) in the strftime format given, in UTC.
std::string _hora_utc(const char* formato, std::time_t t = std::time(nullptr));

}  // namespace velarix
