/*
 * Filters the account list that a restore result carries as JSON text inside its configuration.
 * The text is parsed, each account object loses the marked secrets that fail a trial opening, and
 * the list is serialised back into the same key. A list that fails on the way is erased whole, so
 * nothing half-filtered is left behind.
 */
#include "api/cuentas_restauradas.h"

#include <stdexcept>
#include <string>

#include "engine/json_acotado.h"
#include "engine/json_texto.h"

#include "mail/secreto_protegido.h"

namespace velarix {

namespace {

constexpr const char* SECRETOS[] = {"passObs", "refrObs"};
constexpr std::string_view MARCA = "prot1:";

bool abre_aqui(const std::string& protegido) {
    try {
        std::string claro = _abrir_secreto(protegido);
        claro.assign(claro.size(), '\0');
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void quitar_los_que_no_abren(ordered_json& cuenta) {
    if (!cuenta.is_object()) return;
    for (const char* s : SECRETOS) {
        auto it = cuenta.find(s);
        if (it == cuenta.end() || !it->is_string()) continue;
        const std::string& v = it->get_ref<const std::string&>();
        // The comparison covers just the first MARCA.size() characters, so a shorter text is
        // simply unequal and a value without the mark is kept. v refers into the member that erase
        // destroys, so it must not be used afterwards.
        if (v.compare(0, MARCA.size(), MARCA) == 0 && !abre_aqui(v)) cuenta.erase(it);
    }
}

}  // namespace

void _cuentas_que_abren_aqui(ordered_json& resultado) {
    if (!resultado.is_object() || resultado.value("ok", false) != true) return;
    auto conf = resultado.find("configuracion");
    if (conf == resultado.end() || !conf->is_object()) return;
    auto texto = conf->find("dte_cuentas");
    if (texto == conf->end()) return;
    try {
        ordered_json lista;
        // Throwing here sends these refusals to the same catch as a failed rewrite.
        if (!texto->is_string() || !_parse_json(texto->get_ref<const std::string&>(), lista) ||
            !lista.is_array())
            throw std::runtime_error("no es una lista de cuentas");
        for (auto& c : lista) quitar_los_que_no_abren(c);
        *texto = _texto_json(lista);
    } catch (const std::exception&) {
        conf->erase(texto);
    }
}

}  // namespace velarix
