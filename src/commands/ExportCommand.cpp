#include "commands/ExportCommand.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "commands/CommandMessages.h"
#include "commands/GivenRate.h"
#include "description/GroupedDigits.h"
#include "description/Sidecar.h"
#include "export/CaptureReader.h"
#include "export/ChannelList.h"
#include "export/ExportDescription.h"
#include "export/GapList.h"
#include "export/SigrokSessionWriter.h"
#include "export/VcdWriter.h"
#include "platform/OutputFile.h"
#include "platform/TerminationFlag.h"
#include "platform/Utf8Path.h"

namespace {

constexpr CommandMessages kExport{"export"};

//! Whether two paths name the same file, including files not made yet.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    const auto first = std::filesystem::weakly_canonical(platform::Utf8Path(a), error);
    if (error) return false;
    const auto second = std::filesystem::weakly_canonical(platform::Utf8Path(b), error);
    return !error && first == second;
}

//! The capture's file name, for the comments in the files written: without the characters
//! that would end a comment early (a line break in the session's metadata, "$end" in a VCD).
std::string CommentSafeFileName(const std::string& path) {
    std::string text = platform::Utf8Text(platform::Utf8Path(path).filename());
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '$') c = '?';
    return text;
}

std::string Samples(uint64_t count) {
    return GroupedDigits(count) + (count == 1 ? " sample" : " samples");
}

