#pragma once

// A run of the simulated board's counter recorded in segments, on disk as a run with --split
// leaves it: each segment's raw file with its sidecar, and the run's index beside them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "description/RunIndexFile.h"
#include "description/Sidecar.h"
#include "description/Xxh3Checksum.h"

class SegmentedRun {
public:
    static constexpr uint32_t SamplesPerFrame = 64;

    //! A run in folder whose segments hold segmentSamples each; a frame failed at each of
    //! failedAt, the run's sample index its gap comes before (the counter jumps by a frame's
    //! samples there, as the board's does).
    SegmentedRun(const std::string& folder, std::vector<uint64_t> segmentSamples,
                 std::vector<uint64_t> failedAt = {})
        : capturePath((std::filesystem::path(folder) / "cap.bin").string()),
          segmentSamples_(std::move(segmentSamples)),
          failedAt_(std::move(failedAt)) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Build();
    }

    std::string capturePath;  //!< Where the run was asked to record; no such file is made
    RunIndex index;
    std::vector<RunRecord> sidecars;  //!< Each segment's, in order

    std::string IndexPath() const { return RunIndexFile::PathFor(capturePath); }
    std::string SegmentPath(size_t k) const {
        return RunIndexFile::SegmentPath(capturePath, static_cast<uint32_t>(k + 1));
    }
    //! The counter's value at the run's sample index at.
    uint16_t CounterAt(uint64_t at) const {
        uint64_t failedBefore = 0;
        for (const uint64_t failed : failedAt_) failedBefore += failed <= at ? 1 : 0;
        return static_cast<uint16_t>(at + failedBefore * SamplesPerFrame);
    }
    //! Segment k's samples as its file holds them.
    std::vector<uint16_t> SamplesOf(size_t k) const {
        std::vector<uint16_t> samples;
        const uint64_t first = index.segments[k].firstSample;
        for (uint64_t at = first; at < first + segmentSamples_[k]; ++at)
            samples.push_back(CounterAt(at));
        return samples;
    }

    //! Writes the segments' files, their sidecars and the index, as they now are.
    void Write() const {
        for (size_t k = 0; k < sidecars.size(); ++k) {
            if (index.segments[k].state == SegmentEntry::State::LetGo) continue;
            WriteSamples(SegmentPath(k), SamplesOf(k));
            EXPECT_EQ(Sidecar::Write(Sidecar::PathFor(SegmentPath(k)), sidecars[k]), "");
        }
        WriteIndex();
    }
    void WriteIndex() const { EXPECT_EQ(RunIndexFile::Write(IndexPath(), index, false), ""); }

    //! Puts samples in segment k's file, its sidecar and the index saying so (a segment
    //! whose samples are not the counter's, described as they are).
    void Rewrite(size_t k, const std::vector<uint16_t>& samples) {
        WriteSamples(SegmentPath(k), samples);
        Describe(sidecars[k], samples);
        EXPECT_EQ(Sidecar::Write(Sidecar::PathFor(SegmentPath(k)), sidecars[k]), "");
        index.segments[k].checksum = sidecars[k].checksum;
        WriteIndex();
    }

    //! Removes the first count segments with their sidecars, as --keep does.
    void LetGo(size_t count) {
        for (size_t k = 0; k < count; ++k) {
            index.segments[k].state = SegmentEntry::State::LetGo;
            index.segments[k].letGoUtc = "2026-12-18T01:00:00.000Z";
            std::filesystem::remove(SegmentPath(k));
            std::filesystem::remove(Sidecar::PathFor(SegmentPath(k)));
        }
        WriteIndex();
    }

    //! Leaves the run as a crash does: the last segment open, its sidecar knowing only its
    //! first knownGood samples, its file holding extraBytes more bytes than its samples.
    void Crash(uint64_t knownGood, const std::string& extraBytes) {
        const size_t last = sidecars.size() - 1;
        RunRecord& record = sidecars[last];
        const std::vector<uint16_t> samples = SamplesOf(last);
        Describe(record, std::vector<uint16_t>(
                             samples.begin(), samples.begin() + static_cast<ptrdiff_t>(knownGood)));
        record.segment->open = true;
        record.stopReason = StopReason::Split;
        EXPECT_EQ(Sidecar::Write(Sidecar::PathFor(SegmentPath(last)), record), "");
        std::ofstream(SegmentPath(last), std::ios::binary | std::ios::app) << extraBytes;
        SegmentEntry& entry = index.segments[last];
        entry.state = SegmentEntry::State::Open;
        entry.samples = knownGood;
        entry.bytes = 2 * knownGood;
        entry.checksum.clear();
        entry.closedUtc.clear();
        index.ended = false;
        index.run.stopReason = StopReason::Unknown;
        WriteIndex();
    }

    static void WriteSamples(const std::string& path, const std::vector<uint16_t>& samples) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const uint16_t sample : samples) {
            const char bytes[2] = {static_cast<char>(sample & 0xFF),
                                   static_cast<char>(sample >> 8)};
            out.write(bytes, 2);
        }
    }

