/*
 * Downloads one linked file with libcurl, following redirects by hand so that each hop passes the
 * same checks. _descargar_enlace fixes one deadline for the whole chain, checks the URL, then runs
 * a fresh handle whose callbacks share one Transferencia. Those callbacks judge the resolved
 * address before a socket exists, cap the body and poll for a stop. Their flags are read before
 * curl's result code, because curl reports a refusal or a stop only as a general failure.
 */
#include "download/cliente_enlace.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "engine/conexion_https.h"
#include "mail/detencion.h"
#include "platform/direcciones_ip.h"
#include "platform/sockets.h"

namespace velarix {

namespace {

// State of a single hop, written by the curl callbacks and read after the transfer. A new one per
// hop keeps a redirect's body out of the final file.
struct Transferencia {
    std::string cuerpo;
    bool detenida = false;
    bool cortado = false;
    bool destino_refusado = false;
    bool locales = false;
};

// The body never grows past ENLACE_MAX_BYTES, so the subtraction cannot wrap. With 2,999,000 bytes
// held and 4,000 arriving, 1,000 are kept and cortado is set; a body of exactly 3,000,000 bytes
// ends normally.
size_t guardar(char* datos, size_t t, size_t n, void* p) {
    auto* tr = static_cast<Transferencia*>(p);
    const size_t total = t * n;
    const size_t cabe = ENLACE_MAX_BYTES - tr->cuerpo.size();
    if (total > cabe) {
        tr->cuerpo.append(datos, cabe);
        tr->cortado = true;
        return 0;  // stops the transfer: the rest is not read
    }
    tr->cuerpo.append(datos, total);
    return total;
}

int vigilar_detencion(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* tr = static_cast<Transferencia*>(p);
    tr->detenida = _detencion_pedida();
    return tr->detenida ? 1 : 0;  // non-zero aborts the transfer
}

// "host:port" of a URL, for the time-out texts.
std::string servidor_de(const std::string& url) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    // A URL that cannot be parsed is named whole in the message.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
    char *host = nullptr, *puerto = nullptr;
    std::string r = url;
    // CURLU_DEFAULT_PORT supplies the scheme's port when the URL has none, such as 443 for https.
    if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &puerto, CURLU_DEFAULT_PORT) == CURLUE_OK)
        r = std::string(host) + ":" + puerto;
    curl_free(host);
    curl_free(puerto);
    return r;
}

// Runs once the name is resolved, so a public-looking name that leads to a private address is
// refused here. The flag stays set for the hop: one refused address fails the link even if curl
// could go on to another.
curl_socket_t abrir_socket(void* p, curlsocktype, curl_sockaddr* dir) {
    auto* tr = static_cast<Transferencia*>(p);
    if (!_destino_permitido(&dir->addr, tr->locales)) {
        tr->destino_refusado = true;
        return CURL_SOCKET_BAD;
    }
    int s = _socket_cliente(dir->family, dir->socktype, dir->protocol);
    return s < 0 ? CURL_SOCKET_BAD : s;
}

bool v4_permitido(uint32_t a, bool locales) {
    const uint8_t b0 = a >> 24, b1 = (a >> 16) & 0xFF;
    if (b0 == 127) return locales;
    if (b0 == 0 || b0 == 10) return false;             // unspecified, private
    if (b0 == 172 && (b1 & 0xF0) == 16) return false;  // private
    if (b0 == 192 && b1 == 168) return false;          // private
    if (b0 == 169 && b1 == 254) return false;          // link-local
    if (b0 == 100 && (b1 & 0xC0) == 64) return false;  // shared address space
    if (b0 >= 224) return false;                       // multicast, reserved, broadcast
    return true;
}

// Checks one URL of the chain: scheme http or https, no user name or password in it.
bool url_admitida(const std::string& url, std::string& error) {
    CURLU* u = curl_url();
    // Returning with error empty is allowed; the caller then puts in its general text.
    if (!u) return false;
    std::unique_ptr<CURLU, void (*)(CURLU*)> g(u, curl_url_cleanup);
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        error = "enlace no valido";
        return false;
    }
    char* esquema = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &esquema, 0) != CURLUE_OK) return false;
    const std::string e = esquema ? esquema : "";
    curl_free(esquema);
    if (e != "http" && e != "https") {
        error = "esquema no permitido";
        return false;
    }
    char* usuario = nullptr;
    char* clave = nullptr;
    // Either part alone is enough to refuse the URL. The second query is skipped when the first
    // succeeds, which leaves clave null, and curl_free accepts null.
    bool con_credenciales = curl_url_get(u, CURLUPART_USER, &usuario, 0) == CURLUE_OK ||
                            curl_url_get(u, CURLUPART_PASSWORD, &clave, 0) == CURLUE_OK;
    curl_free(usuario);
    curl_free(clave);
    if (con_credenciales) {
        error = "enlace con credenciales";
        return false;
    }
    return true;
}

}  // namespace

bool _enlaces_locales() {
    const char* v = std::getenv("VELARIX_ENLACES_LOCALES");
    return v && std::string(v) == "1";
}

