/*
 * Parses JSON text into an ordered tree with a cap on nesting. The parser calls the builder for
 * each value, the builder counts open objects and arrays, and a refusal stops the reading, so the
 * caller gets false, a null tree and, if asked for, a reason.
 */
#include "documents/json_acotado.h"

namespace velarix {

namespace {

// nlohmann's own tree builder, refusing values nested past the bound.
class ConstructorAcotado : public nlohmann::detail::json_sax_dom_parser<ordered_json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<ordered_json>;
    // With false, the base flags a syntax error instead of throwing it.
    ConstructorAcotado(ordered_json& raiz, std::string* error) : Base(raiz, false), error_(error) {}

    // Objects and arrays share one count, raised before the base adds the node: [{"a":[]}] reaches
    // level 3.
    bool start_object(std::size_t n) {
        if (++nivel_ > PROFUNDIDAD_JSON_MAX) return demasiado_profundo();
        return Base::start_object(n);
    }
    bool end_object() {
        --nivel_;
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        if (++nivel_ > PROFUNDIDAD_JSON_MAX) return demasiado_profundo();
        return Base::start_array(n);
    }
    bool end_array() {
        --nivel_;
        return Base::end_array();
    }
    template <class Excepcion>
    bool parse_error(std::size_t pos, const std::string& token, const Excepcion& ex) {
        // Cuts the library's "[json.exception...] " prefix but keeps "line N, column N", which
        // _motivo_json_ilegible searches for.
        if (error_) {
            std::string_view t = ex.what();
            const auto fin = t.find("] ");
            if (t.rfind("[json.exception", 0) == 0 && fin != std::string_view::npos)
                t.remove_prefix(fin + 2);
            *error_ = std::string(t);
        }
        return Base::parse_error(pos, token, ex);
    }

private:
    bool demasiado_profundo() {
        if (error_)
            *error_ = "anidamiento de mas de " + std::to_string(PROFUNDIDAD_JSON_MAX) + " niveles";
        // Returning false ends the parse without a call to parse_error, so this message stays.
        return false;
    }
    std::size_t nivel_ = 0;
    std::string* error_;
};

}  // namespace

bool _parse_json(std::string_view txt, ordered_json& out, std::string* error) {
    out = nullptr;
    // A leading byte-order mark is not JSON text: the tolerant reader strips it itself, and a
    // text root that starts with one is refused like any other stray character.
    if (txt.size() >= 3 && txt.substr(0, 3) == "\xEF\xBB\xBF") {
        if (error) *error = "marca de orden de bytes al inicio";
        return false;
    }
    try {
        ConstructorAcotado sax(out, error);
        const char* ini = txt.data();
        // The last argument demands that the whole text be one value; anything but whitespace
        // after it fails.
        const bool ok = ordered_json::sax_parse(ini, ini + txt.size(), &sax,
                                                nlohmann::detail::input_format_t::json, true);
        if (ok && !out.is_discarded()) return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the text, so it isn't reported as bad JSON.
        throw;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    // Drops a half-built tree. The text "null" also leaves null but returns true, so only the
    // result tells them apart.
    out = nullptr;
    return false;
}

}  // namespace velarix
