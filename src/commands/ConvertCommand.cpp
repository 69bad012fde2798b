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

#include "description/GroupedDigits.h"
#include "description/SeekableZstdReader.h"
#include "description/SeekableZstdWriter.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"
#include "export/CaptureReader.h"
#include "platform/ErrorText.h"
#include "platform/File.h"
#include "platform/InputFile.h"
#include "platform/TerminationFlag.h"
#include "platform/Utf8Path.h"

namespace {

constexpr const char* kSuffix = ".zst";
//! Samples read per block: a mebibyte.
constexpr size_t kBlockSamples = size_t{1} << 19;

int Usage(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "digirec %s: %s\n", command.c_str(), problem.c_str());
    return 2;
}

int Failed(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "digirec %s: %s\n", command.c_str(), problem.c_str());
    return 1;
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(platform::Utf8Path(path), ignored);
}

std::string FileName(const std::string& path) {
    return platform::Utf8Text(platform::Utf8Path(path).filename());
}

//! The file being made, under a temporary name until it is checked; removed unless Keep()
//! renamed it to its own.
class Target {
public:
    explicit Target(std::string path) : path_(std::move(path)), part_(path_ + ".part") {}
    ~Target() {
        file_.Close();
        if (!kept_) (void)std::filesystem::remove(platform::Utf8Path(part_), ignored_);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    //! Empty, or why it cannot be made.
    std::string Open() {
        if (const uint32_t error = file_.Open(part_); error == 0) {
            if (const uint32_t cut = file_.Truncate()) return Why("cannot be written", cut);
            return {};
        } else {
            return Why("cannot be made", error);
        }
    }
    uint32_t Write(const void* data, size_t bytes) {
        const platform::File::Piece piece{data, bytes};
        return file_.Write(std::span<const platform::File::Piece>(&piece, 1));
    }
    //! Makes it durable and closes it; empty, or why not.
    std::string Close() {
        if (const uint32_t error = file_.Sync()) return Why("cannot be written", error);
        if (const uint32_t error = file_.Close()) return Why("cannot be written", error);
        return {};
    }
    //! Gives it its own name; empty, or why not.
    std::string Keep() {
        std::error_code error;
        std::filesystem::rename(platform::Utf8Path(part_), platform::Utf8Path(path_), error);
        if (error) return part_ + ": cannot be renamed to " + path_ + ": " + error.message();
        kept_ = true;
        return {};
    }
    const std::string& Part() const { return part_; }
    std::string Why(const std::string& what, uint32_t error) const {
        return part_ + ": " + what + ": " + platform::ErrorText(error);
    }

private:
    std::string path_;
    std::string part_;
    platform::File file_;
    bool kept_ = false;
    std::error_code ignored_;
};

//! What was made: its samples' checksum and bytes, and a compressed file's own figures.
struct Made {
    std::string checksum;
    uint64_t bytes = 0;
    std::optional<RunRecord::CompressedFile> compressed;
};

//! Reads every sample of capture (the source) into out (raw or compressed), taking their
//! checksum on the way. Empty, or why it stopped.
std::string Copy(CaptureReader& capture, const std::function<uint32_t(const void*, size_t)>& out,
                 Target& target, Xxh3Checksum& checksum) {
    const auto block = std::make_unique<uint16_t[]>(kBlockSamples);
    while (const size_t got = capture.Read(std::span<uint16_t>(block.get(), kBlockSamples))) {
        checksum.Update(block.get(), 2 * got);
        if (const uint32_t error = out(block.get(), 2 * got))
            return target.Why("cannot be written", error);
    }
    return capture.Problem();
}

//! The samples of path read back (decompressed where it is compressed): their checksum.
std::string ReadBack(const std::string& path, bool compressed, uint64_t bytes,
                     std::string& checksum) {
    Xxh3Checksum sum;
    std::vector<uint8_t> block(size_t{1} << 20);
    uint64_t at = 0;
    if (compressed) {
        SeekableZstdReader zstd;
        if (std::string problem = zstd.Open(path); !problem.empty()) return problem;
        if (zstd.ContentBytes() != bytes) {
            return path + ": holds " + GroupedDigits(zstd.ContentBytes()) +
                   " bytes of samples read back, where " + GroupedDigits(bytes) + " were written";
        }
        for (; at < bytes; at += block.size()) {
            const auto take = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - at));
            if (std::string problem = zstd.Read(at, block.data(), take); !problem.empty())
                return problem;
            sum.Update(block.data(), take);
        }
    } else {
        platform::InputFile file;
        if (const uint32_t error = file.Open(path))
            return path + ": cannot be read back: " + platform::ErrorText(error);
        size_t got = 0;
        do {
            if (const uint32_t error = file.Read(block.data(), block.size(), got))
                return path + ": cannot be read back: " + platform::ErrorText(error);
            sum.Update(block.data(), got);
            at += got;
        } while (got > 0);
        if (at != bytes) {
            return path + ": holds " + GroupedDigits(at) + " bytes read back, where " +
                   GroupedDigits(bytes) + " were written";
        }
    }
    checksum = sum.Hex();
    return {};
}

