/*
 * Turns a secret into text that can be stored, and back. Protecting encrypts for the current user,
 * encodes the result as base64 and puts a marker in front; opening undoes these steps in reverse
 * and checks each one. Every failure to open gives the same message, which asks the user to enter
 * the credential again.
 */
#include "mail/secreto_protegido.h"

#include <string_view>

#include "engine/texto.h"
#include "engine/base64.h"
#include "platform/secretos.h"

namespace velarix {

const char* const FALTA_SECRETO = "Falta el secreto.";
const char* const NO_SE_PUDO_PROTEGER = "No se pudo proteger el secreto.";
const char* const CREDENCIAL_NO_ABRE =
    "La credencial guardada no se puede abrir en este equipo. Vuelva a ingresar la contraseña o "
    "reconecte la cuenta.";

namespace {

// Stored secrets begin with this text, so changing it makes the existing ones fail to open.
constexpr std::string_view MARCA = "prot1:";

bool b64_estricto(std::string_view t) {
    if (t.empty() || t.size() % 4 != 0) return false;
    std::size_t relleno = 0;
    while (relleno < 2 && t[t.size() - 1 - relleno] == '=') ++relleno;
    // Padding counts only as the last one or two characters, so "QQ==" passes while "QQ=A" and
    // "Q===" fail on an "=" among the digits.
    for (std::size_t i = 0; i < t.size() - relleno; ++i) {
        char c = t[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/'))
            return false;
    }
    return true;
}

}  // namespace

std::string _proteger_secreto(const std::string& texto) {
    if (texto.empty()) throw ErrorSecreto(FALTA_SECRETO);
    auto cifrado = _cifrar_para_usuario(texto);
    if (!cifrado) throw ErrorSecreto(NO_SE_PUDO_PROTEGER);
    return std::string(MARCA) + _b64_codificar(*cifrado);
}

std::string _abrir_secreto(const std::string& protegido) {
    // compare also copes with text shorter than the marker, which simply differs, so the substr
    // below starts within the string.
    if (protegido.compare(0, MARCA.size(), MARCA) != 0) throw ErrorSecreto(CREDENCIAL_NO_ABRE);
    std::string_view cuerpo = std::string_view(protegido).substr(MARCA.size());
    if (!b64_estricto(cuerpo)) throw ErrorSecreto(CREDENCIAL_NO_ABRE);
    auto bytes = _b64_decodificar(cuerpo);
    if (!bytes) throw ErrorSecreto(CREDENCIAL_NO_ABRE);
    auto claro = _descifrar_para_usuario(*bytes);
    // Decrypted bytes that are not UTF-8 are refused as well, so a caller gets valid text or an
    // exception.
    if (!claro || !_utf8_valido(*claro)) throw ErrorSecreto(CREDENCIAL_NO_ABRE);
    return std::move(*claro);
}

}  // namespace velarix
