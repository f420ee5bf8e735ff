// Where the mail download looks in STATE docs for a record by one of the values it finds
// records by (a PDF's file name or hash, a document number, a generation code), so that each
// mail's look-ups do not read every record of a large download. During an account's walk the
// positions are kept and brought up to date as records are appended; outside a walk every
// record is a candidate, as in a plain scan.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace velarix {

// The text keys looked up: pdfFile, numDTE and _pdfHash as they are; numDTE and codigoGen in
// upper case (_mayusculas_unicode), for the name parts of a PDF.
enum class CampoDoc { pdf_file, num_dte, pdf_hash, num_dte_mayus, codigo_gen_mayus };

// With STATE_LOCK held: positions of STATE docs, ascending and without repeats, among which is
// every record whose key of one of `campos` is a text equal to one of `valores`. The caller
// still tests each record, so a position that no longer matches is harmless.
std::vector<size_t> _candidatos(std::initializer_list<CampoDoc> campos,
                                const std::vector<std::string>& valores);

// With STATE_LOCK held: every position of STATE docs, for a look-up the positions cannot serve.
std::vector<size_t> _todas_las_posiciones();

// With STATE_LOCK held: the record at pos was changed in place (a PDF joined to it, a refresh
// by a later copy of its JSON), so its new values are found too.
void _doc_cambiado(size_t pos);

// Keeps the positions from its construction to its end: one account's walk. Takes STATE_LOCK
// itself, so it is made and ended without holding it.
class IndiceDuranteRecorrido {
  public:
    IndiceDuranteRecorrido();
    ~IndiceDuranteRecorrido();
    IndiceDuranteRecorrido(const IndiceDuranteRecorrido&) = delete;
    IndiceDuranteRecorrido& operator=(const IndiceDuranteRecorrido&) = delete;
};

}  // namespace velarix
