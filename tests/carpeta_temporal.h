// A throw-away folder for one test, and whole-file reads and writes inside it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velarix::prueba {

namespace fs = std::filesystem;

class CarpetaTemporal {
  public:
    CarpetaTemporal() {
        std::string plantilla = (fs::temp_directory_path() / "velarix-prueba-XXXXXX").string();
        ruta_ = fs::path(mkdtemp(plantilla.data()));
    }
    ~CarpetaTemporal() {
        std::error_code ec;
        // Test cases take rights away from folders; give them back so everything goes.
        for (auto it = fs::recursive_directory_iterator(
                 ruta_, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(ruta_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(ruta_, ec);
    }
    const fs::path& ruta() const { return ruta_; }

  private:
    fs::path ruta_;
};

inline std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << t;
}

}  // namespace velarix::prueba
