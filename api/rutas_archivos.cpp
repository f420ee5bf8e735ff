#include "api/rutas_archivos.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/fijado.h"
#include "api/json_texto.h"
#include "engine/base64.h"
#include "engine/estado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

const char* const ZIP_JSON = "JSONs_DTE.zip";
const char* const ZIP_PDF = "PDFs_DTE.zip";

// A name field must be text; any other kind fails the request (or the ZIP member).
std::string texto(const ordered_json& v, const char* clave) {
    if (!v.is_string()) throw std::runtime_error(std::string(clave) + " no es texto");
    return v.get<std::string>();
}

// The text of a key, "doc" when the record has no such key.
std::string texto_o_doc(const ordered_json& rec, const char* clave) {
    auto it = rec.find(clave);
    if (it == rec.end()) return "doc";
    return texto(*it, clave);
}

bool termina_en(const std::string& s, std::string_view fin) {
    if (s.size() < fin.size()) return false;
    for (size_t i = 0; i < fin.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - fin.size() + i])) != fin[i])
            return false;
    return true;
}

std::string reemplazar_reservados(std::string s, bool tambien_control) {
    for (auto& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::strchr("<>:/\\|?*\"", c) != nullptr && c != '\0')
            c = '_';
        else if (tambien_control && u < 0x20)
            c = '_';
    }
    return s;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t largo_utf8(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

// Every character outside [A-Za-z0-9._-] becomes one "_" (a multi-byte letter too).
std::string nombre_pdf_seguro(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out +=
                (std::isalnum(c) || c == '.' || c == '_' || c == '-') ? static_cast<char>(c) : '_';
            ++i;
        } else {
            out += '_';
            i += std::min(largo_utf8(c), s.size() - i);
        }
    }
    return out;
}

Respuesta error_json(int codigo, const std::string& mensaje) {
    return _json(ordered_json{{"error", mensaje}}, codigo);
}

Respuesta archivo(const std::string& tipo, const std::string& disposicion, std::string cuerpo,
                  bool sin_cache) {
    Respuesta r;
    r.codigo = 200;
    r.cabeceras.emplace_back("Content-Type", tipo);
    r.cabeceras.emplace_back("Content-Disposition", disposicion);
    r.cabeceras.emplace_back("Content-Length", std::to_string(cuerpo.size()));
    if (sin_cache) r.cabeceras.emplace_back("Cache-Control", "no-cache");
    r.cuerpo = std::move(cuerpo);
    return r;
}

// Bytes outside ASCII go into the file as they are.
void escribir_texto(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80)
            _escapar_ascii_json(out, u);
        else
            out += c;
    }
    out += '"';
}

void escribir(std::string& out, const ordered_json& v, int nivel) {
    switch (v.type()) {
        case ordered_json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            size_t i = 0;
            for (auto it = v.begin(); it != v.end(); ++it, ++i) {
                out.append((nivel + 1) * 2, ' ');
                escribir_texto(out, it.key());
                out += ": ";
                escribir(out, it.value(), nivel + 1);
                out += i + 1 < v.size() ? ",\n" : "\n";
            }
            out.append(nivel * 2, ' ');
            out += '}';
            return;
        }
        case ordered_json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (size_t i = 0; i < v.size(); ++i) {
                out.append((nivel + 1) * 2, ' ');
                escribir(out, v[i], nivel + 1);
                out += i + 1 < v.size() ? ",\n" : "\n";
            }
            out.append(nivel * 2, ' ');
            out += ']';
            return;
        }
        case ordered_json::value_t::string:
            escribir_texto(out, v.get_ref<const std::string&>());
            return;
        case ordered_json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case ordered_json::value_t::number_integer:
            out += std::to_string(v.get<long long>());
            return;
        case ordered_json::value_t::number_unsigned:
            out += std::to_string(v.get<unsigned long long>());
            return;
        case ordered_json::value_t::number_float:
            out += _numero_json(v.get<double>());
            return;
        case ordered_json::value_t::null:
            out += "null";
            return;
        default:
            throw std::runtime_error("valor JSON no serializable");
    }
}

// The record at an index copied under the lock, or nothing when the index names none.
std::optional<ordered_json> registro_en(long long idx) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    if (idx < 0 || idx >= static_cast<long long>(STATE.docs.size())) return std::nullopt;
    const ordered_json& rec = STATE.docs[static_cast<size_t>(idx)];
    // Only what the routes read: the file members and the name fields.
    ordered_json copia = ordered_json::object();
    for (const char* k : {"jsonData", "jsonFile", "codigoGen", "numDTE", "pdfData", "pdfFile"}) {
        auto it = rec.find(k);
        if (it != rec.end()) copia[k] = *it;
    }
    return copia;
}

