// What the archive's tests share: a throw-away folder and the environment it stands for.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace velarix::prueba {

namespace fs = std::filesystem;

class CarpetaTemporal {
  public:
    CarpetaTemporal() {
        std::string plantilla = (fs::temp_directory_path() / "velarix-archivo-XXXXXX").string();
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

// Sets (or with nothing, unsets) environment variables for one test and puts them back after.
class Entorno {
  public:
    void poner(const std::string& k, std::optional<std::string> v) {
        if (!antes_.count(k)) {
            const char* a = getenv(k.c_str());
            antes_[k] = a ? std::optional<std::string>(a) : std::nullopt;
        }
        if (v) setenv(k.c_str(), v->c_str(), 1);
        else unsetenv(k.c_str());
    }
    ~Entorno() {
        for (auto& [k, v] : antes_) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else unsetenv(k.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> antes_;
};

// A data folder of its own for one test: LOCALAPPDATA inside a temporary folder.
struct DatosTemporales {
    CarpetaTemporal tmp;
    Entorno entorno;
    DatosTemporales() {
        entorno.poner("LOCALAPPDATA", (tmp.ruta() / "local").string());
        entorno.poner("APPDATA", std::nullopt);
        entorno.poner("VELARIX_HOME", (tmp.ruta() / "casa").string());
        fs::create_directories(tmp.ruta() / "casa");
    }
    fs::path datos() const { return tmp.ruta() / "local" / "Velarix" / "Datos"; }
    fs::path raiz() const { return datos() / "Archivo"; }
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
