// What one download job may spend in all, across its mails and accounts: the bytes its mails'
// archives inflate and the time its mails' links take. Each mail has caps of its own beside
// these, so that one hostile mail cannot spend the whole job's and many cannot add up without
// end. Kept in STATE, forgotten by the start and the clear.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace velarix {

inline constexpr unsigned long long DESCARGA_MAX_INFLADO = 4ull << 30;
// Seconds the links of one mail, and of the whole download, may take in all.
inline constexpr double PLAZO_ENLACES_CORREO = 60;
inline constexpr double PLAZO_ENLACES_DESCARGA = 300;

// Adds `n` inflated bytes to the job's count; false once the count is past the job's cap
// (DESCARGA_MAX_INFLADO, or VELARIX_MAX_INFLADO_DESCARGA in bytes: tests lower it).
bool _gastar_inflado_descarga(std::size_t n);
// Whether the job's archives have already inflated up to the cap.
bool _inflado_descarga_agotado();
// The cap as the log writes it ("4 GiB", "1 MiB").
std::string _tope_inflado_descarga_texto();

// The time limits of the links in force: the constants, or VELARIX_PLAZO_ENLACES_CORREO and
// VELARIX_PLAZO_ENLACES_DESCARGA in seconds (tests shorten them).
double _plazo_enlaces_correo();
double _plazo_enlaces_descarga();
// What the job's links have taken so far, and adds to it.
std::chrono::steady_clock::duration _tiempo_enlaces_descarga();
void _gastar_tiempo_enlaces(std::chrono::steady_clock::duration d);

// Forgets what an earlier job spent; called under the STATE lock by the start and the clear.
void _olvidar_presupuesto_descarga();

}  // namespace velarix
