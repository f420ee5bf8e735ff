#include "archive/nit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velarix {
namespace {

// The archive and the unarchived copy key a taxpayer by these digits: a value that is no NIT
// is refused whole, never cut, so two long numbers that share their first 20 digits never
// name one taxpayer.
TEST(NitDelContribuyente, SusDigitosOUnRechazo) {
    const std::optional<std::string> no;
    const struct {
        ordered_json nit;
        std::optional<std::string> digitos;
    } casos[] = {
        {"0614-010190-101-1", "06140101901011"},
        {" 06140101901011 ", "06140101901011"},
        {"02345678-9", "023456789"},
        {nullptr, ""},
        {"", ""},
        {false, ""},
        {0, ""},
        {ordered_json::array(), ""},
        {"sin número", ""},
        {"0", "0"},
        {6140101901011LL, "6140101901011"},
        {std::string(20, '9'), std::string(20, '9')},
        {std::string(21, '9'), no},
        {std::string(20, '9') + "-5", no},
        {std::string(40, '9'), no},
        {-6140101901011LL, no},
        {6140101901011.5, no},
        {true, no},
        {ordered_json::array({"0614"}), no},
        {ordered_json{{"nit", "0614"}}, no},
    };
    for (const auto& c : casos) EXPECT_EQ(_nit_digitos(c.nit), c.digitos) << c.nit.dump();
}

}  // namespace
}  // namespace velarix
