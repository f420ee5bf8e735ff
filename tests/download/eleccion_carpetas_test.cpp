// Choosing the folders of a walk over a scripted folder list: the folders left unread without
// "Todas las carpetas" named in the log, and a stop asked for before or while a long list is
// read ending the choice, so the walk reads nothing more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "download/recorrido.h"
#include "tests/download/correo_prueba.h"
#include "tests/registro_prueba.h"

namespace velarix {
namespace {

using namespace prueba;
using namespace std::chrono;

const Fecha DIA{year{2025}, month{3}, day{10}};

// A mailbox whose folder list is given; it counts what the walk asks of it and holds no mail.
class ListaGuionada : public ConexionCorreo {
  public:
    explicit ListaGuionada(std::vector<ItemCorreo> lista, bool con_carpetas = true)
        : lista_(std::move(lista)), con_carpetas_(con_carpetas) {}
    RespuestaCorreo list() override {
        ++listas;
        if (al_listar) al_listar();
        if (falla) throw ErrorCorreo("LIST command error: BAD no");
        return {"OK", lista_};
    }
    bool lista_carpetas() const override { return con_carpetas_; }
    RespuestaCorreo select(const std::string&, bool) override {
        ++selecciones;
        return {"OK", {{"0", std::nullopt}}};
    }
    RespuestaCorreo search(const std::optional<std::string>&, const std::string&) override {
        return {"OK", {{"", std::nullopt}}};
    }
    RespuestaCorreo fetch(const std::string&, const std::string&) override { return {"NO", {}}; }
    RespuestaCorreo close() override { return {"OK", {}}; }
    RespuestaCorreo logout() override { return {"BYE", {}}; }

    int listas = 0, selecciones = 0;
    bool falla = false;
    std::function<void()> al_listar;

  private:
    std::vector<ItemCorreo> lista_;
    bool con_carpetas_;
};

ItemCorreo carpeta(const std::string& nombre) {
    return {"(\\HasNoChildren) \"/\" \"" + nombre + "\"", std::nullopt};
}

void pedir_detencion() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.stop_flag = true;
}

std::vector<std::string> avisos_sin_leer() {
    std::vector<std::string> r;
    for (const auto& l : lineas_log())
        if (l.find("no se revisaron") != std::string::npos ||
            l.find("marque «Todas las carpetas»") != std::string::npos)
            r.push_back(l);
    return r;
}

TEST(EleccionCarpetas, SinTodasLasCarpetasElRegistroNombraLasQueNoLeyo) {
    const std::string consejo =
        "  Si sus documentos llegan a otra carpeta, marque «Todas las carpetas» y descargue de "
        "nuevo.";
    std::vector<ItemCorreo> muchas = {carpeta("INBOX")};
    std::string veinte;
    for (int i = 1; i <= 23; ++i) {
        muchas.push_back(carpeta("C" + std::to_string(i)));
        if (i <= 20) veinte += (veinte.empty() ? "" : ", ") + std::string("C") + std::to_string(i);
    }
    const struct {
        std::vector<ItemCorreo> lista;
        bool con_carpetas, falla;
        std::vector<std::string> lineas;
    } casos[] = {
        // The trash and the sent mail would not be read by a walk of every folder either.
        {{carpeta("INBOX"), carpeta("Facturas/2025"), carpeta("Papelera"), carpeta("Enviados"),
          carpeta("Clientes")},
         true,
         false,
         {"ⓘ Sin «Todas las carpetas» no se revisaron 2 carpeta(s) del buzón: Facturas/2025, "
          "Clientes",
          consejo}},
        {muchas,
         true,
         false,
         {"ⓘ Sin «Todas las carpetas» no se revisaron 23 carpeta(s) del buzón: " + veinte +
              " y 3 más",
          consejo}},
        {{carpeta("INBOX"), carpeta("Papelera")}, true, false, {}},
        {{carpeta("INBOX"), carpeta("Clientes")}, true, true, {}},
        // Microsoft's adapter searches the whole mailbox from INBOX: nothing is left unread.
        {{}, false, false, {}},
    };
    for (const auto& caso : casos) {
        estado_limpio();
        ListaGuionada c(caso.lista, caso.con_carpetas);
        c.falla = caso.falla;
        EXPECT_EQ(_elegir_carpetas(c, false, false), std::vector<std::string>{"INBOX"});
        EXPECT_EQ(c.listas, 0);
        _avisar_carpetas_sin_leer(c, false);
        EXPECT_EQ(avisos_sin_leer(), caso.lineas) << caso.lista.size();
        EXPECT_EQ(c.listas, caso.con_carpetas ? 1 : 0);
    }
}

// A stop pressed before the list is read asks nothing of the server; one pressed while a long
// list is being read ends the choice within a few hundred entries, and the walk selects no
// folder. Without a stop every folder of the list is kept once, in list order.
TEST(EleccionCarpetas, DetenerAntesODuranteUnaListaLargaNoDejaMasTrabajo) {
    std::vector<ItemCorreo> lista = {carpeta("INBOX")};
    for (int i = 0; i < 100000; ++i) lista.push_back(carpeta("F" + std::to_string(i % 50000)));

    estado_limpio();
    ListaGuionada libre(lista);
    const auto todas = _elegir_carpetas(libre, true, false);
    ASSERT_EQ(todas.size(), 50001u);
    EXPECT_EQ(todas[1], "F0");
    EXPECT_EQ(todas.back(), "F49999");

    for (const bool antes : {true, false}) {
        // A fresh state and mailbox, with the stop asked for before the list or while it is read.
        auto buzon = [&] {
            estado_limpio();
            auto c = std::make_unique<ListaGuionada>(lista);
            if (antes)
                pedir_detencion();
            else
                c->al_listar = pedir_detencion;
            return c;
        };
        auto c = buzon();
        EXPECT_EQ(_recorrer_buzon(*c, "yo@prueba.test", DIA, DIA, true, true, false), 0);
        EXPECT_EQ(c->listas, antes ? 0 : 1);
        EXPECT_EQ(c->selecciones, 0);
        EXPECT_LE(_elegir_carpetas(*buzon(), true, false).size(), 300u) << antes;
    }
    estado_limpio();
}

}  // namespace
}  // namespace velarix
