// Builders for the mail tests: MIME messages, ZIP archives, small PDFs and DTE JSON, a fresh
// STATE and the log lines written since.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "engine/base64.h"
#include "download/problemas_descarga.h"
#include "engine/estado.h"
#include "tests/pdf_prueba.h"
#include "tests/registro_prueba.h"

namespace velarix::prueba {

struct Parte {
    std::string cabeceras;  // full header lines, each ending "\r\n"
    std::string cuerpo;     // as it goes on the wire
};

// MIME limits base64 lines to 76 characters, which carry 57 bytes. An input of 100 bytes encodes
// to 136 characters and gives lines of 76 and 60. Empty input gives no line at all.
inline std::string b64_lineas(const std::string& bytes) {
    std::string b = _b64_codificar(bytes), r;
    for (size_t i = 0; i < b.size(); i += 76) r += b.substr(i, 76) + "\r\n";
    return r;
}

// The name goes into both headers as given, without escaping, so a double quote in it would cut
// the value short.
inline Parte adjunto(const std::string& nombre, const std::string& tipo, const std::string& bytes) {
    return {"Content-Type: " + tipo + "; name=\"" + nombre +
                "\"\r\n"
                "Content-Disposition: attachment; filename=\"" +
                nombre +
                "\"\r\n"
                "Content-Transfer-Encoding: base64\r\n",
            b64_lineas(bytes)};
}

// The charset is only declared, not applied: the text must already be in that encoding. A line
// break is added to it, which the expected bodies have to include.
inline Parte texto(const std::string& t, const std::string& tipo = "text/plain",
                   const std::string& charset = "utf-8") {
    return {"Content-Type: " + tipo + "; charset=" + charset +
                "\r\n"
                "Content-Transfer-Encoding: 8bit\r\n",
            t + "\r\n"};
}

// The message is embedded without any transfer encoding, so its boundary must differ from that of
// the message around it.
inline Parte correo_adjunto(const std::string& mensaje) {
    return {"Content-Type: message/rfc822\r\nContent-Disposition: attachment\r\n", mensaje};
}

// A message: its headers, then a multipart/mixed body of the parts (or one part alone).
inline std::string mensaje(const std::string& cabeceras, const std::vector<Parte>& partes,
                           const std::string& frontera = "frontera-velarix") {
    std::string m = "MIME-Version: 1.0\r\n" + cabeceras;
    // With a single part its headers join those of the message and no boundary is written, so
    // frontera is ignored.
    if (partes.size() == 1) return m + partes[0].cabeceras + "\r\n" + partes[0].cuerpo;
    m += "Content-Type: multipart/mixed; boundary=\"" + frontera + "\"\r\n\r\n";
    // The line break after each body belongs to the delimiter that follows, so a parser returns
    // the body just as it was given.
    for (const auto& p : partes)
        m += "--" + frontera + "\r\n" + p.cabeceras + "\r\n" + p.cuerpo + "\r\n";
    return m + "--" + frontera + "--\r\n";
}

// Now as a Date header in El Salvador's time, so that a walk over today's window keeps the mail.
inline std::string fecha_ahora() {
    // Shifts the clock by six hours and formats it as UTC, which gives local time without touching
    // the process time zone. At 03:00 UTC on the 2nd it writes 21:00 on the 1st, and the -0600
    // label makes both the same instant.
    const std::time_t t = std::time(nullptr) - 6 * 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, "%d %b %Y %H:%M:%S -0600", &tm);
    return b;
}

inline std::string cabeceras(const std::string& asunto,
                             const std::string& de = "Proveedor <ventas@proveedor.com.sv>",
                             const std::string& msg_id = "<m1@proveedor.com.sv>") {
    std::string h = "From: " + de + "\r\nTo: contador@example.com\r\nSubject: " + asunto + "\r\n";
    // An empty identifier leaves the header out altogether, which lets a test build a mail without
    // one.
    if (!msg_id.empty()) h += "Message-ID: " + msg_id + "\r\n";
    return h + "Date: " + fecha_ahora() + "\r\n";
}

struct EntradaPrueba {
    std::string nombre;
    std::string datos;
    // Sets how the name is marked in the archive: as UTF-8, or as CP437 when false, in which case
    // the bytes of the name are CP437 codes.
    bool utf8 = false;
};

