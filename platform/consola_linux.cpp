#include "platform/consola.h"

#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

namespace velarix {

static bool utilizable(int fd) {
    if (::fcntl(fd, F_GETFD) < 0) return false;
    return ::write(fd, "", 0) >= 0;
}

void _guardia_consola() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (utilizable(fd)) continue;
        int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nulo < 0) continue;
        if (nulo != fd) {
            ::dup2(nulo, fd);
            ::close(nulo);
        } else {
            ::fcntl(fd, F_SETFD, 0);  // the sink now is the standard stream itself
        }
    }
}

// Linux desktops group windows by the browser's own class; the engine has none to set.
void _fijar_identidad_proceso(const char*) {}

}  // namespace velarix
