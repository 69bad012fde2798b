// digirec_export_bench: how fast a capture is exported, beside how fast the same file is only
// read. It writes a capture of the simulated board's 16-bit counter into the work folder;
// each run then reads it raw, exports it to VCD, writes as many bytes as that VCD raw (what
// the disk and page cache alone cost), exports it to VCD with the bus vector and to a sigrok
// session, one after another, each output removed after it is measured. The medians of the
// runs are printed with the ratios of the rates. Not a child process per measurement as in
// digirec_bench: peak memory is not measured here, and the export's memory does not grow.
//
// Usage: digirec_export_bench [--samples N] [--runs N] [--work-dir DIR]

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaptureBench.h"
#include "Report.h"
#include "ScopedPath.h"
#include "export/CaptureReader.h"
#include "export/ExportDescription.h"
#include "export/SigrokSessionWriter.h"
#include "export/VcdWriter.h"
#include "platform/ErrorText.h"
#include "platform/OutputFile.h"

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

//! Writes bytes of text through an OutputFile in the VCD writer's 1 MiB blocks: what the disk
//! and the page cache alone cost for a file of the VCD's size.
void WriteRaw(const std::string& path, uint64_t bytes) {
    platform::OutputFile file;
    const auto check = [&path](uint32_t error) {
        if (error != 0)
            throw std::runtime_error(path + ": cannot be written: " + platform::ErrorText(error));
    };
    check(file.Open(path));
    // Text like a VCD's, not zeros: a virtual machine may treat pages of zeros apart.
    std::vector<char> block(size_t{1} << 20);
    const char line[] = "#12345678\n1A\n0B\n";
    for (size_t i = 0; i < block.size(); ++i) block[i] = line[i % (sizeof line - 1)];
    for (uint64_t done = 0; done < bytes; done += block.size()) {
        // Every page different, as a VCD's are.
        for (size_t page = 0; page < block.size(); page += 4096)
            std::snprintf(block.data() + page, 24, "#%020llu",
                          static_cast<unsigned long long>(done + page));
        const auto part = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
        check(file.Write(block.data(), part));
    }
    check(file.Commit());
}

using Writer = std::string (*)(const ExportDescription&, CaptureReader&, const std::string&);

