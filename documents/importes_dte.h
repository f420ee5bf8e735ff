// The amounts and taxes of one DTE and the record built from them.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// What the reader found of a document's identity and parties, values taken as found.
struct IdentidadDte {
    ordered_json numDTE, numControl, selloRecep, codigoGen;
    std::string tipoDte;
    ordered_json fecha, receptor, nit_rec, prov, nitProv, nrcProv;
};

// The record's amounts from the envelope `wrap`, its summary `tot` (a map) and the root
// `obj`; the record itself takes obj (moved in whole, as jsonData), the identity and fname.
// Throws ErrorLectura for an amount that cannot be read, a tribute list that cannot be walked,
// or an amount that comes out non-finite.
ordered_json _documento_dte(ordered_json&& obj, const ordered_json& wrap, const ordered_json& tot,
                            IdentidadDte&& id, std::string_view fname);

}  // namespace velarix
