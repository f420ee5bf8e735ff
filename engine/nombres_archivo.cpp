/*
 * Turns names from outside into usable file and archive entry names, working on strings alone
 * without touching the disk. The functions are independent steps that a caller combines. Replacing
 * characters or dropping segments can make two different names equal, so _nombres_unicos has to
 * run after the others.
 */
#include "engine/nombres_archivo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "engine/texto.h"

namespace velarix {

std::string_view _nombre_base(std::string_view ruta) {
    const size_t p = ruta.find_last_of("/\\");
    return p == std::string_view::npos ? ruta : ruta.substr(p + 1);
}

std::string _extension_archivo(std::string_view ruta) {
    const std::string_view base = _nombre_base(ruta);
    const size_t punto = base.rfind('.');
    // The last dot counts only if some other character stands before it. In "..pdf" the first
    // non-dot is at 2 and the last dot at 1, so there is no extension; in "a.pdf" they are at 0
    // and 1.
    if (punto == std::string_view::npos || base.find_first_not_of('.') >= punto) return {};
    std::string ext(base.substr(punto));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::string _nombre_sin_reservados(std::string s, bool tambien_control) {
    for (auto& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        // strchr also finds the terminator of its list, so a NUL byte would match; it is excluded
        // here and left to the control character branch.
        if (std::strchr("<>:/\\|?*\"", c) != nullptr && c != '\0')
            c = '_';
        else if (tambien_control && u < 0x20)
            c = '_';
    }
    return s;
}

std::string _nombre_ascii_seguro(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out +=
                (std::isalnum(c) || c == '.' || c == '_' || c == '-') ? static_cast<char>(c) : '_';
            ++i;
        } else {
            out += '_';
            // Moves i past the whole character, so a two-byte "ñ" yields one "_" and not two.
            _siguiente_cp(s, i);
        }
    }
    return out;
}

std::string _ruta_zip_segura(const std::string& ruta) {
    std::string limpia = ruta;
    std::replace(limpia.begin(), limpia.end(), '\\', '_');
    std::string out;
    size_t inicio = 0;
    // Ends because the last segment sets fin to the size and inicio one beyond it. "/a/../b/"
    // gives "a/b".
    while (inicio <= limpia.size()) {
        size_t fin = limpia.find('/', inicio);
        if (fin == std::string::npos) fin = limpia.size();
        std::string parte = limpia.substr(inicio, fin - inicio);
        if (!parte.empty() && parte != "." && parte != "..") {
            if (!out.empty()) out += '/';
            out += parte;
        }
        inicio = fin + 1;
    }
    return out.empty() ? "_" : out;
}

std::vector<std::string> _nombres_unicos(const std::vector<std::string>& nombres) {
    auto clave = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::set<std::string> usados;
    std::vector<std::string> out;
    out.reserve(nombres.size());
    for (const auto& n : nombres) {
        std::string final = n;
        if (usados.count(clave(final))) {
            size_t barra = n.rfind('/');
            size_t punto = n.rfind('.');
            size_t base = barra == std::string::npos ? 0 : barra + 1;
            // A dot in a folder name, or one that starts the file name, marks no extension:
            // "v1.2/acta" becomes "v1.2/acta (2)" and ".env" becomes ".env (2)".
            if (punto == std::string::npos || punto <= base) punto = n.size();
            // Candidates are checked too, since the list may already hold one: "a.pdf", "a
            // (2).pdf", "a.pdf" ends with "a (3).pdf".
            for (int k = 2;; ++k) {
                final = n.substr(0, punto) + " (" + std::to_string(k) + ")" + n.substr(punto);
                if (!usados.count(clave(final))) break;
            }
        }
        usados.insert(clave(final));
        out.push_back(final);
    }
    return out;
}

}  // namespace velarix
