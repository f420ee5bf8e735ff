#include "api/ruta_completar_mh.h"

#include <stdexcept>

#include "engine/fijado.h"
#include "engine/base64.h"
#include "pdfread/llave.h"
#include "pdfread/qr.h"

namespace velarix {

namespace {

constexpr size_t MAX_ARCHIVOS_LLAVE = 200;

std::string texto_de(const ordered_json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

ordered_json item_en_blanco(const std::string& nombre) {
    return ordered_json{{"nombre", nombre},
                        {"codigoGen", ""},
                        {"numControl", ""},
                        {"fechas", ordered_json::array()},
                        {"via", ""}};
}

ordered_json llave_de_archivo(const ordered_json& it) {
    const std::string nombre = _fijado(it, "nombre") ? texto_de(it["nombre"]) : "archivo";
    try {
        std::optional<std::string> datos = _fijado(it, "datos")
                                               ? _datos_de_archivo(it["datos"])
                                               : std::optional<std::string>(std::string());
        if (!datos) return item_en_blanco(nombre);
        const bool es_pdf = _extension(nombre) == ".pdf";
        LlaveDocumento llave;
        std::string numctrl;
        if (es_pdf) {
            llave = _llave_desde_pdf(*datos, nombre).llave;
            numctrl = _numctrl_desde_pdf(*datos);
        } else {
            llave = _llave_desde_imagen(*datos);
        }
        ordered_json item{{"nombre", nombre},
                          {"codigoGen", llave.codigo.value_or("")},
                          {"numControl", numctrl},
                          {"fechas", llave.fechas},
                          {"via", llave.via}};
        if (es_pdf) {
            std::string png = _pdf_pagina_png(*datos, 2, 0);
            if (!png.empty()) item["pngPagina"] = "data:image/png;base64," + _b64_codificar(png);
        }
        return item;
    } catch (...) {
        return item_en_blanco(nombre);
    }
}

ordered_json llaves(const ordered_json& archivos) {
    if (!archivos.is_array())
        throw std::runtime_error("archivos debe ser una lista, no " +
                                 std::string(archivos.type_name()));
    ordered_json r = ordered_json::array();
    size_t n = std::min(archivos.size(), MAX_ARCHIVOS_LLAVE);
    for (size_t i = 0; i < n; ++i) {
        const ordered_json& it = archivos[i];
        if (!it.is_object())
            throw std::runtime_error("cada archivo debe ser un objeto, no " +
                                     std::string(it.type_name()));
        r.push_back(llave_de_archivo(it));
    }
    return r;
}

}  // namespace

std::optional<std::string> _datos_de_archivo(const ordered_json& datos) {
    if (!datos.is_string()) return std::nullopt;
    return _b64_data_url(datos.get_ref<const std::string&>());
}

std::string _extension(std::string_view nombre) {
    size_t barra = nombre.find_last_of("/\\");
    std::string_view comp = barra == std::string_view::npos ? nombre : nombre.substr(barra + 1);
    size_t punto = comp.rfind('.');
    if (punto == std::string_view::npos) return {};
    if (comp.find_first_not_of('.') == std::string_view::npos ||
        comp.find_first_not_of('.') > punto)
        return {};
    std::string ext(comp.substr(punto));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

Respuesta ruta_completar_mh(const std::string& cuerpo) {
    try {
        const ordered_json peticion = _cuerpo_json(cuerpo, true);
        const ordered_json& d = _objeto(peticion);
        const ordered_json archivos =
            _fijado(d, "archivos") ? d["archivos"] : ordered_json::array();
        if (_fijado(d, "codigoGen") && _fijado(d, "fecha"))
            throw std::runtime_error(
                "la consulta manual a Hacienda no esta disponible en esta version");
        if (_fijado(d, "soloLlave")) return _json(ordered_json{{"llaves", llaves(archivos)}});
        throw std::runtime_error(
            "la recuperacion de documentos en Hacienda no esta disponible en esta version");
    } catch (const std::exception& e) {
        return _json(ordered_json{{"error", e.what()}}, 500);
    } catch (...) {
        return _json(ordered_json{{"error", "fallo inesperado"}}, 500);
    }
}

}  // namespace velarix
