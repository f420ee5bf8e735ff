// Account secrets (mail passwords, Microsoft refresh tokens) outside the engine exist only as
// protected texts: "prot1:" + standard base64 of the user-bound encryption of the secret.
#pragma once
#include <stdexcept>
#include <string>

namespace velarix {

extern const char* const FALTA_SECRETO;        // "Falta el secreto."
extern const char* const NO_SE_PUDO_PROTEGER;  // "No se pudo proteger el secreto."
extern const char* const CREDENCIAL_NO_ABRE;   // the one message of _abrir_secreto

// Failures of both operations; the text is one of the messages above, never the secret.
class ErrorSecreto : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The protected text of texto. Throws FALTA_SECRETO for an empty text, NO_SE_PUDO_PROTEGER
// when the platform refuses.
std::string _proteger_secreto(const std::string& texto);

// The secret of a protected text; throws CREDENCIAL_NO_ABRE for anything that is not an exact
// "prot1:" + strict base64 of bytes this user protected here, or whose secret is not UTF-8.
// For the download worker only: no route opens a secret.
std::string _abrir_secreto(const std::string& protegido);

}  // namespace velarix
