// Header decoding (RFC 2047 encoded words) and the test whether a mail looks like DTE mail.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace velarix {

// Words that make a subject, a sender or an attachment name look like tax-document mail.
const std::vector<std::string>& PALABRAS_DTE();

// File extensions of interest, lower case with the dot.
const std::vector<std::string>& EXT_INTERES();
bool _ext_de_interes(std::string_view ext);

// A header value as received, with its encoded words decoded (B and Q, white space between
// adjacent words dropped, adjacent words of one charset joined before decoding, invalid bytes
// as U+FFFD). A malformed word or an unknown charset gives the value unchanged. Never fails.
std::string _decode_hdr(std::optional<std::string_view> s);

// Whether the mail's subject, sender or any attachment name holds a DTE word (attachment
// names only when their extension is of interest).
bool _es_dte(GMimeMessage* msg);

}  // namespace velarix
