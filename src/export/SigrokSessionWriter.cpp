#include "export/SigrokSessionWriter.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "export/GapFilledSamples.h"
#include "platform/ErrorText.h"
#include "platform/OutputFile.h"

#ifdef DIGIREC_HAVE_LIBZIP
#include <zip.h>
#endif

namespace {

//! Bytes per sample for a number of channels. Whole powers of two only: the viewers' fast
//! paths take 1, 2, 4 or 8.
size_t UnitBytes(size_t bits) {
    return bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
}

//! The channels in the file: those kept, and GAP when there are gaps (as GapFilledSamples).
size_t Bits(const ExportDescription& d) {
    return d.channels.size() + (d.gaps.empty() ? 0 : 1);
}

}  // namespace

std::string SigrokSessionWriter::Metadata(const ExportDescription& d) {
    std::string text = "[global]\n";
    text += "# digirec " DIGIREC_VERSION ": " + std::to_string(d.samples) + " samples of " +
            d.source + " from sample " + std::to_string(d.firstNumber.value_or(d.firstSample)) +
            " on\n";
    if (d.sampleRateHz <= 0)
        text += "# External sample clock, its rate unknown: no samplerate, one step per sample\n";
    if (!d.gaps.empty()) {
        text += "# GAP is high where samples are missing (" + SampleGap::KindsOf(d.gaps) +
                "); the other channels\n# hold their last value there\n";
        uint64_t missingBefore = 0;
        for (const SampleGap& gap : d.gaps) {
            const uint64_t start = gap.atSample + missingBefore;
            // A line per frame: lines may not be longer than 4093 characters.
            text += "# samples " + std::to_string(start) + " to " +
                    std::to_string(start + gap.samples - 1) + ":";
            if (gap.notes.size() == 1) text += " " + gap.notes[0];
            for (size_t k = 0; gap.notes.size() > 1 && k < gap.notes.size(); ++k)
                text += "\n#   " + gap.notes[k];
            text += "\n";
            missingBefore += gap.samples;
        }
    }
    if (d.unplacedGaps > 0) {
        text += "# " + std::to_string(d.unplacedGaps) +
                " more failed frames are not marked: the sidecar does not say where\n";
    }
    text += "\n[device 1]\ncapturefile=logic-1\n";
    text += "total probes=" + std::to_string(Bits(d)) + "\n";
    if (d.sampleRateHz > 0)
        text += "samplerate=" + std::to_string(std::llround(d.sampleRateHz)) + "\n";
    text += "total analog=0\n";
    for (size_t k = 0; k < d.names.size(); ++k)
        text += "probe" + std::to_string(k + 1) + "=" + d.names[k] + "\n";
    if (!d.gaps.empty()) text += "probe" + std::to_string(d.names.size() + 1) + "=GAP\n";
    text += "unitsize=" + std::to_string(UnitBytes(Bits(d))) + "\n";
    return text;
}

#ifdef DIGIREC_HAVE_LIBZIP

namespace {

//! What the logic entries share: libzip reads them one after another, each from its own first
//! time step, through one stream and one buffer.
struct SessionData {
    CaptureReader& capture;
    GapFilledSamples samples;
    size_t unitBytes;
    std::vector<uint32_t> values;
    std::vector<uint8_t> bytes;
    size_t next = 0;      //!< The first byte of bytes not handed out
    size_t end = 0;       //!< The end of the bytes made
    std::string source;   //!< The capture's name, for messages
    std::string problem;  //!< The first failure of reading the capture
};

//! One logic entry: time steps first to end - 1.
struct ChunkData {
    SessionData* session;
    uint64_t first;
    uint64_t end;
    uint64_t left = 0;  //!< Time steps still to be made for the open entry
    zip_error_t error{};
};

constexpr size_t kValuesPerRefill = size_t{1} << 15;

//! Makes the next values of chunk into session.bytes. False on a failure (in problem).
bool Refill(ChunkData& chunk) {
    SessionData& s = *chunk.session;
    const auto count = static_cast<size_t>(std::min<uint64_t>(chunk.left, s.values.size()));
    if (s.samples.Read({s.values.data(), count}) != count) {
        s.problem = s.capture.Problem().empty() ? s.source + ": ended early" : s.capture.Problem();
        return false;
    }
    uint8_t* out = s.bytes.data();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = s.values[i];
        for (size_t b = 0; b < s.unitBytes; ++b) *out++ = static_cast<uint8_t>(value >> (8 * b));
    }
    s.next = 0;
    s.end = count * s.unitBytes;
    chunk.left -= count;
    return true;
}

