// A private Dovecot for a test (tests/mail/dovecot.sh), stopped by its process id when the
// object goes away.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velarix::prueba {

class DovecotPrueba {
  public:
    explicit DovecotPrueba(const std::string& usuario = "usuario@prueba.test",
                           const std::string& clave = "clave-de-prueba") {
        char plantilla[] = "/tmp/velarix-dovecot-XXXXXX";
        if (!mkdtemp(plantilla)) throw std::runtime_error("mkdtemp");
        dir_ = plantilla;
        // What the start says (a port it retried, why it failed) goes into the test's reason.
        const std::string dicho = dir_ + "/arranque.txt";
        if (orden("start " + q(dir_) + " " + q(usuario) + " " + q(clave) + " 2>" + q(dicho)) != 0) {
            std::string motivo = leer(dicho);
            orden("stop " + q(dir_));
            std::system(("rm -rf " + q(dir_)).c_str());
            throw std::runtime_error("dovecot did not start: " + motivo);
        }
        std::fputs(leer(dicho).c_str(), stderr);
        std::ifstream f(dir_ + "/port");
        f >> puerto_;
    }
    ~DovecotPrueba() {
        orden("stop " + q(dir_));
        std::system(("rm -rf " + q(dir_)).c_str());
    }
    DovecotPrueba(const DovecotPrueba&) = delete;
    DovecotPrueba& operator=(const DovecotPrueba&) = delete;

    int puerto() const { return puerto_; }
    std::string ca() const { return dir_ + "/ca.pem"; }
    std::string otra_ca() const { return dir_ + "/otra-ca.pem"; }
    std::string dir() const { return dir_; }
    std::string log() const { return leer(dir_ + "/dovecot.log"); }

    void usuario(const std::string& u, const std::string& c) {
        orden("user " + q(dir_) + " " + q(u) + " " + q(c));
    }
    void carpeta(const std::string& nombre) { orden("folder " + q(dir_) + " " + q(nombre)); }
    // fecha_interna: the server's date of the message ("2025-12-01 01:30:00 UTC"), now when empty.
    void agregar(const std::string& carpeta, const std::string& mensaje,
                 const std::string& fecha_interna = "") {
        std::string archivo = dir_ + "/mensaje.eml";
        {
            std::ofstream f(archivo, std::ios::binary);
            f << mensaje;
        }
        orden("add " + q(dir_) + " " + q(carpeta) + " " + q(archivo) +
              (fecha_interna.empty() ? "" : " " + q(fecha_interna)));
    }

    // Expunges the message of that Message-ID from the folder, as another client would.
    void borrar(const std::string& usuario, const std::string& carpeta,
                const std::string& message_id) {
        orden("expunge " + q(dir_) + " " + q(usuario) + " " + q(carpeta) + " " + q(message_id));
    }

  private:
    static std::string leer(const std::string& archivo) {
        std::ifstream f(archivo);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static std::string q(const std::string& s) {
        std::string r = "'";
        for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return r + "'";
    }
    static int orden(const std::string& args) {
        std::string c =
            std::string("bash ") + VELARIX_TESTS_DIR + "/mail/dovecot.sh " + args + " >/dev/null";
        return std::system(c.c_str());
    }
    std::string dir_;
    int puerto_ = 0;
};

}  // namespace velarix::prueba