//! The source's samples against its sidecar, as verify would check them: the checksum taken
//! while copying. Empty when they agree or there is no sidecar to say.
std::string SourceProblem(const CaptureReader& capture, const std::string& checksum) {
    const CaptureReader::Description& description = capture.Describe();
    if (description.status != CaptureReader::Description::Status::Read) return {};
    const RunRecord& record = description.record;
    if (record.checksum.empty() || record.checksum == checksum) return {};
    return capture.Set().CapturePath() + ": its samples do not agree with its sidecar (checksum " +
           checksum + ", the sidecar says " + record.checksum +
           "): digirec verify tells more; nothing converted";
}

int Convert(const ConvertOptions& options, const std::atomic<bool>& stop) {
    const std::string command = options.compress ? "compress" : "decompress";
    const std::string& source = options.captureFile;
    if (!SeekableZstdWriter::Available()) {
        return Failed(command,
                      "this build has no zstd library (the Windows build records raw captures): "
                      "digirec on Linux converts them");
    }
    const bool fromCompressed = CaptureReader::IsCompressed(source);
    if (options.compress && fromCompressed)
        return Usage(command, source + " is compressed already (digirec decompress unpacks it)");
    if (!options.compress && !fromCompressed)
        return Usage(command, source + " is not a compressed capture (CAPTURE_FILE.zst)");
    const std::string targetPath =
        options.compress ? source + kSuffix : source.substr(0, source.size() - 4);

    CaptureReader capture;
    if (std::string problem = capture.Open(source); !problem.empty())
        return Failed(command, problem);
    if (capture.Set().Segmented()) {
        return Failed(command, source +
                                   " is a run in segments, which this digirec converts one "
                                   "segment at a time only as it records (--compress --split)");
    }
    capture.StopWhen(stop);
    using Status = CaptureReader::Description::Status;
    const CaptureReader::Description& description = capture.Describe();
    if (description.status == Status::Unreadable || description.status == Status::OtherCapture) {
        // Its sidecar would go with the samples to a file it does not describe.
        return Failed(command,
                      description.path + ": " + description.problem + "; nothing converted");
    }
    if (Exists(targetPath))
        return Failed(command, targetPath + " exists already; it is left as it is");
    const std::string sidecarPath = Sidecar::PathFor(targetPath);
    if (Exists(sidecarPath))
        return Failed(command, sidecarPath + " exists already; it is left as it is");

    Target target(targetPath);
    if (std::string problem = target.Open(); !problem.empty()) return Failed(command, problem);
    Xxh3Checksum checksum;
    Made made;
    if (options.compress) {
        SeekableZstdWriter zstd(
            [&target](const void* data, size_t bytes) { return target.Write(data, bytes); });
        const auto out = [&zstd](const void* data, size_t bytes) {
            return zstd.Write(data, bytes);
        };
        if (std::string problem = Copy(capture, out, target, checksum); !problem.empty())
            return Failed(command, problem);
        if (const uint32_t error = zstd.Finish())
            return Failed(command, target.Why("cannot be written", error));
        made.compressed = RunRecord::CompressedFile{zstd.FileBytes(), zstd.FileChecksum().Hex()};
    } else {
        const auto out = [&target](const void* data, size_t bytes) {
            return target.Write(data, bytes);
        };
        if (std::string problem = Copy(capture, out, target, checksum); !problem.empty())
            return Failed(command, problem);
    }
    made.checksum = checksum.Hex();
    made.bytes = 2 * capture.Samples();
    if (std::string problem = target.Close(); !problem.empty()) return Failed(command, problem);
    if (std::string problem = SourceProblem(capture, made.checksum); !problem.empty())
        return Failed(command, problem);
    // Read back from the disk as any reader will read it: the same samples as the source's.
    std::string readBack;
    if (std::string problem = ReadBack(target.Part(), options.compress, made.bytes, readBack);
        !problem.empty())
        return Failed(command, problem + "; nothing converted");
    if (readBack != made.checksum) {
        return Failed(command, target.Part() + ": its samples read back (checksum " + readBack +
                                   ") are not the source's (" + made.checksum +
                                   "); nothing converted");
    }

    const bool described = description.status == Status::Read;
    if (described) {
        RunRecord record = description.record;
        record.captureFile = FileName(targetPath);
        record.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
        record.checksum = made.checksum;
        record.compressed = made.compressed;
        if (std::string problem = Sidecar::Write(sidecarPath, record, true); !problem.empty())
            return Failed(command, sidecarPath + ": cannot be written: " + problem);
    }
    if (std::string problem = target.Keep(); !problem.empty()) {
        if (described) (void)std::filesystem::remove(platform::Utf8Path(sidecarPath));
        return Failed(command, problem);
    }
    std::string line = targetPath + ": " + GroupedDigits(capture.Samples()) + " samples";
    if (made.compressed && made.compressed->bytes > 0) {
        line += " in " + GroupedDigits(made.compressed->bytes) + " bytes (" +
                std::to_string(made.bytes / made.compressed->bytes) + "x smaller)";
    }
    line += ", read back and checked; " + source + " is kept";
    if (!described) line += " (it has no sidecar, so neither has " + targetPath + ")";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int ConvertCommand::Run(const ConvertOptions& options) {
    const std::string command = options.compress ? "compress" : "decompress";
    const platform::TerminationFlag termination("digirec " + command);
    if (termination.Raised())
        return Failed(command, "stopped by a termination request before it began");
    try {
        return Convert(options, termination.Raised());
    } catch (const std::exception& error) {
        return Failed(command, std::string("stopped: ") + error.what());
    }
}
