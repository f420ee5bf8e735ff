#include "documents/importes_dte.h"

#include <cmath>
#include <functional>
#include <initializer_list>

#include "engine/texto_valor.h"
#include "documents/dinero.h"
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

// a + b in whole cents; a stays as found when there is nothing to add.
double mas(double a, double b) { return b == 0 ? a : _dinero_suma({a, b}); }

// Whether some item of the body takes a discount off its own amount.
bool items_con_descuento(const ordered_json* cuerpo) {
    if (!cuerpo || !cuerpo->is_array()) return false;
    for (const auto& item : *cuerpo)
        if (item.is_object() && _importe(_clave(item, "montoDescu")) > 0) return true;
    return false;
}

// The discount taken off the taxed amount. A summary's totalDescu counts the items' discounts
// as well, which the items' amounts, and so the summary's taxed total, already leave out: with
// such items only the summary's own global discount is taken off, so that none counts twice.
double descuento(const ordered_json& tot, const ordered_json* cuerpo) {
    const double descu = _importe(_clave(tot, "descuGravada"));
    if (descu != 0) return descu;
    if (items_con_descuento(cuerpo)) return importe(tot, {"descuento", "montoDescuento"});
    return importe(tot, {"totalDescu", "descuento", "montoDescuento"});
}

// The taxed amount before the discount: the summary's own, else what the subtotal leaves once
// exempt and non-subject sales are taken out.
double gravado_bruto(const ordered_json& tot) {
    if (_clave(tot, "totalGravada") || _clave(tot, "comprasGravadas"))
        return _clave(tot, "totalGravada") ? _importe(_clave(tot, "totalGravada"))
                                           : _importe(_clave(tot, "comprasGravadas"));
    const double sub = _importe(_clave(tot, "subTotalVentas"));
    return std::max(
        0.0, sub - _importe(_clave(tot, "totalExenta")) - _importe(_clave(tot, "totalNoSuj")));
}

// The VAT of the tribute list: the last non-zero one of code 20 or described as VAT;
// `por_nombre` also takes the tribute's name as a sign of VAT. 0 when there is none.
double iva_de_tributos(const Tributos& tributos, bool por_nombre) {
    double iva = 0.0;
    tributos.recorrer([&](const ordered_json& t) {
        if (es_texto(_clave(t, "codigo"), "20") ||
            (por_nombre && contiene(texto_de(_clave(t, "nombreTributo"), ""), "IVA")) ||
            contiene(texto_de(_clave(t, "descripcion"), ""), "IVA")) {
            const double v = importe(t, {"valor", "monto"});
            if (v != 0) iva = v;
        }
    });
    return iva;
}

// The taxed amount of any document but a retention: with or without the discount, whichever
// the stated VAT fits, and the VAT's own base when neither does.
double gravado(const ordered_json& tot, const Tributos& tributos, double descu) {
    const double grav_bruto = gravado_bruto(tot);
    double iva_doc = importe(tot, {"totalIva", "ivaCobrado"});
    if (iva_doc == 0) iva_doc = iva_de_tributos(tributos, false);
    double grav = std::max(0.0, grav_bruto - descu);
    if (iva_doc > 0 && descu > 0) {
        const double iva_si_bruto = _dinero_por(grav_bruto, IVA);
        const double iva_si_neto = _dinero_por(_dinero_suma({grav_bruto, -descu}), IVA);
        if (std::abs(iva_doc - iva_si_bruto) <= std::abs(iva_doc - iva_si_neto)) grav = grav_bruto;
    }
    if (iva_doc > 0 && std::abs(_dinero_por(grav, IVA) - iva_doc) > TOLERANCIA_IVA) {
        const double base_iva = _dinero_por(iva_doc, 1.0, IVA);
        if (base_iva > 0 && base_iva <= grav_bruto + MARGEN) grav = base_iva;
    }
    return grav;
}

// The fuel contributions (FOVIAL, COTRANS) of the tribute list, which count as non-subject.
double fovial_cotrans(const Tributos& tributos) {
    double suma = 0.0;
    tributos.recorrer([&](const ordered_json& t) {
        const std::string codigo = texto_si_set(_clave(t, "codigo"));
        const std::string palabras =
            _mayusculas(texto_si_set(primer_set(t, {"descripcion", "nombreTributo"})));
        if (codigo == "D1" || codigo == "C5" || codigo == "D5" || codigo == "C6" ||
            contiene(palabras, "FOVIAL") || contiene(palabras, "COTRANS") ||
            contiene(palabras, "CONTRANS"))
            suma = mas(suma, importe(t, {"valor", "monto"}));
    });
    return suma;
}

// The body's non-taxed amounts: capital left out of the operation, and the rest, which is exempt.
struct NoGravados {
    double capital_excluido = 0.0, exento = 0.0;
};

NoGravados no_gravados(const ordered_json* cuerpo) {
    NoGravados r;
    if (!cuerpo || !cuerpo->is_array()) return r;
    for (const auto& item : *cuerpo) {
        if (!item.is_object()) continue;
        const double ng = _importe(_clave(item, "noGravado"));
        if (!(ng > 0)) continue;
        const std::string palabras = _mayusculas(texto_si_set(_clave(item, "descripcion")));
        const std::string codigo = _mayusculas(texto_si_set(_clave(item, "codigo")));
        if (contiene(palabras, "CAPITAL") || codigo == "3225")
            r.capital_excluido = mas(r.capital_excluido, ng);
        else
            r.exento = mas(r.exento, ng);
    }
    return r;
}

