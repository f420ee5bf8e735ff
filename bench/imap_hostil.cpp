// A hostile IMAP server beside a plain one, over the engine's IMAP session with the server's
// bytes made in memory (no network, so only the client's own cost is measured):
//   1. untagged lines answering a command: the peak resident memory of a fresh process that
//      logs in and selects INBOX, plain, then with 16 or 64 MiB of bare "*" lines before the
//      LOGIN completes, and 16 MiB of "* 1 EXISTS" lines before the EXAMINE completes;
//   2. a long folder list: processor time of reading the LIST reply (the floor) and of reading
//      it and choosing the folders of a walk of every folder, for N and 3N folders.
//
//   build/bench_imap_hostil [mib] [carpetas]     (defaults 16 and 40000)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/medida_hijo.h"
#include "download/recorrido.h"
#include "mail/sesion_imap.h"

using namespace velarix;

namespace {

// The server's side: pieces of text, each sent a number of times, read out as the client asks.
class Guion {
  public:
    Guion& poner(std::string texto, std::size_t veces = 1) {
        trozos_.push_back({std::move(texto), veces});
        return *this;
    }
    std::size_t leer(char* b, std::size_t n) {
        std::size_t dado = 0;
        while (dado < n && k_ < trozos_.size()) {
            const Trozo& t = trozos_[k_];
            if (t.veces == 0 || t.texto.empty()) {
                siguiente();
                continue;
            }
            const std::size_t m = std::min(n - dado, t.texto.size() - pos_);
            std::copy_n(t.texto.data() + pos_, m, b + dado);
            dado += m;
            pos_ += m;
            if (pos_ == t.texto.size()) {
                pos_ = 0;
                if (++hechas_ == t.veces) siguiente();
            }
        }
        return dado;
    }

  private:
    struct Trozo {
        std::string texto;
        std::size_t veces;
    };
    void siguiente() {
        ++k_;
        pos_ = 0;
        hechas_ = 0;
    }
    std::vector<Trozo> trozos_;
    std::size_t k_ = 0, pos_ = 0, hechas_ = 0;
};

std::unique_ptr<SesionImap> sesion(Guion& g) {
    return std::make_unique<SesionImap>([&g](char* b, std::size_t n) { return g.leer(b, n); },
                                        [](std::string_view) {}, [] {});
}

long vm_rss_kb() {
    std::ifstream f("/proc/self/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("VmRSS:", 0) == 0) return std::stol(l.substr(6));
    return -1;
}

// Logs in and selects INBOX against the script; the peak of the process in kB, or -1.
long pico_kb(const std::function<Guion()>& hacer) {
    const long base = vm_rss_kb();
    auto [s, kb] = bench::medir([&] {
        Guion g = hacer();
        auto c = sesion(g);
        try {
            c->saludo();
            c->login("u", "p");
            c->select("INBOX");
            c->logout();
        } catch (const std::exception& e) {
            std::printf("    (%s)\n", e.what());
        }
    });
    (void)s;
    return kb < 0 ? -1 : base + kb;
}

double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Guion con_lista(std::size_t n) {
    Guion g;
    g.poner("* OK listo\r\nA0001 OK\r\n");
    std::string lista;
    for (std::size_t i = 0; i < n; ++i)
        lista +=
            "* LIST (\\HasNoChildren) \"/\" \"Clientes/Cliente " + std::to_string(i) + "\"\r\n";
    g.poner(lista).poner("A0002 OK LIST hecho\r\n");
    return g;
}

// Best of five rounds: the processor time of reading the list alone, and of choosing from it.
std::pair<double, double> tiempos_lista(std::size_t n) {
    double leer = 1e9, elegir = 1e9;
    for (int r = 0; r < 5; ++r) {
        for (int modo = 0; modo < 2; ++modo) {
            Guion g = con_lista(n);
            auto c = sesion(g);
            c->saludo();
            c->login("u", "p");
            const double t0 = cpu_s();
            std::size_t k =
                modo == 0 ? c->list().items.size() : _elegir_carpetas(*c, true, false).size();
            const double t = cpu_s() - t0;
            if (k == 0) std::printf("    (lista vacía)\n");
            (modo == 0 ? leer : elegir) = std::min(modo == 0 ? leer : elegir, t);
        }
    }
    return {leer, elegir};
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const std::size_t n = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 40000;
    const std::string saludo = "* OK listo\r\n";
    const std::string examine = "* 3 EXISTS\r\n* 0 RECENT\r\nA0002 OK [READ-ONLY] hecho\r\n";
    const std::string salir = "* BYE\r\nA0003 OK\r\n";

    std::printf("1. Respuestas sueltas (pico de memoria del proceso)\n");
    const long llano = pico_kb([&] {
        Guion g;
        g.poner(saludo + "A0001 OK\r\n" + examine + salir);
        return g;
    });
    std::printf("  servidor llano: %.1f MB\n", llano / 1024.0);
    const struct {
        const char* nombre;
        std::string linea, antes, despues;
        std::size_t mib;
    } casos[] = {
        {"lineas \"*\" antes del OK de LOGIN", "*\r\n", saludo, "A0001 OK\r\n" + examine + salir,
         mib},
        {"lineas \"*\" antes del OK de LOGIN", "*\r\n", saludo, "A0001 OK\r\n" + examine + salir,
         4 * mib},
        {"lineas \"* 1 EXISTS\" antes del OK de EXAMINE", "* 1 EXISTS\r\n", saludo + "A0001 OK\r\n",
         examine + salir, mib},
    };
    for (const auto& c : casos) {
        const long kb = pico_kb([&] {
            Guion g;
            g.poner(c.antes).poner(c.linea, (c.mib << 20) / c.linea.size()).poner(c.despues);
            return g;
        });
        std::printf("  %zu MiB de %s: %.1f MB, %.2fx el llano\n", c.mib, c.nombre, kb / 1024.0,
                    llano > 0 ? static_cast<double>(kb) / static_cast<double>(llano) : 0.0);
    }

    std::printf("2. Lista de carpetas larga (tiempo de procesador, mejor de 5)\n");
    const auto [leer1, elegir1] = tiempos_lista(n);
    const auto [leer3, elegir3] = tiempos_lista(3 * n);
    std::printf("  %zu carpetas: leer la lista %.3f s, leer y elegir %.3f s (%.2fx leer)\n", n,
                leer1, elegir1, elegir1 / leer1);
    std::printf("  %zu carpetas: leer la lista %.3f s, leer y elegir %.3f s (%.2fx leer)\n", 3 * n,
                leer3, elegir3, elegir3 / leer3);
    std::printf("  3x carpetas: leer %.2fx, leer y elegir %.2fx\n", leer3 / leer1,
                elegir3 / elegir1);
    return 0;
}
