/*
 * Stores a SampleSummary as one binary file and reads it back. Encode writes a header, a table of
 * levels, the failed frames, the blocks and then the nodes, level by level; Decode takes them in
 * the same order. Writer and Reader fix the byte order, so the file is the same on every host.
 * Decode works out from the sample count what the table must say and refuses a file that differs,
 * before it reads any record.
 */
#include "description/SummaryFile.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"

namespace {

constexpr char kMagic[8] = {'D', 'R', 'E', 'C', 'S', 'U', 'M', '\n'};
// The sum of what Encode puts before the level table: 8 bytes of magic and 56 of numbers. A field
// added there has to be counted here, since the offsets start from it.
constexpr size_t kHeaderBytes = 64;
constexpr size_t kLevelEntryBytes = 32;
constexpr size_t kFailedFrameBytes = 16;
// Two 2-byte level words, then 2 + 4 bytes a channel: 100 bytes for 16 channels. A node has six
// 8-byte numbers a channel, which makes 772.
constexpr size_t kCountsBytes = 4 + SampleSummary::Channels * (2 + 4);
constexpr size_t kNodeBytes = 4 + SampleSummary::Channels * 6 * 8;
//! More levels than any capture needs: 64 Ki samples times 64 to the 9th passes 2^64.
constexpr uint32_t kMostLevels = 10;

//! Little-endian numbers appended to a string, whatever the host's order.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    // Lowest byte first: 0x0D10 in 2 bytes gives 10 0D. Bits above the given number of bytes are
    // dropped.
    void Put(uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) out_.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
    }

private:
    std::string& out_;
};

//! Little-endian numbers read from a string; a read past its end sets a flag and gives 0.
class Reader {
public:
    Reader(const std::string& in, size_t at) : in_(in), at_(at) {}
    uint64_t Get(int bytes) {
        // A failed read does not move on, and the flag stays set, so one test after many reads is
        // enough.
        if (at_ + static_cast<size_t>(bytes) > in_.size()) {
            short_ = true;
            return 0;
        }
        uint64_t value = 0;
        // The cast to unsigned char keeps a byte like 0xFF from being widened as a negative
        // number, which would set all the higher bits.
        for (int k = 0; k < bytes; ++k)
            value |= uint64_t{static_cast<unsigned char>(in_[at_ + static_cast<size_t>(k)])}
                     << (8 * k);
        at_ += static_cast<size_t>(bytes);
        return value;
    }
    bool Short() const { return short_; }
    size_t At() const { return at_; }
    // Moves on without a check: the caller must know that the bytes are there.
    void Skip(size_t bytes) { at_ += bytes; }

private:
    const std::string& in_;
    size_t at_;
    bool short_ = false;
};

// GetCounts reads in this same order. Decode may also copy the blocks whole, so the order has to
// agree with that of the members in Counts.
void PutCounts(Writer& out, const SampleSummary::Counts& counts) {
    out.Put(counts.firstLevels, 2);
    out.Put(counts.lastLevels, 2);
    for (const uint16_t transitions : counts.transitions) out.Put(transitions, 2);
    for (const uint32_t high : counts.high) out.Put(high, 4);
}

void PutNode(Writer& out, const SampleSummary::Node& node) {
    out.Put(node.firstLevels, 2);
    out.Put(node.lastLevels, 2);
    for (const SampleSummary::Node::Channel& channel : node.channels) {
        for (const uint64_t value : {channel.transitions, channel.high, channel.firstEdge,
                                     channel.lastEdge, channel.shortestHigh, channel.shortestLow})
            out.Put(value, 8);
    }
}

SampleSummary::Counts GetCounts(Reader& in) {
    SampleSummary::Counts counts;
    counts.firstLevels = static_cast<uint16_t>(in.Get(2));
    counts.lastLevels = static_cast<uint16_t>(in.Get(2));
    for (uint16_t& transitions : counts.transitions) transitions = static_cast<uint16_t>(in.Get(2));
    for (uint32_t& high : counts.high) high = static_cast<uint32_t>(in.Get(4));
    return counts;
}

