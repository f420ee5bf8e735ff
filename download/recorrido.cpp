#include "download/recorrido.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/estado.h"
#include "engine/log.h"
#include "download/adelanto_fetch.h"
#include "download/etapas.h"
#include "download/cabeceras.h"
#include "mail/detencion.h"
#include "download/documentos_json.h"
#include "download/enlace_pdf.h"
#include "download/enlaces.h"
#include "download/indice_docs.h"
#include "download/invalidaciones.h"
#include "download/mime.h"
#include "download/partes.h"
#include "download/texto_correo.h"
#include "download/problemas_descarga.h"
#include "engine/texto.h"

namespace velarix {

namespace {

constexpr const char* CONSULTA_CABECERA = "(BODY.PEEK[HEADER.FIELDS (FROM)])";
// The internal date comes along, for the window test of a message without a Date header.
constexpr const char* CONSULTA_COMPLETA = "(INTERNALDATE RFC822)";

bool detener() { return _detencion_pedida(); }

std::string recortado(std::string_view s) { return std::string(_recortar(s)); }

const ItemCorreo* primer_par(const RespuestaCorreo& r) {
    for (const auto& it : r.items)
        if (it.es_par()) return &it;
    return nullptr;
}

std::vector<std::string> numeros(const RespuestaCorreo& r) {
    if (r.estado != "OK") throw ErrorCorreo("SEARCH rechazado por el servidor");
    if (r.items.empty()) throw ErrorCorreo("SEARCH sin respuesta del servidor");
    std::vector<std::string> ids;
    std::istringstream s(r.items[0].texto);
    for (std::string n; s >> n;) ids.push_back(n);
    return ids;
}

// Whether the From of parsed headers names the account's own address. Any failure counts as
// not.
bool de_cabecera(GMimeMessage* m, const std::string& usuario) {
    try {
        auto de = _cabecera_mensaje(m, "From");
        return de && _es_propio(*de, usuario);
    } catch (...) {
        return false;
    }
}

bool de_cabecera(const std::string& cab, const std::string& usuario) {
    try {
        if (cab.empty()) return false;
        MensajeMime m = _parsear_mensaje(cab);
        return de_cabecera(m.get(), usuario);
    } catch (...) {
        return false;
    }
}

// The header pre-filter over one folder's messages. Most answers come with the dates peeked
// for the window (`sabidos`); the From headers of the others are peeked a batch at a time
// ahead of the full fetches, so it costs one exchange per batch instead of one per message. A
// message no batch answered is peeked alone, just before its full fetch.
class Prefiltro {
  public:
    static constexpr size_t LOTE = 200;

    Prefiltro(ConexionCorreo& conn, const std::vector<std::string>& ids, const std::string& usuario,
              std::unordered_map<std::string, bool> sabidos)
        : conn_(conn), ids_(ids), usuario_(usuario), sabidos_(std::move(sabidos)) {}

    // Whether ids[i] came from the account's own address. Any failure counts as not.
    bool propio(size_t i) {
        if (auto it = sabidos_.find(ids_[i]); it != sabidos_.end()) return it->second;
        if (i >= hasta_) pedir(i);
        if (auto s = sabido(i)) return *s;
        try {
            const RespuestaCorreo r = conn_.fetch(ids_[i], CONSULTA_CABECERA);
            const ItemCorreo* par = primer_par(r);
            return par && de_cabecera(*par->literal, usuario_);
        } catch (...) {
            return false;
        }
    }

    // The answer for ids[i] when its header is already here, with no exchange.
    std::optional<bool> sabido(size_t i) {
        if (auto it = sabidos_.find(ids_[i]); it != sabidos_.end()) return it->second;
        if (i < desde_ || i >= hasta_) return std::nullopt;
        auto it = lote_.find(ids_[i]);
        if (it == lote_.end()) return std::nullopt;
        if (!it->second.propio) it->second.propio = de_cabecera(it->second.cabecera, usuario_);
        return it->second.propio;
    }

  private:
    struct Cabecera {
        std::string cabecera;
        std::optional<bool> propio;
    };

