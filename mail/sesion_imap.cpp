/*
 * Runs one tagged IMAP exchange at a time over caller-supplied read and write functions, next to a
 * queue of FETCH commands sent ahead of need. A command first drains the replies owed to that
 * queue, then writes its own line and reads until the completion with its tag; untagged responses
 * of the kind it asked for are kept and reshaped into items. A channel failure or an exceeded
 * reply limit ends the session and stores the cause, which later commands repeat, while a BAD
 * completion or a rejected argument leaves it open. The greeting comes first, then the login, and
 * message commands need a successful select.
 */
#include "mail/sesion_imap.h"

#include <cctype>
#include <cstdio>

#include "engine/texto.h"

namespace velarix {

namespace {

// Splits "* TYPE data" or "* 12 TYPE data": the kind in capitals and the data, which keeps the
// number of a numbered response ("12 (RFC822 {n}").
void tipo_y_datos(const std::string& cabeza, std::string* tipo, std::string* datos) {
    // A line without "* " is parsed whole, so callers tell untagged lines apart themselves.
    std::string t = cabeza.compare(0, 2, "* ") == 0 ? cabeza.substr(2) : cabeza;
    std::size_t e = t.find(' ');
    std::string primero = t.substr(0, e);
    bool numero = !primero.empty();
    for (char c : primero)
        if (c < '0' || c > '9') numero = false;
    // "* 12 FETCH (FLAGS ())" gives the kind FETCH and the data "12 (FLAGS ())"; "* 3 EXISTS" has
    // nothing after the kind and gives just "3". A number with no word after it is taken as the
    // kind.
    if (numero && e != std::string::npos) {
        std::size_t e2 = t.find(' ', e + 1);
        *tipo = _mayusculas_ascii(
            t.substr(e + 1, e2 == std::string::npos ? std::string::npos : e2 - e - 1));
        *datos = e2 == std::string::npos ? primero : primero + " " + t.substr(e2 + 1);
    } else {
        *tipo = _mayusculas_ascii(primero);
        *datos = e == std::string::npos ? "" : t.substr(e + 1);
    }
}

bool tiene_control(std::string_view s) {
    // The explicit length keeps the NUL in the search set; a plain literal would end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Accepts one number or a set such as "1:5,9". With no space or line break possible, the value
// stays a single argument of the command line.
bool es_numero_mensaje(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == ':' || c == ',' || c == '*')) return false;
    return true;
}

// Whether a response line is untagged ("* ...").
bool sin_etiqueta(const std::string& cab) { return cab.compare(0, 2, "* ") == 0 || cab == "*"; }

// Whether a response line is the tagged completion of the command tagged `tag`.
bool de_etiqueta(const std::string& cab, const std::string& tag) {
    // The space after the tag matters once tags grow past four digits: "A10000 OK" begins with
    // "A1000" but does not complete it.
    return cab.size() > tag.size() && cab.compare(0, tag.size(), tag) == 0 &&
           cab[tag.size()] == ' ';
}

// The tagged completion of a command, from what follows its tag: "OK [code] text".
void completar(const std::string& resto, std::string* estado, std::string* texto) {
    // "NO [ALERT] try later" gives the state NO and the text "[ALERT] try later"; a bare "OK"
    // gives an empty text.
    std::size_t e = resto.find(' ');
    *estado = _mayusculas_ascii(resto.substr(0, e));
    *texto = e == std::string::npos ? "" : resto.substr(e + 1);
}

std::string reemplazar(std::string t, const std::string& a, const std::string& b) {
    // An empty pattern matches at every position, and the loop below would never end.
    if (a.empty()) return t;
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (std::size_t i = t.find(a); i != std::string::npos; i = t.find(a, i + b.size()))
        t.replace(i, a.size(), b);
    return t;
}

}  // namespace

std::vector<ItemCorreo> _items_de(const std::vector<RespuestaImap>& datos, std::string_view tipo) {
    std::vector<ItemCorreo> items;
    for (const auto& r : datos) {
        std::string t, d;
        tipo_y_datos(r.cabeza(), &t, &d);
        if (t != tipo) continue;
        if (r.tramos.empty()) {
            items.push_back({d, std::nullopt});
            continue;
        }
        // One item per literal, each with the text that stood before it. A FETCH of message 12
        // with one literal gives "12 (RFC822 {5}" with the five bytes, then ")" as an item without
        // data from the closing text.
        for (std::size_t i = 0; i < r.tramos.size(); ++i)
            items.push_back({i == 0 ? d : r.tramos[i].first, r.tramos[i].second});
        if (!r.final.empty()) items.push_back({r.final, std::nullopt});
    }
    return items;
}