// The bytes of a ZIP archive that `llenar` fills with its entries.
inline std::string zip_armado(const std::function<void(zip_t*)>& llenar) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    // Opening the archive hands over one reference to the buffer, and closing it releases that
    // one. This extra reference keeps the buffer alive to be read afterwards, and the
    // zip_source_free below gives it up.
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    llenar(z);
    // The entries are read and compressed here, not when they are added, so the data that llenar
    // refers to must still exist at this point.
    zip_close(z);
    std::string r;
    zip_source_open(src);
    // Going to the end is how the size is learned; the position must then return to the start
    // before reading.
    zip_source_seek(src, 0, SEEK_END);
    r.resize(static_cast<size_t>(zip_source_tell(src)));
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, r.data(), r.size());
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&err);
    return r;
}

// A ZIP archive of the entries, deflated, in this order.
inline std::string zip_de(const std::vector<EntradaPrueba>& entradas) {
    return zip_armado([&](zip_t* z) {
        for (const auto& e : entradas) {
            // The last argument 0 leaves the bytes with the caller, and the library only points at
            // them. They stay valid because the vector outlives the close inside zip_armado.
            zip_source_t* s = zip_source_buffer(z, e.datos.data(), e.datos.size(), 0);
            zip_int64_t i =
                zip_file_add(z, e.nombre.c_str(), s, e.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437);
            // Level 1 is the fastest, which matters for members of many megabytes.
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
        }
    });
}

// A ZIP archive of the entries, each encrypted (AES-256, password "clave").
inline std::string zip_cifrado(const std::vector<EntradaPrueba>& entradas) {
    return zip_armado([&](zip_t* z) {
        for (const auto& e : entradas) {
            zip_source_t* s = zip_source_buffer(z, e.datos.data(), e.datos.size(), 0);
            zip_int64_t i = zip_file_add(z, e.nombre.c_str(), s, 0);
            // Only the contents are encrypted. The names in the directory stay readable, so a
            // reader can list the members and fail on each one.
            zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, "clave");
        }
    });
}

// Archives laid out by hand, for structures no writer makes.
inline std::string le(uint64_t v, int bytes) {
    // Writes the lowest byte first, as ZIP fields require: le(20, 2) gives the bytes 14 00 in
    // hexadecimal. Bits above the requested width are dropped.
    std::string r;
    for (int k = 0; k < bytes; ++k) r.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    return r;
}

inline std::string desinflado(const std::string& d) {
    z_stream z{};
    // Negative window bits ask for raw deflate data without the zlib header and trailer, the form
    // a ZIP entry stores.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The bound covers the worst case for this input, so a single call with Z_FINISH can complete
    // the stream; total_out then trims the unused tail.
    std::string r(deflateBound(&z, d.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.data()));
    z.avail_in = static_cast<uInt>(d.size());
    z.next_out = reinterpret_cast<Bytef*>(r.data());
    z.avail_out = static_cast<uInt>(r.size());
    deflate(&z, Z_FINISH);
    r.resize(z.total_out);
    deflateEnd(&z);
    return r;
}

inline uint32_t crc(const std::string& d) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())));
}

// One entry as both headers describe it: method, sizes, CRC and where its local header is.
struct EntradaAMano {
    std::string nombre;
    // Method 8 is deflate, matching the output of desinflado; 0 means the data is stored as it is.
    int metodo = 8;
    uint32_t crc = 0;
    // Nothing compares these values with the actual data, so a test can make the headers claim
    // something else. The field local is counted from the start of cuerpo, which is also the start
    // of the archive.
    uint64_t comprimido = 0, inflado = 0, local = 0;
};

// The fixed fields take 30 bytes, then comes the name. The data of an entry named a.pdf must
// therefore start 35 bytes after its header.
inline std::string cabecera_local(const EntradaAMano& r) {
    return "PK\x03\x04" + le(20, 2) + le(0, 2) + le(r.metodo, 2) + le(0, 4) + le(r.crc, 4) +
           le(r.comprimido, 4) + le(r.inflado, 4) + le(r.nombre.size(), 2) + le(0, 2) + r.nombre;
}