    void pedir(size_t desde) {
        lote_.clear();
        desde_ = desde;
        hasta_ = std::min(ids_.size(), desde + LOTE);
        try {
            auto cabeceras = conn_.fetch_varios(
                std::vector<std::string>(ids_.begin() + static_cast<std::ptrdiff_t>(desde),
                                         ids_.begin() + static_cast<std::ptrdiff_t>(hasta_)),
                CONSULTA_CABECERA);
            for (auto& [num, cab] : cabeceras) lote_[num].cabecera = std::move(*cab.literal);
        } catch (...) {
            lote_.clear();  // each message is then peeked alone
        }
    }

    ConexionCorreo& conn_;
    const std::vector<std::string>& ids_;
    const std::string& usuario_;
    std::unordered_map<std::string, bool> sabidos_;
    std::map<std::string, Cabecera> lote_;
    size_t desde_ = 0, hasta_ = 0;
};

void marcar_progreso(long long pos, const std::string& carpeta, size_t total) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.descarga_progreso = pos;
    STATE.descarga_msg = carpeta + " — " + std::to_string(pos) + "/" + std::to_string(total);
}

// What the walk of one folder knows ahead of its messages: their peeked sizes, the pre-filter,
// and the full fetches it has sent ahead.
struct Adelanto {
    Prefiltro& prefiltro;
    const std::unordered_map<std::string, size_t>& tamanos;
    const std::unordered_map<std::string, std::string>& nombres;
    VentanaAdelanto ventana;
};

// The full fetches of the messages from `desde` on are sent before the walk gets to them, so
// the server streams them while the stages run; only for messages to be fetched whole anyway
// (their pre-filter answered, no stop asked), within the window's bytes. `actual`: desde is
// the message about to be fetched, already past its pre-filter. Each reply is read when the
// walk gets to its message.
void adelantar(ConexionCorreo& conn, const std::vector<std::string>& ids, size_t desde, bool actual,
               Adelanto& a, bool incluir_enviados) {
    if (detener()) return;
    const auto entero = [&](size_t j) -> std::optional<bool> {
        if (incluir_enviados || (actual && j == desde)) return true;
        const auto propio = a.prefiltro.sabido(j);
        if (!propio) return std::nullopt;
        return !*propio;
    };
    const auto tamano = [&](size_t j) -> std::optional<size_t> {
        auto it = a.tamanos.find(ids[j]);
        if (it == a.tamanos.end()) return std::nullopt;
        return it->second;
    };
    for (size_t j : _por_adelantar(a.ventana, desde, ids.size(), entero, tamano))
        conn.adelantar_fetch(ids[j], CONSULTA_COMPLETA);
}

// The dates a message is filed by, with its subject for the line of one left out, its sender
// for the pre-filter and its size for the fetches sent ahead, all in one peek.
constexpr const char* CONSULTA_FECHAS =
    "(INTERNALDATE RFC822.SIZE BODY.PEEK[HEADER.FIELDS (DATE SUBJECT FROM)])";

std::string dia_corto(Fecha d) {
    char b[16];
    std::snprintf(b, sizeof b, "%02u/%02u/%04d", static_cast<unsigned>(d.day()),
                  static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
    return b;
}

// The date a message is filed by: its Date header, else the internal date of the fetch reply's
// texts.
std::optional<Instante> fecha_del_correo(GMimeMessage* msg,
                                         const std::vector<const std::string*>& textos) {
    std::optional<Instante> cabecera, interna;
    if (auto fecha = _cabecera_mensaje(msg, "Date")) cabecera = _fecha_cabecera(*fecha);
    for (const std::string* t : textos)
        if (!interna) interna = _fecha_interna_de_respuesta(*t);
    return _fecha_del_correo(cabecera, interna);
}

std::string asunto_de(GMimeMessage* msg) {
    auto subject = _cabecera_mensaje(msg, "Subject");
    return subject ? _decode_hdr(*subject) : "(sin asunto)";
}

// How a log line names a message the walk could not read: its subject and date as the batch
// peeked them, else its number, and the folder.
std::string nombre_del_correo(GMimeMessage* msg, const std::vector<const std::string*>& textos,
                              const std::string& carpeta) {
    std::string n = "«" + std::string(_primeros_caracteres(asunto_de(msg), 55)) + "»";
    if (auto f = fecha_del_correo(msg, textos)) n += " del " + dia_corto(_dia_el_salvador(*f));
    return n + " en " + carpeta;
}

// The search was wider than the window: a message stays when the date it is filed by is a day
// of the window in El Salvador. The line that says why one is left out, or nothing when it
// stays (a message with no date at all stays). `textos` are the fetch reply's texts, where the
// internal date is.
std::optional<std::string> fuera_del_periodo(GMimeMessage* msg,
                                             const std::vector<const std::string*>& textos,
                                             const CuentaEnCurso& cuenta) {
    const auto f = fecha_del_correo(msg, textos);
    if (!f || _en_ventana(*f, cuenta.desde, cuenta.hasta)) return std::nullopt;
    const std::string asunto = asunto_de(msg);
    return "  ↷ " + std::string(_primeros_caracteres(asunto, 55)) + " — del " +
           dia_corto(_dia_el_salvador(*f)) + ", fuera del período: omitido";
}

std::optional<std::string> fuera_del_periodo(const RespuestaCorreo& r, GMimeMessage* msg,
                                             const CuentaEnCurso& cuenta) {
    std::vector<const std::string*> textos;
    for (const auto& it : r.items) textos.push_back(&it.texto);
    return fuera_del_periodo(msg, textos, cuenta);
}

// The messages of a folder's search that belong to the window, and what was learnt of them on
// the way: whether each one kept came from the account's own address, and its size.
struct DelPeriodo {
    std::vector<std::string> quedan;
    std::unordered_map<std::string, bool> propios;
    std::unordered_map<std::string, size_t> tamanos;
    std::unordered_map<std::string, std::string> nombres;  // as nombre_del_correo gives them
};

// The messages of the search that belong to the window, by their dates peeked a batch at a
// time; each one left out gets its line. A message a batch did not answer stays for now: its
// full fetch brings its dates.
DelPeriodo del_periodo(ConexionCorreo& conn, const CuentaEnCurso& cuenta,
                       const std::vector<std::string>& ids, bool incluir_enviados,
                       const std::string& carpeta) {
    DelPeriodo r;
    for (size_t desde = 0; desde < ids.size(); desde += Prefiltro::LOTE) {
        const auto hasta = std::min(ids.size(), desde + Prefiltro::LOTE);
        const std::vector<std::string> lote(ids.begin() + static_cast<std::ptrdiff_t>(desde),
                                            ids.begin() + static_cast<std::ptrdiff_t>(hasta));
        std::map<std::string, ItemCorreo> fechas;
        try {
            fechas = conn.fetch_varios(lote, CONSULTA_FECHAS);
        } catch (const ErrorConexion&) {
            throw;  // the connection is gone
        } catch (const ErrorCorreo&) {
            fechas.clear();  // each message is then judged at its full fetch
        }
        for (const auto& num : lote) {
            auto it = fechas.find(num);
            std::optional<std::string> fuera;
            std::optional<bool> propio;
            std::optional<std::string> nombre;
            if (it != fechas.end()) {
                try {
                    MensajeMime m = _parsear_mensaje(*it->second.literal);
                    if (m) fuera = fuera_del_periodo(m.get(), {&it->second.texto}, cuenta);
                    if (m && !incluir_enviados) propio = de_cabecera(m.get(), cuenta.usuario);
                    if (m) nombre = nombre_del_correo(m.get(), {&it->second.texto}, carpeta);
                } catch (...) {
                    fuera.reset();  // judged again at its full fetch
                    propio.reset();
                    nombre.reset();
                }
            }
            if (fuera) {
                _log(*fuera);
                continue;
            }
            r.quedan.push_back(num);
            if (propio) r.propios.emplace(num, *propio);
            if (nombre) r.nombres.emplace(num, std::move(*nombre));
            if (it != fechas.end())
                if (auto t = _tamano_de_respuesta(it->second.texto)) r.tamanos.emplace(num, *t);
        }
    }
    return r;
}

void un_correo(ConexionCorreo& conn, CuentaEnCurso& cuenta, const std::string& carpeta,
               const std::vector<std::string>& ids, size_t i, Adelanto& adelanto, bool solo_dte,
               bool incluir_enviados) {
    const std::string& num = ids[i];
    if (!incluir_enviados && adelanto.prefiltro.propio(i)) {
        _log("  ↷ enviado por el contribuyente — omitido");
        return;
    }
    adelantar(conn, ids, i, true, adelanto, incluir_enviados);
    const RespuestaCorreo r = conn.fetch(num, CONSULTA_COMPLETA);
    adelantar(conn, ids, i + 1, false, adelanto, incluir_enviados);
    const ItemCorreo* par = primer_par(r);
    if (!par) {
        auto n = adelanto.nombres.find(num);
        const std::string nombre = n != adelanto.nombres.end()
                                       ? n->second
                                       : "n.º " + num + " en " + _carpeta_legible(carpeta);
        if (!_borrado_entretanto(r))
            throw ErrorCorreo(
                "el servidor no entregó el correo " + nombre +
                (r.estado != "OK" && !r.items.empty()
                     ? " (" + std::string(_primeros_caracteres(r.items[0].texto, 200)) + ")"
                     : std::string()));
        _log("  ⚠ Correo borrado del buzón durante la descarga, no se leyó: " + nombre);
        _anotar_correo_con_error();
        return;
    }
    CorreoEnCurso correo;
    correo.carpeta = carpeta;
    correo.i = static_cast<long long>(i);
    correo.num = num;
    // A mail of more parts than a mail may hold is not parsed whole: its headers alone name it.
    const bool de_mas = _partes_declaradas(*par->literal) > MAX_PARTES_CORREO;
    correo.msg =
        _parsear_mensaje(de_mas ? _solo_cabeceras(*par->literal) : std::string_view(*par->literal));
    if (!correo.msg) throw std::runtime_error("el mensaje no se pudo leer");
    if (auto fuera = fuera_del_periodo(r, correo.msg.get(), cuenta)) {
        _log(*fuera);
        return;
    }
    auto subject = _cabecera_mensaje(correo.msg.get(), "Subject");
    correo.asunto = subject ? _decode_hdr(*subject) : "(sin asunto)";
    _log("📧 " + std::string(_primeros_caracteres(correo.asunto, 55)));
    if (!incluir_enviados) {
        try {
            auto de = _cabecera_mensaje(correo.msg.get(), "From");
            if (de && _es_propio(*de, cuenta.usuario)) {
                _log("   ↩ Enviado por usted mismo — omitido");
                return;
            }
        } catch (...) {
        }
    }
    if (de_mas) throw ExcesoPartes();
    if (solo_dte && !_es_dte(correo.msg.get())) return;
    correo.msg_id = recortado(_cabecera_mensaje(correo.msg.get(), "Message-ID").value_or(""));
    if (correo.msg_id.empty()) correo.msg_id = recortado(cuenta.usuario + "_" + num);
    _procesar_correo(cuenta, correo);
}

void una_carpeta(ConexionCorreo& conn, CuentaEnCurso& cuenta, const std::string& carpeta,
                 const std::string& criterio, bool solo_dte, bool incluir_enviados) {
    bool abierta = false;
    try {
        abierta = conn.select(carpeta, true).estado == "OK";
    } catch (const ErrorConexion&) {
        throw;  // the connection is gone, not just this folder
    } catch (const ErrorCorreo&) {
        abierta = false;
    }
    // The name goes to the server as the server gave it; the log shows it decoded.
    const std::string legible = _carpeta_legible(carpeta);
    if (!abierta) {
        _log("⚠ Sin acceso a: " + legible);
        return;
    }
    _log("📁 " + legible);
    auto periodo = del_periodo(conn, cuenta, numeros(conn.search(std::nullopt, criterio)),
                               incluir_enviados, legible);
    const std::vector<std::string>& ids = periodo.quedan;
    if (ids.empty()) {
        _log("  Sin correos en el período.");
        return;
    }
    _log("  " + std::to_string(ids.size()) + " correo(s) en el período");
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_total = static_cast<long long>(ids.size());
    }
    Prefiltro prefiltro(conn, ids, cuenta.usuario, std::move(periodo.propios));
    Adelanto adelanto{prefiltro, periodo.tamanos, periodo.nombres, {}};
    for (size_t i = 0; i < ids.size(); ++i) {
        if (detener()) return;
        marcar_progreso(static_cast<long long>(i) + 1, legible, ids.size());
        try {
            un_correo(conn, cuenta, carpeta, ids, i, adelanto, solo_dte, incluir_enviados);
        } catch (const DescargaDetenida&) {
            return;  // stopped inside the mail: the account ends as after any stop
        } catch (const ErrorConexion&) {
            // Cut by a stop: the account ends as after any stop. Otherwise nothing more can be
            // read on this connection, and the account ends with the error.
            if (detener()) return;
            throw;
        } catch (const std::exception& e) {
            _log(std::string("  ⚠ Error: ") + e.what());
            _anotar_correo_con_error();
        } catch (...) {
            _log("  ⚠ Error: error desconocido");
            _anotar_correo_con_error();
        }
    }
}

// Removes the invalidated documents from STATE docs; the count removed.
long long limpiar_invalidados(CuentaEnCurso& cuenta) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    if (STATE.codigos_invalidados.empty()) return 0;
    for (auto& n : cuenta.nuevos_docs)
        if (n.ref.generacion == STATE.docs_generacion && n.ref.pos < STATE.docs.size())
            n.invalidado = _verdadero(STATE.docs[n.ref.pos], "esInvalidado");
    const size_t antes = STATE.docs.size();
    std::vector<ordered_json> quedan;
    for (auto& d : STATE.docs) {
        if (_verdadero(d, "esInvalidado")) continue;
        if (_invalidado_en_estado(d)) continue;
        quedan.push_back(std::move(d));
    }
    STATE.docs = std::move(quedan);
    ++STATE.docs_generacion;
    return static_cast<long long>(antes - STATE.docs.size());
}

}  // namespace

