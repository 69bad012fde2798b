#include "cli/OptionTable.h"

#include <algorithm>
#include <array>

namespace {

using Completion = OptionEntry::Completion;

constexpr OptionEntry kHelp{"-h", "--help", "", "show this help and exit"};

constexpr std::array kRecordOptions{
    kHelp,
    OptionEntry{"-V", "--version", "", "show the version and exit"},
    OptionEntry{"", "--list", "",
                "list the boards present, one a line (device index, name,\n"
                "product id), and exit: 0, or 2 when there is none"},
    OptionEntry{"", "--json", "", "with --list: the list as JSON, for scripts"},
    OptionEntry{"", "--board", "N",
                "record from the board with device index N (default: the\n"
                "first one listed)"},
    OptionEntry{"", "--device-library", "PATH", "use the board vendor's library at PATH",
                Completion::File},
    OptionEntry{"", "--simulate", "SETTINGS", "settings of the simulated board (see below)",
                Completion::SimulatedBoard},
    OptionEntry{"", "--headless", "",
                "run without a window: log lines on standard output,\n"
                "report lines on standard error (on a terminal, one status\n"
#ifdef _WIN32
                "line); Ctrl+C, Ctrl+Break or closing the console stop the\n"
                "run and save it"},
#else
                "line); SIGINT, SIGTERM and SIGHUP stop the run and save it"},
#endif
    OptionEntry{"-q", "--quiet", "",
                "without a window: no log lines on standard output (the\n"
                "summary and errors stay)"},
    OptionEntry{"", "--no-sidecar", "", "write no CAPTURE_FILE.json"},
    OptionEntry{"", "--stream", "",
                "write the frames into CAPTURE_FILE while the run goes\n"
                "on, rather than all at its stop"},
    OptionEntry{"", "--sync", "SECONDS",
                "with --stream: make sure every SECONDS that what is\n"
                "written has reached the disk"},
#ifdef _WIN32
    OptionEntry{"", "--compress", "",
                "not in this Windows build, which has no zstd library and\n"
                "records raw captures (digirec compress on Linux compresses\n"
                "them)"},
#else
    OptionEntry{"", "--compress", "",
                "write the capture compressed, as CAPTURE_FILE.zst in zstd's\n"
                "seekable format (zstd -d gives the raw file back); with\n"
                "--split each segment is compressed"},
#endif
    OptionEntry{"", "--split", "SIZE|DURATION",
                "with --stream (implied): write the capture as a series of\n"
                "files beside CAPTURE_FILE, each closed at SIZE (64MiB,\n"
                "500MB, 1GiB) or DURATION (30s, 10m, 1h), with a sidecar\n"
                "each and the run's index in CAPTURE_FILE.json"},
    OptionEntry{"", "--keep", "N",
                "with --split: keep the newest N closed segments, remove\n"
                "older ones (the index lists them as let go)"},
    OptionEntry{"", "--keep-free", "SIZE",
                "with --split: leave SIZE free on the disk (default 1GiB,\n"
                "or a twentieth of a smaller disk; 0: no watch): with\n"
                "--keep the oldest segment goes first, else the run stops"},
    OptionEntry{"", "--frame-limit", "N", "stop after N frames (8192 samples each) attempted"},
    OptionEntry{"", "--samples", "N",
                "stop once N samples are kept: the file holds exactly N\n"
                "(its last frame cut)"},
    OptionEntry{"", "--time", "DURATION",
                "stop after DURATION of capture: 500ms, 10s, 5m, 2h (with\n"
                "a board that tells its clock, exactly that time's samples)"},
    OptionEntry{"", "--trigger", "COND",
                "keep nothing until COND is met, then keep from there on\n"
                "(the limits count from it): D3=rise, D3=fall, D3=edge,\n"
                "D3=1, D0=1,D4=0, pattern=0x00F0/0x00FF, D2=pulse>10us,\n"
                "D2=pulse<80 (samples)"},
    OptionEntry{"", "--pre-trigger", "N|DURATION",
                "with --trigger: also keep N samples (8000, 64k) or\n"
                "DURATION (1ms, 2s) from before it; fewer when it comes\n"
                "early"},
    OptionEntry{"", "--stop-trigger", "COND",
                "end the run at the sample where COND is met (kept, the\n"
                "file's last); the forms of --trigger"},
    OptionEntry{"", "--rearm", "",
                "with --trigger: after each event (ended by --samples,\n"
                "--time or --stop-trigger, which then count per event)\n"
                "wait for the next trigger; each event is a segment of\n"
                "its own, as --split writes them, until --frame-limit,\n"
                "the end bit or a stop ends the run; --keep N keeps the\n"
                "last N events"},
    OptionEntry{"", "--events", "FILE",
                "write what happens in each run to FILE as it happens,\n"
                "one JSON object a line; - is standard output (the log\n"
                "then stays off it, as with --quiet)",
                Completion::File},
    OptionEntry{"", "--capture-dir", "DIR",
                "instead of CAPTURE_FILE: each run writes a new file in\n"
                "DIR named by its start time (default: a digirec folder\n"
                "in the user's documents)",
                Completion::File, true},
};

constexpr std::array kVerifyOptions{
    OptionEntry{"", "--counter", "",
                "also check the simulated board's counter: sample k holds\n"
                "k mod 65536"},
    OptionEntry{"", "--repair", "",
                "first put right a run in segments that stopped without\n"
                "its end (a crash): its index and its open segment's\n"
                "sidecar come to describe what the files hold; no sample\n"
                "is touched"},
    kHelp,
};

