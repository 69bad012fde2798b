/*
 * Turns a range of captured samples into a text dump of value changes, gathered in one buffer and
 * handed to the output file in large pieces. The static Write builds a writer for a single export
 * and commits the file only if WriteBody reports no problem. WriteBody emits the header, then
 * alternates between gaps, where the wires become x, and stretches of samples, whose first sample
 * sets every wire and whose later ones go through Changes. tick_ counts time steps including
 * missing samples, while previous_ carries the last wire state from block to block. problem_ keeps
 * the first failure and ends WriteBody's loops.
 */
#include "export/VcdWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ErrorText.h"

namespace {

//! Identifiers: channel k of the export is 'A' + k, the bus the letter after the last.
constexpr char kFirstId = 'A';
// The flush threshold, not the whole allocation: the buffer has kSampleRoom more behind it, so one
// sample begun at or below the threshold fits without further checks.
constexpr size_t kBufferBytes = size_t{1} << 20;
//! Most a sample can take: its time, 16 wires, a 16-bit vector, and what the fast stores of
//! each may write beyond their text.
constexpr size_t kSampleRoom = 2 + DecimalWriter::Room + 16 * 3 + 1 + 20 + 19 + 8;
constexpr size_t kWrittenBlockSamples = size_t{1} << 15;

//! A count with thousands separated: "1,048,576".
std::string Count(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever a multiple of three digits remains: the seven digits of 1048576
        // get one before index 1 and one before index 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string Plural(uint64_t count, const char* one, const char* many) {
    return Count(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string VcdWriter::Timescale(double sampleRateHz) {
    if (sampleRateHz <= 0) return "1 s";
    // The period in femtoseconds, the finest unit, then in the largest unit that holds it
    // whole: 8 MHz is 125,000,000 fs, written "125 ns".
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "s"};
    auto period = static_cast<uint64_t>(std::llround(1e15 / sampleRateHz));
    // Rates above 2e15 Hz round to 0, which would divide by 1000 forever evenly and come out as "0
    // s"; one femtosecond is the floor.
    if (period == 0) period = 1;
    size_t unit = 0;
    while (unit + 1 < std::size(kUnits) && period % 1000 == 0) {
        period /= 1000;
        ++unit;
    }
    return std::to_string(period) + " " + kUnits[unit];
}

std::string VcdWriter::RateText(double hertz) {
    static const char* const kUnits[] = {"Hz", "kHz", "MHz", "GHz", "THz"};
    size_t unit = 0;
    while (unit + 1 < std::size(kUnits) && hertz >= 1000) {
        hertz /= 1000;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.9g %s", hertz, kUnits[unit]);
    return text;
}

VcdWriter::VcdWriter(const ExportDescription& description, platform::OutputFile& file,
                     const std::string& path)
    : description_(description),
      file_(file),
      path_(path),
      pack_(description.channels),
      buffer_(kBufferBytes + kSampleRoom) {
    next_ = buffer_.data();
    roomy_ = buffer_.data() + kBufferBytes;
    for (size_t k = 0; k < description.channels.size(); ++k) {
        const int bit = description.channels[k];
        // The mask and patterns_ are indexed by capture bit, but the identifier letter follows the
        // position in the export: with channels 2 and 5, bit 5 is written as 'B'.
        mask_ |= 1u << bit;
        // Each change is three characters; written as four bytes at once and moved on by three.
        for (uint32_t value = 0; value < 2; ++value) {
            const char pattern[4] = {static_cast<char>('0' + value),
                                     static_cast<char>(kFirstId + k), '\n', 0};
            std::memcpy(&patterns_[bit][value], pattern, 4);
        }
    }
    if (description.bus) busId_ = static_cast<char>(kFirstId + description.channels.size());
    // Bus() always forms 16 digits; a bus of 4 channels skips the first 12.
    busSkip_ = 16 - description.channels.size();
}

std::string VcdWriter::Write(const ExportDescription& description, CaptureReader& capture,
                             const std::string& path) {
    // Must come before the constructor, which shifts by the channel numbers and indexes the 16
    // rows of patterns_ with them.
    if (!description.ChannelsValid())
        return path + ": cannot be written: the channels to export are not 1 to 16 of 0 to 15";
    platform::OutputFile file;
    if (const uint32_t error = file.Open(path))
        return path + ": cannot be written: " + platform::ErrorText(error);
    VcdWriter writer(description, file, path);
    if (std::string problem = writer.WriteBody(capture); !problem.empty()) {
        // A failed write names the file already; a failed read names the capture.
        if (problem.rfind(path, 0) == 0) return problem;
        return path + (file.WritesThrough() ? ": left incomplete: " : ": not written: ") + problem;
    }
    if (const uint32_t error = file.Commit())
        return path + ": cannot be written: " + platform::ErrorText(error);
    return {};
}

std::string VcdWriter::Header() const {
    const ExportDescription& d = description_;
    std::string header;
    if (!d.startedUtc.empty()) header += "$date\n\t" + d.startedUtc + "\n$end\n";
    header += "$version\n\tdigirec " DIGIREC_VERSION "\n$end\n";
    header +=
        "$comment\n\tExported from " + d.source + ": " + Plural(d.samples, "sample", "samples");
    if (d.samples == d.captureSamples) {
        header += ", the whole capture.\n";
    } else {
        const uint64_t first = d.firstNumber.value_or(d.firstSample);
        header += " from sample " + Count(first) + " on, of " +
                  Count(d.numberedSamples.value_or(d.captureSamples)) + ". Time 0 is sample " +
                  Count(first) + ".\n";
    }
    if (d.sampleRateHz > 0) {
        header += "\tSample clock " + RateText(d.sampleRateHz) + ": one time step (" +
                  Timescale(d.sampleRateHz) + ") per sample.\n";
    } else {
        header +=
            "\tExternal sample clock, its rate unknown: one time step per sample. The times "
            "count samples; they are not seconds.\n";
    }
    if (!d.gaps.empty()) {
        header += '\t';
        header += Plural(d.MissingSamples(), "sample is", "samples are") + " missing in " +
                  Plural(d.gaps.size(), "gap", "gaps") + " (" + SampleGap::KindsOf(d.gaps) +
                  "): every wire is x there, and the times include them.\n";
        // Listed here rather than at each gap (see the class's note).
        uint64_t missingBefore = 0;
        for (const SampleGap& gap : d.gaps) {
            // atSample counts only exported samples, so the lengths of earlier gaps are added to
            // get a time. Gaps of 50 at sample 100 and of 10 at sample 200 are listed as 100 to
            // 149 and 250 to 259.
            const uint64_t start = gap.atSample + missingBefore;
            header += "\tTimes " + Count(start) + " to " + Count(start + gap.samples - 1) + ":";
            if (gap.notes.size() == 1) header += " " + gap.notes[0] + ".";
            for (size_t k = 0; gap.notes.size() > 1 && k < gap.notes.size(); ++k)
                header += "\n\t\t" + gap.notes[k] + ".";
            header += "\n";
            missingBefore += gap.samples;
        }
    }
    if (d.unplacedGaps > 0) {
        header += "\t" + Plural(d.unplacedGaps, "more failed frame is", "more failed frames are") +
                  " not marked: the sidecar does not say where; times after the last gap "
                  "marked may be early.\n";
    }
    if (d.bus) {
        header += "\tThe vector holds the wires above, the first as its lowest bit.\n";
    }
    header += "$end\n$timescale " + Timescale(d.sampleRateHz) + " $end\n";
    header += "$scope module digirec $end\n";
    for (size_t k = 0; k < d.channels.size(); ++k) {
        header.append("$var wire 1 ")
            .append(1, static_cast<char>(kFirstId + k))
            .append(" ")
            .append(d.names[k])
            .append(" $end\n");
    }
    if (d.bus) {
        const size_t width = d.channels.size();
        // Channels lo to hi with none left out keep their numbers as the vector's bit indices.
        const int low = d.channels.front();
        const int high = d.channels.back();
        // Relies on ascending channels: 2, 3, 4 span 4 - 2 + 1 = 3, equal to the width, and give
        // "D [4:2]"; 2, 3, 5 span 4 and give "bus [2:0]".
        const bool contiguous = static_cast<size_t>(high - low + 1) == width;
        header += "$var wire " + std::to_string(width) + " " + std::string(1, busId_) + " " +
                  (contiguous ? "D [" + std::to_string(high) + ":" + std::to_string(low) + "]"
                              : "bus [" + std::to_string(width - 1) + ":0]") +
                  " $end\n";
    }
    header += "$upscope $end\n$enddefinitions $end\n";
    return header;
}

std::string VcdWriter::WriteBody(CaptureReader& capture) {
    const ExportDescription& d = description_;
    Text(Header());
    if (std::string problem = capture.Seek(d.firstSample); !problem.empty()) {
        problem_ = problem;
        return problem_;
    }
    std::vector<uint16_t> block(kWrittenBlockSamples);
    auto gap = d.gaps.begin();
    uint64_t done = 0;  // samples exported so far
    bool started = false;
    while (problem_.empty()) {
        // Tested before the end of the samples, so that a gap after the last sample is still
        // written. Because of the continue, gaps at the same position follow one another, each
        // advancing tick_ by its own length.
        if (gap != d.gaps.end() && gap->atSample == done) {
            Time();
            // Whichever comes first, a gap or a sample, supplies the initial values inside
            // $dumpvars; started keeps that block from appearing twice.
            if (!started) Text("$dumpvars\n");
            Unknown();
            if (!started) Text("$end\n");
            started = true;
            tick_ += gap->samples;
            ++gap;
            continue;
        }
        if (done == d.samples) break;
        const uint64_t end = gap != d.gaps.end() ? gap->atSample : d.samples;
        // A stretch of samples between gaps: its first sample sets every wire.
        bool first = true;
        while (done < end && problem_.empty()) {
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), end - done));
            const size_t got = capture.Read({block.data(), wanted});
            // A read may deliver less than wanted, and the loop then asks for the rest; only an
            // empty read counts as a failure, since samples are still due here.
            if (got == 0) {
                problem_ =
                    capture.Problem().empty() ? d.source + ": ended early" : capture.Problem();
                break;
            }
            size_t from = 0;
            if (first) {
                Time();
                if (!started) Text("$dumpvars\n");
                AllValues(block[0]);
                if (!started) Text("$end\n");
                started = true;
                first = false;
                // The first sample is written here and not by Changes, so its time step is counted
                // here and the rest of the block starts at index 1.
                ++tick_;
                from = 1;
            }
            Changes(block.data() + from, got - from);
            done += got;
        }
    }
    // The end of the last sample, so that viewers show it as long as the others.
    Time();
    Flush();
    return problem_;
}

