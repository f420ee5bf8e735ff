// Build-time tool: assembles the page from web/ and writes it and the served libraries into one
// C++ source as their bytes, the two images as base64 text (they go into the page as data
// URLs), plus the assembled page for the page tests. Any failed or short write fails the build.
//
// Page assembly: in web/index.html every <link rel="stylesheet" href="X"> whose X is a path
// relative to web/ is replaced by the file's content inline, and the one <script src="pagina.js">
// by the page's modules as the build bundled them from web/pagina.js (the bundle is an argument).
// The page's policy lets only its own inline scripts run: the SHA-256 of the bundle's script
// element and of each script the page writes into a window of its own (the files given after
// the page) are written beside the page as the policy's script sources.
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw std::runtime_error("no se puede leer " + p.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

static std::string base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v =
            (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += t[v >> 18 & 63];
        out += t[v >> 12 & 63];
        out += t[v >> 6 & 63];
        out += t[v & 63];
    }
    if (i < in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        if (i + 1 < in.size()) v |= (unsigned char)in[i + 1] << 8;
        out += t[v >> 18 & 63];
        out += t[v >> 12 & 63];
        out += i + 1 < in.size() ? t[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// The source a Content-Security-Policy names a script by: 'sha256-' and the base64 digest.
static std::string fuente_hash(const std::string& guion) {
    unsigned char digesto[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_Digest(guion.data(), guion.size(), digesto, &largo, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("no se pudo calcular el SHA-256 de un guion");
    return "'sha256-" + base64(std::string(reinterpret_cast<const char*>(digesto), largo)) + "'";
}

// The policy's sources for every inline script element of the assembled page.
static std::string fuentes_en_linea(const std::string& pagina) {
    const std::string abre = "<script>", cierra = "</script>";
    std::string fuentes;
    for (size_t a = pagina.find(abre); a != std::string::npos; a = pagina.find(abre, a)) {
        a += abre.size();
        const size_t b = pagina.find(cierra, a);
        if (b == std::string::npos) throw std::runtime_error("guion sin cerrar en la pagina");
        fuentes += (fuentes.empty() ? "" : " ") + fuente_hash(pagina.substr(a, b - a));
        a = b;
    }
    return fuentes;
}

static bool es_relativa(const std::string& ruta) {
    return !ruta.empty() && ruta[0] != '/' && ruta.find("://") == std::string::npos &&
           ruta.rfind("data:", 0) != 0;
}

static std::string atributo(const std::string& etiqueta, const std::string& nombre) {
    auto p = etiqueta.find(nombre + "=\"");
    if (p == std::string::npos) return "";
    p += nombre.size() + 2;
    auto q = etiqueta.find('"', p);
    return q == std::string::npos ? "" : etiqueta.substr(p, q - p);
}

// Replaces every "<!-- incluir: path -->" by the markup of that file (relative to web/), so
// that each panel's markup can live beside its scripts.
static std::string incluir(const fs::path& web, std::string html, int nivel = 0) {
    if (nivel > 4) throw std::runtime_error("inclusiones demasiado anidadas");
    const std::string marca = "<!-- incluir:";
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t a = html.find(marca, pos);
        if (a == std::string::npos) break;
        size_t b = html.find("-->", a);
        if (b == std::string::npos) throw std::runtime_error("inclusion sin cerrar");
        std::string ruta = html.substr(a + marca.size(), b - a - marca.size());
        ruta.erase(0, ruta.find_first_not_of(" \t"));
        ruta.erase(ruta.find_last_not_of(" \t") + 1);
        out.append(html, pos, a - pos);
        out += incluir(web, leer(web / ruta), nivel + 1);
        pos = b + 3;
    }
    out.append(html, pos, std::string::npos);
    return out;
}

// Replaces relative style sheets by their inline content and the page's script by its bundle;
// any other relative script is an error (the modules reach the page only through the bundle).
static std::string ensamblar(const fs::path& web, const fs::path& guion) {
    std::string html = incluir(web, leer(web / "index.html"));
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t a = html.find('<', pos);
        if (a == std::string::npos) break;
        bool es_script = html.compare(a, 8, "<script ") == 0;
        bool es_link = html.compare(a, 6, "<link ") == 0;
        if (!es_script && !es_link) {
            out.append(html, pos, a + 1 - pos);
            pos = a + 1;
            continue;
        }
        size_t b = html.find('>', a);
        if (b == std::string::npos) break;
        std::string etiqueta = html.substr(a, b + 1 - a);
        if (es_script) {
            std::string src = atributo(etiqueta, "src");
            const std::string cierre = "</script>";
            if (es_relativa(src) && html.compare(b + 1, cierre.size(), cierre) == 0) {
                if (src != "pagina.js")
                    throw std::runtime_error("guion suelto en la pagina: " + src);
                std::string codigo = leer(guion);
                if (codigo.find("</script") != std::string::npos)
                    throw std::runtime_error(src + " contiene </script");
                out.append(html, pos, a - pos);
                out += "<script>\n/* " + src + " */\n" + codigo + "\n</script>";
                pos = b + 1 + cierre.size();
                continue;
            }
        } else if (atributo(etiqueta, "rel") == "stylesheet") {
            std::string href = atributo(etiqueta, "href");
            if (es_relativa(href)) {
                out.append(html, pos, a - pos);
                out += "<style>\n" + leer(web / href) + "\n</style>";
                pos = b + 1;
                continue;
            }
        }
        out.append(html, pos, b + 1 - pos);
        pos = b + 1;
    }
    out.append(html, pos, std::string::npos);
    return out;
}

// A string literal of any bytes: printable ASCII as itself, every other byte, the quote, the
// backslash and "?" (no trigraph can form) as a three-digit octal escape, which no following
// digit can extend. The length is given, so that NUL bytes count.
static void literal(std::ostream& o, const std::string& nombre, const std::string& bytes) {
    o << "const std::string_view " << nombre << "{\n    \"";
    size_t columna = 0;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            o << static_cast<char>(c);
            ++columna;
        } else {
            const char oct[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                static_cast<char>('0' + ((c >> 3) & 7)),
                                static_cast<char>('0' + (c & 7)), '\0'};
            o << oct;
            columna += 4;
        }
        if (columna >= 4000) {
            o << "\"\n    \"";
            columna = 0;
        }
    }
    o << "\",\n    " << bytes.size() << "};\n\n";
}

// Writes a whole file; a failed or short write is an error.
static void escribir(const fs::path& p, const std::string& contenido) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("no se puede escribir " + p.string());
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    f.close();
    if (!f || fs::file_size(p) != contenido.size())
        throw std::runtime_error("escritura incompleta de " + p.string());
}

