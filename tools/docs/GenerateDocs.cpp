// digirec_docs: writes digirec's manual page or its bash completion, both from the command
// line's table of options, at build time.
//   digirec_docs man OUT        the manual page digirec(1), in roff
//   digirec_docs completion OUT the bash completion script

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/BashCompletion.h"
#include "cli/ManPage.h"
#include "device/SignalPattern.h"
#include "device/SimulatedBoardSettings.h"

namespace {

//! The simulated board's pattern names, from "counter|pwm|...".
std::vector<std::string> PatternNames() {
    std::vector<std::string> names;
    const std::string all = SignalPattern::Names();
    for (size_t start = 0; start <= all.size();) {
        const size_t bar = std::min(all.find('|', start), all.size());
        names.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: digirec_docs (man | completion) OUT\n", stderr);
        return 2;
    }
    const std::string what = argv[1];
    std::string text;
    if (what == "man") {
        text = ManPage::Text(DIGIREC_VERSION, SimulatedBoardSettings::Help(), DIGIREC_DOC_FOLDER);
    } else if (what == "completion") {
        text = BashCompletion::Script(SimulatedBoardSettings::Words(), PatternNames());
    } else {
        std::fprintf(stderr, "digirec_docs: no such document: %s\n", what.c_str());
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "digirec_docs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