void Export(Writer writer, const ExportDescription& description, const std::string& capturePath,
            const std::string& out) {
    CaptureReader capture;
    if (std::string problem = capture.Open(capturePath); !problem.empty())
        throw std::runtime_error(problem);
    if (std::string problem = writer(description, capture, out); !problem.empty())
        throw std::runtime_error(problem);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // 64 Mi samples: 8.4 s at 8 MHz, 128 MiB.
        const bench::CaptureBench options =
            bench::CaptureBench::Parse(argc, argv, uint64_t{1} << 26);
        std::filesystem::create_directories(options.workDir);
        const std::string folder = std::filesystem::canonical(options.workDir).string();
        const bench::ScopedPath capture(folder + "/export-counter.bin");
        const bench::ScopedPath vcd(folder + "/export-counter.vcd");
        const bench::ScopedPath session(folder + "/export-counter.sr");
        bench::CaptureBench::WriteCounter(capture.Path(), options.samples);

        ExportDescription description;
        description.source = "export-counter.bin";
        description.sampleRateHz = 8e6;
        description.samples = options.samples;
        description.captureSamples = options.samples;
        for (int channel = 0; channel < 16; ++channel) {
            description.channels.push_back(channel);
            description.names.push_back(std::string("D").append(std::to_string(channel)));
        }
        ExportDescription withBus = description;
        withBus.bus = true;

        struct Figure {
            std::string name;
            std::function<void()> work;
            const std::string* output;
            std::vector<double> seconds;
            uint64_t bytes = 0;
        };
        // The VCD's size, for the raw write beside it: from one export before the runs.
        Export(&VcdWriter::Write, description, capture.Path(), vcd.Path());
        const uint64_t vcdBytes = std::filesystem::file_size(vcd.Path());
        vcd.Remove();
        std::vector<Figure> figures = {
            {"raw read",
             [&] { bench::CaptureBench::ReadRaw(capture.Path(), 1 << 15); },
             nullptr,
             {}},
            {"raw write", [&] { WriteRaw(vcd.Path(), vcdBytes); }, &vcd.Path(), {}},
            {"VCD",
             [&] { Export(&VcdWriter::Write, description, capture.Path(), vcd.Path()); },
             &vcd.Path(),
             {}},
            {"VCD --bus",
             [&] { Export(&VcdWriter::Write, withBus, capture.Path(), vcd.Path()); },
             &vcd.Path(),
             {}},
        };
        if (SigrokSessionWriter::Available()) {
            figures.push_back({"sigrok session",
                               [&] {
                                   Export(&SigrokSessionWriter::Write, description, capture.Path(),
                                          session.Path());
                               },
                               &session.Path(),
                               {}});
        }
        // Side by side in every run, so that a machine that slows down for a while slows all
        // of them alike. A first run, not counted, learns the size of each file written.
        // Before each file is written, as many bytes are written and removed untimed: this
        // virtual machine hands memory that has been free for a few seconds back to its host,
        // and taking it back costs about 2 ns a byte, so a writer measured right after a large
        // file was removed would otherwise look several times faster than one measured later.
        const bench::ScopedPath warm(folder + "/export-warm.bin");
        for (int run = 0; run <= options.runs; ++run) {
            for (Figure& figure : figures) {
                if (figure.output != nullptr && figure.bytes > 0) {
                    WriteRaw(warm.Path(), figure.bytes);
                    warm.Remove();
                }
                const double seconds = Seconds(figure.work);
                if (run > 0) figure.seconds.push_back(seconds);
                if (figure.output != nullptr) {
                    figure.bytes = std::filesystem::file_size(*figure.output);
                    std::filesystem::remove(*figure.output);
                }
            }
        }

        bench::Report report;
        report.Title("digirec export benchmark: a 16-bit counter capture of " +
                     std::to_string(options.samples) + " samples (" +
                     bench::FormatMiB(2 * options.samples) + "), " + std::to_string(options.runs) +
                     " runs side by side, medians; rates in samples of the capture a second");
        report.Section("Export", "work folder: " + folder);
        auto rate = [&](const std::string& name) {
            for (const Figure& figure : figures)
                if (figure.name == name)
                    return static_cast<double>(options.samples) / bench::Median(figure.seconds);
            return 0.0;
        };
        auto row = [&](const std::string& name, const std::string& bound) {
            return bench::Report::Row{name + " / " + bound,
                                      bench::FormatRate(rate(name)),
                                      bench::FormatRate(rate(bound)),
                                      bench::FormatRatio(rate(name) / rate(bound)),
                                      "-",
                                      {}};
        };
        bench::Report::Row vcdRow = row("VCD", "raw read");
        vcdRow.target = ">= 50 MS/s";
        vcdRow.holds = rate("VCD") >= 50e6;
        report.Add(vcdRow);
        report.Add(row("VCD", "raw write"));
        report.Add(row("VCD --bus", "raw read"));
        if (SigrokSessionWriter::Available()) report.Add(row("sigrok session", "raw read"));
        for (const Figure& figure : figures) {
            char note[200];
            std::snprintf(note, sizeof note, "%-15s %5.1f bytes a sample written; runs (s): %s",
                          figure.name.c_str(),
                          static_cast<double>(figure.bytes) / static_cast<double>(options.samples),
                          bench::FormatList(figure.seconds).c_str());
            report.Note(note);
        }
        report.Summary();
        return report.ExitStatus();
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "digirec_export_bench: %s\nusage: digirec_export_bench [--samples N] "
                     "[--runs N] [--work-dir DIR]\n",
                     error.what());
        return 2;
    }
}
