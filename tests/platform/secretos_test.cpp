/*
 * Checks how a text is protected with a key kept in a file under the user's folder. Protecting
 * creates the key file when there is none, and opening only reads it. The tests steer the key's
 * place through environment variables, then change its owner, its mode or the protected text, and
 * expect an empty result instead of an error or a wrong text.
 */
#include "platform/secretos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/hogar_temporal.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

class Secretos : public prueba::HogarTemporal {
  protected:
    // Uses lstat so that a symbolic link would show its own mode, not its target's. The mask keeps
    // the setuid, setgid and sticky bits, so an extra one also breaks the comparison with 0600 or
    // 0700.
    static mode_t modo(const fs::path& p) {
        struct stat st;
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
};

TEST_F(Secretos, LaClaveNaceSoloLegibleParaElUsuario) {
    auto c = _cifrar_para_usuario("secreto");
    ASSERT_TRUE(c);
    fs::path archivo = _archivo_clave_secretos();
    EXPECT_EQ(archivo, fs::path(home_) / ".velarix" / "Velarix" / "Claves" / "secretos.clave");
    EXPECT_EQ(modo(archivo), 0600u);
    EXPECT_EQ(fs::file_size(archivo), 32u);
    EXPECT_EQ(modo(archivo.parent_path()), 0700u);
    EXPECT_EQ(modo(archivo.parent_path().parent_path()), 0700u);
    // The dot folder too, when protecting a secret is the first thing that makes it.
    EXPECT_EQ(modo(fs::path(home_) / ".velarix"), 0700u);
    EXPECT_EQ(_descifrar_para_usuario(*c), std::optional<std::string>("secreto"));
    // The same key serves the next protection.
    auto d = _cifrar_para_usuario("secreto");
    // Protecting the same text twice gives different results, so protected texts cannot be
    // compared to learn whether their contents match.
    EXPECT_NE(*c, *d);
    EXPECT_EQ(_descifrar_para_usuario(*d), std::optional<std::string>("secreto"));
}

TEST_F(Secretos, LocalAppDataVaAntesQueElHome) {
    fs::create_directories(fs::path(home_) / "local");
    setenv("LOCALAPPDATA", (home_ + "/local").c_str(), 1);
    ASSERT_TRUE(_cifrar_para_usuario("x"));
    EXPECT_TRUE(fs::exists(fs::path(home_) / "local" / "Velarix" / "Claves" / "secretos.clave"));
}

TEST_F(Secretos, OtroUsuarioOtraClaveOUnaClaveAjenaNoAbren) {
    auto c = _cifrar_para_usuario("secreto");
    ASSERT_TRUE(c);
    // Another user's home: another key, the text does not open.
    std::string otro = home_ + "/otro";
    fs::create_directories(otro);
    // The first key has already been used in this process, so this also shows that a change of
    // home takes effect on the next call.
    setenv("VELARIX_HOME", otro.c_str(), 1);
    EXPECT_EQ(_descifrar_para_usuario(*c), std::nullopt);
    setenv("VELARIX_HOME", home_.c_str(), 1);

    fs::path archivo = _archivo_clave_secretos();
    if (::getuid() == 0) {
        // A key file that belongs to someone else is never used, nor replaced.
        ASSERT_EQ(::chown(archivo.c_str(), 65534, 65534), 0);
        EXPECT_EQ(_descifrar_para_usuario(*c), std::nullopt);
        EXPECT_EQ(_cifrar_para_usuario("x"), std::nullopt);
        ASSERT_EQ(::chown(archivo.c_str(), 0, 0), 0);
        EXPECT_TRUE(_descifrar_para_usuario(*c));
    }
    // Nor one that others can read.
    fs::permissions(archivo, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(_descifrar_para_usuario(*c), std::nullopt);
    EXPECT_EQ(_cifrar_para_usuario("x"), std::nullopt);
    fs::permissions(archivo, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(_descifrar_para_usuario(*c));
}

TEST_F(Secretos, BytesCambiadosNoAbren) {
    auto c = _cifrar_para_usuario("secreto");
    ASSERT_TRUE(c);
    // Flips the lowest bit of one byte at a time, so a change is noticed at every position, not
    // just in part of the text.
    for (std::size_t i = 0; i < c->size(); ++i) {
        std::string d = *c;
        d[i] = static_cast<char>(d[i] ^ 1);
        EXPECT_EQ(_descifrar_para_usuario(d), std::nullopt) << i;
    }
    EXPECT_EQ(_descifrar_para_usuario(c->substr(0, c->size() - 1)), std::nullopt);
    EXPECT_EQ(_descifrar_para_usuario(""), std::nullopt);
}

TEST_F(Secretos, SinClaveAbrirNoCreaNinguna) {
    // The text is long enough not to be empty, yet with no key file the attempt must fail and
    // leave the disk without one.
    EXPECT_EQ(_descifrar_para_usuario(std::string(40, '\1')), std::nullopt);
    EXPECT_FALSE(fs::exists(_archivo_clave_secretos()));
}

}  // namespace
}  // namespace velarix
