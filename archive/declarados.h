// What each archived month of one taxpayer declared: the identity keys of the purchase-side and
// sales records its work state lists, so that the page never takes them into another month,
// and of those it kept annulled, which it never declared.
#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Archived months read, the newest first; older ones are left out.
inline constexpr std::size_t MAX_MESES_DECLARADOS = 120;
// Keys given for one month; a work state listing more gives its first ones.
inline constexpr std::size_t MAX_CLAVES_MES = 50000;
// A work state larger than this is not read (its month is left out), nor restored from a
// backup: a month of 50,000 records, each with its DTE's text, runs to hundreds of MB.
inline constexpr std::size_t MAX_BYTES_SESION = 512u * 1024u * 1024u;

// {"ok": true, "carpeta": the taxpayer folder its new months go to, "meses": [{"anio": "2025",
// "mes": "02", "carpeta": "02 Febrero", "contribuyente": the taxpayer folder that holds it,
// "claves": the distinct non-empty "codigoGen" and "numControl" texts of the records of its
// "docs", in list order, "ventas": the same of its "ventas", "anulados": the same of the records
// of either list annulled at the tax authority ("anuladoMH" set, or "estadoMH" naming "INVALID"
// or "ANULAD" in any case)}]}, newest month first. Only year folders of four digits and month
// folders named as the archive names them count, and only months whose "_sesion.json" can be
// read; a taxpayer with no folder has no months. With the NIT digits the months are those of
// every folder that NIT owns, wherever they lie (`_arch_carpetas_nit`), each month read where
// the archive reads it. {"ok": false, "mensaje"} without a taxpayer.
ordered_json _arch_declarados(const ordered_json& contrib, const std::string& nit = "");

}  // namespace velarix
