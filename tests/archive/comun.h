// What the archive's tests share: the environment a throw-away folder stands for.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/carpeta_temporal.h"

namespace velarix::prueba {

namespace fs = std::filesystem;

// Sets (or with nothing, unsets) environment variables for one test and puts them back after.
class Entorno {
  public:
    void poner(const std::string& k, std::optional<std::string> v) {
        if (!antes_.count(k)) {
            const char* a = getenv(k.c_str());
            antes_[k] = a ? std::optional<std::string>(a) : std::nullopt;
        }
        if (v)
            setenv(k.c_str(), v->c_str(), 1);
        else
            unsetenv(k.c_str());
    }
    ~Entorno() {
        for (auto& [k, v] : antes_) {
            if (v)
                setenv(k.c_str(), v->c_str(), 1);
            else
                unsetenv(k.c_str());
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

}  // namespace velarix::prueba
