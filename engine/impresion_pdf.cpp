#include "engine/impresion_pdf.h"

#include "engine/codificacion_url.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/archivos.h"
#include "platform/navegador.h"
#include "platform/procesos.h"
#include "platform/subprocesos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

// Goes before any byte of the submitted document, so that nothing in it (a script or a frame
// ahead of its head, a "<head" inside a comment or a title) comes before the policy. The
// doctype keeps the print in standards mode; the document's own doctype, coming later, is
// then ignored by the parser.
constexpr const char* POLITICA =
    "<!DOCTYPE html><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
    "content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:\">";

// The print profile's preferences: scripts off for every page, whatever the document holds.
constexpr const char* PREFERENCIAS_SIN_SCRIPTS =
    "{\"profile\":{\"default_content_setting_values\":{\"javascript\":2}}}";

const char* const PREFIJOS[] = {PREFIJO_IMPRESION, PREFIJO_NAVEGADOR_IMPRESION};

// A print folder whose name carries no engine id is left by an older engine; one untouched
// this long is no print in progress (a print lasts two runs of 45 s at most).
constexpr auto VEJEZ_SIN_DUENO = std::chrono::minutes(10);

// One print at a time: each headless browser takes about a gigabyte, and several at once
// only slowed each other down until all of them ran out of time.
std::mutex turno_impresion;

// The engine id in a print folder's name (the prefix, "<id>_XXXXXX"), 0 when it has none.
long duenio_de(const std::string& nombre, std::string_view prefijo) {
    const std::size_t desde = prefijo.size();
    std::size_t i = desde;
    long pid = 0;
    while (i < nombre.size() && nombre[i] >= '0' && nombre[i] <= '9' && pid < 100000000)
        pid = pid * 10 + (nombre[i++] - '0');
    return i > desde && i < nombre.size() && nombre[i] == '_' ? pid : 0;
}

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw std::runtime_error("no se pudo abrir el PDF impreso");
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) throw std::runtime_error("no se pudo leer el PDF impreso");
    return s.str();
}

}  // namespace

std::string _url_archivo(const std::string& ruta) {
    return "file://" + _codificar_pct(ruta, "-._~/");
}

std::string _html_con_csp(std::string_view html) {
    std::string r(POLITICA);
    r.append(html);
    return r;
}

bool _es_pdf(std::string_view b) {
    if (b.size() <= 200 || b.substr(0, 5) != "%PDF-") return false;
    const std::size_t desde = b.size() > 1024 ? b.size() - 1024 : 0;
    return b.find("%%EOF", desde) != std::string_view::npos;
}

std::string _crear_carpeta_impresion(const char* prefijo) {
    // mkdtemp makes the folder readable by its owner only (0700).
    std::string plantilla =
        (fs::temp_directory_path() / (prefijo + std::to_string(_id_proceso()) + "_XXXXXX"))
            .string();
    if (::mkdtemp(plantilla.data()) == nullptr)
        throw std::runtime_error("no se pudo crear la carpeta temporal de impresión");
    return plantilla;
}

void _escribir_html_libro(const std::string& ruta, std::string_view html) {
    if (!_escribir_archivo_nuevo(ruta, _html_con_csp(html)))
        throw std::runtime_error("no se pudo escribir el HTML del libro");
}

void _preparar_perfil_impresion(const std::string& perfil) {
    std::error_code ec;
    fs::create_directories(fs::path(perfil) / "Default", ec);
    if (ec || !_escribir_archivo_nuevo((fs::path(perfil) / "Default" / "Preferences").string(),
                                       PREFERENCIAS_SIN_SCRIPTS))
        throw std::runtime_error("no se pudo preparar el perfil del navegador de impresión");
}

CarpetaImpresion::~CarpetaImpresion() {
    std::error_code ec;
    if (!ruta.empty()) fs::remove_all(ruta, ec);
}

std::optional<std::string> _imprimir_pdf(const std::string& html, const std::string& exe,
                                         double segundos) {
    std::lock_guard<std::mutex> turno(turno_impresion);
    const CarpetaImpresion carpeta{_crear_carpeta_impresion(PREFIJO_IMPRESION)};
    const fs::path tmp = carpeta.ruta;
    const fs::path html_p = tmp / "libro.html", pdf_p = tmp / "libro.pdf", perfil = tmp / "prof";
    _escribir_html_libro(html_p.string(), html);
    _preparar_perfil_impresion(perfil.string());
    std::vector<std::string> base = {"--disable-gpu",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-extensions",
                                     "--user-data-dir=" + perfil.string(),
                                     "--no-pdf-header-footer",
                                     "--print-to-pdf=" + pdf_p.string()};
    for (const auto& extra : _argumentos_navegador_sistema()) base.push_back(extra);
    base.push_back(_url_archivo(html_p.string()));
    for (const char* modo : {"--headless=new", "--headless"}) {
        std::vector<std::string> args = {modo};
        args.insert(args.end(), base.begin(), base.end());
        const long pid = _iniciar_en_grupo(exe, args);
        if (pid > 0) {
            _esperar_hijo(pid, segundos);
            // Whatever the browser left running goes before its folder does.
            _terminar_grupo(pid);
        }
        std::error_code ec;
        if (fs::is_regular_file(pdf_p, ec) && fs::file_size(pdf_p, ec) > 200) {
            std::string bytes = leer(pdf_p);
            if (_es_pdf(bytes)) return bytes;
        }
        fs::remove(pdf_p, ec);
    }
    return std::nullopt;
}

void _borrar_impresiones_viejas() {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return;
    const auto ahora = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(tmp, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        const char* prefijo = nullptr;
        for (const char* p : PREFIJOS)
            if (nombre.rfind(p, 0) == 0) prefijo = p;
        if (!prefijo) continue;
        std::error_code e2;
        if (!fs::is_directory(it->symlink_status(e2))) continue;
        const long duenio = duenio_de(nombre, prefijo);
        bool viejo;
        if (duenio > 0) {
            viejo = duenio == _id_proceso() || !_proceso_existe(duenio);
        } else {
            const auto cambio = fs::last_write_time(it->path(), e2);
            viejo = !e2 && ahora - cambio > VEJEZ_SIN_DUENO;
        }
        if (viejo) fs::remove_all(it->path(), e2);
    }
}

}  // namespace velarix
