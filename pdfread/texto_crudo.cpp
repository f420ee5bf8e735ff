#include <zlib.h>

#include <cstring>

#include "pdfread/texto_crudo.h"
#include "engine/texto.h"

namespace velarix {

namespace {

// Inflates a complete zlib stream; bytes after its end are ignored. None when it is cut
// short, fails its checksum, or would exceed `limite`.
std::optional<std::string> inflar(std::string_view in, size_t limite, size_t& trabajo) {
    if (in.size() < 2) return std::nullopt;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 15) != Z_OK) return std::nullopt;
    std::string out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    size_t restante = in.size();
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            if (restante == 0) break;
            uInt n = restante > (1u << 30) ? (1u << 30) : static_cast<uInt>(restante);
            z.avail_in = n;
            restante -= n;
        }
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t hechos = sizeof buf - z.avail_out;
        trabajo += hechos;
        if (out.size() + hechos > limite) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(buf, hechos);
        if (rc == Z_OK && hechos == 0 && z.avail_in == 0 && restante == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<std::string> tres_intentos(std::string_view cuerpo, size_t limite, size_t& trabajo) {
    for (size_t salto = 0; salto < 3 && salto <= cuerpo.size(); ++salto)
        if (auto r = inflar(cuerpo.substr(salto), limite, trabajo)) return r;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> _inflar_stream(std::string_view cuerpo, size_t limite, size_t& trabajo) {
    std::string_view recortado = _recortar_de(cuerpo, "\r\n");
    if (auto r = tres_intentos(recortado, limite, trabajo)) return r;
    // Trimming the end can cut a checksum whose last byte is a CR or LF: try the body with
    // its end as it stands.
    size_t ini = cuerpo.find_first_not_of("\r\n");
    if (ini == std::string_view::npos) return std::nullopt;
    std::string_view sin_final_recortado = cuerpo.substr(ini);
    if (sin_final_recortado.size() == recortado.size()) return std::nullopt;
    return tres_intentos(sin_final_recortado, limite, trabajo);
}

std::optional<StreamCrudo> _siguiente_stream(std::string_view datos, size_t& pos) {
    while (true) {
        const size_t s = datos.find("stream", pos);
        if (s == std::string_view::npos) return std::nullopt;
        size_t ini = s + 6;
        if (ini < datos.size() && datos[ini] == '\r') ++ini;
        if (ini >= datos.size() || datos[ini] != '\n') {
            pos = s + 1;
            continue;
        }
        ++ini;
        const size_t fin = datos.find("endstream", ini);
        if (fin == std::string_view::npos) {
            pos = datos.size();
            return StreamCrudo{datos.substr(ini), false, s};
        }
        pos = fin + 9;
        return StreamCrudo{datos.substr(ini, fin - ini), true, s};
    }
}

bool _stream_de_imagen(std::string_view datos, size_t desde, size_t palabra) {
    if (palabra > datos.size() || desde > palabra) return false;
    // White space and delimiters of the PDF syntax: what may end a name or stand between tokens.
    constexpr std::string_view BLANCOS("\0\t\n\f\r ", 6);
    constexpr std::string_view DELIMITADORES("()<>[]{}/%", 10);
    const std::string_view antes = datos.substr(desde, palabra - desde);
    const size_t obj = antes.rfind("obj");
    const std::string_view dic = obj == std::string_view::npos ? antes : antes.substr(obj);
    for (size_t i = dic.find("/Subtype"); i != std::string_view::npos;
         i = dic.find("/Subtype", i + 1)) {
        size_t j = i + 8;
        while (j < dic.size() && BLANCOS.find(dic[j]) != std::string_view::npos) ++j;
        if (dic.substr(j, 6) != "/Image") continue;
        // A longer name (/ImageMask is a key, /ImageX no subtype) is not the image subtype.
        const size_t k = j + 6;
        if (k >= dic.size() || BLANCOS.find(dic[k]) != std::string_view::npos ||
            DELIMITADORES.find(dic[k]) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string _pdf_texto_crudo(std::string_view datos) {
    try {
        std::string texto = _desde_latin1(datos);
        size_t presupuesto = PDF_MAX_INFLADO_ARCHIVO;
        size_t trabajo = 0;  // everything inflated, kept or refused
        size_t pos = 0;
        while (true) {
            const size_t desde = pos;
            const auto st = _siguiente_stream(datos, pos);
            if (!st || !st->cerrado) break;
            // An image's samples are no text: inflating them only costs time, and their bytes
            // could pass for a code by chance.
            if (_stream_de_imagen(datos, desde, st->palabra)) continue;
            size_t limite = std::min(PDF_MAX_INFLADO_STREAM, presupuesto);
            if (limite == 0 || trabajo > PDF_MAX_TRABAJO_INFLADO) continue;
            if (auto r = _inflar_stream(st->cuerpo, limite, trabajo)) {
                presupuesto -= r->size();
                texto.push_back('\n');
                texto += _desde_latin1(*r);
            }
        }
        return texto;
    } catch (...) {
        return {};
    }
}

}  // namespace velarix