// `cuerpo` holds the local headers and data; the directory lists `registros` in order.
inline std::string con_directorio(const std::string& cuerpo,
                                  const std::vector<EntradaAMano>& registros) {
    std::string cd;
    // Each directory entry has 46 fixed bytes before its name. Two entries may give the same local
    // offset, since the records are written without checks.
    for (const auto& r : registros)
        cd += "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(r.metodo, 2) + le(0, 4) +
              le(r.crc, 4) + le(r.comprimido, 4) + le(r.inflado, 4) + le(r.nombre.size(), 2) +
              le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(r.local, 4) + r.nombre;
    // The closing record says that the directory starts at cuerpo.size(), so nothing may be put in
    // front of the archive afterwards. The entry count has 16 bits, which limits it to 65535.
    return cuerpo + cd + "PK\x05\x06" + le(0, 2) + le(0, 2) + le(registros.size(), 2) +
           le(registros.size(), 2) + le(cd.size(), 4) + le(cuerpo.size(), 4) + le(0, 2);
}

// A DTE JSON of type 03 with the given generation code and control number.
inline std::string dte_json(const std::string& codigo,
                            const std::string& control = "DTE-03-M001P001-000000000000001",
                            const std::string& proveedor = "PROVEEDOR DE PRUEBA, S.A. DE C.V.") {
    // The arguments are pasted in without JSON escaping, so they must contain no quotes or
    // backslashes. The amounts agree with each other: 100.00 taxed plus 13.00 of IVA makes the
    // total of 113.00.
    return R"({"identificacion":{"version":3,"ambiente":"01","tipoDte":"03","numeroControl":")" +
           control + R"(","codigoGeneracion":")" + codigo +
           R"(","fecEmi":"2025-01-06","horEmi":"10:00:00","tipoMoneda":"USD"},
"emisor":{"nit":"06141234567890","nrc":"1234567","nombre":")" +
           proveedor + R"("},
"receptor":{"nit":"06149876543210","nrc":"7654321","nombre":"CONTRIBUYENTE DE PRUEBA"},
"cuerpoDocumento":[{"numItem":1,"descripcion":"Servicio","cantidad":1,"precioUni":100.00,"ventaGravada":100.00}],
"resumen":{"totalNoSuj":0,"totalExenta":0,"totalGravada":100.00,"subTotal":100.00,"tributos":[{"codigo":"20","descripcion":"IVA","valor":13.00}],"montoTotalOperacion":113.00,"totalPagar":113.00,"ivaRete1":0,"ivaPerci1":0}})";
}

// The authority's own invalidation event layout, by the issuer of `nit` (that of dte_json's).
inline std::string evento_mh(const std::string& anulado, const std::string& propio,
                             const std::string& nit = "06141234567890") {
    // Two codes must not be confused: propio identifies the event itself, while anulado, inside
    // documento, names the document it cancels.
    return R"({"identificacion":{"version":2,"ambiente":"01","codigoGeneracion":")" + propio +
           R"(","fecAnula":"2025-01-07","horAnula":"09:00:00"},
"emisor":{"nit":")" +
           nit + R"(","nombre":"PROVEEDOR DE PRUEBA"},
"documento":{"tipoDte":"03","codigoGeneracion":")" +
           anulado +
           R"(","selloRecibido":"2025ABC","numeroControl":"DTE-03-M001P001-000000000000001","fecEmi":"2025-01-06","montoIva":13.0,"codigoGeneracionR":null,"tipoDocumento":"36","numDocumento":"06149876543210","nombre":"CONTRIBUYENTE"},
"motivo":{"tipoAnulacion":2,"motivoAnulacion":"Error en datos","nombreResponsable":"X","tipDocResponsable":"13","numDocResponsable":"1","nombreSolicita":"Y","tipDocSolicita":"13","numDocSolicita":"2"}})";
}

inline void estado_limpio() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.docs.clear();
    // The generation goes up and is not set back to zero, so a value noted before the reset no
    // longer matches.
    ++STATE.docs_generacion;
    STATE.descarga_log.clear();
    STATE.codigos_invalidados.clear();
    STATE.stop_flag = false;
    STATE.descarga_total = STATE.descarga_progreso = 0;
    STATE.descarga_msg.clear();
    // Runs while STATE_LOCK is held. That mutex is not recursive, so the called function must not
    // lock it again.
    _olvidar_problemas_descarga();
}

// Returns a copy made under the lock, so a test can go through it without holding STATE_LOCK and
// later changes to STATE do not reach it.
inline std::vector<ordered_json> documentos() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    return STATE.docs;
}

}  // namespace velarix::prueba
