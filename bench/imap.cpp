// IMAP through ConexionCorreo against a private Dovecot (tests/mail/dovecot.sh): log in and
// list the folders, then fetch N messages of about 50 KB each; messages per second. Then the
// same mailbox through Python's imaplib, in the same run, for comparison.
//
//   build/bench_imap [mensajes] [rondas]     (run from the repository root)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mail/imap.h"

using namespace velarix;
using reloj = std::chrono::steady_clock;

static double segundos(reloj::time_point a) {
    return std::chrono::duration<double>(reloj::now() - a).count();
}

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rondas = argc > 2 ? std::atoi(argv[2]) : 3;
    char plantilla[] = "/tmp/velarix-bench-imap-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
    if (!mkdtemp(plantilla)) return 1;
    const std::string dir = plantilla;
    const std::string guion = "bash tests/mail/dovecot.sh ";
    if (std::system((guion + "start " + dir + " > /dev/null").c_str()) != 0) return 1;
    std::string puerto;
    std::ifstream(dir + "/port") >> puerto;
    setenv("VELARIX_CA_FILE", (dir + "/ca.pem").c_str(), 1);
    for (const char* c : {"Enviados", "Facturas", "Facturas.2024", "Papelera"})
        std::system((guion + "folder " + dir + " " + c).c_str());
    // One message of about 50 KB: headers, a text part and a base64 "PDF".
    std::string m =
        "From: Proveedor <f@prov.test>\r\nSubject: DTE\r\nDate: Mon, 15 Jan 2024 10:00:00 +0000\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain\r\n\r\nAdjunto su documento.\r\n--b\r\n"
        "Content-Type: application/pdf; name=\"dte.pdf\"\r\nContent-Transfer-Encoding: "
        "base64\r\n\r\n";
    // Each line adds 82 bytes, so the loop ends between 51,200 and 51,281 bytes and the closing
    // boundary adds 7 more.
    while (m.size() < 50 * 1024)
        m += "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFIvRmlsdGVyIC9GbGF0ZURlY29kZT4+\r\n";
    m += "--b--\r\n";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(dir + "/m.eml", std::ios::binary) << m;
    for (int i = 0; i < n; ++i)
        std::system((guion + "add " + dir + " INBOX " + dir + "/m.eml").c_str());

    std::printf("%d mensajes de %zu bytes, Dovecot local en 127.0.0.1:%s\n", n, m.size(),
                puerto.c_str());
    for (int r = 0; r < rondas; ++r) {
        auto t0 = reloj::now();
        // A new connection each round, so every round pays for its own login.
        auto c = conectar_imap("usuario@prueba.test", "clave-de-prueba", "127.0.0.1", puerto);
        auto l = c->list();
        double t_login = segundos(t0);
        // This second clock also covers the SELECT and the SEARCH, so the rate is slightly below
        // that of the fetches alone.
        auto t1 = reloj::now();
        c->select("INBOX");
        auto s = c->search(std::nullopt, "(SINCE 01-Jan-2000 BEFORE 01-Jan-2100)");
        std::size_t bytes = 0;
        int traidos = 0;
        std::string nums = s.items.at(0).texto;
        // Walks the space-separated numbers: for "1 2 3", i goes 0, 2, 4 and then 6, past the end.
        // An empty result fetches nothing and leaves the rates at zero.
        for (std::size_t i = 0; i < nums.size();) {
            std::size_t f = nums.find(' ', i);
            if (f == std::string::npos) f = nums.size();
            // One message per command, so each waits for the previous reply and the rate includes
            // a round trip per message.
            auto rf = c->fetch(nums.substr(i, f - i), "(RFC822)");
            bytes += rf.items.at(0).literal->size();
            ++traidos;
            i = f + 1;
        }
        // Read before the logout, which is therefore left out of the figure.
        double t_fetch = segundos(t1);
        c->logout();
        std::printf(
            "ConexionCorreo  ronda %d: login+LIST (%zu carpetas) %.1f ms; %d mensajes en %.3f s: "
            "%.0f mensajes/s, %.1f MB/s\n",
            r + 1, l.items.size(), t_login * 1000, traidos, t_fetch, traidos / t_fetch,
            bytes / t_fetch / 1e6);
    }
    // The Python child writes to the same output; unflushed lines of this process could otherwise
    // appear after its own when stdout is redirected.
    std::fflush(stdout);
    std::system(("python3 bench/imap_python.py 127.0.0.1 " + puerto + " " + dir + "/ca.pem " +
                 std::to_string(rondas))
                    .c_str());
    // The server is stopped only after Python has used it, and before the directory holding its
    // files is removed.
    std::system((guion + "stop " + dir).c_str());
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
