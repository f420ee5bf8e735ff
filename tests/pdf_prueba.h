// Small PDFs and JPEG markers for the tests of hostile files: a page that inflates far past
// its file's size, a scan whose JPEG repeats its scans.
#pragma once
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velarix::prueba {

// A PDF of these objects (numbered from 1, the first the catalog), with its cross-reference.
inline std::string pdf_de_objetos(const std::vector<std::string>& obj) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> pos;
    for (size_t i = 0; i < obj.size(); ++i) {
        pos.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + obj[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(obj.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t p : pos) {
        char b[32];
        std::snprintf(b, sizeof b, "%010zu 00000 n \n", p);
        pdf += b;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(obj.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// A stream object of these bytes, with the filter named (none when empty).
inline std::string flujo_pdf(const std::string& datos, const std::string& filtro = "") {
    return "<< /Length " + std::to_string(datos.size()) +
           (filtro.empty() ? "" : " /Filter " + filtro) + " >>\nstream\n" + datos + "\nendstream";
}

// A one-page PDF: its content stream object (4) and the one resource (5) that the page's
// resources name as `recursos`.
inline std::string pdf_de_una_pagina(const std::string& recursos, const std::string& contenido,
                                     const std::string& recurso) {
    return pdf_de_objetos({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Resources << " +
                               recursos + " >> >>",
                           contenido, recurso});
}

inline const std::string HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A one-page PDF whose text is `linea` (Helvetica, no compression).
inline std::string pdf_con_texto(const std::string& linea) {
    return pdf_de_una_pagina("/Font << /F1 5 0 R >>",
                             flujo_pdf("BT /F1 12 Tf 40 700 Td (" + linea + ") Tj ET"), HELVETICA);
}

// A one-page PDF of text whose trailer declares `objetos` objects (it holds 5).
inline std::string pdf_de_tamano_declarado(size_t objetos) {
    std::string pdf = pdf_con_texto("EMISOR");
    const size_t i = pdf.find("/Size 6 ");
    return pdf.replace(i, 8, "/Size " + std::to_string(objetos) + " ");
}

// A one-page PDF of Helvetica text whose content stream is `contenido` zlib-compressed.
inline std::string pdf_de_contenido_comprimido(const std::string& contenido) {
    std::string z(compressBound(static_cast<uLong>(contenido.size())), '\0');
    uLongf largo = static_cast<uLongf>(z.size());
    compress2(reinterpret_cast<Bytef*>(z.data()), &largo,
              reinterpret_cast<const Bytef*>(contenido.data()),
              static_cast<uLong>(contenido.size()), 9);
    z.resize(largo);
    return pdf_de_una_pagina("/Font << /F1 5 0 R >>", flujo_pdf(z, "/FlateDecode"), HELVETICA);
}

// A one-page PDF whose content stream, zlib-compressed, inflates to `blancos` blanks before
// a line of text: a page that inflates far beyond its file's size.
inline std::string pdf_inflado(size_t blancos, const std::string& linea) {
    return pdf_de_contenido_comprimido(std::string(blancos, ' ') + "BT /F1 12 Tf 40 700 Td (" +
                                       linea + ") Tj ET");
}

// A one-page PDF whose content stream, zlib-compressed, inflates to about `bytes` of text
// drawn line after line: tens of kilobytes of file whose text takes the extractor seconds.
inline std::string pdf_de_texto_inflado(size_t bytes) {
    std::string contenido;
    for (size_t n = 0; contenido.size() < bytes; ++n)
        contenido += "BT /F1 8 Tf 40 " + std::to_string(50 + 7 * (n % 100)) + " Td (linea " +
                     std::to_string(n % 100) + ") Tj ET\n";
    return pdf_de_contenido_comprimido(contenido);
}

// A one-page scan: the page is one image, the JPEG given (DCTDecode, 8 x 8 gray).
inline std::string pdf_con_jpeg(const std::string& jpeg) {
    return pdf_de_una_pagina(
        "/XObject << /Im0 5 0 R >>", flujo_pdf("q 612 0 0 792 0 0 cm /Im0 Do Q"),
        "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
            std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
}

// The markers of a JPEG with `escaneos` scans and next to no data: enough for a count of its
// scans, not for a decoder.
inline std::string jpeg_de_escaneos(int escaneos) {
    std::string j = "\xFF\xD8";
    j += std::string("\xFF\xC2\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    for (int k = 0; k < escaneos; ++k)
        j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34", 12);
    return j + "\xFF\xD9";
}

}  // namespace velarix::prueba
