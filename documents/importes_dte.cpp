#include "documents/importes_dte.h"

#include <cmath>
#include <functional>
#include <initializer_list>

#include "engine/texto_valor.h"
#include "documents/valores.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "engine/claves_json.h"

namespace velarix {

namespace {

constexpr double IVA = 0.13;
constexpr double ANTICIPO = 0.02;
constexpr double TOLERANCIA_IVA = 0.03;
constexpr double MARGEN = 0.05;

// The first set value among the keys of m, nullptr when none.
const ordered_json* primer_set(const ordered_json& m, std::initializer_list<const char*> claves) {
    for (const char* k : claves) {
        const ordered_json* v = _clave(m, k);
        if (_fijado(v)) return v;
    }
    return nullptr;
}

double importe(const ordered_json& m, std::initializer_list<const char*> claves) {
    return _importe(primer_set(m, claves));
}

// Text form of a value for the markers in names and codes; `falta` when the key is missing.
std::string texto_de(const ordered_json* v, std::string_view falta) {
    return v ? _texto_valor(*v) : std::string(falta);
}

// Text form of a set value, else the empty text.
std::string texto_si_set(const ordered_json* v) { return _fijado(v) ? _texto_valor(*v) : ""; }

bool contiene(std::string_view t, std::string_view p) {
    return t.find(p) != std::string_view::npos;
}

bool es_texto(const ordered_json* v, std::string_view t) {
    return v && v->is_string() && v->get_ref<const std::string&>() == t;
}

// The tribute list, walked element by element: the maps of a list; a map yields its keys and a
// text its characters, so neither gives an element. Anything else cannot be walked.
class Tributos {
  public:
    Tributos(const ordered_json& wrap, const ordered_json& tot) {
        lista_ =
            _fijado(_clave(wrap, "tributos")) ? _clave(wrap, "tributos") : _clave(tot, "tributos");
        if (!_fijado(lista_)) lista_ = nullptr;
    }
    void recorrer(const std::function<void(const ordered_json&)>& f) const {
        if (!lista_) return;
        if (lista_->is_array()) {
            for (const auto& t : *lista_)
                if (t.is_object()) f(t);
        } else if (!lista_->is_object() && !lista_->is_string()) {
            throw ErrorLectura("TypeError", "la lista de tributos no se puede recorrer: " +
                                                _texto_valor(*lista_).substr(0, 40));
        }
    }