std::string nombre_json_doc(const ordered_json& rec) {
    std::string nombre = _fijado(rec, "jsonFile") ? texto(rec["jsonFile"], "jsonFile")
                                                  : texto_o_doc(rec, "codigoGen") + ".json";
    return reemplazar_reservados(nombre, true);
}

std::string nombre_pdf_doc(const ordered_json& rec) {
    std::string nombre = _fijado(rec, "pdfFile") ? texto(rec["pdfFile"], "pdfFile")
                                                 : texto_o_doc(rec, "numDTE") + ".pdf";
    return nombre_pdf_seguro(nombre);
}

Respuesta pdf_de(const std::string& ruta, bool descarga) {
    try {
        long long idx = _indice_ruta(ruta);
        auto rec = registro_en(idx);
        if (!rec) return error_json(500, "índice " + std::to_string(idx) + " fuera de rango");
        if (!_fijado(*rec, "pdfData")) return error_json(404, "PDF no disponible");
        auto bytes = _b64_data_url(texto((*rec)["pdfData"], "pdfData"));
        if (!bytes) throw std::runtime_error("el PDF no se pudo decodificar (base64 inválido)");
        if (!descarga) return archivo("application/pdf", "inline", std::move(*bytes), true);
        return archivo("application/pdf", _disposicion_adjunto(nombre_pdf_doc(*rec)),
                       std::move(*bytes), false);
    } catch (const std::exception& e) {
        return error_json(500, e.what());
    }
}

std::string zip_vacio() {
    std::string fin = "PK\x05\x06";
    fin.append(18, '\0');
    return fin;
}

Respuesta zip_de(bool pdfs) {
    try {
        // Copies of what each qualifying record needs, in one pass under the lock.
        std::vector<ordered_json> copias;
        {
            std::lock_guard<std::mutex> g(STATE_LOCK);
            for (const auto& rec : STATE.docs) {
                if (pdfs ? !(_fijado(rec, "pdfData") && _fijado(rec, "tienePDF"))
                         : !(_fijado(rec, "jsonData") && _fijado(rec, "tieneJSON")))
                    continue;
                ordered_json c = ordered_json::object();
                for (const char* k :
                     {"jsonData", "jsonFile", "codigoGen", "numDTE", "pdfData", "pdfFile"}) {
                    // A PDF ZIP needs no JSON and back.
                    if ((pdfs && std::string_view(k) == "jsonData") ||
                        (!pdfs && std::string_view(k) == "pdfData"))
                        continue;
                    auto it = rec.find(k);
                    if (it != rec.end()) c[k] = *it;
                }
                copias.push_back(std::move(c));
            }
        }
        if (copias.empty())
            return error_json(404, pdfs ? "No hay PDFs disponibles" : "No hay JSONs disponibles");

        std::vector<std::string> nombres;
        std::vector<std::string> contenidos;
        for (const auto& rec : copias) {
            try {
                std::string nombre, contenido;
                if (pdfs) {
                    auto bytes = _b64_data_url(texto(rec["pdfData"], "pdfData"));
                    if (!bytes) continue;
                    nombre = _fijado(rec, "pdfFile") ? texto(rec["pdfFile"], "pdfFile")
                                                     : texto_o_doc(rec, "numDTE") + ".pdf";
                    nombre = reemplazar_reservados(nombre, false);
                    if (!termina_en(nombre, ".pdf")) nombre += ".pdf";
                    contenido = std::move(*bytes);
                } else {
                    if (_fijado(rec, "jsonFile"))
                        nombre = texto(rec["jsonFile"], "jsonFile");
                    else if (_fijado(rec, "codigoGen"))
                        nombre = texto(rec["codigoGen"], "codigoGen");
                    else
                        nombre = texto_o_doc(rec, "numDTE");
                    if (!termina_en(nombre, ".json")) nombre += ".json";
                    nombre = reemplazar_reservados(nombre, false);
                    contenido = _json_indentado(rec["jsonData"]);
                }
                nombres.push_back(_ruta_zip_segura(nombre));
                contenidos.push_back(std::move(contenido));
            } catch (const std::exception&) {
                // One record that cannot be prepared is left out; the others follow.
            }
        }
        nombres = _nombres_unicos(nombres);
        std::vector<std::pair<std::string, std::string>> miembros;
        for (size_t i = 0; i < nombres.size(); ++i)
            miembros.emplace_back(nombres[i], std::move(contenidos[i]));
        std::string zip = _zip_en_memoria(miembros, !pdfs);
        return archivo("application/zip",
                       std::string("attachment; filename=\"") + (pdfs ? ZIP_PDF : ZIP_JSON) + "\"",
                       std::move(zip), true);
    } catch (const std::exception& e) {
        return error_json(500, e.what());
    }
}

}  // namespace

std::string _json_indentado(const ordered_json& v) {
    std::string out;
    escribir(out, v, 0);
    return out;
}

