// The IMAP4rev1 dialogue over an established byte stream: greeting, LOGIN and the
// ConexionCorreo commands, with the reply shapes and error texts the mailbox walk relies on.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/conexion_correo.h"
#include "mail/lector_imap.h"

namespace velarix {

class SesionImap : public ConexionCorreo {
  public:
    using Escritor = std::function<void(std::string_view)>;
    // nuevo_plazo is called as each command (or a reply read ahead) begins, so that the
    // channel under it can time the whole exchange.
    SesionImap(LectorImap::Fuente leer, Escritor escribir, std::function<void()> cerrar,
               std::function<void()> nuevo_plazo = {}, LimitesImap limites = {});
    ~SesionImap() override;

    // Reads the greeting; anything but an untagged OK throws with the greeting's text.
    void saludo();
    // LOGIN with both texts sent quoted (or as literals); a NO throws with the server's text
    // after the status word, response code included.
    void login(const std::string& usuario, const std::string& password);

    RespuestaCorreo list() override;
    RespuestaCorreo select(const std::string& carpeta, bool readonly = true) override;
    RespuestaCorreo search(const std::optional<std::string>& charset,
                           const std::string& criterio) override;
    RespuestaCorreo fetch(const std::string& num, const std::string& q) override;
    std::map<std::string, ItemCorreo> fetch_varios(const std::vector<std::string>& nums,
                                                   const std::string& q) override;
    void adelantar_fetch(const std::string& num, const std::string& q) override;
    RespuestaCorreo close() override;
    RespuestaCorreo logout() override;

  private:
    // An argument as it goes on the wire: an atom as given, or a string quoted or literal.
    struct Argumento {
        std::string valor;
        bool cadena;
    };
    struct Completa {
        std::string estado;                // OK or NO (BAD throws)
        std::string texto;                 // after the status word
        std::vector<RespuestaImap> datos;  // the untagged responses kept, in order
        // What the responses read for the command cost: every one's bytes on the wire, and the
        // memory of those kept.
        std::size_t bytes = 0;
    };
    // What a command keeps of its untagged responses: those of one kind ("LIST", "FETCH"...;
    // none when empty), every one or only the last. A server may send any number of others
    // (bare "*" lines, status updates): they are counted against the command limit and dropped.
    struct Guardar {
        std::string_view tipo;
        bool solo_ultima = false;
    };

    // A FETCH sent ahead (adelantar_fetch) whose reply is read by the fetch of the same
    // message and query, or set aside by whatever command comes first.
    struct Adelantado {
        std::string tag, num, q;
        bool leida = false;
        bool con_mensaje = false;  // a FETCH response of num with literals has come
        Completa completa;
    };

    std::string nueva_etiqueta();
    bool leer_hasta(const std::string& tag, bool continuacion, Completa& c, Guardar guardar);
    // Keeps r in c when guardar asks for its kind; c.bytes grows by its cost either way.
    void guardar_o_soltar(RespuestaImap&& r, std::size_t tamano, const std::string& tipo,
                          Completa& c, Guardar guardar) const;
    // Reads the replies of the fetches sent ahead until adelantados_[k] (all of them, with
    // npos) has its completion; each one read is kept with the fetch it answers.
    void leer_adelantados(std::size_t k);
    // The bytes of the replies read ahead and not yet handed out, with `mas` more; past the
    // command limit the connection ends, so replies nobody claimed cannot pile up.
    void vigilar_retenidos(std::size_t mas) const;
    // conservar keeps the replies read ahead for the fetches they belong to; any other command
    // drops them once read.
    Completa comando(const std::string& nombre, const std::vector<Argumento>& args, Guardar guardar,
                     bool conservar = false);
    Completa comando_sin_guardia(const std::string& nombre, const std::vector<Argumento>& args,
                                 Guardar guardar);
    void exigir_seleccion(const std::string& nombre) const;
    std::string sin_argumentos(std::string texto) const;
    void terminar();
    // A failure of the connection under command `nombre`: the session ends and the error,
    // of the same kind, names the command.
    [[noreturn]] void perdida(const std::string& nombre, const ErrorCorreo& e);
    // Command `nombre` on a session already ended: the error that ended it, or "connection
    // closed" when it ended without one (a logout).
    [[noreturn]] void cerrada(const std::string& nombre) const;

    LectorImap lector_;
    Escritor escribir_;
    std::function<void()> cerrar_;
    std::function<void()> nuevo_plazo_;
    unsigned siguiente_ = 1;
    bool seleccionado_ = false;
    bool terminada_ = false;
    std::string bye_;
    struct Fin {
        std::string motivo;
        bool detenida;
    };
    std::optional<Fin> fin_;              // why the connection was lost, when it was
    std::vector<std::string> secretos_;   // arguments never echoed in an error text
    std::deque<Adelantado> adelantados_;  // in the order they were sent
};

// The items of untagged responses of one kind ("LIST", "FETCH", ...), in the shapes of
// ConexionCorreo: the data after "* " and the kind (a numbered response keeps its number).
std::vector<ItemCorreo> _items_de(const std::vector<RespuestaImap>& datos, std::string_view tipo);

// A string argument in its wire form: a quoted string with \ and " escaped when it is 7-bit
// text, else a literal marker "{n}" (the caller sends the bytes after the continuation).
std::string _cadena_imap(std::string_view s, bool* literal);

}  // namespace velarix