zip_int64_t ChunkSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& chunk = *static_cast<ChunkData*>(state);
    SessionData& s = *chunk.session;
    switch (command) {
        case ZIP_SOURCE_OPEN:
            if (std::string problem = s.samples.Seek(chunk.first); !problem.empty()) {
                s.problem = problem;
                zip_error_set(&chunk.error, ZIP_ER_READ, 0);
                return -1;
            }
            chunk.left = chunk.end - chunk.first;
            s.next = s.end = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* out = static_cast<uint8_t*>(data);
            zip_uint64_t given = 0;
            while (given < length) {
                if (s.next == s.end) {
                    if (chunk.left == 0) break;
                    if (!Refill(chunk)) {
                        zip_error_set(&chunk.error, ZIP_ER_READ, 0);
                        return -1;
                    }
                }
                const auto part =
                    static_cast<size_t>(std::min<zip_uint64_t>(length - given, s.end - s.next));
                std::copy_n(s.bytes.data() + s.next, part, out + given);
                s.next += part;
                given += part;
            }
            return static_cast<zip_int64_t>(given);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &chunk.error);
            if (stat == nullptr) return -1;
            zip_stat_init(stat);
            stat->size = (chunk.end - chunk.first) * s.unitBytes;
            stat->mtime = std::time(nullptr);
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&chunk.error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&chunk.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

//! Adds an entry of text (kept alive by the caller until the archive is closed).
bool AddText(zip_t* archive, const char* name, const std::string& text) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (source == nullptr) return false;
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

}  // namespace

bool SigrokSessionWriter::Available() {
    return true;
}

std::string SigrokSessionWriter::Write(const ExportDescription& description, CaptureReader& capture,
                                       const std::string& path) {
    if (!description.ChannelsValid())
        return path + ": cannot be written: the channels to export are not 1 to 16 of 0 to 15";
    // The zip library writes an archive by its file's name and goes back to each entry's
    // header once the entry is written, which a pipe or a device cannot do: it writes a
    // scratch file, which the output then takes.
    platform::OutputFile out;
    std::string scratch;
    uint32_t opened = out.Open(path);
    if (opened == 0) opened = out.UseScratchFile(scratch);
    if (opened != 0) return path + ": cannot be written: " + platform::ErrorText(opened);

    SessionData session{
        capture, GapFilledSamples(description, capture), 0, {}, {}, 0, 0, description.source, {}};
    session.unitBytes = UnitBytes(session.samples.Bits());
    session.values.resize(kValuesPerRefill);
    session.bytes.resize(kValuesPerRefill * session.unitBytes);
    const uint64_t ticks = session.samples.Ticks();
    std::vector<ChunkData> chunks;
    for (uint64_t first = 0; first < ticks; first += ChunkSamples)
        chunks.push_back({&session, first, std::min(ticks, first + ChunkSamples)});
    for (ChunkData& chunk : chunks) zip_error_init(&chunk.error);

    int error = 0;
    zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        std::string problem = path + ": cannot be written: " + zip_error_strerror(&why);
        zip_error_fini(&why);
        return problem;
    }
    const std::string version = "2";
    const std::string metadata = Metadata(description);
    auto fail = [&](const std::string& why) {
        zip_discard(archive);
        for (ChunkData& chunk : chunks) zip_error_fini(&chunk.error);
        return path + ": cannot be written: " + why;
    };
    if (!AddText(archive, "version", version) || !AddText(archive, "metadata", metadata))
        return fail(zip_strerror(archive));
    for (size_t k = 0; k < chunks.size(); ++k) {
        zip_source_t* source = zip_source_function(archive, ChunkSource, &chunks[k]);
        if (source == nullptr) return fail(zip_strerror(archive));
        const std::string name = "logic-1-" + std::to_string(k + 1);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(zip_strerror(archive));
        }
        // Level 1: samples of digital lines deflate almost as well as at the default level, in
        // a fraction of the time.
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     1) != 0)
            return fail(zip_strerror(archive));
    }
    // Everything is written here: libzip asks the entries for their bytes one by one.
    if (zip_close(archive) != 0) {
        if (!session.problem.empty()) {
            const std::string problem = session.problem;
            fail(problem);
            return path + ": not written: " + problem;
        }
        return fail(zip_strerror(archive));
    }
    for (ChunkData& chunk : chunks) zip_error_fini(&chunk.error);
    if (const uint32_t error = out.Commit())
        return path + ": cannot be written: " + platform::ErrorText(error);
    return {};
}

#else

bool SigrokSessionWriter::Available() {
    return false;
}

std::string SigrokSessionWriter::Write(const ExportDescription&, CaptureReader&,
                                       const std::string& path) {
    return path +
           ": this build of digirec cannot write sigrok sessions (.sr): it was built "
           "without libzip";
}

#endif
