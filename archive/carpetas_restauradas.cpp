#include "archive/carpetas_restauradas.h"

#include <algorithm>
#include <filesystem>

#include "archive/carpetas_archivo.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

constexpr const char* SESION = "_sesion.json";

bool se_cruzan(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& n) { return b.count(n) > 0; });
}

}  // namespace

CarpetasRestauradas::CarpetasRestauradas(const std::vector<std::vector<std::string>>& partes,
                                         const std::vector<std::size_t>& indices,
                                         const LectorZip& leer, std::size_t maximo)
    : leer_(leer), maximo_(maximo) {
    for (std::size_t i = 0; i < partes.size(); ++i) {
        const auto& p = partes[i];
        if (p.size() < 2) continue;
        auto [it, nuevo] = por_nombre_.emplace(p[0], grupos_.size());
        if (nuevo) {
            grupos_.emplace_back();
            grupos_.back().nombre = p[0];
        }
        Grupo& g = grupos_[it->second];
        if (p.size() == 2 && p[1] == ARCHIVO_TITULAR) g.registros.push_back(indices[i]);
        if (p.size() == 4 && p[3] == SESION) g.sesiones.push_back(indices[i]);
    }
    for (Grupo& g : grupos_) decidir(g);
}

// The backup's own word on the folder: the last owner record it stores (the one a restore
// would leave), else the NITs its saved months name.
void CarpetasRestauradas::leer_identidad(Grupo& g) {
    if (g.leido) return;
    g.leido = true;
    if (!g.registros.empty())
        if (const auto t = leer_(g.registros.back(), maximo_))
            g.registro = _arch_nit_de_registro(*t);
    if (!g.registro.empty()) return;
    for (const std::size_t i : g.sesiones)
        if (const auto t = leer_(i, maximo_)) {
            const std::string nit = _arch_nit_de_sesion(*t);
            if (!nit.empty()) g.nits_sesiones.insert(nit);
        }
}

std::set<std::string> CarpetasRestauradas::nits(Grupo& g) {
    leer_identidad(g);
    if (!g.registro.empty()) return {g.registro};
    return g.nits_sesiones;
}

// A folder as it will be once the groups decided so far are written into it: an owner record
// there stays; without one, the first group's record claims it; else their months add up.
TitularCarpeta CarpetasRestauradas::vista(const std::string& nombre) {
    TitularCarpeta t = _arch_titular_carpeta((fs::path(_arch_base()) / nombre).string());
    const auto it = decididas_.find(nombre);
    if (it == decididas_.end()) return t;
    t.existe = true;
    for (const std::size_t gi : it->second) {
        Grupo& g = grupos_[gi];
        leer_identidad(g);
        if (!t.registro.empty()) break;
        if (!g.registro.empty()) {
            t.registro = g.registro;
            t.sesiones.clear();
        } else {
            t.sesiones.insert(g.nits_sesiones.begin(), g.nits_sesiones.end());
        }
    }
    return t;
}

void CarpetasRestauradas::decidir(Grupo& g) {
    const TitularCarpeta aqui = vista(g.nombre);
    g.destino = g.nombre;
    if (aqui.existe) {
        const std::set<std::string> suyos = nits(g), de_aqui = aqui.nits();
        // A backup of before that names nobody, or a folder here that takes anyone, restores in
        // place as always.
        if (!suyos.empty() && !de_aqui.empty() && !se_cruzan(suyos, de_aqui)) {
            const std::string nit = !g.registro.empty() ? g.registro : *suyos.begin();
            g.destino = _arch_carpeta_contrib(g.nombre, nit,
                                              [this](const std::string& n) { return vista(n); });
            apartes_.push_back({{"copia", g.nombre},
                                {"carpeta", g.destino},
                                {"nit", nit},
                                {"nitEquipo", _arch_nits_texto(de_aqui)}});
        }
    }
    if (!g.destino.empty()) decididas_[g.destino].push_back(por_nombre_.at(g.nombre));
}

std::string CarpetasRestauradas::carpeta(const std::string& copia) const {
    const auto it = por_nombre_.find(copia);
    return it == por_nombre_.end() ? copia : grupos_[it->second].destino;
}

ordered_json CarpetasRestauradas::apartes() const { return apartes_; }

}  // namespace velarix
