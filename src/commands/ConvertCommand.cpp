/*
 * Turns a capture into its compressed or raw counterpart and reports the result as an exit status.
 * Run handles termination requests and exceptions, Convert sends a segmented run to RunConversion
 * and a single file to ConvertOne. ConvertOne keeps a fixed order: refuse what cannot be
 * converted, copy, compare with the source's sidecar, finish and read back, write the sidecar and
 * summary, rename. The rename comes last, so the capture's own name appears only after its samples
 * are checked and any sidecar is written.
 */
#include "commands/ConvertCommand.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "commands/ConvertedFile.h"
#include "commands/RunConversion.h"
#include "description/GroupedDigits.h"
#include "description/SeekableZstdWriter.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "export/CaptureReader.h"
#include "platform/File.h"
#include "platform/TerminationFlag.h"
#include "platform/Utf8Path.h"

namespace {

//! Samples read per block: a mebibyte.
constexpr size_t kCopiedBlockSamples = size_t{1} << 19;

int Usage(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "digirec %s: %s\n", command.c_str(), problem.c_str());
    return 2;
}

int Failed(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "digirec %s: %s\n", command.c_str(), problem.c_str());
    return 1;
}

std::string FileName(const std::string& path) {
    return platform::Utf8Text(platform::Utf8Path(path).filename());
}

//! Reads every sample of capture (the source) into target. Empty, or why it stopped.
std::string Copy(CaptureReader& capture, ConvertedFile& target) {
    const auto block = std::make_unique<uint16_t[]>(kCopiedBlockSamples);
    // A read of 0 samples ends the loop, whether the capture is at its end or the reading stopped
    // early; Problem() below tells the two apart.
    while (const size_t got = capture.Read(std::span<uint16_t>(block.get(), kCopiedBlockSamples))) {
        // Read counts samples and Write counts bytes, two to a sample.
        if (std::string problem = target.Write(block.get(), 2 * got); !problem.empty())
            return problem;
    }
    return capture.Problem();
}

//! The source's samples against its sidecar, as verify would check them: the checksum taken
//! while copying. Empty when they agree or there is no sidecar to say.
std::string SourceProblem(const CaptureReader& capture, const std::string& checksum) {
    const CaptureReader::Description& description = capture.Describe();
    if (description.status != CaptureReader::Description::Status::Read) return {};
    const RunRecord& record = description.record;
    // A record without a checksum has nothing to compare and passes like one that agrees.
    if (record.checksum.empty() || record.checksum == checksum) return {};
    return capture.Set().CapturePath() + ": its samples do not agree with its sidecar (checksum " +
           checksum + ", the sidecar says " + record.checksum +
           "): digirec verify tells more; nothing converted";
}

