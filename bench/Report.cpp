/*
 * Prints the benchmark's results as a table on standard output and keeps four counters on the way.
 * Add counts a row only when it has a target; Failed and Skipped have counters of their own, and
 * Summary and ExitStatus read them at the end. The free functions turn raw numbers into the
 * strings a Row takes.
 */
#include "Report.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// The format must take a double and then a string, even an empty one as in FormatRatio. Longer
// text is cut at 63 characters.
std::string Printf(const char* format, double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

}  // namespace

void Report::Title(const std::string& text) {
    std::printf("%s\n", text.c_str());
}

void Report::Section(const std::string& title, const std::string& note) {
    std::printf("\n%s\n", title.c_str());
    if (!note.empty()) std::printf("   %s\n", note.c_str());
    // The column widths must match those in Add, or headings and rows drift apart.
    std::printf("   %-28s %14s %14s %8s  %-26s %s\n", "figure", "measured", "bound", "ratio",
                "target", "holds");
    std::fflush(stdout);
}

void Report::Add(const Row& row) {
    const char* verdict = !row.holds ? "-" : *row.holds ? "yes" : "NO";
    // One counter goes up per judged row; a row without a verdict touches neither.
    if (row.holds) ++(*row.holds ? held_ : missed_);
    std::printf("   %-28s %14s %14s %8s  %-26s %s\n", row.figure.c_str(), row.subject.c_str(),
                row.bound.c_str(), row.ratio.c_str(), row.target.c_str(), verdict);
    std::fflush(stdout);
}

void Report::Note(const std::string& text) {
    std::printf("   %s\n", text.c_str());
    std::fflush(stdout);
}

// Shown in the summary, but ExitStatus leaves it out.
void Report::Skipped(const std::string& reason) {
    ++skipped_;
    std::printf("   skipped: %s\n", reason.c_str());
    std::fflush(stdout);
}

void Report::Failed(const std::string& reason) {
    ++failed_;
    std::printf("   FAILED: %s\n", reason.c_str());
    std::fflush(stdout);
}

void Report::Summary() {
    std::printf("\ntargets: %d held, %d missed; %d measurement(s) failed, %d part(s) skipped\n",
                held_, missed_, failed_, skipped_);
    std::fflush(stdout);
}

int Report::ExitStatus() const {
    return missed_ == 0 && failed_ == 0 ? 0 : 1;
}

// Takes a copy because sorting reorders it. For 4, 1, 3, 2 the sorted middle pair is 2 and 3,
// giving 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string FormatRate(double samplesPerSecond) {
    return Printf("%.3g %s", samplesPerSecond / 1e9, "GS/s");
}

std::string FormatSeconds(double seconds) {
    // 0.0000123 s becomes "12.3 us" and 0.25 s becomes "250 ms".
    if (seconds < 1e-3) return Printf("%.3g %s", seconds * 1e6, "us");
    if (seconds < 1) return Printf("%.3g %s", seconds * 1e3, "ms");
    return Printf("%.3f %s", seconds, "s");
}

std::string FormatBytesPerSecond(double rate) {
    return Printf("%.3g %s", rate / 1e9, "GB/s");
}

std::string FormatRatio(double ratio) {
    return Printf("%.3f%s", ratio, "");
}

std::string FormatMiB(uint64_t bytes) {
    return Printf("%.0f %s", static_cast<double>(bytes) / (1 << 20), "MiB");
}

std::string FormatList(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        if (!text.empty()) text += ' ';
        text += FormatRatio(value);
    }
    return text;
}

}  // namespace bench