  private:
    const ordered_json* lista_ = nullptr;
};

// The body of the document: the envelope's, else the root's (a list root has none).
const ordered_json* cuerpo_de(const ordered_json& wrap, const ordered_json& obj) {
    const ordered_json* c = _clave(wrap, "cuerpoDocumento");
    if (!c || c->is_null()) c = _clave(obj, "cuerpoDocumento");
    return c;
}

struct Importes {
    double compGrav = 0, compExen = 0, compNoSuj = 0, imp_grav = 0, iva = 0, total = 0, ret = 0;
    double percepcion = 0, totalSujetoRetencion = 0;
};

Importes calcular(const ordered_json& obj, const ordered_json& wrap, const ordered_json& tot,
                  const std::string& tipo) {
    Importes r;
    const Tributos tributos(wrap, tot);

    double descu = _importe(_clave(tot, "descuGravada"));
    if (descu == 0) descu = importe(tot, {"totalDescu", "descuento", "montoDescuento"});

    double compGrav = 0;
    if (tipo == "07") {
        compGrav = importe(tot, {"totalSujetoRetencion", "totalGravada"});
    } else {
        double grav_bruto;
        if (_clave(tot, "totalGravada") || _clave(tot, "comprasGravadas")) {
            grav_bruto = _clave(tot, "totalGravada") ? _importe(_clave(tot, "totalGravada"))
                                                     : _importe(_clave(tot, "comprasGravadas"));
        } else {
            const double sub = _importe(_clave(tot, "subTotalVentas"));
            grav_bruto = std::max(0.0, sub - _importe(_clave(tot, "totalExenta")) -
                                           _importe(_clave(tot, "totalNoSuj")));
        }
        double iva_doc = importe(tot, {"totalIva", "ivaCobrado"});
        if (iva_doc == 0) {
            tributos.recorrer([&](const ordered_json& t) {
                if (es_texto(_clave(t, "codigo"), "20") ||
                    contiene(texto_de(_clave(t, "descripcion"), ""), "IVA")) {
                    const double v = importe(t, {"valor", "monto"});
                    if (v != 0) iva_doc = v;
                }
            });
        }
        if (iva_doc > 0 && descu > 0) {
            const double iva_si_bruto = _dos_decimales(grav_bruto * IVA);
            const double iva_si_neto = _dos_decimales((grav_bruto - descu) * IVA);
            compGrav = std::abs(iva_doc - iva_si_bruto) <= std::abs(iva_doc - iva_si_neto)
                           ? grav_bruto
                           : std::max(0.0, grav_bruto - descu);
        } else {
            compGrav = std::max(0.0, grav_bruto - descu);
        }
        if (iva_doc > 0 && std::abs(_dos_decimales(compGrav * IVA) - iva_doc) > TOLERANCIA_IVA) {
            const double base_iva = _dos_decimales(iva_doc / IVA);
            if (base_iva > 0 && base_iva <= grav_bruto + MARGEN) compGrav = base_iva;
        }
    }

    double compExen = importe(tot, {"totalExenta", "comprasExentas"});
    double compNoSuj = importe(tot, {"totalNoSuj", "totalNoSujeta", "totalNoSujetas", "noSujetas"});

    double fovial_cotrans = 0.0;
    tributos.recorrer([&](const ordered_json& t) {
        const std::string codigo = texto_si_set(_clave(t, "codigo"));
        const std::string palabras =
            _mayusculas(texto_si_set(primer_set(t, {"descripcion", "nombreTributo"})));
        if (codigo == "D1" || codigo == "C5" || codigo == "D5" || codigo == "C6" ||
            contiene(palabras, "FOVIAL") || contiene(palabras, "COTRANS") ||
            contiene(palabras, "CONTRANS"))
            fovial_cotrans += importe(t, {"valor", "monto"});
    });
    compNoSuj = compNoSuj + fovial_cotrans;

    double capital_excluido = 0.0, no_gravado_exento = 0.0;
    const ordered_json* cuerpo = cuerpo_de(wrap, obj);
    if (cuerpo && cuerpo->is_array()) {
        for (const auto& item : *cuerpo) {
            if (!item.is_object()) continue;
            const double ng = _importe(_clave(item, "noGravado"));
            if (!(ng > 0)) continue;
            const std::string palabras = _mayusculas(texto_si_set(_clave(item, "descripcion")));
            const std::string codigo = _mayusculas(texto_si_set(_clave(item, "codigo")));
            if (contiene(palabras, "CAPITAL") || codigo == "3225")
                capital_excluido += ng;
            else
                no_gravado_exento += ng;
        }
    }
    compExen = compExen + no_gravado_exento;

    double iva_raw = 0.0;
    if (tipo == "09") {
        const ordered_json vacio = ordered_json::object();
        const ordered_json* c09 = cuerpo;
        if (c09 && c09->is_array())
            c09 = (!c09->empty() && (*c09)[0].is_object()) ? &(*c09)[0] : &vacio;
        if (!c09 || !c09->is_object()) c09 = &vacio;
        // One chain over the body entry and then the summary: a set "0.00" in the body ends it.
        const ordered_json* v = primer_set(*c09, {"ivaPercibido", "iva", "ivaPerci1"});
        if (!v) v = primer_set(tot, {"ivaPerci1", "totalIva"});
        iva_raw = _importe(v);
        compGrav = importe(*c09, {"montoSujetoPercepcion", "valorOperaciones", "montoSujeto"});
        if (compGrav == 0 && iva_raw != 0) compGrav = _dos_decimales(iva_raw / ANTICIPO);
    } else if (tipo != "07") {
        iva_raw = importe(tot, {"totalIva", "ivaCobrado", "ivaPercibido"});
    }

    double iva = 0.0;
    if (tipo != "07") {
        if (iva_raw == 0) {
            tributos.recorrer([&](const ordered_json& t) {
                if (es_texto(_clave(t, "codigo"), "20") ||
                    contiene(texto_de(_clave(t, "nombreTributo"), ""), "IVA") ||
                    contiene(texto_de(_clave(t, "descripcion"), ""), "IVA")) {
                    const double v = importe(t, {"valor", "monto"});
                    if (v != 0) iva_raw = v;
                }
            });
        }
        if (iva_raw != 0)
            iva = iva_raw;
        else if (tipo == "09")
            iva = _dos_decimales(compGrav * ANTICIPO);  // the advance is 2 % of its base
        else if (tipo == "11")
            iva = 0.0;  // an export is zero-rated: no VAT to estimate
        else
            iva = _dos_decimales(compGrav * IVA);
    }

    const double total_dte = importe(tot, {"totalPagar", "montoTotalOperacion", "total"});
    double total;
    if (total_dte != 0 && capital_excluido > 0)
        total = _dos_decimales(total_dte - capital_excluido);
    else
        total = total_dte != 0 ? total_dte : compGrav + compExen + compNoSuj + iva;

    if (tipo != "07" && tipo != "09" && iva > 0 && total > 0 &&
        _importe(_clave(tot, "totalPagar")) == 0) {
        const double esperado =
            _dos_decimales(compGrav + compExen + compNoSuj + iva - capital_excluido);
        const double falta = _dos_decimales(esperado - total);
        if (iva - MARGEN <= falta && falta <= iva + fovial_cotrans + MARGEN) total = esperado;
    }

    r.ret = importe(tot, {"ivaRete1", "totalIVAretenido", "reteIva", "montoReteRenta"});
    if (tipo == "12" || tipo == "13") {
        if (compGrav > 0)
            r.imp_grav = compGrav;
        else if (iva > 0)
            r.imp_grav = _dos_decimales(iva / IVA);
        else
            r.imp_grav = std::max(0.0, total - iva - compExen);
        compGrav = 0.0;
    }
    r.percepcion = _importe(_clave(tot, "ivaPerci1"));
    if (tipo == "07") r.totalSujetoRetencion = _importe(_clave(tot, "totalSujetoRetencion"));
    r.compGrav = compGrav;
    r.compExen = compExen;
    r.compNoSuj = compNoSuj;
    r.iva = iva;
    r.total = total;
    return r;
}

}  // namespace

ordered_json _documento_dte(ordered_json&& obj, const ordered_json& wrap, const ordered_json& tot,
                            IdentidadDte&& id, std::string_view fname) {
    const std::string& tipo = id.tipoDte;
    const Importes m = calcular(obj, wrap, tot, tipo);
    const bool es07 = tipo == "07", es09 = tipo == "09";
    const double anticipo = es09 ? m.iva : 0.0, base_anticipo = es09 ? m.compGrav : 0.0;
    const double iva_retenido = es07 ? m.ret : 0.0;
    for (double x : {m.compGrav, m.compExen, m.compNoSuj, m.imp_grav, m.iva, m.total, m.ret,
                     m.percepcion, m.totalSujetoRetencion})
        if (!std::isfinite(x))
            throw ErrorLectura("OverflowError", "un importe del documento no es finito");

    ordered_json doc = ordered_json::object();
    auto& d = doc.get_ref<ordered_json::object_t&>();
    d.reserve(41);
    auto poner = [&d](const char* k, ordered_json v) { d.emplace_back(k, std::move(v)); };
    poner("numDTE", std::move(id.numDTE));
    poner("numControl", std::move(id.numControl));
    poner("selloRecep", std::move(id.selloRecep));
    poner("codigoGen", std::move(id.codigoGen));
    poner("tipoDte", tipo);
    poner("claseDoc", "4");
    poner("fecha", std::move(id.fecha));
    poner("receptor", std::move(id.receptor));
    poner("nitReceptor", std::move(id.nit_rec));
    poner("proveedor", std::move(id.prov));
    poner("nitProv", std::move(id.nitProv));
    poner("nrcProv", std::move(id.nrcProv));
    poner("duiProv", "");
    poner("comprasIntGravadas", m.compGrav);
    poner("comprasIntExentas", m.compExen);
    poner("comprasIntNoSuj", m.compNoSuj);
    poner("internacionesExentas", 0.0);
    poner("importacionesExentas", 0.0);
    poner("internacionesGravadas", 0.0);
    poner("importacionesGravadas", m.imp_grav);
    poner("importacionesServicios", 0.0);
    poner("creditoFiscal", m.iva);
    poner("totalCompras", m.total);
    poner("retencion", m.ret);
    poner("percepcion", m.percepcion);
    poner("anticipoAcc", anticipo);
    poner("montoSujetoAnticipo", base_anticipo);
    poner("esAnticipo", es09 && m.iva > 0);
    poner("totalIVAretenido", iva_retenido);
    poner("totalSujetoRetencion", m.totalSujetoRetencion);
    poner("tipoOp", "");
    poner("clasif", "");
    poner("sector", "");
    poner("tipoCG", "");
    poner("tieneJSON", true);
    poner("tienePDF", false);
    poner("jsonData", std::move(obj));
    poner("jsonFile", std::string(fname));
    poner("pdfData", nullptr);
    poner("pdfFile", nullptr);
    poner("esSujetoExcluido", tipo == "14");
    return doc;
}

}  // namespace velarix