void VcdWriter::Changes(const uint16_t* samples, size_t count) {
    uint32_t previous = previous_;
    for (size_t i = 0; i < count; ++i, ++tick_) {
        const uint32_t sample = samples[i];
        // Bits outside the mask never count as changes. With all bits kept, going from 0101 to
        // 0110 leaves 0011: bit 0 is written as 0 and bit 1 as 1.
        uint32_t changed = (sample ^ previous) & mask_;
        // Nothing is written for an unchanged sample, but the loop header still advances tick_, so
        // the next change gets its right time.
        if (changed == 0) continue;
        MakeRoom();
        Time();
        do {
            const int bit = std::countr_zero(changed);
            // The fourth byte copied is a zero that lies past the text; the next write covers it,
            // or it stays beyond next_ and is not flushed.
            std::memcpy(next_, &patterns_[bit][(sample >> bit) & 1], 4);
            next_ += 3;
            // Clears the lowest set bit, so the loop runs once per changed wire, lowest capture
            // bit first.
            changed &= changed - 1;
        } while (changed != 0);
        if (busId_ != 0) Bus(sample);
        previous = sample;
    }
    previous_ = previous;
}

void VcdWriter::Time() {
    MakeRoom();
    *next_++ = '#';
    next_ = time_.Write(next_, tick_);
    *next_++ = '\n';
}

