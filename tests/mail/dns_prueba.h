// A tiny DNS stand-in for tests: answers MX queries on 127.0.0.1 from a table, NXDOMAIN for a
// name it does not know, and counts the queries it got. VELARIX_DNS points the engine at it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace velarix::prueba {

class DnsPrueba {
  public:
    explicit DnsPrueba(std::map<std::string, std::vector<std::string>> mx) : mx_(std::move(mx)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t l = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
        puerto_ = ntohs(a.sin_port);
        hilo_ = std::thread([this] { servir(); });
    }
    ~DnsPrueba() {
        fin_ = true;
        hilo_.join();
        ::close(fd_);
    }
    std::string direccion() const { return "127.0.0.1:" + std::to_string(puerto_); }
    int consultas() const { return consultas_; }

  private:
    static void nombre(std::string& o, const std::string& n) {
        std::size_t i = 0;
        while (i < n.size()) {
            std::size_t p = n.find('.', i);
            if (p == std::string::npos) p = n.size();
            o += static_cast<char>(p - i);
            o += n.substr(i, p - i);
            i = p + 1;
        }
        o += '\0';
    }
    void servir() {
        while (!fin_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            char b[512];
            sockaddr_in de{};
            socklen_t l = sizeof de;
            ssize_t n = ::recvfrom(fd_, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&de), &l);
            if (n < 17) continue;
            ++consultas_;
            std::string q;
            std::size_t i = 12;
            while (i < static_cast<std::size_t>(n) && b[i]) {
                if (!q.empty()) q += '.';
                for (int k = 1; k <= b[i]; ++k) q += static_cast<char>(std::tolower(b[i + k]));
                i += static_cast<std::size_t>(b[i]) + 1;
            }
            std::size_t fin_pregunta = i + 5;
            std::string r(b, fin_pregunta);
            r[2] = static_cast<char>(0x81);
            auto it = mx_.find(q);
            r[3] = static_cast<char>(it == mx_.end() ? 0x83 : 0x80);
            std::size_t an = it == mx_.end() ? 0 : it->second.size();
            r[6] = 0;
            r[7] = static_cast<char>(an);
            r[8] = r[9] = r[10] = r[11] = 0;
            for (std::size_t k = 0; k < an; ++k) {
                std::string datos = {0, static_cast<char>(10 * (k + 1))};
                nombre(datos, it->second[k]);
                r += std::string("\xc0\x0c\x00\x0f\x00\x01\x00\x00\x0e\x10", 10);
                r += static_cast<char>(datos.size() >> 8);
                r += static_cast<char>(datos.size() & 0xff);
                r += datos;
            }
            ::sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&de), l);
        }
    }
    std::map<std::string, std::vector<std::string>> mx_;
    int fd_ = -1;
    int puerto_ = 0;
    std::atomic<bool> fin_{false};
    std::atomic<int> consultas_{0};
    std::thread hilo_;
};

}  // namespace velarix::prueba
