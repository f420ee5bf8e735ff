// The page the engine serves.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

// The page text with every "__IMG_LOGO__" replaced by logo and then every "__IMG_MAP__" by mapa.
std::string _preparar_html(std::string html, std::string_view logo, std::string_view mapa);

// Every occurrence of de in texto replaced by a.
std::string _reemplazar_todo(std::string texto, std::string_view de, std::string_view a);

}  // namespace velarix