bool _destino_permitido(const sockaddr* dir, bool locales) {
    // An IPv4 address comes in its IPv4-mapped form, and is judged by the IPv4 rules below.
    const auto ip = _bytes_ip(dir);
    if (!ip) return false;
    const uint8_t* b = ip->data();
    static const uint8_t mapeada[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // This test comes first because the IPv6 rules below would let a mapped private address
    // through: its first bytes are zero and match none of their prefixes.
    if (std::equal(b, b + 12, mapeada)) {
        uint32_t v4 =
            (uint32_t(b[12]) << 24) | (uint32_t(b[13]) << 16) | (uint32_t(b[14]) << 8) | b[15];
        return v4_permitido(v4, locales);
    }
    bool ceros = std::all_of(b, b + 15, [](uint8_t x) { return x == 0; });
    if (ceros && b[15] == 1) return locales;                  // ::1
    if (ceros && b[15] == 0) return false;                    // ::
    if (b[0] == 0xFF) return false;                           // multicast
    // The mask covers fe80 to febf; the next one covers fc and fd.
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // link-local
    if ((b[0] & 0xFE) == 0xFC) return false;                  // unique local
    if (ceros) return false;                                  // IPv4-compatible forms
    return true;
}

PlazosEnlace PlazosEnlace::de_entorno() {
    PlazosEnlace p;
    p.espera = _segundos_de_entorno("VELARIX_ESPERA_ENLACE", p.espera);
    p.plazo = _segundos_de_entorno("VELARIX_PLAZO_ENLACE", p.plazo);
    return p;
}

ResultadoEnlace _descargar_enlace(const std::string& url_inicial,
                                  std::chrono::steady_clock::time_point limite) {
    ResultadoEnlace r;
    const PlazosEnlace plazos = PlazosEnlace::de_entorno();
    // Computed once, before the loop, so redirects use up the same time instead of each getting a
    // new allowance. The earlier of the two ends applies, and por_limite remembers which one for
    // the message.
    const auto propio = std::chrono::steady_clock::now() + _duracion(plazos.plazo);
    const bool por_limite = limite < propio;
    const auto fin = por_limite ? limite : propio;
    auto sin_respuesta = [&](const std::string& url, bool todo) {
        r.sin_respuesta = true;
        r.error = "el servidor " + servidor_de(url) +
                  (todo && por_limite ? " no terminó en el tiempo que les quedaba a los enlaces"
                   : todo             ? " no terminó en " + _segundos_texto(plazos.plazo) + " s"
                          : " no respondió en " + _segundos_texto(plazos.espera) + " s");
        return r;
    };
    std::string url = url_inicial;
    // Salto runs from 0 to 5: six requests, hence five redirects. A redirect in answer to the
    // sixth request leaves the loop with the error at the end.
    for (int salto = 0; salto <= ENLACE_MAX_REDIRECCIONES; ++salto) {
        if (!url_admitida(url, r.error)) {
            if (r.error.empty()) r.error = "enlace no valido";
            return r;
        }
        const auto quedan = std::chrono::duration_cast<std::chrono::milliseconds>(
            fin - std::chrono::steady_clock::now());
        if (quedan.count() <= 0) return sin_respuesta(url, true);
        ManejadorCurl c = _curl_nuevo();
        if (!c) {
            r.error = "cliente HTTP no disponible";
            return r;
        }
        CURL* h = c.get();
        Transferencia tr;
        tr.locales = _enlaces_locales();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // Curl must not follow redirects itself, or the next address would skip url_admitida.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        // The empty string also overrides proxy settings from the environment. Through a proxy,
        // abrir_socket would see the proxy's address and not the destination's.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/5.0");
        const auto raices = _raices_https();
        _verificar_tls(h, *raices);
        const long espera_ms = static_cast<long>(plazos.espera * 1000);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, espera_ms);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Curl takes this limit in whole seconds, so it is rounded up: 15,000 ms gives 15 and 200
        // ms gives 1.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (espera_ms + 999) / 1000));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(quedan.count()));
        // Without this, curl does not call the progress function and a stop would go unnoticed
        // during the transfer.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, vigilar_detencion);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &tr);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, abrir_socket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &tr);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &tr);
        const auto inicio = std::chrono::steady_clock::now();
        CURLcode rc = curl_easy_perform(h);
        if (tr.destino_refusado) {
            r.error = "destino no permitido";
            return r;
        }
        if (tr.detenida) {
            r.error = "detenido por el usuario";
            return r;
        }
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            // The client's own clock may fire a little before ours: within a tenth of a second
            // of the whole time left, it was the link's time-out, not a silent wait.
            const auto tardo = std::chrono::steady_clock::now() - inicio;
            // With 60,000 ms left, a time-out after 59,950 ms counts as the whole time, and one
            // after 15,000 ms as a silent wait.
            return sin_respuesta(url, tardo + std::chrono::milliseconds(100) >= quedan);
        }
        // A write error caused by the size cap is no failure: the part already held goes on to the
        // status checks and can be returned as ok.
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && tr.cortado)) {
            r.error = curl_easy_strerror(rc);
            return r;
        }
        long estado = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &estado);
        if (estado >= 300 && estado < 400) {
            char* destino = nullptr;
            // Curl gives the target as an absolute URL, in memory owned by the handle; it is
            // copied into url before the handle is destroyed at the end of this round.
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &destino);
            if (!destino) {
                r.error = "HTTP " + std::to_string(estado);
                return r;
            }
            url = destino;
            continue;
        }
        if (estado >= 400 || estado < 200) {
            r.error = "HTTP " + std::to_string(estado);
            return r;
        }
        r.ok = true;
        r.cuerpo = std::move(tr.cuerpo);
        return r;
    }
    r.error = "demasiadas redirecciones";
    return r;
}

}  // namespace velarix
