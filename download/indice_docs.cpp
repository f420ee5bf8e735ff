/*
 * Serves look-ups over STATE.docs from hash maps while an IndiceDuranteRecorrido exists, and from
 * the full list of positions otherwise. The maps are filled lazily: _candidatos and _doc_cambiado
 * first note the records appended since the last call, then do their own work. One static index is
 * shared by all callers under STATE_LOCK, which the guard object takes itself and the other
 * functions expect to be held already.
 */
#include "download/indice_docs.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "download/texto_correo.h"
#include "engine/claves_json.h"
#include "engine/estado.h"

namespace velarix {

namespace {

constexpr size_t N_CAMPOS = 5;

// With mayusculas set, the maps hold upper-case text, so a caller has to pass its values to
// _candidatos in upper case too.
struct Campo {
    const char* clave;
    bool mayusculas;
};

// In the order of CampoDoc.
constexpr std::array<Campo, N_CAMPOS> CAMPOS = {{{"pdfFile", false},
                                                 {"numDTE", false},
                                                 {"_pdfHash", false},
                                                 {"numDTE", true},
                                                 {"codigoGen", true}}};

struct Indice {
    bool activo = false;
    unsigned long long generacion = 0;
    size_t hasta = 0;  // the records [0, hasta) are noted
    std::array<std::unordered_map<std::string, std::vector<size_t>>, N_CAMPOS> posiciones;

    void vaciar() {
        for (auto& m : posiciones) m.clear();
        hasta = 0;
        generacion = STATE.docs_generacion;
    }

    // Notes pos under the values it holds now; the positions it held before stay, and the
    // caller's own test passes over them.
    void anotar(size_t pos) {
        const ordered_json& d = STATE.docs[pos];
        for (size_t c = 0; c < N_CAMPOS; ++c) {
            const ordered_json* v = _clave(d, CAMPOS[c].clave);
            if (!v || !v->is_string()) continue;
            const std::string& t = v->get_ref<const std::string&>();
            auto& lista = posiciones[c][CAMPOS[c].mayusculas ? _mayusculas_unicode(t) : t];
            // Keeps each list ascending and free of repeats: with {1, 3, 7}, noting 3 again
            // changes nothing and noting 5 gives {1, 3, 5, 7}.
            auto it = std::lower_bound(lista.begin(), lista.end(), pos);
            if (it == lista.end() || *it != pos) lista.insert(it, pos);
        }
    }

    // A new list (a clean-up, "/api/limpiar") is noted anew; records appended since are added.
    void al_dia() {
        // Positions mean nothing once the list is replaced, which the generation shows; the size
        // test also catches a list that has shrunk.
        if (generacion != STATE.docs_generacion || hasta > STATE.docs.size()) vaciar();
        for (; hasta < STATE.docs.size(); ++hasta) anotar(hasta);
    }
};

Indice& indice() {
    static Indice i;
    return i;
}

}  // namespace

std::vector<size_t> _todas_las_posiciones() {
    std::vector<size_t> p(STATE.docs.size());
    std::iota(p.begin(), p.end(), size_t{0});
    return p;
}

std::vector<size_t> _candidatos(std::initializer_list<CampoDoc> campos,
                                const std::vector<std::string>& valores) {
    Indice& ix = indice();
    if (!ix.activo) return _todas_las_posiciones();
    ix.al_dia();
    std::vector<size_t> r;
    for (CampoDoc c : campos) {
        const auto& m = ix.posiciones[static_cast<size_t>(c)];
        for (const auto& v : valores)
            if (auto it = m.find(v); it != m.end())
                r.insert(r.end(), it->second.begin(), it->second.end());
    }
    // One record can be hit through several fields or values: hits 4, 9 and 2, 4 become 2, 4, 9.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

void _doc_cambiado(size_t pos) {
    Indice& ix = indice();
    if (!ix.activo) return;
    ix.al_dia();
    // al_dia may have just noted this record, in which case noting it again adds nothing; a
    // position past the end is ignored.
    if (pos < ix.hasta) ix.anotar(pos);
}

IndiceDuranteRecorrido::IndiceDuranteRecorrido() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    indice().vaciar();
    indice().activo = true;
}

IndiceDuranteRecorrido::~IndiceDuranteRecorrido() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    indice().vaciar();
    indice().activo = false;
}

}  // namespace velarix
