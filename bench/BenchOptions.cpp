/*
 * Turns the benchmark driver's command line into one BenchOptions value and holds the help text.
 * Parse starts from the struct's defaults and walks the arguments once, so an option given twice
 * keeps its last value. Counts go through Number and section lists through Sections; both throw
 * std::invalid_argument quoting the rejected text. Asking for help only sets a flag, so printing
 * Usage is left to the caller.
 */
#include "BenchOptions.h"

#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace bench {

namespace {

// Accepts a whole decimal number from 1 up. from_chars stops at the first character it cannot use,
// so "12x" is caught by comparing end with the end of the text, while "99999999999999999999" does
// not fit 64 bits and comes back as an error. Zero is refused as well.
uint64_t Number(std::string_view option, std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0)
        throw std::invalid_argument("bad value '" + std::string(text) + "' for " +
                                    std::string(option));
    return value;
}

//! "1,2,10": the sections by number, each between 1 and BenchOptions::LastSection.
std::set<int> Sections(std::string_view text) {
    // Kept for the error message, because the loop below eats text from the front.
    const std::string whole(text);
    std::set<int> sections;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        // Without a comma, find gives npos and substr takes all that is left, so the last item
        // needs no case of its own.
        const std::string_view item = text.substr(0, comma);
        int value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // An empty item, as in "1,,2", fails here because from_chars finds no digits.
        if (error != std::errc{} || end != item.data() + item.size() || value < 1 ||
            value > BenchOptions::LastSection) {
            throw std::invalid_argument("bad section list '" + whole + "'");
        }
        // The set drops duplicates and sorts: "10,2,2" gives 2 and 10.
        sections.insert(value);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return sections;
}

}  // namespace

// The fields self and pacedSamples have no option here and keep their defaults.
BenchOptions BenchOptions::Parse(int argc, char** argv) {
    BenchOptions options;
#ifdef DIGIREC_EXE
    options.digirec = DIGIREC_EXE;
#endif
    // Skips the program's name, so argc must be at least 1. The views point into argv and copy
    // nothing.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view option = args[i];
        // The options without a value must be handled before the check below. Parsing goes on
        // after them, so a bad option behind --help still throws.
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        // This comes before the name is looked at: an unknown option in last place is reported as
        // needing a value.
        if (i + 1 >= args.size())
            throw std::invalid_argument(std::string(option) + " needs a value");
        // Takes the next argument whatever it looks like and moves i past it: "--runs --frames"
        // hands "--frames" to Number, which throws.
        const std::string_view value = args[++i];
        // Each branch replaces the default. The size in MiB is shifted to bytes, so 2048 becomes
        // 2147483648; a section list replaces the default set and does not add to it.
        if (option == "--runs")
            options.runs = static_cast<int>(Number(option, value));
        else if (option == "--frames")
            options.pipelineFrames = static_cast<uint32_t>(Number(option, value));
        else if (option == "--save-mib")
            options.saveBytes = Number(option, value) << 20;
        else if (option == "--run-samples")
            options.wholeRunSamples = Number(option, value);
        else if (option == "--stream-samples")
            options.streamSamples = Number(option, value);
        else if (option == "--soak-seconds")
            options.soakSeconds = Number(option, value);
        else if (option == "--summary-gib")
            options.summaryGiB = Number(option, value);
        else if (option == "--wait-seconds")
            options.waitSeconds = Number(option, value);
        else if (option == "--reader-seconds")
            options.readerSeconds = Number(option, value);
        else if (option == "--work-dir")
            options.workDir = value;
        else if (option == "--digirec")
            options.digirec = value;
        else if (option == "--sections")
            options.sections = Sections(value);
        else
            throw std::invalid_argument("unknown option " + std::string(option));
    }
    return options;
}

// The defaults are repeated here as plain text, so a change to one in BenchOptions must be made
// here too; 268435456, for example, is the struct's 1 << 28.
std::string BenchOptions::Usage() {
    return "usage: digirec_bench [--help] [--runs N] [--sections 1,2,...,12] [--work-dir DIR]\n"
           "                     [--frames N] [--save-mib N] [--run-samples N]\n"
           "                     [--stream-samples N] [--soak-seconds N] [--summary-gib N]\n"
           "                     [--wait-seconds N] [--reader-seconds N] [--digirec PATH]\n"
           "  --runs N          repetitions of every measurement (default 5); medians are shown\n"
           "  --sections LIST   1 pipeline capacity, 2 saving, 3 whole run, 4 paced run,\n"
           "                    5 streaming, 6 soak, 7 runs in segments, 8 soak in segments,\n"
           "                    9 the summary, 10 waiting for a trigger, 11 compressed\n"
           "                    captures, 12 a slow events reader (default 1,2,3,4,5,7,11:\n"
           "                    the soaks, 10 and 12 take minutes and hours, and run once\n"
           "                    whatever --runs says)\n"
           "  --work-dir DIR    where capture files go: the disk measured (default ./bench-work)\n"
           "  --frames N        frames through the pipeline (default 100000)\n"
           "  --save-mib N      size of the saved capture (default 2048)\n"
           "  --run-samples N   end of transmission of the whole run (default 268435456)\n"
           "  --stream-samples N\n"
           "                    end of transmission of the streamed run (default 536870912)\n"
           "  --soak-seconds N  length of the soak, streamed at 8 MHz (default 600)\n"
           "  --summary-gib N   the capture inspected from its summaries (default 16)\n"
           "  --wait-seconds N  length of each run of 10, waiting and plain (default 600)\n"
           "  --reader-seconds N\n"
           "                    length of the run of 12 (default 240)\n"
           "  --digirec PATH    the program to run (default: the one built with this)\n";
}

}  // namespace bench
