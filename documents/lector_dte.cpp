#include "documents/lector_dte.h"

#include <initializer_list>
#include <new>
#include <string>

#include "engine/regex.h"

#include "documents/busqueda.h"
#include "documents/decodificacion.h"
#include "documents/importes_dte.h"
#include "engine/json_acotado.h"
#include "documents/json_tolerante.h"
#include "engine/texto_valor.h"
#include "documents/valores.h"
#include "engine/log.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "engine/claves_json.h"

namespace velarix {

namespace {

const ordered_json& vacio() {
    static const ordered_json v = ordered_json::object();
    return v;
}

std::string nombre_tipo(const ordered_json& v) { return v.type_name(); }

// A key of a node that the reading takes as a map: missing when the node is an unset value,
// a failure of the document when the node is set but is not a map.
const ordered_json* campo(const ordered_json& nodo, std::string_view k, const char* que) {
    if (nodo.is_object()) return _clave(nodo, k);
    if (!_fijado(&nodo)) return nullptr;
    throw ErrorLectura(
        "TypeError", std::string("el nodo ") + que + " no es un objeto sino " + nombre_tipo(nodo));
}

// The first set among the keys of a node read as a map.
const ordered_json* primer_set(const ordered_json& nodo, std::initializer_list<const char*> claves,
                               const char* que) {
    for (const char* k : claves) {
        const ordered_json* v = campo(nodo, k, que);
        if (_fijado(v)) return v;
    }
    return nullptr;
}

ordered_json valor_o(const ordered_json* v, ordered_json otro) { return _fijado(v) ? *v : otro; }

// The two digits of a control number "DTE-NN-...", at the start of the text.
std::string tipo_de_control(std::string_view txt) {
    static const Patron p = _compilar(R"(\s*DTE-(\d{2})-)");
    if (!_utf8_valido(txt)) return "";
    auto m = _buscar(p, txt);
    if (!m || m->inicio != 0 || !m->tiene(1)) return "";
    return std::string(m->grupo(txt, 1));
}

std::string con_nombre(std::string_view a, std::string_view fname, std::string_view b = "") {
    std::string s(a);
    s += fname;
    s += b;
    return s;
}

// The first encoding whose text yields a value. Strict UTF-8 (a leading mark
// dropped) first; plain UTF-8 would give the same text with the mark, which the tolerant
// reader drops itself. Then strict Windows-1252, so that a Windows file keeps its euro signs,
// curly quotes and dashes, and last Latin-1, which takes any bytes (and gives the same text as
// Windows-1252 when no byte lies in 0x80..0x9F).
// Bytes that are all ASCII read the same in the three encodings.
bool solo_ascii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

LecturaTolerante decodificar(std::string_view bytes) {
    LecturaTolerante lt;
    if (_utf8_valido(bytes)) {
        lt = _json_dte_tolerante(_sin_bom_utf8(bytes));
        // Plain ASCII would give the same text, and the same nothing, in the other two: a
        // large file is not read, nor copied, twice more.
        if (!lt.valor.is_null() || solo_ascii(bytes)) return lt;
    }
    const std::optional<std::string> cp = _desde_cp1252(bytes);
    if (cp) {
        lt = _json_dte_tolerante(*cp);
        if (!lt.valor.is_null()) return lt;
    }
    if (!cp || _tiene_c1(bytes)) lt = _json_dte_tolerante(_desde_latin1(bytes));
    return lt;
}

// The envelope by the first rule that fits; nullptr for none. A flat root is rebuilt into
// `plano`.
const ordered_json* sobre(const ordered_json& raiz, ordered_json& plano) {
    if (raiz.is_object()) {
        for (const char* k : {"dteJson", "dte", "documento"})
            if (const ordered_json* v = _clave(raiz, k)) return v;
        if (const ordered_json* d = _clave(raiz, "data")) {
            if (!d->is_object()) return nullptr;
            const ordered_json* dj = _clave(*d, "dteJson");
            return dj ? dj : d;
        }
    }
    if (raiz.is_array()) return raiz.empty() ? nullptr : &raiz[0];
    if (_clave(raiz, "identificacion")) return &raiz;
    bool plana = false;
    for (const char* k : {"tipoDte", "codigoGeneracion", "numeroControl"})
        if (_fijado(_clave(raiz, k))) plana = true;
    if (!plana) return nullptr;

    static const std::initializer_list<std::string_view> IDF = {"tipoDte",       "codigoGeneracion",
                                                                "numeroControl", "fecEmi",
                                                                "selloRecibido", "selloRecepcion"};
    static const std::initializer_list<std::string_view> EMISOR = {"nombre", "razonSocial", "nit",
                                                                   "nrc", "nombreComercial"};
    static const std::initializer_list<std::string_view> RESUMEN = {
        "totalPagar", "totalGravada", "totalIva", "totalExenta", "montoTotalOperacion"};
    auto en = [](std::string_view k, std::initializer_list<std::string_view> l) {
        for (auto x : l)
            if (x == k) return true;
        return false;
    };
    // The root's keys are unique, so pairs are appended without a search (a flat file with a
    // huge map stays linear).
    ordered_json idf = ordered_json::object(), em = ordered_json::object(),
                 tot = ordered_json::object();
    const auto& pares = raiz.get_ref<const ordered_json::object_t&>();
    for (const auto& [k, v] : pares) {
        if (en(k, IDF))
            idf.get_ref<ordered_json::object_t&>().emplace_back(k, v);
        else if (en(k, EMISOR))
            em.get_ref<ordered_json::object_t&>().emplace_back(k, v);
        else if (en(k, RESUMEN))
            tot.get_ref<ordered_json::object_t&>().emplace_back(k, v);
    }
    plano = ordered_json::object();
    auto& p = plano.get_ref<ordered_json::object_t&>();
    p.reserve(pares.size() + 3);
    p.emplace_back("identificacion", std::move(idf));
    p.emplace_back("emisor", std::move(em));
    p.emplace_back("resumen", std::move(tot));
    for (const auto& [k, v] : pares) {
        if (k == "emisor")
            (p.begin() + 1)->second = v;
        else if (k == "resumen")
            (p.begin() + 2)->second = v;
        else
            p.emplace_back(k, v);
    }
    return &plano;
}

// The identification node when the envelope has none, by the fall-backs in order; nullptr ends the
// reading (its lines are logged).
const ordered_json* identificacion_de_respaldo(const ordered_json& wrap, ordered_json& propio,
                                               std::string_view fname) {
    for (const auto& par : wrap.get_ref<const ordered_json::object_t&>()) {
        const ordered_json& v = par.second;
        if (v.is_object() &&
            (_clave(v, "tipoDte") || _clave(v, "codigoGeneracion") || _clave(v, "numeroControl")))
            return &v;
    }
    const ordered_json* hallado = _buscar_campo(wrap, "identificacion");
    if (_fijado(hallado)) return hallado;

    _log(con_nombre("  ⚠ JSON sin campo identificacion: ", fname));
    _log("    Claves wrap: " + _lista_claves(wrap));
    const bool codigo = _fijado(_clave(wrap, "codigoGeneracion")) || _fijado(_clave(wrap, "uuid"));
    const bool control =
        _fijado(_clave(wrap, "numeroControl")) || _fijado(_clave(wrap, "numControl"));
    if (!codigo && !control) {
        std::string linea = "    No se encontraron campos DTE. Primeros 200 chars: ";
        _escribir_valor(wrap, linea, 200);
        _log(linea);
        return nullptr;
    }
    propio = ordered_json::object();
    for (const char* k :
         {"tipoDte", "codigoGeneracion", "numeroControl", "fecEmi", "selloRecibido"}) {
        const ordered_json* v = _clave(wrap, k);
        if (_fijado(v)) propio[k] = *v;
    }
    return &propio;
}

// The reception seal: the first set value of eleven places, then a scan of the root's keys.
ordered_json sello_de(const ordered_json& idf, const ordered_json& rh, const ordered_json& dte_idf,
                      const ordered_json& raiz, const ordered_json& wrap) {
    for (const char* k : {"selloRecibido", "selloCertificacion"})
        if (const ordered_json* v = campo(idf, k, "identificacion"); _fijado(v)) return *v;
    // The authority's reply, as issuing systems keep it: its member names in any case, and a
    // bank's acknowledgement that calls the seal numValidacion.
    if (rh.is_object()) {
        for (const char* k : {"selloRecibido", "selloCertificacion", "numValidacion"})
            if (const ordered_json* v = _clave_sin_caso(rh, k); _fijado(v)) return *v;
    } else {
        campo(rh, "selloRecibido", "de la respuesta de Hacienda");
    }
    for (const char* k : {"selloRecibido", "selloCertificacion"})
        if (const ordered_json* v = campo(dte_idf, k, "identificacion de dteJson"); _fijado(v))
            return *v;
    for (const char* k : {"selloRecibido", "selloCertificacion", "sello"})
        if (const ordered_json* v = _clave(raiz, k); _fijado(v)) return *v;
    for (const char* k : {"selloRecibido", "selloCertificacion"})
        if (const ordered_json* v = _clave(wrap, k); _fijado(v)) return *v;
    if (raiz.is_object()) {
        for (const auto& [k, v] : raiz.get_ref<const ordered_json::object_t&>()) {
            std::string kl(k);
            for (char& c : kl)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if ((kl.find("sello") != std::string::npos || kl.find("certif") != std::string::npos) &&
                v.is_string() && _n_caracteres(v.get_ref<const std::string&>()) > 15)
                return v;
        }
    }
    return "";
}

// An excluded subject's invoice is issued by the buyer: the seller is the subject, whom some
// issuing systems name under "receptor"; then the document has no other receiver.
void partes_sujeto_excluido(const ordered_json& wrap, IdentidadDte& id) {
    const char* nodo = "sujetoExcluido";
    const ordered_json* se = _clave(wrap, nodo);
    const bool en_receptor = !se || !se->is_object();
    if (en_receptor) {
        nodo = "receptor";
        se = _clave(wrap, nodo);
    }
    if (!se || !se->is_object()) return;
    const ordered_json* nombre = primer_set(*se, {"nombre", "razonSocial"}, nodo);
    if (!nombre) return;
    id.prov = *nombre;
    id.nitProv = valor_o(primer_set(*se, {"nit", "numDocumento"}, nodo), "");
    id.nrcProv = valor_o(_clave(*se, "nrc"), "");
    if (en_receptor) {
        id.receptor = "";
        id.nit_rec = "";
    }
}

std::string tipo_de(const ordered_json& idf, const ordered_json& numControl) {
    const ordered_json* v = primer_set(idf, {"tipoDte", "codigoTipoDte"}, "identificacion");
    std::string tipo(_recortar(v ? _texto_valor(*v) : std::string()));
    if (tipo.empty()) {
        const std::string control = _fijado(&numControl) ? _texto_valor(numControl) : "";
        tipo = tipo_de_control(control);
        if (tipo.empty()) tipo = "03";
    }
    const std::size_t n = _n_caracteres(tipo);
    if (n < 2) tipo.insert(0, 2 - n, '0');
    return tipo;
}

DocumentoDte leer(std::string_view data_bytes, std::string_view fname) {
    LecturaTolerante lt = decodificar(data_bytes);
    if (lt.valor.is_null()) {
        const std::string motivo =
            _motivo_json_ilegible(_utf8_valido(data_bytes) ? std::string(_sin_bom_utf8(data_bytes))
                                                           : _desde_latin1(data_bytes));
        _log(con_nombre("  ⚠ No se pudo decodificar JSON: ", fname, " (" + motivo + ")"));
        return nullptr;
    }
    ordered_json obj = std::move(lt.valor);

    if (lt.sello && !lt.sello->empty() && obj.is_object() &&
        !_fijado(_clave(obj, "selloRecibido"))) {
        obj["selloRecibido"] = *lt.sello;
        _log(con_nombre("  ⓘ ", fname,
                        ": archivo con formato irregular — recuperado correctamente"));
    }

    if (obj.is_string()) {
        ordered_json interior;
        std::string error;
        if (!_parse_json(obj.get_ref<const std::string&>(), interior, &error))
            throw ErrorLectura("JSONDecodeError", error);
        obj = std::move(interior);
    }
    if (!obj.is_object() && !obj.is_array())
        throw ErrorLectura("TypeError",
                           "la raiz del JSON no es un objeto sino " + nombre_tipo(obj));

    ordered_json plano;
    const ordered_json* wrap = sobre(obj, plano);
    if (!_fijado(wrap) && obj.is_object()) {
        for (const auto& par : obj.get_ref<const ordered_json::object_t&>())
            if (par.second.is_object() && _clave(par.second, "identificacion")) {
                wrap = &par.second;
                break;
            }
    }
    if (!_fijado(wrap) || !wrap->is_object()) {
        _log(con_nombre("  ⚠ JSON sin estructura DTE reconocible: ", fname));
        _log("    Claves raíz: " + _lista_claves(obj));
        wrap = _buscar_identificacion(obj);
        if (!wrap) return nullptr;
    }

    const ordered_json* idf = _clave(*wrap, "identificacion");
    if (!idf) idf = &vacio();
    const ordered_json* em = _clave(*wrap, "emisor");
    if (!em || !em->is_object()) em = &vacio();
    const ordered_json* tot = nullptr;
    for (const char* k : {"resumen", "totales", "resumenDocumento"})
        if (const ordered_json* v = _clave(*wrap, k); _fijado(v)) {
            tot = v;
            break;
        }
    if (!tot || !tot->is_object()) tot = &vacio();

    ordered_json idf_propio;
    if (!_fijado(idf)) {
        idf = identificacion_de_respaldo(*wrap, idf_propio, fname);
        if (!idf) return nullptr;
    }

    IdentidadDte id;
    id.codigoGen = valor_o(campo(*idf, "codigoGeneracion", "identificacion"), "");
    id.numControl = valor_o(campo(*idf, "numeroControl", "identificacion"), "");

    const ordered_json* rh = nullptr;
    for (const ordered_json* nodo : std::initializer_list<const ordered_json*>{&obj, wrap})
        for (const char* k : {"responseMH", "respuestaHacienda", "responseHacienda", "acuseMH"})
            if (!rh && _fijado(_clave_sin_caso(*nodo, k))) rh = _clave_sin_caso(*nodo, k);
    if (!rh) rh = &vacio();
    const ordered_json* dte_json_node = _clave(obj, "dteJson");
    if (!_fijado(dte_json_node)) dte_json_node = &vacio();
    const ordered_json* dte_idf = campo(*dte_json_node, "identificacion", "dteJson");
    if (!_fijado(dte_idf)) dte_idf = &vacio();

    id.selloRecep = sello_de(*idf, *rh, *dte_idf, obj, *wrap);
    id.numDTE = _fijado(&id.codigoGen)    ? id.codigoGen
                : _fijado(&id.numControl) ? id.numControl
                                          : ordered_json(std::string(fname));
    id.tipoDte = tipo_de(*idf, id.numControl);
    id.fecha = valor_o(primer_set(*idf, {"fecEmi", "fechaEmision"}, "identificacion"), "");

    id.prov = valor_o(primer_set(*em, {"nombre", "razonSocial"}, "emisor"), "Sin nombre");
    id.nitProv = valor_o(primer_set(*em, {"nit", "documento"}, "emisor"), "");
    id.nrcProv = valor_o(_clave(*em, "nrc"), "");
    const ordered_json* rec = _clave(*wrap, "receptor");
    if (!rec || !rec->is_object()) rec = &vacio();
    id.receptor = valor_o(primer_set(*rec, {"nombre", "razonSocial"}, "receptor"), "");
    id.nit_rec = valor_o(primer_set(*rec, {"nit", "nrc"}, "receptor"), "");
    if (id.tipoDte == "14") partes_sujeto_excluido(*wrap, id);

    return _documento_dte(std::move(obj), *wrap, *tot, std::move(id), fname);
}

}  // namespace

DocumentoDte _parse_dte_json(std::string_view data_bytes, std::string_view fname) {
    try {
        try {
            return leer(data_bytes, fname);
        } catch (const ErrorLectura& e) {
            _log(con_nombre("  ⚠ Error parseando ", fname, ": " + e.tipo() + ": " + e.what()));
        } catch (const std::bad_alloc&) {
            _log(con_nombre("  ⚠ Error parseando ", fname, ": MemoryError: memoria insuficiente"));
        } catch (const std::exception& e) {
            _log(con_nombre("  ⚠ Error parseando ", fname, std::string(": Error: ") + e.what()));
        }
    } catch (...) {
        // Not even the log line could be written: the answer is still "not found".
    }
    return nullptr;
}

}  // namespace velarix