int Export(const ExportOptions& options, const std::atomic<bool>& stop) {
    const std::string& capturePath = options.captureFile;
    if (capturePath.empty()) return kExport.Usage("no capture file given");
    if (options.vcdFile.empty() && options.srFile.empty())
        return kExport.Usage("nothing to write: give --vcd OUT.vcd, --sr OUT.sr or both");
    if (!options.srFile.empty() && !SigrokSessionWriter::Available()) {
        return kExport.Usage(
            "this build of digirec cannot write sigrok sessions (--sr): it was built without "
            "the zip library they need (as on Windows); --vcd works");
    }
    ChannelList channels;
    if (std::string problem = channels.Parse(options.channels); !problem.empty())
        return kExport.Usage(problem);
    if (options.sampleRateHz) {
        const double rate = *options.sampleRateHz;
        if (!GivenRateInRange(rate)) {
            return kExport.Usage("--samplerate " + VcdWriter::RateText(rate) +
                                 ": give a rate from 1 Hz to 1 THz, or 0 for an external clock of "
                                 "unknown rate");
        }
    }
    if (options.count && *options.count == 0) return kExport.Usage("--count 0: nothing to export");
    const std::string sidecarPath = Sidecar::PathFor(capturePath);
    for (const std::string* output : {&options.vcdFile, &options.srFile}) {
        if (output->empty()) continue;
        if (SameFile(*output, capturePath) || SameFile(*output, sidecarPath))
            return kExport.Usage(*output +
                                 ": that is the capture or its sidecar; choose another name");
    }
    if (!options.vcdFile.empty() && SameFile(options.vcdFile, options.srFile))
        return kExport.Usage(options.vcdFile + ": given for both --vcd and --sr");

    CaptureReader capture;
    if (std::string problem = capture.Open(capturePath); !problem.empty())
        return kExport.Failed(problem);
    capture.StopWhen(stop);
    for (const std::string& file : capture.Set().Files()) {
        for (const std::string* output : {&options.vcdFile, &options.srFile}) {
            if (!output->empty() && SameFile(*output, file))
                return kExport.Usage(*output +
                                     ": that is a file of the capture; choose another name");
        }
    }

    // The sidecar (a run's index) gives the clock and the gaps; --samplerate overrides its
    // clock (an external clock's rate is known only to the user) and stands in for a sidecar
    // that is missing, cannot be read, or describes another file (an earlier capture's, left
    // behind by a run that could not remove it): its gaps and clock would be drawn on the
    // wrong samples.
    using Status = CaptureReader::Description::Status;
    const CaptureReader::Description& described = capture.Describe();
    const bool haveRecord = described.status == Status::Read;
    if (!haveRecord && !options.sampleRateHz) {
        const std::string why = described.status == Status::Missing
                                    ? capturePath + " has no sidecar (" + described.path + ")"
                                    : described.path + ": " + described.problem;
        return kExport.Usage(
            why +
            ", so the sample rate is unknown: give it with --samplerate HZ (0 for an "
            "external clock: one time step per sample)");
    }
    if (!haveRecord && described.status != Status::Missing)
        kExport.Note(described.path + ": " + described.problem +
                     "; going on without it: no gaps are marked");
    if (std::string note = capture.Caveat(); !note.empty()) kExport.Note(note);
    const RunRecord& record = described.record;

    // --start and --count number samples as the run did: a run's segments let go keep their
    // numbers, and are a gap where the range reaches them.
    const uint64_t captureSamples = capture.Samples();
    const uint64_t numbered = capture.Numbered();
    if (capture.EndsInHalfSample())
        kExport.Note(capturePath +
                     " ends in half a sample (an odd number of bytes); it is left out");
    if (captureSamples == 0)
        return kExport.Failed(capturePath + " holds no samples: nothing to export");
    const uint64_t first = options.start.value_or(0);
    if (first >= numbered) {
        return kExport.Usage("--start " + std::to_string(first) + " is beyond the end of " +
                             capturePath + ", which holds " + Samples(numbered) + " (0 to " +
                             GroupedDigits(numbered - 1) + ")");
    }
    const uint64_t available = numbered - first;
    const uint64_t count = std::min(options.count.value_or(available), available);
    if (options.count && *options.count > available) {
        kExport.Note(capturePath + " ends " + Samples(available) + " after sample " +
                     GroupedDigits(first) + ": exporting those, not " +
                     GroupedDigits(*options.count));
    }
    const uint64_t heldFirst = capture.HeldFrom(first);
    const uint64_t heldEnd = capture.HeldFrom(first + count);
    if (heldEnd == heldFirst) {
        return kExport.Usage("samples " + GroupedDigits(first) + " to " +
                             GroupedDigits(first + count - 1) + " of " + capturePath +
                             " were not kept (their segments were let go): nothing to export");
    }

    ExportDescription description;
    description.source = CommentSafeFileName(capturePath);
    description.sampleRateHz = options.sampleRateHz.value_or(haveRecord ? record.sampleClockHz : 0);
    description.firstSample = heldFirst;
    description.samples = heldEnd - heldFirst;
    description.captureSamples = captureSamples;
    description.firstNumber = first;
    description.numberedSamples = numbered;
    description.channels = channels.Channels();
    for (const int channel : description.channels)
        description.names.push_back(std::string("D").append(std::to_string(channel)));
    description.bus = options.bus;
    if (haveRecord) {
        description.startedUtc = record.startedUtc;
        description.gaps = GapList::Within(record, heldFirst, heldEnd, captureSamples,
                                           capture.NotKeptWithin(first, first + count));
        description.unplacedGaps = GapList::Unplaced(record, heldEnd);
        if (description.unplacedGaps > 0) {
            kExport.Note(GroupedDigits(description.unplacedGaps) +
                         " failed frames are not marked: the sidecar does not say where they were");
        }
    }

    // "1000 samples, 16 channels, 8 MHz, 2 gaps": what each file holds, for the line that
    // says it is written.
    std::string what = Samples(count) + ", ";
    what += std::to_string(description.channels.size());
    what += description.channels.size() == 1 ? " channel, " : " channels, ";
    what += description.sampleRateHz > 0 ? VcdWriter::RateText(description.sampleRateHz)
                                         : std::string("external clock");
    if (!description.gaps.empty()) {
        what += ", ";
        what += GroupedDigits(description.gaps.size());
        what += description.gaps.size() == 1 ? " gap" : " gaps";
    }
    // An export written to the standard output ("-", a pipe) is all that goes there.
    std::FILE* said = platform::OutputFile::IsStandardOutput(options.vcdFile) ||
                              platform::OutputFile::IsStandardOutput(options.srFile)
                          ? stderr
                          : stdout;
    if (!options.vcdFile.empty()) {
        if (std::string problem = VcdWriter::Write(description, capture, options.vcdFile);
            !problem.empty())
            return kExport.Failed(problem);
        std::fprintf(said, "Wrote %s: %s.\n", options.vcdFile.c_str(), what.c_str());
    }
    if (!options.srFile.empty()) {
        if (std::string problem = SigrokSessionWriter::Write(description, capture, options.srFile);
            !problem.empty())
            return kExport.Failed(problem);
        std::fprintf(said, "Wrote %s: %s.\n", options.srFile.c_str(), what.c_str());
    }
    std::fflush(said);
    return 0;
}

}  // namespace

int ExportCommand::Run(const ExportOptions& options) {
    // Whatever the library throws (no memory, a path the system cannot take) ends the export
    // with a message; files are written under temporary names, so nothing half done stays
    // (what goes through to a pipe or a device excepted). So does a termination request
    // (Ctrl+C), heard as the capture is read.
    const platform::TerminationFlag termination("digirec export");
    if (termination.Raised())
        return kExport.Failed("stopped by a termination request before it began");
    try {
        return Export(options, termination.Raised());
    } catch (const std::exception& error) {
        return kExport.Failed(std::string("the export stopped: ") + error.what());
    }
}