static std::string opcional(const fs::path& p) { return fs::exists(p) ? leer(p) : std::string(); }

int main(int argc, char** argv) {
    // "--pagina WEB GUION.js PAGINA.html" assembles only a page (the page tests' one, whose
    // bundle also hands them the modules).
    if (argc == 5 && std::string(argv[1]) == "--pagina") {
        try {
            escribir(argv[4], ensamblar(argv[2], argv[3]));
        } catch (const std::exception& e) {
            std::cerr << "embed_assets: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc < 6) {
        std::cerr << "uso: embed_assets WEB GUION.js NODE_MODULES SALIDA.cpp PAGINA.html "
                     "[GUION_VENTANA ...]\n"
                     "     embed_assets --pagina WEB GUION.js PAGINA.html\n";
        return 2;
    }
    try {
        const fs::path web = argv[1], guion = argv[2], nm = argv[3];
        const fs::path salida_cpp = argv[4], salida_pagina = argv[5];
        std::string pagina = ensamblar(web, guion);
        fs::create_directories(salida_cpp.parent_path());
        escribir(salida_pagina, pagina);

        struct Lib {
            std::string ruta, tipo;
            fs::path archivo;
        };
        std::vector<Lib> iconos = {
            {"/lib/tabler-icons.min.css", "text/css; charset=utf-8",
             nm / "@tabler/icons-webfont/tabler-icons.min.css"},
            {"/lib/fonts/tabler-icons.woff2", "font/woff2",
             nm / "@tabler/icons-webfont/fonts/tabler-icons.woff2"},
            {"/lib/fonts/tabler-icons.woff", "font/woff",
             nm / "@tabler/icons-webfont/fonts/tabler-icons.woff"},
        };

        std::ostringstream o;
        o << "// Generated by tools/embed_assets.cpp from web/ and node_modules/. Do not edit.\n"
          << "#include \"engine/recursos.h\"\n\nnamespace velarix {\n\n";
        literal(o, "PAGINA_HTML", pagina);
        std::string fuentes = fuentes_en_linea(pagina);
        for (int i = 6; i < argc; ++i) fuentes += " " + fuente_hash(leer(argv[i]));
        literal(o, "GUIONES_PAGINA", fuentes);
        literal(o, "IMG_LOGO_B64", base64(opcional(web / "img/logo.png")));
        literal(o, "IMG_MAPA_B64", base64(opcional(web / "img/mapa.jpg")));
        literal(o, "LIB_XLSX", leer(nm / "xlsx-js-style/dist/xlsx.min.js"));
        literal(o, "LIB_JSZIP", leer(nm / "jszip/dist/jszip.min.js"));
        o << "namespace {\n\n";
        for (size_t i = 0; i < iconos.size(); ++i)
            literal(o, "ICONOS_" + std::to_string(i), leer(iconos[i].archivo));
        o << "}  // namespace\n\n"
          << "const std::vector<RecursoLib>& LIB_ICONOS() {\n    static const "
             "std::vector<RecursoLib> v = {\n";
        for (size_t i = 0; i < iconos.size(); ++i)
            o << "        {\"" << iconos[i].ruta << "\", \"" << iconos[i].tipo << "\", ICONOS_" << i
              << "},\n";
        o << "    };\n    return v;\n}\n\n}  // namespace velarix\n";

        escribir(salida_cpp, o.str());
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
