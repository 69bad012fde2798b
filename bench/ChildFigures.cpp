/*
 * Carries figures from a measuring child to its driver as text, and turns a child's exceptions
 * into an exit status.
 */
#include "ChildFigures.h"

#include <cstdio>
#include <exception>
#include <sstream>

#include <unistd.h>

namespace bench {

void PrintFigure(std::string_view name, double value) {
    // 17 significant digits bring a double back exactly when it is parsed.
    std::printf("%.*s %.17g\n", static_cast<int>(name.size()), name.data(), value);
    std::fflush(stdout);
}

std::map<std::string, double> ParseFigures(const std::string& output) {
    std::map<std::string, double> figures;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        double value = 0;
        // A repeated name keeps its last value, and text after the number is ignored.
        if (fields >> name >> value) figures[name] = value;
    }
    return figures;
}

int MeasuringChild(const std::string& scratchFile, const std::function<void()>& measure) {
    try {
        measure();
        // On success the scratch file is left alone.
        return 0;
    } catch (const std::exception& error) {
        ::unlink(scratchFile.c_str());
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

}  // namespace bench
