#include "SourceLine.h"

#include <fstream>

int RuntimeSourceLine(const std::string& path, const std::string& needle, int occurrence)
{
    std::ifstream in(std::string(QO_TEST_SOURCE_DIR) + "/runtime/" + path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.find(needle) != std::string::npos && --occurrence == 0)
            return number;
    }
    return 0;
}
