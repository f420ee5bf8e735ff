// The page and the served libraries, embedded at build time by tools/embed_assets.cpp into the
// generated recursos.cpp.
#pragma once
#include <string_view>
#include <vector>

namespace velarix {

// Each embedded file as its bytes, ready to serve.
extern const std::string_view PAGINA_HTML;  // the assembled page, image placeholders intact
extern const std::string_view LIB_XLSX;     // xlsx-js-style 1.2.0
extern const std::string_view LIB_JSZIP;    // jszip 3.10.1
// The page policy's script sources: the SHA-256 of each script the page runs inline.
extern const std::string_view GUIONES_PAGINA;

// The two images as standard base64, the form their data URLs in the page take.
extern const std::string_view IMG_LOGO_B64;  // PNG, 820 x 215
extern const std::string_view IMG_MAPA_B64;  // JPEG, 460 x 554

// The icon font's style sheet and font files, served under "/lib/".
struct RecursoLib {
    std::string_view ruta;
    std::string_view tipo;
    std::string_view bytes;
};
const std::vector<RecursoLib>& LIB_ICONOS();

}  // namespace velarix
