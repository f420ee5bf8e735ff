// HTML character references (the named ones of HTML5, decimal and hexadecimal) replaced by
// their characters, as a browser reads them in text and attributes.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

std::string _html_unescape(std::string_view s);

}  // namespace velarix
