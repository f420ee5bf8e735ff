// What the tax authority's look-up gave a document of the mail download, kept in its record of
// STATE docs: the inbox is read again from that list after a change of taxpayer, a reload of
// the page and the next download, and must find the document completed there.
#pragma once
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

// Writes the completed values of `resultado` (a successful ResultadoMH) into the record at
// `pos`, when that record is still the PDF-only document whose PDF bytes were `pdf`. The record
// keeps its files, its mail and its file situation: the user still holds only the PDF. False
// when nothing was written (another list, another document, a failed result).
bool _guardar_completado_en_bandeja(size_t pos, std::string_view pdf,
                                    const nlohmann::ordered_json& resultado);

}  // namespace velarix
