// The mail connection the mailbox walk reads through: one interface, offered by the IMAP client
// (conectar_imap) and by the Microsoft Graph adapter, so the walk runs unchanged over either.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velarix {

// One item of a reply: the data of one untagged response (a byte string), or, where the server
// sent a literal, a pair: the response text up to the literal, then the literal's bytes.
// A response with literals gives one pair per literal and then its trailing text as a plain
// item (")" after a FETCH; left out when empty), as IMAP clients usually hand them out.
struct ItemCorreo {
    std::string texto;
    std::optional<std::string> literal;  // set: the item is a pair (texto, *literal)

    bool es_par() const { return literal.has_value(); }
};

// (status, items): status is the completion word of the tagged reply, "OK", "NO", or "BYE"
// for logout; items in the order the server sent them.
struct RespuestaCorreo {
    std::string estado;
    std::vector<ItemCorreo> items;
};

// Every failure of a connection: a BAD completion (its text names the command and carries the
// server's reply, never an argument), a command the state does not allow, a lost connection,
// a time-out. Texts of conectar_imap are those the download worker's hints look for.
class ErrorCorreo : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failure that ends the connection itself (lost, timed out, a reply over its size limit):
// nothing more can be asked on it, so the account's walk ends with it.
class ErrorConexion : public ErrorCorreo {
  public:
    using ErrorCorreo::ErrorCorreo;
};

// The connection was cut because the user stopped the download.
class ErrorDetenido : public ErrorConexion {
  public:
    using ErrorConexion::ErrorConexion;
};

// The most fetches a connection keeps sent ahead and not yet read.
inline constexpr std::size_t FETCHS_ADELANTADOS = 8;

// An open mailbox, authenticated, belonging to one account's walk. Not shared between threads.
class ConexionCorreo {
  public:
    virtual ~ConexionCorreo() = default;

    // LIST "" *: one item per mailbox, its LIST data ("(\\HasNoChildren) \".\" INBOX"), or a
    // pair when the name came as a literal. Read the name with _carpeta_de_lista.
    virtual RespuestaCorreo list() = 0;

    // Whether list() names the mailbox's folders, INBOX among them; false for a connection
    // whose one search already covers the whole mailbox, so an empty list leaves nothing out.
    virtual bool lista_carpetas() const { return true; }

    // EXAMINE when readonly (fetches then change no flags), else SELECT. carpeta is the mailbox
    // name itself as _carpeta_de_lista gives it; it is sent quoted (or as a literal) here, so
    // the caller never quotes. OK: items [the EXISTS count]; NO: ("NO", [server text]) and no
    // mailbox is selected.
    virtual RespuestaCorreo select(const std::string& carpeta, bool readonly = true) = 0;

    // SEARCH criterio, e.g. "(SINCE 01-Jan-2024 BEFORE 01-Feb-2024)"; charset none sends no
    // CHARSET argument. Item 0: the numbers separated by single blanks, "" when none matched.
    virtual RespuestaCorreo search(const std::optional<std::string>& charset,
                                   const std::string& criterio) = 0;

    // FETCH num q, with q "(BODY.PEEK[HEADER.FIELDS (FROM)])" or "(RFC822)". The first item
    // that is a pair holds the header block or the whole message in its literal.
    virtual RespuestaCorreo fetch(const std::string& num, const std::string& q) = 0;

    // The same query for several messages in one exchange: for each message answered, its
    // number and a pair: the text of its FETCH response outside the literals (what the items
    // of fetch(num, q) hold as text, joined) and its first literal. A number missing from the
    // result was not answered: the caller fetches it alone. A connection that cannot batch
    // answers none.
    virtual std::map<std::string, ItemCorreo> fetch_varios(const std::vector<std::string>& nums,
                                                           const std::string& q) {
        (void)nums;
        (void)q;
        return {};
    }

    // Sends FETCH num q now, so the server works on it while the caller is busy; the reply is
    // what the next fetch(num, q) returns, as if that call had sent it, whatever else was sent
    // ahead or asked for in between. Up to FETCHS_ADELANTADOS may be in flight at once; one
    // more, one already in flight, or any on a connection that cannot send ahead is ignored
    // (the fetch then sends it itself). Nothing is read here. Every command other than fetch
    // and fetch_varios drops the replies sent ahead that nobody asked for.
    virtual void adelantar_fetch(const std::string& num, const std::string& q) {
        (void)num;
        (void)q;
    }

    virtual RespuestaCorreo close() = 0;

    // LOGOUT: ("BYE", ...) and the connection is closed.
    virtual RespuestaCorreo logout() = 0;
};

// A mailbox of a LIST reply, read as the grammar gives it: the name an atom, a quoted string
// or a literal, the delimiter a quoted character or NIL.
struct CarpetaLista {
    std::vector<std::string> atributos;      // "\\HasNoChildren", "\\Noselect", ...
    std::optional<std::string> delimitador;  // none for NIL
    std::string nombre;                      // decoded from its quoted form, as select takes it
};

// The mailbox of one item of list(); none when the item is not LIST data.
std::optional<CarpetaLista> _carpeta_de_lista(const ItemCorreo& item);

// Whether a fetch reply that holds no message says the message is gone: expunged by another
// client since the search (the EXPUNGEISSUED code, its body given as NIL, or an OK that left the
// message out, as servers may).
bool _borrado_entretanto(const RespuestaCorreo& r);

// A mailbox name as the user reads it: IMAP's modified UTF-7 ("Facturas electr&APM-nicas")
// decoded into UTF-8. A name that is not valid modified UTF-7 comes back as it is; the
// encoded name stays the one sent to the server.
std::string _carpeta_legible(const std::string& nombre);

}  // namespace velarix
