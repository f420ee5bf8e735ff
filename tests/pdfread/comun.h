// Fixture loading for the PDF reader tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace velarix::prueba {

inline std::string fixture(const std::string& nombre) {
    std::ifstream f(std::string(VELARIX_TESTS_DIR) + "/pdfread/fixtures/" + nombre,
                    std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace velarix::prueba
