// The user-bound protection of secrets (on Windows the Data Protection API in the user's scope):
// bytes that only the same user on the same machine can turn back into the secret. The output
// carries its own random part and integrity check: two protections of one secret differ.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

// Nothing when the platform refuses (no key can be made or read).
std::optional<std::string> _cifrar_para_usuario(std::string_view claro);

// Nothing when the bytes were not protected for this user here, or were changed.
std::optional<std::string> _descifrar_para_usuario(std::string_view cifrado);

// Where the key of this user lives: a 0700 folder of the data root (LOCALAPPDATA, else APPDATA,
// else .velarix in the home folder) with a 32-byte file of mode 0600 in it.
std::string _archivo_clave_secretos();

}  // namespace velarix
