// The user's stop request ("Detener") as the download's network waits see it, and the time
// limits of those waits.
#pragma once
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace velarix {

// Whether a stop of the download has been asked for (STATE stop_flag).
bool _detencion_pedida();

// Raised by long work on one mail (inflating, reading files) when a stop is asked for: the
// walk ends the account as after any stop, without counting the mail as failed.
struct DescargaDetenida : std::runtime_error {
    DescargaDetenida() : std::runtime_error("detenido por el usuario") {}
};

// One exchange's view of the stop request: the exchange under way gets GRACIA_DETENER to end
// by itself, so a fast server still finishes the message at hand, and is then cut, so that a
// stop is honoured within two seconds whatever the server does.
class Detencion {
  public:
    static constexpr std::chrono::milliseconds GRACIA_DETENER{1000};
    // True once a stop has been pending for the grace time (counted from the first look).
    bool cortar();

  private:
    std::optional<std::chrono::steady_clock::time_point> vista_;
};

// A time limit in seconds from the environment variable `variable` (a positive number), else
// `defecto`. Tests shorten the limits this way.
double _segundos_de_entorno(const char* variable, double defecto);

// Seconds as a clock duration, and as the log writes them ("60", "0.5").
std::chrono::steady_clock::duration _duracion(double segundos);
std::string _segundos_texto(double segundos);

}  // namespace velarix
