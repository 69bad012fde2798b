#include "commands/InspectCommand.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "commands/CommandMessages.h"
#include "commands/GivenRate.h"
#include "commands/InspectReport.h"
#include "commands/Inspection.h"
#include "description/GroupedDigits.h"
#include "description/SampleSummary.h"
#include "description/Sidecar.h"
#include "description/SummaryFile.h"
#include "export/ActivityColumns.h"
#include "export/ActivityPicture.h"
#include "export/CaptureReader.h"
#include "export/CaptureScan.h"
#include "export/CaptureSummaries.h"
#include "export/ChannelList.h"
#include "export/GapList.h"
#include "export/PngFile.h"
#include "export/VcdWriter.h"
#include "platform/TerminationFlag.h"
#include "platform/Utf8Path.h"

namespace {

constexpr CommandMessages kInspect{"inspect"};

constexpr int kWidestPicture = 16384;

bool SamePath(const std::string& a, const std::string& b) {
    std::error_code error;
    const auto first = std::filesystem::weakly_canonical(platform::Utf8Path(a), error);
    if (error) return false;
    const auto second = std::filesystem::weakly_canonical(platform::Utf8Path(b), error);
    return !error && first == second;
}

//! What is wrong with the options on their own, before any file is opened; empty if nothing.
std::string OptionProblem(const InspectOptions& options) {
    if (options.captureFile.empty()) return "no capture file given";
    if (options.sampleRateHz) {
        const double rate = *options.sampleRateHz;
        if (!GivenRateInRange(rate))
            return "--samplerate: give a rate from 1 Hz to 1 THz, or 0 for an external clock";
    }
    if (options.count && *options.count == 0) return "--count 0: nothing to inspect";
    if (options.width < ActivityPicture::MinimumWidth || options.width > kWidestPicture) {
        return "--width " + std::to_string(options.width) + ": give " +
               std::to_string(ActivityPicture::MinimumWidth) + " to " +
               std::to_string(kWidestPicture) + " pixels";
    }
    if (!options.pngFile.empty() &&
        (SamePath(options.pngFile, options.captureFile) ||
         SamePath(options.pngFile, Sidecar::PathFor(options.captureFile))))
        return options.pngFile + ": that is the capture or its sidecar; choose another name";
    return {};
}

//! The sidecar's record (a run's index's), or why the inspection cannot go on without one (a
//! usage error). A sidecar that describes another file (an earlier capture's, left behind by a
//! run that could not remove it) is as good as none: its gaps and clock would be put on the
//! wrong samples.
std::string ReadRecord(const InspectOptions& options, const CaptureReader& capture,
                       RunRecord& record, bool& have) {
    using Status = CaptureReader::Description::Status;
    const CaptureReader::Description& described = capture.Describe();
    have = described.status == Status::Read;
    record = described.record;
    if (have) return {};
    const bool missing = described.status == Status::Missing;
    if (!options.sampleRateHz) {
        return (missing ? options.captureFile + " has no sidecar (" + described.path + ")"
                        : described.path + ": " + described.problem) +
               ", so the sample rate is unknown: give it with --samplerate HZ (0 for an external "
               "clock: times are then counted in samples)";
    }
    if (!missing)
        kInspect.Note(described.path + ": " + described.problem +
                      "; going on without it: no gaps are shown");
    return {};
}

//! The range asked for, by the capture's numbering, and where it lies among the samples held;
//! a usage error text if it lies beyond the end or holds none.
std::string Range(const InspectOptions& options, const CaptureReader& capture,
                  Inspection& inspection) {
    const uint64_t numbered = capture.Numbered();
    const uint64_t first = options.start.value_or(0);
    if (first >= numbered) {
        return "--start " + std::to_string(first) + " is beyond the end of " + options.captureFile +
               ", which holds " + GroupedDigits(numbered) + " samples";
    }
    const uint64_t available = numbered - first;
    const uint64_t count = std::min(options.count.value_or(available), available);
    if (options.count && *options.count > available) {
        kInspect.Note(options.captureFile + " ends " + GroupedDigits(available) +
                      " samples after sample " + std::to_string(first) +
                      ": inspecting those, not " + std::to_string(*options.count));
    }
    inspection.numbered = numbered;
    inspection.numberedFirst = first;
    inspection.numberedCount = count;
    inspection.first = capture.HeldFrom(first);
    inspection.count = capture.HeldFrom(first + count) - inspection.first;
    inspection.notKept = capture.NotKept();
    if (inspection.count == 0) {
        return "samples " + GroupedDigits(first) + " to " + GroupedDigits(first + count - 1) +
               " of " + options.captureFile +
               " were not kept (their segments were let go): nothing to inspect";
    }
    return {};
}

void PlaceGaps(const RunRecord& record, const CaptureReader& capture, Inspection& inspection) {
    const uint64_t end = inspection.first + inspection.count;
    const uint64_t numberedEnd = inspection.numberedFirst + inspection.numberedCount;
    inspection.gaps = GapList::Within(record, inspection.first, end, inspection.captureSamples,
                                      capture.NotKeptWithin(inspection.numberedFirst, numberedEnd));
    inspection.unplacedGaps = GapList::Unplaced(record, end);
    // The gaps before the range put its samples later in time: the failed frames before it,
    // and what was let go before its first number.
    for (const SampleGap& gap :
         GapList::Within(record, 0, inspection.captureSamples, inspection.captureSamples))
        if (gap.atSample < inspection.first ||
            (gap.atSample == inspection.first && inspection.first > 0))
            inspection.missingBefore += gap.samples;
    for (const SampleGap& gap : capture.NotKeptWithin(0, inspection.numberedFirst))
        inspection.missingBefore += gap.samples;
}

//! Makes the summary of file piece of the capture, and says what came of it.
void MakeSummary(CaptureReader& capture, CaptureSummaries& summaries, size_t piece) {
    const std::string& file = capture.Pieces()[piece].path;
    if (capture.Pieces()[piece].checksum.empty()) {
        kInspect.Note(file +
                      ": no summary made: without the checksum of its sidecar (or the run's "
                      "index) none could be checked against it");
        return;
    }
    if (std::string problem = summaries.Make(capture, piece); !problem.empty()) {
        kInspect.Note(problem);
        return;
    }
    kInspect.Note("made the summary " + SummaryFile::PathFor(file) +
                  ", which inspect reads from now on instead of the whole file");
}

//! The capture's summaries that match it. Those lacking are made with --index (all of them,
//! again), or when the whole capture is looked at: its every sample is read then anyway.
void TakeSummaries(const InspectOptions& options, CaptureReader& capture,
                   const Inspection& inspection, CaptureSummaries& summaries) {
    for (const std::string& note : summaries.Load(capture)) kInspect.Note(note);
    if (options.index) {
        for (size_t piece = 0; piece < capture.Pieces().size(); ++piece)
            MakeSummary(capture, summaries, piece);
    } else if (inspection.first == 0 && inspection.count == capture.Samples()) {
        for (const size_t piece : summaries.Lacking(capture))
            MakeSummary(capture, summaries, piece);
    }
}

//! The figures of the range, and the picture's columns, from the summaries where there are
//! some; empty, or why the capture could not be read.
std::string Scan(CaptureReader& capture, const CaptureSummaries& summaries,
                 const Inspection& inspection, ChannelActivity& activity,
                 ActivityColumns* columns) {
    if (!summaries.Any()) {
        return CaptureScan::Run(capture, inspection.first, inspection.count, inspection.gaps,
                                activity, columns);
    }
    if (std::string problem =
            CaptureScan::Summed(capture, summaries, inspection.first, inspection.count,
                                inspection.gaps, activity, nullptr);
        !problem.empty() || columns == nullptr)
        return problem;
    ChannelActivity counts;
    return CaptureScan::Summed(capture, summaries, inspection.first, inspection.count,
                               inspection.gaps, counts, columns);
}

//! The picture's columns for the range. When a column spans many of a summary's blocks, its
//! ends are moved to where blocks begin (in the piece of the capture each falls in): the
//! columns' edges then need no sample read, which is most of the time a picture of a huge
//! capture would take, and the move is far below a column's width. Likewise whether the
//! capture has summaries or not, so that the picture is the same either way.
std::unique_ptr<ActivityColumns> PictureColumns(const InspectOptions& options,
                                                const CaptureReader& capture,
                                                const Inspection& inspection) {
    auto columns = std::make_unique<ActivityColumns>(
        inspection.Ticks(), static_cast<size_t>(ActivityPicture::PlotWidth(options.width)));
    constexpr uint64_t kBlock = SampleSummary::BlockSamples;
    constexpr uint64_t kBlocksPerColumn = 64;
    // A gap puts time steps where there are no samples: there the ends stay as they are.
    if (!inspection.gaps.empty() ||
        columns->Ticks() / columns->Columns().size() < kBlocksPerColumn * kBlock)
        return columns;
    const std::vector<CaptureReader::Piece>& pieces = capture.Pieces();
    columns->AlignEnds(
        [&](uint64_t tick) {
            const uint64_t sample = inspection.first + tick;
            const auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const auto& p) {
                return sample < p.first + p.samples;
            });
            if (piece == pieces.end()) return tick;
            const uint64_t within = (sample - piece->first + kBlock / 2) / kBlock * kBlock;
            const uint64_t moved = piece->first + std::min(within, piece->samples);
            return moved > inspection.first ? moved - inspection.first : tick;
        },
        kBlock);
    return columns;
}

