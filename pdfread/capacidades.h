// The report of what this installation can read: PDF text, QR codes, page images.
#pragma once

namespace velarix {

struct CapacidadesLectura {
    bool pdf_texto = false;
    bool qr = false;
    bool pdf_imagen = false;
    bool render = false;
};

CapacidadesLectura _mh_disponible();

}  // namespace velarix
