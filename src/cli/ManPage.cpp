/*
 * Builds digirec's manual page as one string of roff source. ManPage::Text appends the sections in
 * the order in which they are read, taking commands, options and exit statuses from the tables of
 * OptionTable.h, so a change to a table shows up in the page. Plain text passes through Roff on
 * its way in, while the markup around it is written out by hand.
 */
#include "cli/ManPage.h"

#include "cli/OptionTable.h"

#include <utility>

namespace {

//! text as roff prints it literally: backslashes and hyphens escaped, the help's line breaks
//! joined into one paragraph, and no line starting with a control character.
std::string Roff(std::string_view text, bool joinLines = true) {
    std::string out;
    // True while the next character would begin a line of the output, the one place where roff
    // takes a dot or an apostrophe for a request.
    bool lineStart = true;
    for (const char c : text) {
        // The \& prints nothing, but it takes the first column, so ".5" is shown as text instead
        // of being run as a request.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = false;
        switch (c) {
            case '\\':
                out += "\\e";
                break;
            case '-':
                // A bare hyphen may be typeset as a typographic one; \- keeps option names such as
                // --help searchable and fit to be copied into a shell.
                out += "\\-";
                break;
            case '\n':
                out += joinLines ? ' ' : '\n';
                // A joined line break became a space, so what follows is still mid-line and needs
                // no guard. With joinLines false, "a\n.b" comes out as "a", then "\&.b" on a line
                // of its own.
                lineStart = !joinLines;
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// One tagged paragraph per option: .TP takes the next input line as the tag and what follows as
// the indented text. The names and the value must therefore stay on one line, with the help
// starting on the next.
std::string OptionItems(std::span<const OptionEntry> options) {
    std::string text;
    for (const OptionEntry& option : options) {
        text += ".TP\n";
        // Appended piece by piece: "literal" + std::string trips a false -Wrestrict warning in
        // GCC 12's optimised builds.
        if (!option.shortName.empty())
            text.append("\\fB").append(Roff(option.shortName)).append("\\fR, ");
        text.append("\\fB").append(Roff(option.longName)).append("\\fR");
        if (!option.valueName.empty()) {
            // An optional value is put in brackets, which stay outside the italics: "--capture-dir
            // [DIR]" against "--split SIZE".
            text.append(option.valueOptional ? " [" : " ").append("\\fI");
            text.append(Roff(option.valueName)).append("\\fR");
            if (option.valueOptional) text += "]";
        }
        text.append("\n").append(Roff(option.help)).append("\n");
    }
    return text;
}

//! The README's first tour: a run on the simulated board, what can be done with its capture,
//! then the window.
constexpr std::pair<std::string_view, std::string_view> kExamples[] = {
    {"digirec capture.bin --headless --simulate end=16000000",
     "A two-second run on the simulated board, without a window."},
    {"digirec verify --counter capture.bin",
     "Checks that the file, its sidecar and the simulated board's counter agree; it ends with "
     "\"capture.bin: all holds\"."},
    {"digirec pwm.bin --headless --simulate pattern=pwm,end=16000000",
     "A PWM on D0 instead of the counter."},
    {"digirec inspect pwm.bin --png pwm.png",
     "What each channel did, as a table, and as a picture."},
    {"digirec export pwm.bin --vcd pwm.vcd", "The capture for the waveform viewers."},
    {"digirec capture.bin", "The window: the simulated board ends its transmission after 10 s."},
};

//! The documents installed with the README: docs/ keeps its name beside it.
constexpr std::pair<std::string_view, std::string_view> kDocuments[] = {
    {"README.md", "the short version"},
    {"docs/usage.md",
     "the command line in full, the simulated board, the window, a real vendor library"},
    {"docs/formats.md", "the capture file, the sidecar, verify, export, inspect"},
    {"docs/sigrok.md", "coming from sigrok: its options beside digirec's, decoding protocols"},
};

// The command line is the bold tag and its meaning the indented text, in the order of kExamples.
// It begins with its own .SH, so the caller must have ended the previous line.
std::string Examples() {
    std::string text = ".SH EXAMPLES\n";
    for (const auto& [command, meaning] : kExamples) {
        text += ".TP\n\\fB" + Roff(command) + "\\fR\n" + Roff(meaning) + "\n";
    }
    return text;
}

}  // namespace

std::string ManPage::Text(std::string_view version, std::string_view simulationHelp,
                          std::string_view docFolder) {
    // The empty third argument of .TH is the date, so the page depends only on its arguments and
    // the tables. version stands inside quotes that Roff does not escape, so it must not contain a
    // double quote.
    std::string page = ".TH DIGIREC 1 \"\" \"digirec " + Roff(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\ndigirec \\- record the digital input stream of a USB digital I/O board\n";
    page += ".SH SYNOPSIS\n.B digirec\n[\\fIoptions\\fR] \\fICAPTURE_FILE\\fR\n";
    for (const CommandEntry& command : CommandTable()) {
        // .br puts each synopsis on a new line; without it, roff would fill them all into one
        // paragraph.
        page += ".br\n.B digirec\n" + Roff(command.synopsis) + "\n";
    }
    // This text is already roff and bypasses Roff, so hyphens and font changes added here have to
    // be escaped by hand.
    page +=
        ".SH DESCRIPTION\n"
        "Records the 16\\-bit digital input stream of a USB digital I/O board into "
        "\\fICAPTURE_FILE\\fR (raw samples, no header), and what is known of the run into "
        "\\fICAPTURE_FILE\\fR.json beside it. With a display it shows a window; with "
        "\\fB\\-\\-headless\\fR, or where no display can be opened, it runs on the console. "
        "Without \\fB\\-\\-device\\-library\\fR it runs on a simulated board.\n"
        ".PP\n"
        "A run stops when the board signals the end of its transmission (input bit 0), at the "
        "frame limit, at the sample or time limit, or when it is stopped by the user or a "
        "signal; the sidecar names the reason (completion\\-bit, frame\\-limit, sample\\-limit, "
        "time\\-limit, closed\\-by\\-user, signal, ...). Several boards are recorded by several "
        "digirec processes, one \\fB\\-\\-board\\fR and one file each.\n";
    page += ".SH OPTIONS\n" + OptionItems(RecordOptionTable());
    page += ".SH COMMANDS\n";
    for (const CommandEntry& command : CommandTable()) {
        page += ".TP\n\\fB" + Roff(command.name) + "\\fR\n" + Roff(command.summary) + "\n";
    }
    page += ".SS verify options\n" + OptionItems(VerifyOptionTable());
    page += ".SS export options\n" + OptionItems(ExportOptionTable());
    page += ".SS inspect options\n" + OptionItems(InspectOptionTable());
    page += ".SH EXIT STATUS\nWithout a window:\n";
    for (const auto& [status, meaning] : RecordExitStatusTable()) {
        page += ".TP\n" + std::to_string(status) + "\n" + Roff(meaning) + "\n";
    }
    page += ".PP\nThe commands exit with 0 when done, 1 when they fail and 2 for a usage error.\n";
    // .nf turns line filling off, and joinLines is false to match: the simulated board's help
    // keeps its own line breaks and thereby its layout.
    page += ".SH SIMULATED BOARD\n.nf\n" + Roff(simulationHelp, false);
    // .fi works only at the start of a line, so a help text without a final line break gets one.
    // An empty help needs none, as the page then ends with the break after .nf.
    if (page.back() != '\n') page += '\n';
    page += ".fi\n" + Examples();
    // The \% in front of a path keeps roff from hyphenating it at a line end, where an added
    // hyphen would look like part of the name.
    page += ".SH SEE ALSO\n\\fBsigrok\\-cli\\fR(1)\n.PP\nThe documents installed in \\%" +
            Roff(docFolder) + ":\n";
    for (const auto& [file, what] : kDocuments) {
        page += ".TP\n\\%" + Roff(file) + "\n" + Roff(what) + "\n";
    }
    return page;
}