std::string _cadena_imap(std::string_view s, bool* literal) {
    bool siete = true;
    for (unsigned char c : s)
        if (c >= 0x80 || c == '\r' || c == '\n' || c == 0) siete = false;
    *literal = !siete;
    // The marker counts bytes, not characters: "ñ" in UTF-8 gives {2}.
    if (!siete) return "{" + std::to_string(s.size()) + "}";
    std::string q = "\"";
    for (char c : s) {
        // The text a"b goes out as "a\"b"; without the backslash the server would end the string
        // at the inner quote.
        if (c == '\\' || c == '"') q += '\\';
        q += c;
    }
    return q + "\"";
}

SesionImap::SesionImap(LectorImap::Fuente leer, Escritor escribir, std::function<void()> cerrar,
                       std::function<void()> nuevo_plazo, LimitesImap limites)
    : lector_(std::move(leer), limites),
      escribir_(std::move(escribir)),
      cerrar_(std::move(cerrar)),
      nuevo_plazo_(std::move(nuevo_plazo)) {}

// Called from the handler of the failure. The channel closes first, the server's BYE text is added
// when there was one, and the whole is masked before it is stored. fin_ must be set before
// cerrada, which builds the exception from it; the flag for ErrorDetenido lets every later command
// throw that same kind.
void SesionImap::perdida(const std::string& nombre, const ErrorCorreo& e) {
    terminar();
    std::string t = e.what();
    if (!bye_.empty()) t += " (" + bye_ + ")";
    t = nombre + ": " + sin_argumentos(t);
    // Kept for every later command: a caller that went on past this one learns the cause, not
    // only that the connection is closed.
    fin_ = {t, dynamic_cast<const ErrorDetenido*>(&e) != nullptr};
    cerrada(nombre);
}

void SesionImap::cerrada(const std::string& nombre) const {
    // fin_ is still empty when a failed greeting or an answered logout ended the session.
    if (!fin_) throw ErrorConexion(nombre + ": connection closed");
    if (fin_->detenida) throw ErrorDetenido(fin_->motivo);
    throw ErrorConexion(fin_->motivo);
}

SesionImap::~SesionImap() { terminar(); }

// May run several times, as after a logout and again in the destructor; cerrar_ is called on the
// first one only. Replies still in flight can no longer arrive, so the queue is emptied and
// indexes into it stop being valid.
void SesionImap::terminar() {
    if (!terminada_ && cerrar_) cerrar_();
    terminada_ = true;
    adelantados_.clear();
}

std::string SesionImap::sin_argumentos(std::string texto) const {
    // A server echoes an argument in its wire form; a bare value is masked too unless it is so
    // short that masking would eat ordinary words (and the response codes the hints look for).
    for (const auto& s : secretos_) {
        if (s.empty()) continue;
        bool lit;
        // For the secret ab"cd three forms are masked: the quoted one with its backslash, the same
        // without the outer quotes, and the bare text. The bare text alone would miss an echo that
        // kept the backslash. A literal travels unescaped, so it needs only the last form.
        std::string q = _cadena_imap(s, &lit);
        if (!lit) {
            texto = reemplazar(texto, q, "***");
            if (s.size() >= 4) texto = reemplazar(texto, q.substr(1, q.size() - 2), "***");
        }
        if (s.size() >= 4) texto = reemplazar(texto, s, "***");
    }
    return texto;
}

void SesionImap::saludo() {
    RespuestaImap r;
    try {
        r = lector_.leer();
    } catch (const ErrorCorreo& e) {
        terminar();
        throw ErrorCorreo(std::string("greeting: ") + e.what());
    }
    std::string t, d;
    tipo_y_datos(r.cabeza(), &t, &d);
    // "* BYE too busy" fails with the text "BYE too busy". A PREAUTH greeting is refused as well,
    // since only OK passes.
    if (r.cabeza().compare(0, 2, "* ") != 0 || t != "OK") {
        terminar();
        std::string texto = r.cabeza().compare(0, 2, "* ") == 0 ? r.cabeza().substr(2) : r.cabeza();
        throw ErrorCorreo(texto.empty() ? "greeting: empty reply" : texto);
    }
}