std::vector<std::string> _palabras_excluidas(bool incluir_enviados) {
    std::vector<std::string> p = {
        "spam",     "trash",    "papelera",          "junk",      "correo no deseado",
        "draft",    "borrador", "deleted",           "eliminado", "plantilla",
        "template", "outbox",   "bandeja de salida", "archive"};
    if (!incluir_enviados)
        for (const char* w : {"sent", "enviado", "elementos enviados"}) p.push_back(w);
    return p;
}

namespace {

// The folders a walk of every folder reads: INBOX first, then each listed folder once, in list
// order, unless a word of `excluir` names it. Linear in the list, and a stop asked for while
// a long list is being read ends the choice with what was chosen so far (the walk then reads
// nothing more). `listadas` counts the folders named, `con_inbox` whether INBOX was one.
std::vector<std::string> carpetas_de_lista(const RespuestaCorreo& lst,
                                           const std::vector<std::string>& excluir,
                                           size_t* listadas, bool* con_inbox) {
    constexpr size_t CADA = 256;  // items between two looks at the stop request
    std::vector<std::string> carpetas = {"INBOX"};
    std::unordered_set<std::string> elegidas = {"INBOX"};
    elegidas.reserve(lst.items.size() + 1);
    for (size_t k = 0; k < lst.items.size(); ++k) {
        if (k % CADA == CADA - 1 && detener()) break;
        auto c = _carpeta_de_lista(lst.items[k]);
        if (!c || c->nombre.empty()) continue;
        ++*listadas;
        std::string& n = c->nombre;
        *con_inbox = *con_inbox || _igual_sin_caso(n, "INBOX");
        if (elegidas.count(n)) continue;
        const std::string bajo = _minusculas_unicode(_carpeta_legible(n));
        bool fuera = false;
        for (const auto& w : excluir) fuera = fuera || _contiene(bajo, w);
        if (fuera) continue;
        elegidas.insert(n);
        carpetas.push_back(std::move(n));
    }
    return carpetas;
}

}  // namespace

