// The embedded page, prepared once for the life of the process.
#include "api/ciclo_vida_pagina.h"

#include "engine/pagina.h"
#include "engine/recursos.h"

namespace velarix {

const std::string& HTML_APP() {
    static const std::string pagina = [] {
        const std::string logo = "data:image/png;base64," + std::string(IMG_LOGO_B64);
        const std::string mapa = "data:image/jpeg;base64," + std::string(IMG_MAPA_B64);
        return _preparar_html(std::string(PAGINA_HTML), logo, mapa);
    }();
    return pagina;
}

}  // namespace velarix