long long _indice_ruta(const std::string& ruta) {
    std::string t = ruta.substr(ruta.rfind('/') + 1);
    size_t i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    if (i == t.size()) throw std::invalid_argument("índice no válido: '" + t + "'");
    long long n = 0;
    const long long tope = std::numeric_limits<long long>::max() / 10 - 1;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') throw std::invalid_argument("índice no válido: '" + t + "'");
        if (n < tope) n = n * 10 + (t[i] - '0');  // a huge index stays huge: it names no document
    }
    return negativo ? -n : n;
}

std::string _disposicion_adjunto(const std::string& nombre) {
    bool ascii = std::all_of(nombre.begin(), nombre.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return "attachment; filename=\"" + nombre + "\"";
    std::string respaldo, codificado;
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < nombre.size();) {
        unsigned char c = static_cast<unsigned char>(nombre[i]);
        if (c < 0x80) {
            respaldo += (c == '"' || c == '\\' || c < 0x20) ? '_' : static_cast<char>(c);
            ++i;
        } else {
            respaldo += '_';
            i += std::min(largo_utf8(c), nombre.size() - i);
        }
    }
    for (unsigned char c : nombre) {
        if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c) != nullptr) {
            codificado += static_cast<char>(c);
        } else {
            codificado += '%';
            codificado += hex[c >> 4];
            codificado += hex[c & 15];
        }
    }
    return "attachment; filename=\"" + respaldo + "\"; filename*=UTF-8''" + codificado;
}

std::string _ruta_zip_segura(const std::string& ruta) {
    std::string limpia = ruta;
    std::replace(limpia.begin(), limpia.end(), '\\', '_');
    std::string out;
    size_t inicio = 0;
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
            if (punto == std::string::npos || punto <= base) punto = n.size();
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

std::string _zip_en_memoria(const std::vector<std::pair<std::string, std::string>>& miembros,
                            bool comprimir, int* omitidos) {
    if (omitidos) *omitidos = 0;
    if (miembros.empty()) return zip_vacio();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!fuente) throw std::runtime_error("no se pudo crear el ZIP en memoria");
    zip_source_keep(fuente);
    zip_t* za = zip_open_from_source(fuente, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(fuente);
        std::string m = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw std::runtime_error("no se pudo abrir el ZIP en memoria: " + m);
    }
    int agregados = 0;
    // The member buffers are the caller's strings, alive until zip_close below.
    for (const auto& [nombre, contenido] : miembros) {
        zip_source_t* s = zip_source_buffer(za, contenido.data(), contenido.size(), 0);
        zip_int64_t idx = s ? zip_file_add(za, nombre.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (s) zip_source_free(s);
            if (omitidos) ++*omitidos;
            continue;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                                 comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        ++agregados;
    }
    if (agregados == 0) {
        zip_discard(za);
        zip_source_free(fuente);
        return zip_vacio();
    }
    if (zip_close(za) < 0) {
        std::string m = zip_strerror(za);
        zip_discard(za);
        zip_source_free(fuente);
        throw std::runtime_error("no se pudo escribir el ZIP: " + m);
    }
    std::string bytes;
    if (zip_source_open(fuente) < 0) {
        zip_source_free(fuente);
        throw std::runtime_error("no se pudo leer el ZIP escrito");
    }
    zip_source_seek(fuente, 0, SEEK_END);
    zip_int64_t largo = zip_source_tell(fuente);
    zip_source_seek(fuente, 0, SEEK_SET);
    if (largo > 0) {
        bytes.resize(static_cast<size_t>(largo));
        zip_int64_t leidos =
            zip_source_read(fuente, bytes.data(), static_cast<zip_uint64_t>(largo));
        if (leidos != largo) {
            zip_source_close(fuente);
            zip_source_free(fuente);
            throw std::runtime_error("no se pudo leer el ZIP escrito");
        }
    }
    zip_source_close(fuente);
    zip_source_free(fuente);
    return bytes;
}

Respuesta ruta_json_doc(const std::string& ruta) {
    try {
        long long idx = _indice_ruta(ruta);
        auto rec = registro_en(idx);
        if (!rec || !_fijado(*rec, "jsonData")) return error_json(404, "JSON no disponible");
        std::string cuerpo = _json_indentado((*rec)["jsonData"]);
        return archivo("application/json; charset=utf-8",
                       _disposicion_adjunto(nombre_json_doc(*rec)), std::move(cuerpo), true);
    } catch (const std::exception& e) {
        return error_json(500, e.what());
    }
}

Respuesta ruta_json_todos(const std::string&) { return zip_de(false); }
Respuesta ruta_pdf_todos(const std::string&) { return zip_de(true); }
Respuesta ruta_pdf_ver(const std::string& ruta) { return pdf_de(ruta, false); }
Respuesta ruta_pdf_doc(const std::string& ruta) { return pdf_de(ruta, true); }

}  // namespace velarix