constexpr std::array kExportOptions{
    OptionEntry{"", "--vcd", "OUT.vcd", "write a Value Change Dump", Completion::File},
#ifdef DIGIREC_HAVE_LIBZIP
    OptionEntry{"", "--sr", "OUT.sr", "write a sigrok session", Completion::File},
#endif
    OptionEntry{"", "--bus", "", "in the VCD, also a vector of the channels kept"},
    OptionEntry{"", "--start", "SAMPLE", "begin at sample SAMPLE of the capture (from 0)"},
    OptionEntry{"", "--count", "N", "export N samples (default: up to the end)"},
    OptionEntry{"", "--channels", "LIST",
                "the channels to keep, by number or by name: 0-7,\n"
                "0,3,8-15 or D0,D3-D5 (default: all 16; channel n, Dn, is\n"
                "bit n of a sample)"},
    OptionEntry{"", "--samplerate", "HZ",
                "the sample rate (0: an external clock); needed for a\n"
                "capture without CAPTURE_FILE.json"},
    kHelp,
};

constexpr std::array kInspectOptions{
    OptionEntry{"", "--start", "SAMPLE", "begin at sample SAMPLE of the capture (from 0)"},
    OptionEntry{"", "--count", "N", "look at N samples (default: up to the end)"},
    OptionEntry{"", "--channels", "LIST",
                "the channels to show, by number or by name: 0-7,\n"
                "0,3,8-15 or D0,D3-D5 (default: all 16)"},
    OptionEntry{"", "--json", "", "print one JSON document rather than the table"},
    OptionEntry{"", "--samplerate", "HZ",
                "the sample rate (0: an external clock); needed for a\n"
                "capture without CAPTURE_FILE.json"},
    OptionEntry{"", "--png", "OUT.png",
                "also draw a picture: a row per channel, time across,\n"
                "shaded by the share of time high, toggles and gaps marked",
                Completion::File},
    OptionEntry{"", "--width", "W", "the picture's width in pixels (default 1600)"},
    OptionEntry{"", "--index", "",
                "(re)make the summary beside the capture (each segment's\n"
                "for a run) that lets inspect answer without reading it all"},
    kHelp,
};

constexpr std::array kConvertOptions{kHelp};

constexpr std::array kCommands{
    CommandEntry{"verify", "verify [--counter] [--repair] CAPTURE_FILE",
                 "check a capture against its CAPTURE_FILE.json"},
#ifdef DIGIREC_HAVE_LIBZIP
    CommandEntry{"export", "export CAPTURE_FILE (--vcd OUT.vcd | --sr OUT.sr) [options]",
                 "write a capture as a VCD file or a sigrok session"},
#else
    CommandEntry{"export", "export CAPTURE_FILE --vcd OUT.vcd [options]",
                 "write a capture as a VCD file"},
#endif
    CommandEntry{"inspect", "inspect CAPTURE_FILE [--png OUT.png] [options]",
                 "what each channel did, as a table and a picture"},
    CommandEntry{"compress", "compress CAPTURE_FILE",
                 "write CAPTURE_FILE.zst, the capture compressed"},
    CommandEntry{"decompress", "decompress CAPTURE_FILE.zst",
                 "write the raw CAPTURE_FILE back from it"},
    CommandEntry{"help", "help [verify|export|inspect|compress|decompress]",
                 "show this help, or a command's"},
};

constexpr std::array<std::pair<int, std::string_view>, 4> kRecordExitStatuses{{
    {0, "the capture file holds every frame the board delivered up to the stop"},
    {1, "the capture file could not be opened or written (the log says why)"},
    {2, "a usage error, or no board present (--list: none listed)"},
    {3,
     "the capture file was written, but frames were lost on the way (failed\n"
     "reads, a board that stopped delivering; with --stream, a disk that\n"
     "could not keep up or filled up)"},
}};

}  // namespace

std::span<const OptionEntry> RecordOptionTable() {
    return kRecordOptions;
}
std::span<const OptionEntry> VerifyOptionTable() {
    return kVerifyOptions;
}
std::span<const OptionEntry> ExportOptionTable() {
    return kExportOptions;
}
std::span<const OptionEntry> InspectOptionTable() {
    return kInspectOptions;
}
std::span<const OptionEntry> ConvertOptionTable() {
    return kConvertOptions;
}
std::span<const CommandEntry> CommandTable() {
    return kCommands;
}
std::span<const std::pair<int, std::string_view>> RecordExitStatusTable() {
    return kRecordExitStatuses;
}

std::string OptionLines(std::span<const OptionEntry> options, size_t helpColumn) {
    constexpr size_t kWidth = 79;
    // Options without a short name line up with the long names of those that have one.
    bool anyShort = false;
    for (const OptionEntry& option : options) anyShort = anyShort || !option.shortName.empty();
    std::string text;
    for (const OptionEntry& option : options) {
        std::string line = "  ";
        if (!option.shortName.empty()) {
            line.append(option.shortName).append(", ");
        } else if (anyShort) {
            line += "    ";
        }
        line += option.longName;
        if (!option.valueName.empty()) {
            line.append(option.valueOptional ? " [" : " ").append(option.valueName);
            if (option.valueOptional) line.append("]");
        }
        line.resize(std::max(line.size() + 2, helpColumn), ' ');
        // The help's words, wrapped at kWidth, its further lines in the help column.
        size_t column = line.size();
        bool first = true;
        std::string_view rest = option.help;
        while (!rest.empty()) {
            const size_t end = rest.find_first_of(" \n");
            const std::string_view word = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (word.empty()) continue;
            if (!first && column + 1 + word.size() > kWidth) {
                text += line + "\n";
                line.assign(helpColumn, ' ');
                column = helpColumn;
                first = true;
            }
            if (!first) line += ' ';
            line += word;
            column = line.size();
            first = false;
        }
        text += line + "\n";
    }
    return text;
}