void _avisar_carpetas_sin_leer(ConexionCorreo& conn, bool incluir_enviados) {
    constexpr size_t NOMBRADAS = 20;
    if (!conn.lista_carpetas() || detener()) return;
    std::vector<std::string> otras;
    try {
        const RespuestaCorreo lst = conn.list();
        if (lst.estado != "OK") return;
        size_t listadas = 0;
        bool con_inbox = false;
        otras =
            carpetas_de_lista(lst, _palabras_excluidas(incluir_enviados), &listadas, &con_inbox);
    } catch (const std::exception&) {
        return;  // the folder list was not asked for: its failure is not the walk's
    }
    if (otras.size() <= 1) return;
    std::string nombres;
    for (size_t i = 1; i < otras.size() && i <= NOMBRADAS; ++i)
        nombres += (nombres.empty() ? "" : ", ") + _carpeta_legible(otras[i]);
    if (otras.size() - 1 > NOMBRADAS)
        nombres += " y " + std::to_string(otras.size() - 1 - NOMBRADAS) + " más";
    _log("ⓘ Sin «Todas las carpetas» no se revisaron " + std::to_string(otras.size() - 1) +
         " carpeta(s) del buzón: " + nombres);
    _log(
        "  Si sus documentos llegan a otra carpeta, marque «Todas las carpetas» y descargue "
        "de nuevo.");
}

