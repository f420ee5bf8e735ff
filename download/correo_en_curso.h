// The working records of one account's download and of the mail being processed.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/documentos_estado.h"
#include "download/mime.h"
#include "download/zip_lectura.h"

namespace velarix {

// One new document of the account and whether an invalidation event marked it, as last seen.
struct NuevoDoc {
    RefDoc ref;
    bool invalidado = false;
};

struct CuentaEnCurso {
    std::string usuario;
    std::chrono::year_month_day desde, hasta;  // the window, days in El Salvador
    std::vector<NuevoDoc> nuevos_docs;
};

struct PdfSinVincular {
    std::string fn_limpio;
    std::string pdf_b64;
    std::optional<std::string> hash;
};

struct CorreoEnCurso {
    std::string carpeta;
    long long i = 0;
    std::string num;
    MensajeMime msg;
    std::string asunto;
    std::string msg_id;
    std::vector<std::pair<std::string, std::string>> adjuntos_json;  // name, bytes
    std::vector<std::pair<std::string, std::string>> adjuntos_pdf;   // fn_limpio, data URL
    std::vector<std::string> cuerpos;
    std::string texto_cuerpo;
    std::vector<RefDoc> docs_este_correo;
    int jsons_duplicados = 0;
    int jsons_nuevos = 0;
    bool correo_es_duplicado = false;
    std::vector<PdfSinVincular> pdfs_sin_vincular;
    size_t bytes_tomados = 0;  // every file taken from the mail, against its cap
    CupoZip zip_inflado;       // every byte its archives inflated, taken or not
};

// Appends a new document to STATE docs and to the account's list.
RefDoc _anexar_nuevo(CuentaEnCurso& cuenta, DocumentoDte d);

}  // namespace velarix
