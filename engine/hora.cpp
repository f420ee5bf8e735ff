/*
 * Splits an instant into local or UTC calendar fields, which one shared strftime step writes out.
 */
#include "engine/hora.h"

namespace velarix {

namespace {

std::string escrita(const char* formato, const std::tm& tm) {
    char buf[64];
    // strftime answers 0 when the text does not fit in the 64 bytes, so the result is then empty,
    // not cut short.
    const std::size_t n = std::strftime(buf, sizeof buf, formato, &tm);
    return std::string(buf, n);
}

}  // namespace

std::string _hora_local(const char* formato, std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return escrita(formato, tm);
}

std::string _hora_utc(const char* formato, std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return escrita(formato, tm);
}

}  // namespace velarix