void SesionImap::login(const std::string& usuario, const std::string& password) {
    // Set before anything is sent, so that errors raised during the command are masked already.
    // The password stands first because masking goes in this order: with user ana1 and password
    // ana1xyz, masking the user first would leave "***xyz" in the text.
    secretos_ = {password, usuario};
    Completa c = comando("LOGIN", {{usuario, true}, {password, true}}, {});
    if (c.estado != "OK") throw ErrorCorreo(sin_argumentos(c.texto));
}

SesionImap::Completa SesionImap::comando(const std::string& nombre,
                                         const std::vector<Argumento>& args, Guardar guardar,
                                         bool conservar) {
    if (terminada_) cerrada(nombre);
    try {
        // The deadline is renewed before the drain, so reading the old replies and the command
        // itself share one exchange.
        if (nuevo_plazo_) nuevo_plazo_();
        // All replies arrive on one stream. Without this drain, FETCH data owed to an earlier
        // request would be taken as the answer to this command.
        leer_adelantados(std::string::npos);
        // Dropped only after reading: until then the entries hold the tags and numbers by which
        // the replies are assigned.
        if (!conservar) adelantados_.clear();
        return comando_sin_guardia(nombre, args, guardar);
    } catch (const ErrorCorreo& e) {
        std::string t = e.what();
        // The error for a BAD completion reads "SEARCH command error: ...", starting with the
        // command name and a space; the exchange was complete, so the session goes on. Any other
        // ErrorCorreo is treated as the loss of the connection, so an error meant to end the
        // session must not begin that way.
        if (t.compare(0, nombre.size() + 1, nombre + " ") == 0) throw;  // BAD, already named
        perdida(nombre, e);
    }
}

// Gives A0001, A0002 and so on, wider after A9999. Commands sent ahead and ordinary ones draw from
// the same counter, so two commands in flight do not share a tag.
std::string SesionImap::nueva_etiqueta() {
    char etiqueta[16];
    std::snprintf(etiqueta, sizeof etiqueta, "A%04u", siguiente_++);
    return etiqueta;
}

void SesionImap::guardar_o_soltar(RespuestaImap&& r, std::size_t tamano, const std::string& tipo,
                                  Completa& c, Guardar guardar) const {
    // Wire bytes count even for a dropped response, so a server that sends endless unrelated lines
    // still reaches the limit.
    c.bytes += tamano;
    if (guardar.tipo.empty() || tipo != guardar.tipo) return;
    // The replaced response gives back only its memory cost; its wire bytes stay counted.
    if (guardar.solo_ultima && !c.datos.empty()) {
        c.bytes -= _sobrecoste_guardada(c.datos.back());
        c.datos.pop_back();
    }
    // The cost is taken before the move, which empties r.
    c.bytes += _sobrecoste_guardada(r);
    c.datos.push_back(std::move(r));
}

bool SesionImap::leer_hasta(const std::string& tag, bool continuacion, Completa& c,
                            Guardar guardar) {
    // Reads until the tagged completion (true) or, when asked, a continuation (false).
    for (;;) {
        std::size_t tamano = 0;
        RespuestaImap r = lector_.leer(&tamano);
        const std::string& cab = r.cabeza();
        if (sin_etiqueta(cab)) {
            std::string t, d;
            tipo_y_datos(cab, &t, &d);
            // Kept because the connection usually ends next, and perdida adds this text to the
            // error.
            if (t == "BYE") bye_ = d;
            // r is moved away here and cab may refer into it, so the kind was extracted before and
            // neither is used afterwards.
            guardar_o_soltar(std::move(r), tamano, t, c, guardar);
            vigilar_retenidos(c.bytes);
            continue;
        }
        c.bytes += tamano;
        vigilar_retenidos(c.bytes);
        if (cab.compare(0, 1, "+") == 0) {
            // Returning false tells the caller to send its literal. A completion that arrives
            // instead returns true, which means the server refused the command early.
            if (continuacion) return false;
            continue;
        }
        if (!de_etiqueta(cab, tag)) continue;  // not ours
        completar(cab.substr(tag.size() + 1), &c.estado, &c.texto);
        return true;
    }
}