SampleSummary::Node GetNode(Reader& in) {
    SampleSummary::Node node;
    node.firstLevels = static_cast<uint16_t>(in.Get(2));
    node.lastLevels = static_cast<uint16_t>(in.Get(2));
    for (SampleSummary::Node::Channel& channel : node.channels) {
        // The same six members in the same order as in PutNode.
        for (uint64_t* value : {&channel.transitions, &channel.high, &channel.firstEdge,
                                &channel.lastEdge, &channel.shortestHigh, &channel.shortestLow})
            *value = in.Get(8);
    }
    return node;
}

//! Entries a level of a summary of samples has.
uint64_t EntriesOf(uint64_t samples, size_t level) {
    // Rounds up, as a part-filled record counts: 65,537 samples make 2 blocks. Adding the
    // remainder's record apart avoids the overflow that samples + span - 1 could meet near 2^64.
    const uint64_t span = SampleSummary::SpanOf(level);
    return samples / span + (samples % span != 0 ? 1 : 0);
}

//! The level table's entry: its span, entries, offset and record size.
struct Level {
    uint64_t span = 0;
    uint64_t entries = 0;
    uint64_t offset = 0;
    uint64_t recordBytes = 0;
};

}  // namespace

std::string SummaryFile::PathFor(const std::string& capturePath) {
    return capturePath + ".summary";
}

std::string SummaryFile::Encode(const SampleSummary& summary) {
    std::string bytes;
    Writer out(bytes);
    bytes.append(kMagic, sizeof kMagic);
    const auto levels = static_cast<uint32_t>(summary.Levels());
    out.Put(Version, 4);
    out.Put(SampleSummary::Channels, 4);
    out.Put(SampleSummary::BlockSamples, 8);
    out.Put(SampleSummary::Fanout, 4);
    out.Put(levels, 4);
    out.Put(summary.samples, 8);
    out.Put(summary.checksum, 8);
    out.Put(summary.failedFrames, 8);
    out.Put(summary.failedList.size(), 4);
    out.Put(summary.samplesPerFrame, 4);
    // The records start after the header, the table and the failed list: 2 levels and 1 failed
    // frame give 64 + 64 + 16 = 144.
    uint64_t offset =
        kHeaderBytes + levels * kLevelEntryBytes + summary.failedList.size() * kFailedFrameBytes;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t entries =
            level == 0 ? summary.blocks.size() : summary.nodes[level - 1].size();
        const uint64_t record = level == 0 ? kCountsBytes : kNodeBytes;
        out.Put(SampleSummary::SpanOf(level), 8);
        out.Put(entries, 8);
        out.Put(offset, 8);
        out.Put(record, 4);
        out.Put(0, 4);
        offset += entries * record;
    }
    for (const FrameNote& note : summary.failedList) {
        out.Put(note.frame, 4);
        out.Put(note.code, 4);
        out.Put(note.atSample, 8);
    }
    for (const SampleSummary::Counts& counts : summary.blocks) PutCounts(out, counts);
    for (const std::vector<SampleSummary::Node>& level : summary.nodes)
        for (const SampleSummary::Node& node : level) PutNode(out, node);
    return bytes;
}

