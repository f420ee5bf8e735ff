// Where a mailbox is hosted, from its address: known consumer domains, else the domain's mail
// exchangers (MX) and the provider their names show.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The six Microsoft consumer mail domains (shared with the page's account form).
extern const std::vector<std::string> DOMINIOS_MICROSOFT;

// At most 6 MX host names of dominio, lower case, without trailing dots, none holding
// "root-servers"; empty on every failure, and for a text that is not a host name.
std::vector<std::string> _mx_lookup(const std::string& dominio);

// A ResultadoDeteccion: {"ok", "tipo", "host", "port", "mx", "msg"} as the rules give them.
ordered_json _detectar_imap(const std::string& email_addr);

// Whether a text is a DNS host name: dot-separated labels of letters, digits and inner
// hyphens, 1 to 63 characters each, 253 in all.
bool _es_nombre_host(const std::string& s);

}  // namespace velarix