int ConvertOne(const ConvertOptions& options, CaptureReader& capture) {
    const std::string command = options.compress ? "compress" : "decompress";
    const std::string& source = options.captureFile;
    const bool fromCompressed = CaptureReader::IsCompressed(source);
    if (options.compress && fromCompressed)
        return Usage(command, source + " is compressed already (digirec decompress unpacks it)");
    if (!options.compress && !fromCompressed)
        return Usage(command, source + " is not a compressed capture (CAPTURE_FILE.zst)");
    // The suffix is four characters long, so run.bin becomes run.bin.zst and run.bin.zst becomes
    // run.bin again. The checks above make sure that the source is of the kind this arithmetic
    // expects.
    const std::string targetPath = options.compress ? source + ConvertedFile::CompressedSuffix
                                                    : source.substr(0, source.size() - 4);
    using Status = CaptureReader::Description::Status;
    // A missing sidecar is no obstacle: the samples are converted without one. One that is there
    // but cannot be used stops the conversion.
    const CaptureReader::Description& description = capture.Describe();
    if (description.status == Status::Unreadable || description.status == Status::OtherCapture) {
        // Its sidecar would go with the samples to a file it does not describe.
        return Failed(command,
                      description.path + ": " + description.problem + "; nothing converted");
    }
    // Both names are looked at before the part file is made, so a refusal costs no copying and
    // touches nothing on the disk.
    if (platform::File::Exists(targetPath))
        return Failed(command, targetPath + " exists already; it is left as it is");
    const std::string sidecarPath = Sidecar::PathFor(targetPath);
    if (platform::File::Exists(sidecarPath))
        return Failed(command, sidecarPath + " exists already; it is left as it is");

    // From here on a part file may exist. The destructor of target removes it on each return
    // before Keep() succeeds, so the failure paths need no cleanup of it.
    ConvertedFile target(targetPath, options.compress);
    if (std::string problem = target.Open(); !problem.empty()) return Failed(command, problem);
    if (std::string problem = Copy(capture, target); !problem.empty())
        return Failed(command, problem);
    // The target's checksum covers the samples before compression, so it can be held against the
    // source's sidecar in either direction. Doing so before Finish() spares a bad source the sync
    // and the read back.
    if (std::string problem = SourceProblem(capture, target.Checksum()); !problem.empty())
        return Failed(command, problem);
    if (std::string problem = target.Finish(); !problem.empty())
        return Failed(command, problem + "; nothing converted");

    const bool described = description.status == Status::Read;
    if (described) {
        // The source's record is copied whole, so whatever describes the run carries over; only
        // the fields that depend on the file or its checksum are replaced.
        RunRecord record = description.record;
        record.captureFile = FileName(targetPath);
        record.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
        record.checksum = target.Checksum();
        // Empty for a decompressed target, which also clears the figures that came from the
        // compressed source's record.
        record.compressed = target.Compressed();
        if (std::string problem = Sidecar::Write(sidecarPath, record, true); !problem.empty())
            return Failed(command, sidecarPath + ": cannot be written: " + problem);
    }
    // A summary that cannot be carried does not fail the conversion: the note is printed after the
    // result and the status stays 0.
    const std::string summaryNote = target.CarrySummary(source);
    if (std::string problem = target.Keep(); !problem.empty()) {
        // The sidecar and the summary already stand under the final name. If the rename fails they
        // must both go, or they would describe a capture that is not there.
        if (described) (void)std::filesystem::remove(platform::Utf8Path(sidecarPath));
        target.DropSummary();
        return Failed(command, problem);
    }
    std::string line = targetPath + ": " + GroupedDigits(capture.Samples()) + " samples";
    // Set only for a compressed target. The test for 0 bytes guards the division, which rounds
    // down: 10,000,000 bytes of samples in 3,000,000 are reported as 3x smaller.
    const auto& compressed = target.Compressed();
    if (compressed && compressed->bytes > 0) {
        line += " in " + GroupedDigits(compressed->bytes) + " bytes (" +
                std::to_string(target.Bytes() / compressed->bytes) + "x smaller)";
    }
    line += ", read back and checked; " + source + " is kept";
    if (!described) line += " (it has no sidecar, so neither has " + targetPath + ")";
    std::printf("%s\n", line.c_str());
    if (!summaryNote.empty()) std::printf("%s\n", summaryNote.c_str());
    std::fflush(stdout);
    return 0;
}

int Convert(const ConvertOptions& options, const std::atomic<bool>& stop) {
    const std::string command = options.compress ? "compress" : "decompress";
    // Both directions need the library, one to write frames and the other to read them, so this is
    // settled before the capture is even looked for.
    if (!SeekableZstdWriter::Available()) {
        return Failed(command,
                      "this build has no zstd library (the Windows build records raw captures): "
                      "digirec on Linux converts them");
    }
    CaptureSet set;
    if (std::string problem = set.Find(options.captureFile); !problem.empty())
        return Failed(command, problem);
    // A segmented run is converted by RunConversion alone; the reader and ConvertOne below are for
    // a capture in one file.
    if (set.Segmented()) {
        const RunConversion::Outcome outcome = RunConversion::Run(set, options.compress, stop);
        // Printed before the outcome is judged, so that the lines gathered are shown even when the
        // run then ends in a problem.
        for (const std::string& line : outcome.lines) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (!outcome.problem.empty()) {
            return outcome.usage ? Usage(command, outcome.problem)
                                 : Failed(command, outcome.problem);
        }
        return 0;
    }
    CaptureReader capture;
    if (std::string problem = capture.Open(options.captureFile); !problem.empty())
        return Failed(command, problem);
    // Must come before the copying starts, as the reader is where a termination request is noticed
    // during a conversion.
    capture.StopWhen(stop);
    return ConvertOne(options, capture);
}

}  // namespace

int ConvertCommand::Run(const ConvertOptions& options) {
    const std::string command = options.compress ? "compress" : "decompress";
    // Has to outlive the call to Convert, which takes the flag by reference so that a request made
    // later is still seen.
    const platform::TerminationFlag termination("digirec " + command);
    if (termination.Raised())
        return Failed(command, "stopped by a termination request before it began");
    try {
        return Convert(options, termination.Raised());
    } catch (const std::exception& error) {
        // By the time an exception arrives here, unwinding has destroyed the ConvertedFile, and
        // with it a part file not yet kept.
        return Failed(command, std::string("stopped: ") + error.what());
    }
}
