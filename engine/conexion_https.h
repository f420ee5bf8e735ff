// What every HTTPS request of the engine sets up the same way on its curl handle: curl started
// once, the certificate chain and host name always checked against the system's roots plus
// the CA file named by VELARIX_CA_FILE, the header lines, the method and the waits.
#pragma once
#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velarix {

using ManejadorCurl = std::unique_ptr<CURL, void (*)(CURL*)>;
using ListaCurl = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

// A new curl handle, curl's global set-up done first (once per process); null when curl
// cannot give one.
ManejadorCurl _curl_nuevo();

// The certificates the requests trust, as one PEM text: empty (curl's own system roots)
// without VELARIX_CA_FILE; with it, the system's roots followed by that file, since
// CURLOPT_CAINFO alone would replace the system's roots. Read once for each file (and each
// change of it) and shared after.
std::shared_ptr<const std::string> _raices_https();

// No signals, and the peer's certificate chain and host name checked against `raices` (an
// answer of _raices_https, which must outlive the transfer; empty leaves curl's own roots).
void _verificar_tls(CURL* h, const std::string& raices);

// Sets these header lines, without the "Expect: 100-continue" curl would add to a POST; the
// list must outlive the transfer.
ListaCurl _cabeceras_curl(CURL* h,
                          const std::vector<std::pair<std::string, std::string>>& cabeceras);

// "POST" sends cuerpo (which must outlive the transfer); any other method is a GET.
void _metodo_curl(CURL* h, const std::string& metodo, const std::string& cuerpo);

// At most `espera` seconds to connect and at most `espera` seconds without data after.
void _esperas_curl(CURL* h, long espera);

}  // namespace velarix
