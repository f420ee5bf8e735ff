// The embedded page as the engine serves it.
#pragma once
#include <string>

namespace velarix {

// HTML_APP: the embedded page with its two images as data URLs, prepared once per process.
const std::string& HTML_APP();

}  // namespace velarix