private:
    static RunRecord Common() {
        RunRecord r;
        r.digirecVersion = "test";
        r.samplesPerFrame = SamplesPerFrame;
        r.sampleClockHz = 8e6;
        r.boardIndex = 0;
        r.boardName = "Simulated board";
        r.simulated = true;
        r.streamed = true;
        r.startedUtc = "2026-12-18T00:00:00.000Z";
        r.stoppedUtc = "2026-12-18T00:10:00.000Z";
        r.checksumAlgorithm = Xxh3Checksum::AlgorithmName;
        return r;
    }

    static void Describe(RunRecord& r, const std::vector<uint16_t>& samples) {
        r.samplesInFile = samples.size();
        r.bytesInFile = 2 * samples.size();
        Xxh3Checksum checksum;
        checksum.Update(samples.data(), samples.size() * 2);
        r.checksum = checksum.Hex();
    }

    void Build() {
        index.run = Common();
        index.run.captureFile = "cap.bin";
        index.run.stopReason = StopReason::CompletionBit;
        index.splitBytes = 1024;
        index.ended = true;
        uint64_t first = 0;
        uint32_t frame = 0;
        for (size_t k = 0; k < segmentSamples_.size(); ++k) {
            const uint64_t samples = segmentSamples_[k];
            SegmentEntry entry;
            entry.index = static_cast<uint32_t>(k + 1);
            entry.file = std::filesystem::path(SegmentPath(k)).filename().string();
            entry.state = SegmentEntry::State::Closed;
            entry.firstSample = first;
            entry.samples = samples;
            entry.bytes = 2 * samples;
            entry.startedUtc = index.run.startedUtc;
            entry.closedUtc = index.run.stoppedUtc;
            index.segments.push_back(entry);

            RunRecord r = Common();
            r.captureFile = entry.file;
            r.stopReason =
                k + 1 == segmentSamples_.size() ? StopReason::CompletionBit : StopReason::Split;
            // A failed frame's gap lies in the segment whose samples follow it; one at the
            // run's end in the last.
            for (const uint64_t at : failedAt_) {
                const bool last = k + 1 == segmentSamples_.size();
                if (at < first || at > first + samples || (at == first + samples && !last))
                    continue;
                r.failedFrames.push_back({frame, 31, at - first, 0});
                index.run.failedFrames.push_back({frame++, 31, at, 0});
                ++index.segments.back().framesFailed;
            }
            r.framesFailed = r.failedFrames.size();
            SegmentPlace place;
            place.index = entry.index;
            place.runIndex = std::filesystem::path(IndexPath()).filename().string();
            place.firstSample = first;
            place.firstSampleUtc = entry.startedUtc;
            if (k > 0) place.previous = index.segments[k - 1].file;
            r.segment = place;
            sidecars.push_back(r);
            first += samples;
        }
        for (size_t k = 0; k < sidecars.size(); ++k) {
            if (k + 1 < sidecars.size()) sidecars[k].segment->next = index.segments[k + 1].file;
            Describe(sidecars[k], SamplesOf(k));
            index.segments[k].checksum = sidecars[k].checksum;
        }
        index.run.framesFailed = index.run.failedFrames.size();
        index.run.samplesInFile = first;
        index.run.bytesInFile = 2 * first;
        Write();
    }

    std::vector<uint64_t> segmentSamples_;
    std::vector<uint64_t> failedAt_;
};
