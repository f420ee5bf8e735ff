// The look-up stand-in (portal_consulta.js) for the C++ tests: started once per test program
// with one scenario, reached through VELARIX_MH_HOST and VELARIX_CA_FILE, stopped by its id.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/lectura_tubo.h"

namespace velarix::prueba {

struct PortalPrueba {
    pid_t pid = -1;
    int puerto = 0;
    std::string ca, registro, dir;
    int vida_ = -1;  // the write end of the stand-in's standard input

    void iniciar(const nlohmann::json& escenario) {
        std::string plantilla =
            (std::filesystem::temp_directory_path() / "velarix-consulta-XXXXXX").string();
        if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        dir = plantilla;
        const std::string esc = dir + "/escenario.json";
        registro = dir + "/registro.jsonl";
        std::ofstream(esc) << escenario.dump();
        int tubo[2], vida[2];
        if (pipe(tubo) != 0 || pipe2(vida, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            dup2(tubo[1], 1);
            close(tubo[0]);
            // Its standard input ends when this program does, however it ends: the stand-in
            // then goes too, with its folder.
            dup2(vida[0], 0);
            const std::string js = std::string(VELARIX_TESTS_DIR) + "/authority/portal_consulta.js";
            execlp("node", "node", js.c_str(), esc.c_str(), registro.c_str(), nullptr);
            _exit(127);
        }
        close(tubo[1]);
        close(vida[0]);
        vida_ = vida[1];
        // Node starting on a busy machine can take a while; one that never says so fails here.
        const auto linea = leer_hasta(tubo[0], '\n', std::chrono::seconds(60));
        close(tubo[0]);
        if (!linea) {
            parar();
            throw std::runtime_error("el portal no arrancó");
        }
        std::istringstream ls(*linea);
        std::string palabra;
        ls >> palabra >> puerto >> ca;
        if (palabra != "escuchando" || puerto <= 0) {
            parar();
            throw std::runtime_error("el portal no arrancó");
        }
        setenv("VELARIX_MH_HOST", ("127.0.0.1:" + std::to_string(puerto)).c_str(), 1);
        setenv("VELARIX_CA_FILE", ca.c_str(), 1);
    }

    void parar() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (vida_ >= 0) close(vida_);
        vida_ = -1;
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // The requests received so far, one JSON object each.
    std::vector<nlohmann::json> peticiones() const {
        std::vector<nlohmann::json> r;
        std::ifstream f(registro);
        std::string l;
        while (std::getline(f, l))
            if (!l.empty()) r.push_back(nlohmann::json::parse(l));
        return r;
    }

    // The requests for one generation code.
    std::vector<nlohmann::json> de(const std::string& codigo) const {
        std::vector<nlohmann::json> r;
        for (auto& p : peticiones())
            if (p["query"].value("codigoGeneracion", "") == codigo) r.push_back(p);
        return r;
    }
};

}  // namespace velarix::prueba

namespace velarix::prueba {

// The scenario of this test program: the look-up client's part and the completion's part,
// each defined by its test file.
nlohmann::json escenario_pruebas();
void agregar_escenario_recuperacion(nlohmann::json& e);
// An answer of the look-up carrying a small document for that code.
nlohmann::json doc_simple(const std::string& codigo);

inline PortalPrueba& portal() {
    static PortalPrueba* p = [] {
        auto* x = new PortalPrueba;
        x->iniciar(escenario_pruebas());
        std::atexit([] { portal().parar(); });
        return x;
    }();
    return *p;
}

}  // namespace velarix::prueba

namespace velarix::prueba {

// Started before any test of the program runs, so that no look-up ever leaves the machine.
struct EntornoPortal : ::testing::Environment {
    void SetUp() override { portal(); }
};
inline const bool ENTORNO_PORTAL = (::testing::AddGlobalTestEnvironment(new EntornoPortal), true);

}  // namespace velarix::prueba
