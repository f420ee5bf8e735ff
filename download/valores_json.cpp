/*
 * Gives strings without quotes and other values as compact JSON, replacing invalid UTF-8 instead
 * of throwing.
 */
#include "download/valores_json.h"

namespace velarix {

std::string _forma_texto(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velarix
