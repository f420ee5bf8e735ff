// The page and the served libraries, embedded at build time (see tools/embed_assets.cpp).
#pragma once
#include <string_view>
#include <vector>

namespace velarix {

// Standard base64 of each embedded file.
extern const std::string_view _HTML_APP_B64;  // the assembled page, image placeholders intact
extern const std::string_view _IMG_LOGO_B64;  // PNG, 820 x 215
extern const std::string_view _IMG_MAP_B64;   // JPEG, 460 x 554
extern const std::string_view _LIB_XLSX_B64;  // xlsx-js-style 1.2.0
extern const std::string_view _LIB_JSZIP_B64; // jszip 3.10.1

// The icon font's style sheet and font files, served under "/lib/".
struct RecursoLib {
    std::string_view ruta;
    std::string_view tipo;
    std::string_view b64;
};
const std::vector<RecursoLib>& _LIB_ICONOS();

}  // namespace velarix
