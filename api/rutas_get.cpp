#include "api/rutas_get.h"

#include <mutex>
#include <vector>

#include "api/ruta_ms.h"
#include "api/rutas_archivos.h"
#include "api/ruta_validar_mh.h"
#include "api/ciclo_vida_pagina.h"
#include "documents/busqueda.h"
#include "engine/claves_json.h"
#include "engine/pagina.h"
#include "engine/recursos.h"
#include "engine/estado.h"

namespace velarix {

namespace {

constexpr const char* CACHE_LIBRERIA = "public, max-age=31536000";

// In dispatch order. A route of another area is one row here, named by its own header.
const std::vector<FilaGet>& tabla_get() {
    static const std::vector<FilaGet> t = {
        {Coincide::exacta, "/", {}, _ruta_pagina},
        {Coincide::exacta, "/index.html", {}, _ruta_pagina},
        {Coincide::exacta, "/lib/xlsx-js-style.js", {}, _ruta_libreria},
        {Coincide::exacta, "/lib/jszip.js", {}, _ruta_libreria},
        {Coincide::exacta, "/lib/tabler-icons.min.css", {}, _ruta_iconos},
        {Coincide::exacta, "/lib/fonts/tabler-icons.woff2", {}, _ruta_iconos},
        {Coincide::exacta, "/lib/fonts/tabler-icons.woff", {}, _ruta_iconos},
        {Coincide::exacta, "/oauth/callback", {}, ruta_oauth_callback},
        {Coincide::exacta, "/oauth/microsoft/callback", {}, ruta_oauth_callback},
        {Coincide::exacta, "/api/cerrar-ventana", {}, _ruta_cerrar_ventana_get},
        {Coincide::exacta, "/api/ping", {}, _ruta_ping},
        {Coincide::exacta, "/api/ms/result", {}, ruta_ms_result},
        {Coincide::exacta, "/api/status", {}, _ruta_status},
        {Coincide::exacta, "/api/docs", {}, _ruta_docs},
        {Coincide::prefijo, "/api/json/", "/api/json/todos", por_ruta(ruta_json_doc)},
        {Coincide::exacta, "/api/json/todos", {}, por_ruta(ruta_json_todos)},
        {Coincide::exacta, "/api/pdf/todos", {}, por_ruta(ruta_pdf_todos)},
        {Coincide::prefijo, "/api/pdfview/", {}, por_ruta(ruta_pdf_ver)},
        {Coincide::prefijo, "/api/pdf/", "/api/pdf/todos", por_ruta(ruta_pdf_doc)},
        {Coincide::exacta,
         "/api/validar_mh",
         {},
         [](const Peticion& p) { return ruta_validar_mh(p.cuerpo()); }},
    };
    return t;
}

bool coincide(const FilaGet& f, const std::string& ruta) {
    if (f.modo == Coincide::exacta) return ruta == f.ruta;
    return ruta.compare(0, f.ruta.size(), f.ruta) == 0 && ruta != f.excepto;
}

Respuesta ok() { return _json({{"ok", true}}); }

long long cuenta(const std::vector<ordered_json>& docs, const char* clave) {
    long long n = 0;
    for (const auto& d : docs) {
        auto it = d.find(clave);
        if (it != d.end() && it->is_boolean() && it->get<bool>()) ++n;
    }
    return n;
}

// The issuer of an excluded-subject invoice, which its own JSON names and the record does not
// (there the subject who sells is the supplier): the list leaves the JSON out, and the page
// tells whose invoice it is by its issuer. Null for any other record.
ordered_json emisor_sujeto_excluido(const ordered_json& d) {
    const ordered_json* tipo = _clave(d, "tipoDte");
    const ordered_json* se = _clave(d, "esSujetoExcluido");
    const bool es14 = (tipo && tipo->is_string() && tipo->get_ref<const std::string&>() == "14") ||
                      (se && se->is_boolean() && se->get<bool>());
    const ordered_json* j = es14 ? _clave(d, "jsonData") : nullptr;
    if (!j || !(j->is_object() || j->is_array())) return nullptr;
    const ordered_json* w = _buscar_identificacion(*j);
    const ordered_json* em = w ? _clave(*w, "emisor") : nullptr;
    if (!em || !em->is_object()) return nullptr;
    ordered_json r = ordered_json::object();
    for (const char* k : {"nit", "nrc", "numDocumento", "nombre", "nombreComercial"})
        if (const ordered_json* v = _clave(*em, k); v && v->is_string()) r[k] = *v;
    return r.empty() ? ordered_json(nullptr) : r;
}

long long cuenta_retenciones(const std::vector<ordered_json>& docs) {
    long long n = 0;
    for (const auto& d : docs) {
        auto it = d.find("retencion");
        if (it != d.end() && it->is_number() && it->get<double>() > 0) ++n;
    }
    return n;
}

}  // namespace

std::function<Respuesta(const Peticion&)> por_ruta(Respuesta (*f)(const std::string&)) {
    return [f](const Peticion& p) { return f(p.ruta); };
}

Respuesta do_GET(const Peticion& p) {
    for (const auto& f : tabla_get())
        if (coincide(f, p.ruta)) return f.ruta_get(p);
    return _vacia(404);
}

const std::string& _opciones_meses() {
    static const std::string t = [] {
        static const char* const nombres[] = {"Enero",      "Febrero", "Marzo",     "Abril",
                                              "Mayo",       "Junio",   "Julio",     "Agosto",
                                              "Septiembre", "Octubre", "Noviembre", "Diciembre"};
        std::string s;
        for (int m = 1; m <= 12; ++m) {
            char v[3] = {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), 0};
            s += std::string("<option value=\"") + v + "\">" + nombres[m - 1] + "</option>";
        }
        return s;
    }();
    return t;
}