// The caller passes in mas what the queue does not hold yet, or it would be counted twice. A total
// equal to the limit passes. The error does not start with a command name, so comando treats it as
// a lost connection.
void SesionImap::vigilar_retenidos(std::size_t mas) const {
    std::size_t total = mas;
    for (const auto& a : adelantados_) total += a.completa.bytes;
    if (total > lector_.limites().comando)
        throw ErrorCorreo("replies larger than " + _tamano_texto(lector_.limites().comando));
}

void SesionImap::leer_adelantados(std::size_t k) {
    auto esperando = [&] {
        // A given k must be a valid index. Replies to other queued fetches that come before its
        // completion are stored on the way.
        if (k != std::string::npos) return !adelantados_[k].leida;
        for (const auto& a : adelantados_)
            if (!a.leida) return true;
        return false;
    };
    while (esperando()) {
        std::size_t tamano = 0;
        RespuestaImap r = lector_.leer(&tamano);
        const std::string& cab = r.cabeza();
        const bool suelta = sin_etiqueta(cab);
        std::string t, d;
        if (suelta) tipo_y_datos(cab, &t, &d);
        if (t == "BYE") bye_ = d;
        // A server may run pipelined fetches side by side (Dovecot does, and completes them out
        // of order): a message's data goes to the fetch of that message still waiting (with its
        // literals, to one that has not had them yet), anything else to the first one waiting,
        // whose own reply would have held it had it been sent alone.
        const std::string num = t == "FETCH" ? d.substr(0, d.find(' ')) : std::string();
        const bool con_literal = !r.tramos.empty();
        Adelantado* primero = nullptr;
        Adelantado* destino = nullptr;
        for (auto& a : adelantados_) {
            if (a.leida) continue;
            if (!primero) primero = &a;
            // With fetches of messages 5 and 6 waiting, data for 6 goes to the second even if the
            // first has received nothing. With two fetches of message 5 for different queries, the
            // first literal marks the first fetch, and the next literal goes to the second.
            if (suelta ? !num.empty() && a.num == num && !(con_literal && a.con_mensaje)
                       : de_etiqueta(cab, a.tag)) {
                destino = &a;
                break;
            }
        }
        // destino cannot be null after this: the loop runs only while some fetch lacks its
        // completion, and primero is the first of those.
        if (!destino) destino = primero;
        // A fetch needs its FETCH responses only; the others count and are dropped.
        const std::size_t coste = tamano + (t == "FETCH" ? _sobrecoste_guardada(r) : 0);
        // Checked before the response is added to destino, so its cost is not yet part of the
        // queue's total.
        vigilar_retenidos(coste);
        if (suelta) {
            // A response that fell back to the first waiting fetch does not mark it, since it was
            // not data of that message.
            if (!num.empty() && con_literal && destino->num == num) destino->con_mensaje = true;
            guardar_o_soltar(std::move(r), tamano, t, destino->completa, {"FETCH"});
        } else {
            // A continuation or another tag is nobody's here: it is counted and passed over.
            destino->completa.bytes += tamano;
            if (de_etiqueta(cab, destino->tag)) {
                completar(cab.substr(destino->tag.size() + 1), &destino->completa.estado,
                          &destino->completa.texto);
                destino->leida = true;
            }
        }
    }
}

void SesionImap::adelantar_fetch(const std::string& num, const std::string& q) {
    // Sending ahead is only an optimisation, so a request that cannot be sent is dropped silently;
    // a later fetch runs the same checks and reports the error. The arguments go on the wire as
    // given, hence the check for control characters.
    if (terminada_ || !seleccionado_ || adelantados_.size() >= FETCHS_ADELANTADOS ||
        !es_numero_mensaje(num) || tiene_control(q))
        return;
    // The same message and query is not downloaded twice: fetch would claim the first entry only.
    for (const auto& a : adelantados_)
        if (a.num == num && a.q == q) return;
    Adelantado a{nueva_etiqueta(), num, q, false, false, {}};
    try {
        if (nuevo_plazo_) nuevo_plazo_();
        escribir_(a.tag + " FETCH " + num + " " + q + "\r\n");
    } catch (...) {
        return;  // the connection is gone: the fetch itself will say so
    }
    // Queued only once written; an entry whose command never left would make the next drain wait
    // for a completion that does not come.
    adelantados_.push_back(std::move(a));
}