std::string SummaryFile::Decode(const std::string& bytes, SampleSummary& summary) {
    // Cleared first, then filled as the reading goes. After a returned problem it may hold part of
    // the header, so its contents count only with an empty answer.
    summary = {};
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return "not a digirec summary";
    Reader in(bytes, sizeof kMagic);
    if (const uint64_t version = in.Get(4); version != Version)
        return "of format version " + std::to_string(version) + ", which this digirec cannot read";
    // The || operator goes from left to right, which keeps the three reads in the file's order.
    if (in.Get(4) != SampleSummary::Channels || in.Get(8) != SampleSummary::BlockSamples ||
        in.Get(4) != SampleSummary::Fanout)
        return "made for another layout of samples, blocks or levels";
    const uint64_t levels = in.Get(4);
    summary.samples = in.Get(8);
    summary.checksum = in.Get(8);
    summary.failedFrames = in.Get(8);
    const uint64_t listed = in.Get(4);
    summary.samplesPerFrame = static_cast<uint32_t>(in.Get(4));
    // No samples leave the block level alone; otherwise there are at least two, and more until a
    // level has one entry. 10,000,000 samples make 153 blocks, 3 nodes and then 1 node: 3 levels.
    const uint64_t expectedLevels = summary.samples == 0 ? 1 : [&] {
        uint64_t count = 2;
        while (EntriesOf(summary.samples, count - 1) > 1) ++count;
        return count;
    }();
    // Tested before the table is made, so a level count taken from the file cannot ask for more
    // than 10 entries.
    if (levels != expectedLevels || levels > kMostLevels)
        return "its level table does not fit its samples";
    std::vector<Level> table(levels);
    uint64_t end = kHeaderBytes + levels * kLevelEntryBytes + listed * kFailedFrameBytes;
    for (uint64_t level = 0; level < levels; ++level) {
        Level& entry = table[level];
        entry.span = in.Get(8);
        entry.entries = in.Get(8);
        entry.offset = in.Get(8);
        entry.recordBytes = in.Get(4);
        // The filler that Encode writes as 0; its value is not checked.
        in.Get(4);
        const uint64_t record = level == 0 ? kCountsBytes : kNodeBytes;
        // Each level has to begin where the one before it ended, which leaves no gap or overlap
        // between them.
        if (entry.span != SampleSummary::SpanOf(level) ||
            entry.entries != EntriesOf(summary.samples, level) || entry.offset != end ||
            entry.recordBytes != record)
            return "its level table does not fit its samples";
        end += entry.entries * record;
    }
    // Settles the length once: the loops below read what this has shown to be there and do not ask
    // Short again.
    if (in.Short() || end != bytes.size()) return "cut short or with bytes appended";
    for (uint64_t k = 0; k < listed; ++k) {
        FrameNote note;
        note.frame = static_cast<uint32_t>(in.Get(4));
        note.code = static_cast<uint32_t>(in.Get(4));
        note.atSample = in.Get(8);
        summary.failedList.push_back(note);
    }
    // The blocks are most of a large summary: where the host's layout of them is the file's,
    // they are taken in one copy.
    const auto blocks = static_cast<size_t>(table[0].entries);
    // Padding between the members would put each block after the first in the wrong place, so size
    // and offset are both compared. Other hosts read number by number, with the same result.
    if constexpr (std::endian::native == std::endian::little &&
                  sizeof(SampleSummary::Counts) == kCountsBytes &&
                  offsetof(SampleSummary::Counts, high) == 4 + 2 * SampleSummary::Channels) {
        summary.blocks.resize(blocks);
        std::memcpy(summary.blocks.data(), bytes.data() + in.At(), blocks * kCountsBytes);
        in.Skip(blocks * kCountsBytes);
    } else {
        summary.blocks.reserve(blocks);
        for (size_t k = 0; k < blocks; ++k) summary.blocks.push_back(GetCounts(in));
    }
    for (uint64_t level = 1; level < levels; ++level) {
        std::vector<SampleSummary::Node>& nodes = summary.nodes.emplace_back();
        for (uint64_t k = 0; k < table[level].entries; ++k) nodes.push_back(GetNode(in));
    }
    return {};
}

std::string SummaryFile::Write(const std::string& path, const SampleSummary& summary,
                               bool durable) {
    if (const uint32_t error = platform::AtomicFile::Replace(path, Encode(summary), durable))
        return platform::ErrorText(error);
    return {};
}

SummaryFile::ReadResult SummaryFile::Read(const std::string& path) {
    using Status = ReadResult::Status;
    ReadResult result;
    std::string bytes;
    if (const uint32_t error = platform::InputFile::ReadAll(path, bytes)) {
        result.status =
            platform::InputFile::IsNotFound(error) ? Status::Missing : Status::Unreadable;
        result.problem = platform::ErrorText(error);
        return result;
    }
    // Whatever Decode refuses counts as Unreadable, a different format version included.
    result.problem = Decode(bytes, result.summary);
    result.status = result.problem.empty() ? Status::Read : Status::Unreadable;
    return result;
}
