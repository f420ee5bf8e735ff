// A random per-user key kept where only that user can read it, and AES-256-GCM over it.
#include "platform/secretos.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/carpetas.h"

namespace velarix {

namespace {

namespace fs = std::filesystem;

// The protected form is version (1 byte), nonce (12), ciphertext, tag (16), which adds 29 bytes: a
// 10-byte secret becomes 39. The key length is the one AES-256 requires.
constexpr std::size_t LARGO_CLAVE = 32;
constexpr std::size_t LARGO_NONCE = 12;
constexpr std::size_t LARGO_ETIQUETA = 16;
// First byte of each output; decryption refuses any other value before it touches the key.
constexpr unsigned char VERSION = 1;
// Authenticated with the ciphertext but not stored in it. Both directions must feed the same
// bytes, so changing them makes existing protected data fail to decrypt.
constexpr std::string_view DATOS_ASOCIADOS = "prot1";

// The data root and the flag by which clave decides whether the root itself must be created with
// mode 0700.
std::pair<fs::path, bool> raiz_datos() {
    auto [raiz, propia] = _raiz_datos();
    return {fs::path(raiz), propia};
}

fs::path carpeta_claves() { return raiz_datos().first / "Velarix" / "Claves"; }

// A folder of ours that nobody else can enter, made when missing.
bool carpeta_privada(const fs::path& p) {
    // mkdir makes one level only, so the parent must exist. EEXIST is accepted because the checks
    // below judge whatever is there.
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow links, so a symbolic link in place of the folder is refused, as is a
    // folder owned by another user.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // 077 covers the group and other bits: a folder with mode 0755 leaves 055 and is tightened to
    // 0700, while 0700 leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && ::chmod(p.c_str(), 0700) != 0) return false;
    return true;
}

// Returns the key only if the file passes each check; a file that fails is refused, not repaired.
std::optional<std::string> leer_clave(const fs::path& archivo) {
    int fd = ::open(archivo.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::string k(LARGO_CLAVE, '\0');
    // The checks use the open descriptor, so they describe the very file that is read even if the
    // name is replaced meanwhile. The size must be exactly 32: files of 31 or 33 bytes are both
    // refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(LARGO_CLAVE) &&
              ::read(fd, k.data(), LARGO_CLAVE) == static_cast<ssize_t>(LARGO_CLAVE);
    ::close(fd);
    if (!ok) return std::nullopt;
    return k;
}

// A new key, written whole to a file of its own and then linked into place, so that a reader
// never sees half a key and two first uses at once end with one key.
bool crear_clave(const fs::path& archivo) {
    unsigned char k[LARGO_CLAVE];
    if (RAND_bytes(k, sizeof k) != 1) return false;
    // The temporary file sits beside the final one because a hard link cannot cross file systems.
    // Process and thread ids keep simultaneous creators from sharing a name.
    fs::path tmp = archivo;
    tmp += ".nueva." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The flush comes before the link, so the final name is not given to bytes still waiting to be
    // written.
    bool ok = ::write(fd, k, sizeof k) == static_cast<ssize_t>(sizeof k) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails if the name exists, where rename would replace the other creator's key. EEXIST
    // therefore counts as success: a file is already in place, and the caller reads that one.
    ok = ok && (::link(tmp.c_str(), archivo.c_str()) == 0 || errno == EEXIST);
    ::unlink(tmp.c_str());
    return ok;
}

// Gets the user's key, making one only when crear is true. Decryption passes false, since a new
// key could not open anything protected earlier. The folders are created in both cases.
std::optional<std::string> clave(bool crear) {
    fs::path dir = carpeta_claves();
    std::error_code ec;
    const auto [raiz, propia] = raiz_datos();
    if (propia) {
        // The engine's own dot folder is as private as what it holds, whoever makes it first.
        fs::create_directories(raiz.parent_path(), ec);
        if (::mkdir(raiz.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    } else {
        fs::create_directories(raiz, ec);
    }
    // Outer folder first, because carpeta_privada creates a single level.
    if (!carpeta_privada(dir.parent_path()) || !carpeta_privada(dir)) return std::nullopt;
    fs::path archivo = dir / "secretos.clave";
    if (auto k = leer_clave(archivo)) return k;
    struct stat st;
    // Only a file that does not exist leads to a new key. One that exists but was refused is left
    // alone: replacing it would make everything protected with it unreadable.
    if (!crear || ::lstat(archivo.c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
    if (!crear_clave(archivo)) return std::nullopt;
    // Read back from disk instead of returned from memory, because another process may have linked
    // its key first.
    return leer_clave(archivo);
}

struct LiberaCtx {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

std::string _archivo_clave_secretos() { return (carpeta_claves() / "secretos.clave").string(); }

std::optional<std::string> _cifrar_para_usuario(std::string_view claro) {
    auto k = clave(true);
    if (!k) return std::nullopt;
    // A fresh nonce for each call: GCM loses its protection if a nonce repeats under the same key.
    unsigned char nonce[LARGO_NONCE];
    if (RAND_bytes(nonce, sizeof nonce) != 1) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, LiberaCtx> c(EVP_CIPHER_CTX_new());
    // GCM adds no padding, so the ciphertext takes exactly claro.size() bytes and the tag starts
    // right after it.
    std::string salida(1 + LARGO_NONCE + claro.size() + LARGO_ETIQUETA, '\0');
    auto* o = reinterpret_cast<unsigned char*>(salida.data());
    o[0] = VERSION;
    std::copy_n(nonce, LARGO_NONCE, o + 1);
    int n = 0, m = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce given. The associated data goes in with a null output before the text, and the tag
    // can be read only after the final step.
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, LARGO_NONCE, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(k->data()), nonce) != 1 ||
        EVP_EncryptUpdate(c.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(DATOS_ASOCIADOS.data()),
                          static_cast<int>(DATOS_ASOCIADOS.size())) != 1 ||
        EVP_EncryptUpdate(c.get(), o + 1 + LARGO_NONCE, &n,
                          reinterpret_cast<const unsigned char*>(claro.data()),
                          static_cast<int>(claro.size())) != 1 ||
        EVP_EncryptFinal_ex(c.get(), o + 1 + LARGO_NONCE + n, &m) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, LARGO_ETIQUETA,
                            o + 1 + LARGO_NONCE + claro.size()) != 1)
        return std::nullopt;
    OPENSSL_cleanse(k->data(), k->size());
    return salida;
}

std::optional<std::string> _descifrar_para_usuario(std::string_view cifrado) {
    // 29 bytes is the shortest valid input, an empty secret. This test also keeps the subtraction
    // for largo from wrapping around.
    if (cifrado.size() < 1 + LARGO_NONCE + LARGO_ETIQUETA ||
        static_cast<unsigned char>(cifrado[0]) != VERSION)
        return std::nullopt;
    auto k = clave(false);
    if (!k) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(cifrado.data());
    // What remains between nonce and tag: 39 bytes of input give 39 - 1 - 12 - 16 = 10.
    const std::size_t largo = cifrado.size() - 1 - LARGO_NONCE - LARGO_ETIQUETA;
    std::string claro(largo, '\0');
    std::string etiqueta(cifrado.substr(cifrado.size() - LARGO_ETIQUETA));
    std::unique_ptr<EVP_CIPHER_CTX, LiberaCtx> c(EVP_CIPHER_CTX_new());
    int n = 0, m = 0;
    // Mirrors the encryption steps, with the expected tag set before the final call, which
    // succeeds only if the tag matches the ciphertext, nonce and associated data.
    bool ok =
        c && EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, LARGO_NONCE, nullptr) == 1 &&
        EVP_DecryptInit_ex(c.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(k->data()), in + 1) == 1 &&
        EVP_DecryptUpdate(c.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(DATOS_ASOCIADOS.data()),
                          static_cast<int>(DATOS_ASOCIADOS.size())) == 1 &&
        EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(claro.data()), &n,
                          in + 1 + LARGO_NONCE, static_cast<int>(largo)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, LARGO_ETIQUETA, etiqueta.data()) == 1 &&
        EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(claro.data()) + n, &m) == 1;
    OPENSSL_cleanse(k->data(), k->size());
    // The update step writes plaintext before the tag has been checked, so on failure that
    // unverified text is wiped and not returned.
    if (!ok) {
        OPENSSL_cleanse(claro.data(), claro.size());
        return std::nullopt;
    }
    return claro;
}

}  // namespace velarix