SesionImap::Completa SesionImap::comando_sin_guardia(const std::string& nombre,
                                                     const std::vector<Argumento>& args,
                                                     Guardar guardar) {
    const std::string tag = nueva_etiqueta();
    Completa c;
    // Binds the member of the same name to this command's tag and result.
    auto leer_hasta = [&](bool continuacion) -> bool {
        return SesionImap::leer_hasta(tag, continuacion, c, guardar);
    };
    std::string linea = tag + " " + nombre;
    // Arguments gather in one line until a literal interrupts it. LOGIN with user ana and password
    // año sends A0001 LOGIN "ana" {4}, waits for the continuation, and then starts the next line
    // with the four password bytes, to which later arguments are appended.
    for (const auto& a : args) {
        if (!a.cadena) {
            linea += " " + a.valor;
            continue;
        }
        bool literal;
        std::string forma = _cadena_imap(a.valor, &literal);
        linea += " " + forma;
        if (!literal) continue;
        escribir_(linea + "\r\n");
        if (leer_hasta(true)) break;  // refused before the literal
        linea = a.valor;
    }
    // A state already set means that the server completed the command in place of a continuation;
    // sending the rest would be read as a new command.
    if (c.estado.empty()) {
        escribir_(linea + "\r\n");
        leer_hasta(false);
    }
    // The text must start with the command name and a space, by which comando knows that the
    // session can continue.
    if (c.estado == "BAD" || (c.estado != "OK" && c.estado != "NO"))
        throw ErrorCorreo(nombre + " command error: " + c.estado + " " + sin_argumentos(c.texto));
    return c;
}

void SesionImap::exigir_seleccion(const std::string& nombre) const {
    if (!seleccionado_)
        throw ErrorCorreo(nombre + " illegal in state AUTH, only allowed in states SELECTED");
}

RespuestaCorreo SesionImap::list() {
    Completa c = comando("LIST", {{"", true}, {"*", false}}, {"LIST"});
    if (c.estado != "OK") return {c.estado, {{c.texto, std::nullopt}}};
    return {"OK", _items_de(c.datos, "LIST")};
}

RespuestaCorreo SesionImap::select(const std::string& carpeta, bool readonly) {
    const std::string nombre = readonly ? "EXAMINE" : "SELECT";
    if (carpeta.find('\0') != std::string::npos || tiene_control(carpeta))
        throw ErrorCorreo(nombre + ": the mailbox name holds a line break or NUL");
    // Cleared before sending, because a failed SELECT leaves no mailbox selected, not even the
    // earlier one.
    seleccionado_ = false;
    // Only the last EXISTS is kept, as a later count replaces an earlier one. "* 23 EXISTS" gives
    // "23"; with no such response the result is "0".
    Completa c = comando(nombre, {{carpeta, true}}, {"EXISTS", true});
    if (c.estado != "OK") return {c.estado, {{sin_argumentos(c.texto), std::nullopt}}};
    seleccionado_ = true;
    std::string existe = "0";
    for (const auto& it : _items_de(c.datos, "EXISTS")) existe = it.texto;
    return {"OK", {{existe, std::nullopt}}};
}

RespuestaCorreo SesionImap::search(const std::optional<std::string>& charset,
                                   const std::string& criterio) {
    exigir_seleccion("SEARCH");
    // The criteria go out exactly as given, so the caller does any quoting, and a line break in
    // them would end the command early.
    if (tiene_control(criterio) || (charset && tiene_control(*charset)))
        throw ErrorCorreo("SEARCH: the criteria hold a line break or NUL");
    std::vector<Argumento> args;
    if (charset) args = {{"CHARSET", false}, {*charset, true}};
    args.push_back({criterio, false});
    Completa c = comando("SEARCH", args, {"SEARCH"});
    if (c.estado != "OK") return {c.estado, {{c.texto, std::nullopt}}};
    // A server may split its answer: "* SEARCH 2 5" and "* SEARCH 9" become "2 5 9". An empty "*
    // SEARCH" adds nothing, so no match gives an empty text.
    std::string numeros;
    for (const auto& it : _items_de(c.datos, "SEARCH")) {
        if (it.texto.empty()) continue;
        if (!numeros.empty()) numeros += ' ';
        numeros += it.texto;
    }
    return {"OK", {{numeros, std::nullopt}}};
}