std::string PictureTitle(const Inspection& inspection) {
    const std::u8string name = platform::Utf8Path(inspection.capture).filename().u8string();
    std::string title(name.begin(), name.end());
    title += ": samples " + GroupedDigits(inspection.numberedFirst) + " to " +
             GroupedDigits(inspection.numberedFirst + inspection.numberedCount - 1);
    title += inspection.sampleRateHz > 0 ? " at " + VcdWriter::RateText(inspection.sampleRateHz)
                                         : std::string(", external clock");
    return title;
}

std::string WritePicture(const InspectOptions& options, const Inspection& inspection,
                         const ActivityColumns& columns) {
    ActivityPicture::Frame frame;
    frame.title = PictureTitle(inspection);
    frame.channels = inspection.channels;
    frame.sampleRateHz = inspection.sampleRateHz;
    frame.firstTick = inspection.FirstTick();
    const ActivityPicture picture(columns, frame, options.width);
    return PngFile::Write(options.pngFile, picture.Width(), picture.Height(), picture.Rgb());
}

int Inspect(const InspectOptions& options, const std::atomic<bool>* stop) {
    if (std::string problem = OptionProblem(options); !problem.empty())
        return kInspect.Usage(problem);
    ChannelList channels;
    if (std::string problem = channels.Parse(options.channels); !problem.empty())
        return kInspect.Usage(problem);
    CaptureReader capture;
    if (std::string problem = capture.Open(options.captureFile); !problem.empty())
        return kInspect.Failed(problem);
    if (stop != nullptr) capture.StopWhen(*stop);
    for (const std::string& file : capture.Set().Files()) {
        if (!options.pngFile.empty() && SamePath(options.pngFile, file))
            return kInspect.Usage(options.pngFile +
                                  ": that is a file of the capture; choose another name");
    }
    RunRecord record;
    bool haveRecord = false;
    if (std::string problem = ReadRecord(options, capture, record, haveRecord); !problem.empty())
        return kInspect.Usage(problem);
    if (std::string note = capture.Caveat(); !note.empty()) kInspect.Note(note);

    Inspection inspection;
    inspection.capture = options.captureFile;
    inspection.captureSamples = capture.Samples();
    inspection.channels = channels.Channels();
    inspection.sampleRateHz = options.sampleRateHz.value_or(haveRecord ? record.sampleClockHz : 0);
    if (capture.EndsInHalfSample())
        kInspect.Note(options.captureFile +
                      " ends in half a sample (an odd number of bytes); it is left out");
    if (inspection.captureSamples == 0)
        return kInspect.Failed(options.captureFile + " holds no samples: nothing to inspect");
    if (std::string problem = Range(options, capture, inspection); !problem.empty())
        return kInspect.Usage(problem);
    if (haveRecord) PlaceGaps(record, capture, inspection);

    std::unique_ptr<ActivityColumns> columns;
    if (!options.pngFile.empty()) columns = PictureColumns(options, capture, inspection);
    CaptureSummaries summaries;
    TakeSummaries(options, capture, inspection, summaries);
    ChannelActivity activity;
    if (std::string problem = Scan(capture, summaries, inspection, activity, columns.get());
        !problem.empty())
        return kInspect.Failed(capture.Stopped() ? options.pngFile + ": not written: " + problem
                                                 : problem);
    for (int c = 0; c < ChannelActivity::Channels; ++c) inspection.figures[c] = activity.Of(c);

    const std::string report =
        options.json ? InspectReport::Json(inspection) : InspectReport::Table(inspection);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    if (columns) {
        if (capture.Stopped())
            return kInspect.Failed(options.pngFile + ": not written: " + capture.Problem());
        if (std::string problem = WritePicture(options, inspection, *columns); !problem.empty())
            return kInspect.Failed(problem);
        if (!options.json) std::printf("Wrote %s.\n", options.pngFile.c_str());
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int InspectCommand::Run(const InspectOptions& options) {
    // A picture is written under a temporary name: a termination request (Ctrl+C) is heard as
    // the capture is read, and the inspection unwinds, leaving none behind. Without one there
    // is nothing to clean up, and the request ends it as usual.
    std::optional<platform::TerminationFlag> termination;
    if (!options.pngFile.empty()) termination.emplace("digirec inspect");
    if (termination && termination->Raised())
        return kInspect.Failed("stopped by a termination request before it began");
    try {
        return Inspect(options, termination ? &termination->Raised() : nullptr);
    } catch (const std::exception& error) {
        return kInspect.Failed(std::string("the inspection stopped: ") + error.what());
    }
}