// A perception receipt (09): its perceived VAT and the base it was taken on, from the first
// body entry and then the summary.
void percepcion_09(const ordered_json* cuerpo, const ordered_json& tot, double& iva_raw,
                   double& base) {
    const ordered_json vacio = ordered_json::object();
    const ordered_json* c09 = cuerpo;
    if (c09 && c09->is_array())
        c09 = (!c09->empty() && (*c09)[0].is_object()) ? &(*c09)[0] : &vacio;
    if (!c09 || !c09->is_object()) c09 = &vacio;
    // One chain over the body entry and then the summary: a set "0.00" in the body ends it.
    const ordered_json* v = primer_set(*c09, {"ivaPercibido", "iva", "ivaPerci1"});
    if (!v) v = primer_set(tot, {"ivaPerci1", "totalIva"});
    iva_raw = _importe(v);
    base = importe(*c09, {"montoSujetoPercepcion", "valorOperaciones", "montoSujeto"});
    if (base == 0 && iva_raw != 0) base = _dinero_por(iva_raw, 1.0, ANTICIPO);
}

// The VAT when the document states none: the advance's 2 %, nothing on an export, else 13 %
// of the taxed amount.
double iva_estimado(const std::string& tipo, double grav) {
    if (tipo == "09") return _dinero_por(grav, ANTICIPO);
    if (tipo == "11") return 0.0;
    return _dinero_por(grav, IVA);
}

// The document's total: its own less excluded capital, else the sum of its parts; a summary
// without a total to pay whose total lacks the VAT gets it added.
double total_documento(const ordered_json& tot, const std::string& tipo, const Importes& m,
                       double capital_excluido, double fovial) {
    // An excluded subject's invoice is bought for its gross amount: its total to pay is what is
    // left once the income tax has been withheld from the subject.
    const ordered_json* compra = tipo == "14" ? primer_set(tot, {"totalCompra"}) : nullptr;
    const double total_dte =
        compra ? _importe(compra) : importe(tot, {"totalPagar", "montoTotalOperacion", "total"});
    double total;
    if (total_dte != 0 && capital_excluido > 0)
        total = _dinero_suma({total_dte, -capital_excluido});
    else
        total =
            total_dte != 0 ? total_dte : _dinero_suma({m.compGrav, m.compExen, m.compNoSuj, m.iva});
    if (tipo != "07" && tipo != "09" && m.iva > 0 && total > 0 &&
        _importe(_clave(tot, "totalPagar")) == 0) {
        const double esperado =
            _dinero_suma({m.compGrav, m.compExen, m.compNoSuj, m.iva, -capital_excluido});
        const double falta = _dinero_suma({esperado, -total});
        if (m.iva - MARGEN <= falta && falta <= m.iva + fovial + MARGEN) total = esperado;
    }
    return total;
}

// An import (12, 13) carries its taxed amount as the import's base, not as a local purchase.
void base_importacion(Importes& m) {
    if (m.compGrav > 0)
        m.imp_grav = m.compGrav;
    else if (m.iva > 0)
        m.imp_grav = _dinero_por(m.iva, 1.0, IVA);
    else
        m.imp_grav = std::max(0.0, _dinero_suma({m.total, -m.iva, -m.compExen}));
    m.compGrav = 0.0;
}

Importes calcular(const ordered_json& obj, const ordered_json& wrap, const ordered_json& tot,
                  const std::string& tipo) {
    Importes r;
    const Tributos tributos(wrap, tot);
    const ordered_json* cuerpo = cuerpo_de(wrap, obj);
    r.compGrav = tipo == "07" ? importe(tot, {"totalSujetoRetencion", "totalGravada"})
                              : gravado(tot, tributos, descuento(tot, cuerpo));
    r.compExen = importe(tot, {"totalExenta", "comprasExentas"});
    r.compNoSuj = importe(tot, {"totalNoSuj", "totalNoSujeta", "totalNoSujetas", "noSujetas"});
    const double fovial = fovial_cotrans(tributos);
    r.compNoSuj = mas(r.compNoSuj, fovial);

    const NoGravados ng = no_gravados(cuerpo);
    r.compExen = mas(r.compExen, ng.exento);

    if (tipo != "07") {
        double iva_raw = 0.0;
        if (tipo == "09")
            percepcion_09(cuerpo, tot, iva_raw, r.compGrav);
        else
            iva_raw = importe(tot, {"totalIva", "ivaCobrado", "ivaPercibido"});
        if (iva_raw == 0) iva_raw = iva_de_tributos(tributos, true);
        r.iva = iva_raw != 0 ? iva_raw : iva_estimado(tipo, r.compGrav);
    }

    r.total = total_documento(tot, tipo, r, ng.capital_excluido, fovial);
    // Retention receipts of the current version write the retained VAT as totalIvaRetenido.
    r.ret = importe(
        tot, {"ivaRete1", "totalIVAretenido", "totalIvaRetenido", "reteIva", "montoReteRenta"});
    if (tipo == "12" || tipo == "13") base_importacion(r);
    r.percepcion = _importe(_clave(tot, "ivaPerci1"));
    if (tipo == "07") r.totalSujetoRetencion = _importe(_clave(tot, "totalSujetoRetencion"));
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
