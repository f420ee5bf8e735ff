#include "platform/tuberias.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/subprocesos.h"

namespace velarix {
namespace {

// A child with its two pipes, ended by its id whatever the test found.
struct Hijo {
    HijoConTuberias h;
    explicit Hijo(const std::string& guion) {
        h = _iniciar_en_grupo_con_tuberias("/bin/sh", {"-c", guion});
        EXPECT_GT(h.pid, 0);
    }
    ~Hijo() {
        _cerrar_tuberia(h.escritura);
        _cerrar_tuberia(h.lectura);
        if (h.pid > 0) _terminar_grupo(h.pid);
    }
    std::string todo(double segundos = 10) {
        std::string s;
        while (_leer_tuberia(h.lectura, s, segundos) > 0) {
        }
        return s;
    }
};

TEST(Tuberias, ElHijoLeeEnTresYEscribeEnCuatro) {
    Hijo c("head -c 5 <&3 >&4");
    ASSERT_TRUE(_escribir_tuberia(c.h.escritura, "hola\n", 10));
    EXPECT_EQ(c.todo(), "hola\n");  // then the end: the child closed its side
}

TEST(Tuberias, ElHijoNoHeredaMasQueSusTresYLasDos) {
    // Something the engine got open from whoever started it, not closed on exec.
    const int nulo = open("/dev/null", O_RDONLY);
    const int heredado = fcntl(nulo, F_DUPFD, 20);
    close(nulo);
    ASSERT_GE(heredado, 20);
    {
        // ls itself opens the folder it lists, as 5.
        Hijo c("exec ls /proc/self/fd >&4");
        EXPECT_EQ(c.todo(), "0\n1\n2\n3\n4\n5\n");
    }
    close(heredado);
}

TEST(Tuberias, CadaEsperaTieneSuLimite) {
    signal(SIGPIPE, SIG_IGN);
    Hijo c("exec sleep 300");
    std::string s;
    EXPECT_EQ(_leer_tuberia(c.h.lectura, s, 0.2), -1);  // nothing comes
    // A child that never reads: the pipe fills and the write gives up.
    EXPECT_FALSE(_escribir_tuberia(c.h.escritura, std::string(1 << 20, 'x'), 0.2));
}

TEST(Tuberias, UnHijoQueNoArrancaNoDejaTuberias) {
    const HijoConTuberias h = _iniciar_en_grupo_con_tuberias("/no/existe", {});
    EXPECT_EQ(h.pid, -1);
    EXPECT_EQ(h.escritura, -1);
    EXPECT_EQ(h.lectura, -1);
}

}  // namespace
}  // namespace velarix
