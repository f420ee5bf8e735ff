// The engine's one shared record and its lock.
#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// A document an invalidation event annulled: its generation code (upper case) and the digits of
// the NIT of the issuer the event speaks for. Only a record of that code and that issuer is
// annulled: an event cannot annul another company's document.
struct DocumentoInvalidado {
    std::string codigo;
    std::string nit;
    auto operator<=>(const DocumentoInvalidado&) const = default;
};

// Engine state that outlives a request. Every read or write of a field, and of the records
// held in docs, is made while holding STATE_LOCK; nobody holds it across network, disk or PDF
// work, while writing a reply, or while calling _log.
struct Estado {
    std::vector<ordered_json> docs;  // DocumentoDte records of the current download
    // Grows each time docs is replaced by a new list, so that the mail download's handles on
    // records (a position and this number) never name a record of another list.
    unsigned long long docs_generacion = 0;
    bool descarga_activa = false;
    std::vector<std::string> descarga_log;
    long long descarga_progreso = 0;
    long long descarga_total = 0;
    std::string descarga_msg;
    bool stop_flag = false;
    std::set<DocumentoInvalidado> codigos_invalidados;
    // What the current job could not do, so the page can say so without reading the log:
    // one {email, tipo, error, pista} per failed account, and the attachments and mails it
    // could not read.
    std::vector<ordered_json> descarga_fallos;
    long long descarga_ilegibles = 0;
    long long descarga_correos_error = 0;
    // What the current job has spent against its caps: bytes its mails' archives inflated, and
    // the time its mails' links took.
    unsigned long long descarga_inflado = 0;
    std::chrono::steady_clock::duration descarga_tiempo_enlaces{};
    std::map<std::string, ordered_json> ms_pending;
    std::map<std::string, ordered_json> ms_result;
    double last_ping = 0;      // seconds since the epoch; main sets start + 30
    double cierre_pedido = 0;  // 0: no close notice pending
};

extern Estado STATE;
extern std::mutex STATE_LOCK;

// Wall-clock time in seconds since the epoch, with fractions.
double ahora();

}  // namespace velarix