void VcdWriter::AllValues(uint32_t sample) {
    MakeRoom();
    // Writes each kept wire whether it changed or not, because after a gap the viewer holds x for
    // all of them. Setting previous_ below gives Changes its starting point.
    for (const int bit : description_.channels) {
        std::memcpy(next_, &patterns_[bit][(sample >> bit) & 1], 4);
        next_ += 3;
    }
    if (busId_ != 0) Bus(sample);
    previous_ = sample;
}

void VcdWriter::Unknown() {
    MakeRoom();
    for (size_t k = 0; k < description_.channels.size(); ++k) {
        *next_++ = 'x';
        *next_++ = static_cast<char>(kFirstId + k);
        *next_++ = '\n';
    }
    if (busId_ != 0) {
        // A single x is enough for any width: VCD readers extend a vector value that starts with x
        // to the left with x. previous_ is left alone, since AllValues replaces it before Changes
        // runs again.
        std::memcpy(next_, "bx ", 3);
        next_ += 3;
        *next_++ = busId_;
        *next_++ = '\n';
    }
}

void VcdWriter::Bus(uint32_t sample) {
    // Eight digits a byte from a table, all sixteen into a line of fixed size, which is copied
    // from past the digits a narrower bus does not have: fixed-size copies only.
    static const auto kDigits = [] {
        // Each entry holds eight ASCII digits in memory order, highest bit first, so copying it in
        // and out as bytes works on either endianness.
        std::array<uint64_t, 256> digits{};
        for (uint32_t byte = 0; byte < 256; ++byte) {
            char text[8];
            for (int bit = 0; bit < 8; ++bit)
                text[bit] = static_cast<char>('0' + ((byte >> (7 - bit)) & 1));
            std::memcpy(&digits[byte], text, 8);
        }
        return digits;
    }();
    const uint32_t value = pack_(static_cast<uint16_t>(sample));
    char line[40] = {};
    std::memcpy(line, &kDigits[value >> 8], 8);
    std::memcpy(line + 8, &kDigits[value & 0xFF], 8);
    line[16] = ' ';
    line[17] = busId_;
    line[18] = '\n';
    *next_++ = 'b';
    // Copies 19 bytes whatever the width, then moves on only by the real length. For a 4-channel
    // bus holding 5, busSkip_ is 12 and the 7 bytes kept after the 'b' are "0101 E" and the
    // newline. The greatest skip, 15, reads up to index 33, within the 40 bytes of line.
    std::memcpy(next_, line + busSkip_, 19);
    next_ += 19 - busSkip_;
}

void VcdWriter::Text(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        MakeRoom();
        // Text may also fill the reserve behind the threshold, as the next MakeRoom flushes then.
        // After MakeRoom the room is at least kSampleRoom, so each pass makes progress, even for
        // text longer than the buffer.
        const size_t room = static_cast<size_t>(buffer_.data() + buffer_.size() - next_);
        const size_t part = std::min(room, text.size() - at);
        std::memcpy(next_, text.data() + at, part);
        next_ += part;
        at += part;
        if (part == room) Flush();
    }
}

void VcdWriter::Flush() {
    const size_t bytes = static_cast<size_t>(next_ - buffer_.data());
    // Reset before the checks, so that after a failure the pending text is dropped and callers
    // still find room; the first problem is kept and no further write is tried.
    next_ = buffer_.data();
    if (!problem_.empty() || bytes == 0) return;
    if (const uint32_t error = file_.Write(buffer_.data(), bytes))
        problem_ = path_ + ": cannot be written: " + platform::ErrorText(error);
}
