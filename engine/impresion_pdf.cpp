#include "engine/impresion_pdf.h"

#include "engine/codificacion_url.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/archivos.h"
#include "platform/navegador.h"
#include "platform/subprocesos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* CSP =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; img-src data:; font-src data:\">";

char baja(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool empieza_sin_caso(std::string_view s, std::size_t i, std::string_view p) {
    if (i + p.size() > s.size()) return false;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (baja(s[i + k]) != p[k]) return false;
    return true;
}

// Where the head's start tag ends, npos when the document has none.
std::size_t fin_de_head(std::string_view h) {
    for (std::size_t i = h.find('<'); i != std::string_view::npos; i = h.find('<', i + 1)) {
        if (!empieza_sin_caso(h, i, "<head")) continue;
        const std::size_t j = i + 5;
        if (j < h.size() && (h[j] == '>' || h[j] == ' ' || h[j] == '\t' || h[j] == '\n' ||
                             h[j] == '\r' || h[j] == '\f' || h[j] == '/')) {
            const std::size_t cierre = h.find('>', j);
            return cierre == std::string_view::npos ? std::string_view::npos : cierre + 1;
        }
    }
    return std::string_view::npos;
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
    std::size_t en = fin_de_head(html);
    if (en == std::string_view::npos) {
        // No head: the policy goes first, after a doctype, where the parser opens the head.
        en = 0;
        std::size_t i = 0;
        while (i < html.size() && (html[i] == ' ' || html[i] == '\n' || html[i] == '\r' ||
                                   html[i] == '\t' || html[i] == '\f'))
            ++i;
        if (empieza_sin_caso(html, i, "<!doctype")) {
            const std::size_t cierre = html.find('>', i);
            if (cierre != std::string_view::npos) en = cierre + 1;
        }
    }
    std::string r;
    r.reserve(html.size() + 160);
    r.append(html.substr(0, en));
    r.append(CSP);
    r.append(html.substr(en));
    return r;
}

bool _es_pdf(std::string_view b) {
    if (b.size() <= 200 || b.substr(0, 5) != "%PDF-") return false;
    const std::size_t desde = b.size() > 1024 ? b.size() - 1024 : 0;
    return b.find("%%EOF", desde) != std::string_view::npos;
}

std::optional<std::string> _imprimir_pdf(const std::string& html, const std::string& exe,
                                         double segundos) {
    std::string plantilla = (fs::temp_directory_path() / "velarix_pdf_XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr)
        throw std::runtime_error("no se pudo crear la carpeta temporal de impresión");
    const fs::path tmp = plantilla;
    struct Limpieza {
        fs::path ruta;
        ~Limpieza() {
            std::error_code ec;
            fs::remove_all(ruta, ec);
        }
    } limpieza{tmp};
    const fs::path html_p = tmp / "libro.html", pdf_p = tmp / "libro.pdf", perfil = tmp / "prof";
    if (!_escribir_archivo_nuevo(html_p.string(), _html_con_csp(html)))
        throw std::runtime_error("no se pudo escribir el HTML del libro");
    std::vector<std::string> base = {"--disable-gpu", "--no-first-run",
                                     "--no-default-browser-check", "--disable-extensions",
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

}  // namespace velarix
