/*
 * Reads, writes and swaps files through POSIX calls, reporting failure by an empty result or false
 * instead of throwing errors of its own. Both writers create their file exclusively with mode 0600
 * and push the bytes through one shared loop; the atomic one then renames a temporary file over
 * its target. Temporary files and folders share one name prefix, which is also how they are
 * recognised later. Free space comes from the file system unless an environment variable supplies
 * a figure.
 */
#include "platform/archivos.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/carpetas.h"

namespace velarix {

std::optional<SelloArchivo> _sello_archivo(const std::string& ruta) {
    struct stat st {};
    if (ruta.empty() || ::stat(ruta.c_str(), &st) != 0) return std::nullopt;
    return SelloArchivo{static_cast<long long>(st.st_size),
                        static_cast<long long>(st.st_mtim.tv_sec),
                        static_cast<long long>(st.st_mtim.tv_nsec)};
}

std::optional<std::string> _leer_archivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return std::nullopt;
    return s.str();
}

bool _crear_carpeta_privada(const std::string& ruta) {
    if (ruta.empty()) return false;
    // EEXIST is let through because a folder already there counts as success; the stat below then
    // turns down a plain file of that name.
    if (::mkdir(ruta.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::stat(ruta.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool escribir_todo(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t falta = bytes.size();
    while (falta > 0) {
        // A write may take fewer bytes than asked, so the loop advances by what was accepted: of
        // 10 bytes with 4 taken, the next call offers the last 6. An interrupted call is simply
        // repeated.
        ssize_t n = ::write(fd, p, falta);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        falta -= static_cast<std::size_t>(n);
    }
    return true;
}

bool _escribir_archivo_nuevo(const std::string& ruta, std::string_view bytes) {
    int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = escribir_todo(fd, bytes);
    // Some file systems report a failed write only at close, so its result counts too. The unlink
    // can only hit the file created here, since O_EXCL refuses an existing one.
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(ruta.c_str());
    return ok;
}

static std::string sufijo_azar() {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    // The subtraction leaves out the array's closing NUL, so the index runs from 0 to 35.
    for (int i = 0; i < 10; ++i) s += letras[gen() % (sizeof(letras) - 1)];
    return s;
}

bool _escribir_archivo_atomico(const std::string& ruta, std::string_view bytes) {
    if (ruta.empty() || ruta.back() == '/') return false;
    const std::size_t barra = ruta.rfind('/');
    // The folder part keeps its slash and is empty for a bare name, so the temporary file lands in
    // the target's own folder; rename cannot cross file systems.
    const std::string dir = barra == std::string::npos ? std::string() : ruta.substr(0, barra + 1);
    const std::string nombre = barra == std::string::npos ? ruta : ruta.substr(barra + 1);
    for (int intento = 0; intento < 8; ++intento) {
        // Cutting the name at 60 bytes bounds the temporary one: 9 of prefix, 10 random, a dash
        // and 60 make 80.
        const std::string tmp =
            dir + std::string(PREFIJO_TEMPORAL) + sufijo_azar() + "-" + nombre.substr(0, 60);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a name collision earns another try, up to eight; other errors would just
            // repeat.
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = escribir_todo(fd, bytes);
        if (::close(fd) != 0) ok = false;
        if (ok && ::rename(tmp.c_str(), ruta.c_str()) == 0) return true;
        ::unlink(tmp.c_str());
        return false;
    }
    return false;
}

bool _es_temporal(std::string_view nombre) {
    return nombre.substr(0, PREFIJO_TEMPORAL.size()) == PREFIJO_TEMPORAL;
}

std::string _carpeta_temporal_en(const std::string& dir, const std::string& prefijo) {
    std::string plantilla = dir;
    if (!plantilla.empty() && plantilla.back() != '/') plantilla += '/';
    plantilla += std::string(PREFIJO_TEMPORAL) + prefijo + "XXXXXX";
    // mkdtemp replaces the six X's in place, so the string itself ends up holding the real name.
    if (::mkdtemp(plantilla.data()) == nullptr) return "";
    return plantilla;
}

bool _intercambiar_rutas(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

std::optional<std::uint64_t> _espacio_libre(const std::string& ruta) {
    const std::string prueba = _variable_entorno("VELARIX_PRUEBA_ESPACIO_LIBRE");
    if (!prueba.empty()) {
        char* fin = nullptr;
        const unsigned long long v = std::strtoull(prueba.c_str(), &fin, 10);
        // The figure counts only if the whole text was a number: "500" is returned, "500x" falls
        // through to the real query.
        if (fin && *fin == '\0') return v;
    }
    struct statvfs st {};
    if (::statvfs(ruta.c_str(), &st) != 0) return std::nullopt;
    // f_bavail leaves out blocks reserved for root and is counted in f_frsize units: 1000 blocks
    // of 4096 give 4,096,000 bytes.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace velarix
