// Standard base64 (RFC 4648 alphabet, "=" padding). The three readings below share one
// decoder, four characters to three bytes into a buffer sized beforehand.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

std::string _b64_codificar(std::string_view bytes);

// The decoded bytes; nothing when the text is not standard base64. Line breaks and blanks
// between groups are skipped.
std::optional<std::string> _b64_decodificar(std::string_view texto);

// The tolerant reading of base64 that arrives inside stored records and requests: characters
// outside the alphabet are skipped, padding that completes a group of four ends the data (a
// stray "=" is skipped), and a last group cut short without its padding gives nothing.
std::optional<std::string> _b64_tolerante(std::string_view texto);

// The bytes of a file sent or stored as a data URL ("data:application/pdf;base64,...") or as
// bare base64: the text after the last comma (the whole text when it has none), read by
// _b64_tolerante. Base64 holds no comma, so the last one always stands before the data,
// whatever the media type's parameters hold.
std::optional<std::string> _b64_data_url(std::string_view texto);

// The same reading as _b64_data_url, decoded over the text itself, so that a body of tens of
// megabytes is never held twice: true with the bytes in `texto`, false (and `texto` spoiled)
// when it is not base64.
bool _b64_data_url_en_su_sitio(std::string& texto);

}  // namespace velarix