RespuestaCorreo SesionImap::fetch(const std::string& num, const std::string& q) {
    exigir_seleccion("FETCH");
    if (!es_numero_mensaje(num)) throw ErrorCorreo("FETCH: invalid message number");
    if (tiene_control(q)) throw ErrorCorreo("FETCH: the query holds a line break or NUL");
    Completa c;
    std::size_t k = 0;
    while (k < adelantados_.size() && (adelantados_[k].num != num || adelantados_[k].q != q)) ++k;
    // The reply may be here already or still on its way; either way nothing is sent again. Both
    // number and query must match exactly.
    if (k < adelantados_.size()) {
        try {
            if (nuevo_plazo_) nuevo_plazo_();
            leer_adelantados(k);
        } catch (const ErrorCorreo& e) {
            // Does not return, and it empties the queue, so k is not used after a failure.
            perdida("FETCH", e);
        }
        // Taken out before the entry is erased; from then on its bytes no longer count against the
        // limit.
        c = std::move(adelantados_[k].completa);
        adelantados_.erase(adelantados_.begin() + static_cast<std::ptrdiff_t>(k));
        // This path does not pass through comando_sin_guardia, so the check for BAD is repeated
        // here. The entry is already gone, and the session stays open.
        if (c.estado == "BAD" || (c.estado != "OK" && c.estado != "NO"))
            throw ErrorCorreo("FETCH command error: " + c.estado + " " + sin_argumentos(c.texto));
    } else {
        // The fetches still in flight are read and kept: the walk asks for them next.
        c = comando("FETCH", {{num, false}, {q, false}}, {"FETCH"}, true);
    }
    if (c.estado != "OK") return {c.estado, {{c.texto, std::nullopt}}};
    return {"OK", _items_de(c.datos, "FETCH")};
}

std::map<std::string, ItemCorreo> SesionImap::fetch_varios(const std::vector<std::string>& nums,
                                                           const std::string& q) {
    exigir_seleccion("FETCH");
    if (nums.empty()) return {};
    std::string conjunto;
    for (const auto& n : nums) {
        // Ranges and "*" are refused here, unlike in fetch: the list becomes a set such as
        // "4,7,9", each name being one message.
        if (n.find_first_not_of("0123456789") != std::string::npos || n.empty())
            throw ErrorCorreo("FETCH: invalid message number");
        if (!conjunto.empty()) conjunto += ',';
        conjunto += n;
    }
    if (tiene_control(q)) throw ErrorCorreo("FETCH: the query holds a line break or NUL");
    Completa c = comando("FETCH", {{conjunto, false}, {q, false}}, {"FETCH"}, true);
    // A NO may still come after some messages were answered (one expunged meanwhile): those
    // answers stand, the rest are missing from the result.
    std::map<std::string, ItemCorreo> por_numero;
    for (auto& r : c.datos) {
        if (r.tramos.empty()) continue;  // flags or other data without the literal asked for
        std::string t, d;
        tipo_y_datos(r.cabeza(), &t, &d);
        if (t != "FETCH") continue;
        const std::string num = d.substr(0, d.find(' '));
        // The first response with a literal stands for its message; a repeated one is ignored.
        if (por_numero.count(num)) continue;
        // Items such as the internal date may stand before, between or after the literals.
        std::string texto = d;
        for (std::size_t i = 1; i < r.tramos.size(); ++i) texto += " " + r.tramos[i].first;
        if (!r.final.empty()) texto += " " + r.final;
        // The data is the first literal; of the later ones only the surrounding text is kept.
        por_numero.emplace(num, ItemCorreo{std::move(texto), std::move(r.tramos.front().second)});
    }
    return por_numero;
}

RespuestaCorreo SesionImap::close() {
    exigir_seleccion("CLOSE");
    Completa c = comando("CLOSE", {}, {});
    // After a NO the mailbox still counts as selected.
    if (c.estado == "OK") seleccionado_ = false;
    return {c.estado, {{c.texto, std::nullopt}}};
}

RespuestaCorreo SesionImap::logout() {
    RespuestaCorreo r;
    try {
        Completa c = comando("LOGOUT", {}, {});
        r = {c.estado, {{c.texto, std::nullopt}}};
    } catch (const ErrorCorreo& e) {
        // A lost connection or a BAD becomes a NO result, so the cleanup below still runs.
        r = {"NO", {{e.what(), std::nullopt}}};
    }
    terminar();
    seleccionado_ = false;
    // Many servers hang up right after their BYE, before the tagged completion is read. comando
    // then fails, yet the logout did its work, so a stored BYE text counts as success.
    if (!bye_.empty() || r.estado == "OK") return {"BYE", {{bye_, std::nullopt}}};
    return r;
}

}  // namespace velarix