// The page runs only its own scripts: its inline ones (the bundle and the print window's) by
// the hashes the build took of them and the libraries of the engine's own origin, so no
// injected markup, inline handler or eval runs; and no other site may frame it.
static const std::string& politica_pagina() {
    static const std::string p = "default-src 'self'; script-src 'self' " +
                                 std::string(GUIONES_PAGINA) +
                                 "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                                 "font-src 'self' data:; connect-src 'self'; "
                                 "frame-src 'self' blob: data:; object-src 'none'; "
                                 "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
    return p;
}

Respuesta _ruta_pagina(const Peticion&) {
    Respuesta r;
    r.cuerpo = _reemplazar_todo(HTML_APP(), ">MESES<", ">" + _opciones_meses() + "<");
    r.cabeceras = {{"Content-Type", "text/html; charset=utf-8"},
                   {"Content-Length", std::to_string(r.cuerpo.size())},
                   {"Cache-Control", "no-store, no-cache, must-revalidate, max-age=0"},
                   {"Pragma", "no-cache"},
                   {"Expires", "0"},
                   {"Content-Security-Policy", politica_pagina()}};
    return r;
}

// The embedded bytes as they are: nothing is decoded per request.
static Respuesta libreria(std::string_view bytes, std::string_view tipo) {
    if (bytes.empty()) return _vacia(500);
    Respuesta r;
    r.cabeceras = {{"Content-Type", std::string(tipo)},
                   {"Content-Length", std::to_string(bytes.size())},
                   {"Cache-Control", CACHE_LIBRERIA}};
    r.cuerpo = std::string(bytes);
    return r;
}

Respuesta _ruta_libreria(const Peticion& p) {
    const bool xlsx = p.ruta.find("xlsx") != std::string::npos;
    return libreria(xlsx ? LIB_XLSX : LIB_JSZIP, "application/javascript; charset=utf-8");
}

Respuesta _ruta_iconos(const Peticion& p) {
    for (const auto& rec : LIB_ICONOS())
        if (rec.ruta == p.ruta) return libreria(rec.bytes, rec.tipo);
    return _vacia(404);
}

// Another site's page could reach the two clock routes with a plain link or image: start the
// shutdown clock, or cancel a pending close notice and keep the engine alive past its window.
static bool de_otro_sitio(const Peticion& p) {
    return p.cabecera("Sec-Fetch-Site") == "cross-site";
}

Respuesta _ruta_cerrar_ventana_get(const Peticion& p) {
    if (de_otro_sitio(p)) return _vacia(403);
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.cierre_pedido = ahora();
    }
    return ok();
}

Respuesta _ruta_ping(const Peticion& p) {
    if (de_otro_sitio(p)) return _vacia(403);
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.last_ping = ahora();
    }
    return ok();
}

Respuesta _ruta_status(const Peticion&) {
    ordered_json r;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        const auto& log = STATE.descarga_log;
        const size_t desde = log.size() > 120 ? log.size() - 120 : 0;
        r["activo"] = STATE.descarga_activa;
        r["log"] = ordered_json(
            std::vector<std::string>(log.begin() + static_cast<long>(desde), log.end()));
        r["progreso"] = STATE.descarga_progreso;
        r["total"] = STATE.descarga_total;
        r["msg"] = STATE.descarga_msg;
        r["docs_count"] = STATE.docs.size();
        r["json_count"] = cuenta(STATE.docs, "tieneJSON");
        r["pdf_count"] = cuenta(STATE.docs, "tienePDF");
        r["ret_count"] = cuenta_retenciones(STATE.docs);
        r["cuentas_fallidas"] = ordered_json(STATE.descarga_fallos);
        r["archivos_ilegibles"] = STATE.descarga_ilegibles;
        r["correos_con_error"] = STATE.descarga_correos_error;
        r["detenido"] = STATE.stop_flag;
    }
    return _json(r);
}

Respuesta _ruta_docs(const Peticion&) {
    ordered_json r;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        ordered_json lista = ordered_json::array();
        for (const auto& d : STATE.docs) {
            ordered_json copia = ordered_json::object();
            if (d.is_object())
                for (auto it = d.begin(); it != d.end(); ++it)
                    if (it.key() != "jsonData" && it.key() != "pdfData")
                        copia[it.key()] = it.value();
            if (ordered_json em = emisor_sujeto_excluido(d); !em.is_null())
                copia["emisorDTE"] = std::move(em);
            lista.push_back(std::move(copia));
        }
        r["docs"] = std::move(lista);
        r["total"] = STATE.docs.size();
        r["json_count"] = cuenta(STATE.docs, "tieneJSON");
        r["pdf_count"] = cuenta(STATE.docs, "tienePDF");
        r["ret_count"] = cuenta_retenciones(STATE.docs);
        // The documents this run's invalidation events annulled have left the list; the page
        // still holds the ones it imported before and marks them from these codes, each with
        // the issuer whose document it annuls.
        if (!STATE.codigos_invalidados.empty()) {
            ordered_json inv = ordered_json::array();
            for (const auto& c : STATE.codigos_invalidados)
                inv.push_back({{"codigo", c.codigo}, {"nit", c.nit}});
            r["invalidados"] = std::move(inv);
        }
    }
    return _json(r);
}

}  // namespace velarix
