// The taxpayer's NIT as the archive and the unarchived copy key their folders and files by it:
// its digits, one rule for both, so that a NIT names the same taxpayer in each.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A NIT has 14 digits and a DUI 9; anything longer is no identity number.
inline constexpr std::size_t MAX_DIGITOS_NIT = 20;

// The digits of a NIT as the page sends it ("0614-010190-101-1" gives "06140101901011"): a
// text's digits, or a whole number's; "" for an unset value or a text without digits. Nothing
// for a value that is no NIT: more than MAX_DIGITOS_NIT digits (never cut: two long numbers
// that share their first digits are two taxpayers), a negative or fractional number, true, a
// list or an object.
std::optional<std::string> _nit_digitos(const ordered_json& nit);

}  // namespace velarix