std::vector<std::string> _elegir_carpetas(ConexionCorreo& conn, bool todas, bool incluir_enviados) {
    // Without every folder no list is asked for here; a stop asked for before the list is read
    // asks the server for nothing more.
    if (!todas || detener()) return {"INBOX"};
    const RespuestaCorreo lst = conn.list();
    size_t listadas = 0;
    bool con_inbox = false;
    auto carpetas =
        carpetas_de_lista(lst, _palabras_excluidas(incluir_enviados), &listadas, &con_inbox);
    // A server that does not even name INBOX has not shown its folders (Cyrus does this for
    // some logins): the walk can only read what it knows of, and says so.
    if (!con_inbox && conn.lista_carpetas() && !detener()) {
        std::string leidas;
        for (const auto& c : carpetas) leidas += (leidas.empty() ? "" : ", ") + _carpeta_legible(c);
        _log("⚠ La lista de carpetas del servidor no nombra INBOX (" + std::to_string(listadas) +
             " carpeta(s) listadas): puede haber carpetas sin revisar");
        _log("  Se revisan solo: " + leidas);
    }
    return carpetas;
}

bool _es_propio(const std::string& from, const std::string& usuario) {
    const std::string yo = _minusculas_unicode(_recortar(usuario));
    if (yo.empty()) return false;
    for (const auto& d : _direcciones(from))
        if (d == yo) return true;
    return false;
}

