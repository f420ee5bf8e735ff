/*
 * Fills the page's markers by plain text replacement, one left-to-right pass for each.
 */
#include "engine/pagina.h"

namespace velarix {

std::string _reemplazar_todo(std::string texto, std::string_view de, std::string_view a) {
    // An empty de would match without ever advancing pos, and the loop would not end.
    if (de.empty()) return texto;
    std::string out;
    out.reserve(texto.size());
    size_t pos = 0;
    while (true) {
        size_t p = texto.find(de, pos);
        if (p == std::string::npos) break;
        out.append(texto, pos, p - pos);
        out.append(a);
        // Continues after the match in the source, so inserted text is not searched again.
        pos = p + de.size();
    }
    out.append(texto, pos, std::string::npos);
    return out;
}

std::string _preparar_html(std::string html, std::string_view logo, std::string_view mapa) {
    return _reemplazar_todo(_reemplazar_todo(std::move(html), "__IMG_LOGO__", logo), "__IMG_MAP__",
                            mapa);
}

}  // namespace velarix
