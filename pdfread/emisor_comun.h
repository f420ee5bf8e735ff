// Patterns and helpers shared by the two issuer readers.
#pragma once
#include <string>
#include <string_view>

#include "engine/regex.h"

namespace velarix {

// NIT or DUI with its label; the number captured. Alternatives in this order: 4-6-3-1 with
// hyphens, 14 digits, 8-1 with a hyphen, 9 digits.
const Patron& _re_identificacion();
// NRC with its label; the number captured.
const Patron& _re_nrc();

}  // namespace velarix
