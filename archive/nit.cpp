/*
 * Reduces a JSON value to its digits, keeping an empty text (nothing given) apart from no result
 * (value refused).
 */
#include "archive/nit.h"

#include "engine/fijado.h"

namespace velarix {

std::optional<std::string> _nit_digitos(const ordered_json& nit) {
    if (!_fijado(nit)) return std::string();
    std::string r;
    if (nit.is_string()) {
        for (char c : nit.get_ref<const std::string&>())
            if (c >= '0' && c <= '9') r += c;
    } else if (nit.is_number_unsigned() || (nit.is_number_integer() && nit.get<long long>() > 0)) {
        r = nit.dump();
    } else {
        return std::nullopt;
    }
    // Measured after separators are dropped: "0614-010190-101-1" counts as 14.
    if (r.size() > MAX_DIGITOS_NIT) return std::nullopt;
    return r;
}

}  // namespace velarix
