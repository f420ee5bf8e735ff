// The mail accounts of a restored configuration: their protected secrets open only for the user
// and computer that made them, so those that do not open here are taken out before the page
// stores the accounts, which then ask for their secret again instead of failing at download.
#pragma once
#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// In a restore result {"ok": true, "configuracion": {...}}: every "passObs" and "refrObs" of
// the accounts listed in the text of "dte_cuentas" that is in protected form and does not open
// on this computer is removed, and the text written again. Other values are left to the page;
// a "dte_cuentas" that cannot be read or written again is taken out of the configuration, so
// that the restore leaves the accounts of this computer as they are. Any other result is left
// as it is.
void _cuentas_que_abren_aqui(ordered_json& resultado);

}  // namespace velarix