long long _recorrer_buzon(ConexionCorreo& conn, const std::string& usuario, Fecha desde,
                          Fecha hasta, bool solo_dte, bool todas, bool incluir_enviados) {
    CuentaEnCurso cuenta;
    cuenta.usuario = usuario;
    const IndiceDuranteRecorrido indice;
    std::exception_ptr fallo;
    try {
        const auto carpetas = _elegir_carpetas(conn, todas, incluir_enviados);
        _log("Revisando " + std::to_string(carpetas.size()) + " carpeta(s)...");
        cuenta.desde = desde;
        cuenta.hasta = hasta;
        const std::string criterio = _criterio_ventana(desde, hasta);
        for (const auto& carpeta : carpetas) {
            if (detener()) break;
            una_carpeta(conn, cuenta, carpeta, criterio, solo_dte, incluir_enviados);
        }
        // Asked once INBOX is read, so that a server that fails the list fails nothing else.
        if (!todas) _avisar_carpetas_sin_leer(conn, incluir_enviados);
    } catch (const ErrorConexion&) {
        if (!detener()) fallo = std::current_exception();  // a stop ends the account as usual
    } catch (...) {
        fallo = std::current_exception();
    }
    try {
        conn.logout();
    } catch (...) {
        if (!fallo) fallo = std::current_exception();
    }
    // The clean-up runs whatever failed, so invalidated documents never stay behind.
    const long long eliminados = limpiar_invalidados(cuenta);
    if (eliminados != 0) {
        _log("  🗑 " + std::to_string(eliminados) + " DTE(s) eliminados por invalidación");
        std::vector<NuevoDoc> quedan;
        for (const auto& n : cuenta.nuevos_docs)
            if (!n.invalidado) quedan.push_back(n);
        cuenta.nuevos_docs = std::move(quedan);
    }
    if (fallo) std::rethrow_exception(fallo);
    const long long n = static_cast<long long>(cuenta.nuevos_docs.size());
    _log("✅ Cuenta " + usuario + " — " + std::to_string(n) + " documentos nuevos");
    return n;
}

}  // namespace velarix
