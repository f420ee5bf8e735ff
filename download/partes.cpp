#include "download/partes.h"

#include "download/mime.h"
#include "download/texto_correo.h"

namespace velarix {

namespace {

void arbol(GMimeObject* p, const VisitaParte& visita, int nivel) {
    if (!p || nivel > PROFUNDIDAD_MIME) return;
    visita(p);
    switch (_clase_parte(p)) {
        case ClaseParte::multiparte:
            for (int i = 0, n = _num_subpartes(p); i < n; ++i)
                arbol(_subparte(p, i), visita, nivel + 1);
            break;
        case ClaseParte::mensaje:
            arbol(_parte_raiz(_mensaje_adjunto(p)), visita, nivel + 1);
            break;
        case ClaseParte::hoja:
            break;
    }
}

bool es_correo_adjunto(GMimeObject* p) {
    const std::string ct = _tipo_contenido(p);
    if (ct == "message/rfc822" || ct == "application/vnd.ms-outlook") return true;
    const std::string fn = _minusculas_unicode(_nombre_de_parte(p));
    auto termina = [&](const char* e) {
        return fn.size() >= 4 && fn.compare(fn.size() - 4, 4, e) == 0;
    };
    return termina(".eml") || termina(".msg");
}

void anidado(GMimeObject* p, const VisitaParte& visita, int prof, int nivel) {
    if (!p || nivel > PROFUNDIDAD_MIME) return;
    visita(p);
    if (_clase_parte(p) == ClaseParte::multiparte) {
        for (int i = 0, n = _num_subpartes(p); i < n; ++i)
            anidado(_subparte(p, i), visita, prof, nivel + 1);
        return;
    }
    if (!es_correo_adjunto(p)) return;
    if (GMimeMessage* dentro = _mensaje_adjunto(p)) {
        _partes_con_anidados(dentro, visita, prof + 1);
        return;
    }
    if (prof + 1 > PROFUNDIDAD_ANIDADOS) return;
    const std::string bytes = _contenido_decodificado(p);
    if (bytes.empty()) return;
    MensajeMime m = _parsear_mensaje(bytes);
    if (m) _partes_con_anidados(m.get(), visita, prof + 1);
}

}  // namespace

void _recorrer_arbol(GMimeMessage* msg, const VisitaParte& visita) {
    arbol(_parte_raiz(msg), visita, 0);
}

void _partes_con_anidados(GMimeMessage* mensaje, const VisitaParte& visita, int prof) {
    if (prof > PROFUNDIDAD_ANIDADOS || !mensaje) return;
    anidado(_parte_raiz(mensaje), visita, prof, 0);
}

}  // namespace velarix
