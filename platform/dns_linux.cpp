/*
 * Asks for a domain's MX records through a resolver state local to each call, so the server
 * override and timeouts set here stay out of the process's shared one. The raw answer is then
 * parsed record by record, and a record that cannot be read is skipped without losing the others.
 */
#include "platform/dns.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstring>

#include "platform/carpetas.h"

namespace velarix {

namespace {

// "127.0.0.1:5353" into an IPv4 address and port; false when it is not one.
bool servidor_de(const std::string& texto, sockaddr_in* a) {
    std::size_t dos = texto.rfind(':');
    if (dos == std::string::npos) return false;
    std::string host = texto.substr(0, dos);
    std::string puerto = texto.substr(dos + 1);
    // Five digits at most keep stoi from overflowing; 70000 still passes here and is refused by
    // the range check below.
    if (puerto.empty() || puerto.size() > 5 ||
        puerto.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int p = std::stoi(puerto);
    *a = {};
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(p));
    return p > 0 && p < 65536 && ::inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1;
}

}  // namespace

std::vector<std::string> _consultar_mx(const std::string& dominio, double segundos) {
    std::vector<std::string> hosts;
    struct __res_state res;
    std::memset(&res, 0, sizeof res);
    if (res_ninit(&res) != 0) return hosts;
    std::string propio = _variable_entorno("VELARIX_DNS");
    if (!propio.empty()) {
        sockaddr_in a;
        // A malformed override ends the look-up instead of falling back to the system's servers.
        if (!servidor_de(propio, &a)) {
            res_nclose(&res);
            return hosts;
        }
        res.nsaddr_list[0] = a;
        res.nscount = 1;
    }
    // Two tries of a few seconds each stay within the time the caller allows.
    res.retry = 2;
    // Whole seconds per try: 5 gives 2, and anything under 2 gives 1.
    res.retrans = segundos >= 2 ? static_cast<int>(segundos / 2) : 1;
    res.options &= ~static_cast<unsigned long>(RES_DNSRCH | RES_DEFNAMES);
    unsigned char respuesta[NS_MAXMSG];
    int n = res_nquery(&res, dominio.c_str(), ns_c_in, ns_t_mx, respuesta, sizeof respuesta);
    res_nclose(&res);
    if (n <= 0) return hosts;
    ns_msg msg;
    if (ns_initparse(respuesta, n, &msg) != 0) return hosts;
    int cuenta = ns_msg_count(msg, ns_s_an);
    for (int i = 0; i < cuenta; ++i) {
        ns_rr rr;
        if (ns_parserr(&msg, ns_s_an, i, &rr) != 0) continue;
        // MX data is a two-byte preference and then a name of at least one byte, hence 3.
        if (ns_rr_type(rr) != ns_t_mx || ns_rr_rdlen(rr) < 3) continue;
        char nombre[NS_MAXDNAME];
        // The name may be compressed, pointing back into earlier parts of the message, so the
        // whole message's bounds are passed.
        if (ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), ns_rr_rdata(rr) + 2, nombre,
                               sizeof nombre) < 0)
            continue;
        hosts.emplace_back(nombre);
    }
    return hosts;
}

}  // namespace velarix
