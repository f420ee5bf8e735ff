// Which open window of the page holds each unarchived copy: a window renews its hold while it
// is open, so that another window (or the next start) neither offers nor discards the work it
// is still keeping, and a window that died without a word lets go once its hold runs out.
#pragma once
#include <chrono>
#include <string>

namespace velarix {

// How long a hold lasts without being renewed.
inline constexpr std::chrono::seconds PLAZO_VENTANA{8};

// Takes or renews the hold of `ventana` on the copy `archivo`; false when another window holds
// it and its hold has not run out. An empty window id takes no hold and is refused only where
// another window holds one.
bool _ventana_tomar(const std::string& archivo, const std::string& ventana);

// Whether a window other than `ventana` holds `archivo` now.
bool _ventana_ajena(const std::string& archivo, const std::string& ventana);

// Lets go of the hold of `ventana` on `archivo` (every copy it holds when `archivo` is empty).
void _ventana_soltar(const std::string& archivo, const std::string& ventana);

}  // namespace velarix
