/*
 * Checks a run in segments as a whole: that its index is consistent in itself, that each segment's
 * sidecar agrees with it, and that the sample counter carries on from one segment to the next.
 * Walk goes through the entries once, in order, leaving the check of a single file to
 * CaptureVerifier and merging its findings under the segment's label. Between segments it
 * remembers the last counter value read and how many segments could not be read since, which
 * decides whether the next boundary can be judged. The totals and the line on the counter come
 * after the walk, as they need its tallies. Problems do not end the walk, so one verdict can
 * report several.
 */
#include "commands/RunVerifier.h"

#include <optional>

#include "description/GroupedDigits.h"
#include "description/Sidecar.h"
#include "platform/InputFile.h"

namespace {

using Problem = CaptureVerifier::Problem;
using Verdict = CaptureVerifier::Verdict;
using State = SegmentEntry::State;

//! A name as a sidecar gives it, for a message: "none" for the first segment's previous.
std::string Shown(const std::string& name) {
    // The same word serves for the last segment, whose next is empty.
    return name.empty() ? "none" : name;
}

//! One pass over the segments, in the index's order.
class Walk {
public:
    // Holds references to the set and the options, so both must outlive the walk.
    Walk(const CaptureSet& set, const VerifyOptions& options)
        : set_(set), index_(set.Index()), options_(options) {}

    Verdict Run() {
        Overview();
        for (size_t k = 0; k < index_.segments.size(); ++k) Segment(k);
        Totals();
        CounterLine();
        if (!index_.ended) {
            Fail(Problem::RunNotEnded,
                 "the run did not end: its index was last written while it recorded; unless it "
                 "is recording still, it stopped without its end (a crash, a power cut), and "
                 "digirec verify --repair puts the index and the open segment's sidecar right");
        }
        // Moves the verdict out, and the tallies are not reset: a Walk serves for one run.
        return std::move(verdict_);
    }

private:
    // Each call adds a line, while the kind of problem is kept in a set and so recorded once
    // however often it occurs.
    void Fail(Problem problem, const std::string& line) {
        verdict_.problems.insert(problem);
        verdict_.lines.push_back(line);
    }
    void Say(const std::string& line) { verdict_.lines.push_back(line); }

    void Overview() {
        size_t letGo = 0;
        for (const SegmentEntry& entry : index_.segments) letGo += entry.state == State::LetGo;
        std::string line = "a run in " + GroupedDigits(index_.segments.size()) +
                           (index_.segments.size() == 1 ? " segment" : " segments");
        if (letGo > 0) line += ", " + GroupedDigits(letGo) + " of them let go";
        if (!index_.repairedUtc.empty())
            line += "; its index was put right at " + index_.repairedUtc;
        Say(line);
    }

    //! The chain as the index has it: numbered in order, each where the one before ended.
    void Place(size_t k) {
        const SegmentEntry& entry = index_.segments[k];
        // Entries are numbered from 1: the one at k = 0 must carry index 1.
        if (entry.index != k + 1) {
            Fail(Problem::ChainBroken, entry.Label() + " is listed in place " +
                                           std::to_string(k + 1) + " of the run's index");
        }
        if (k == 0) return;
        const SegmentEntry& before = index_.segments[k - 1];
        // If the segment before starts at sample 1000 and holds 500, this one must start at 1500.
        // Segments let go are compared as well, since their entries keep their place and length in
        // the run.
        const uint64_t expected = before.firstSample + before.samples;
        if (entry.firstSample != expected) {
            Fail(Problem::ChainBroken, entry.Label() + " starts at sample " +
                                           GroupedDigits(entry.firstSample) + " of the run, " +
                                           before.Label() + " ends before sample " +
                                           GroupedDigits(expected));
        }
    }

    void Segment(size_t k) {
        const SegmentEntry& entry = index_.segments[k];
        Place(k);
        // Nothing on disk is looked at for a segment let go; its entry alone is reported.
        if (entry.state == State::LetGo) {
            LetGo(entry);
            return;
        }
        // The contradiction is recorded and the segment is still checked, so damage to its file is
        // reported too.
        if (entry.state == State::Open && index_.ended) {
            Fail(Problem::ChainBroken, entry.Label() + " is open in the index of a run that ended");
        }
        const std::string path = set_.SegmentPath(entry);
        const Sidecar::ReadResult sidecar = Sidecar::Read(Sidecar::PathFor(path));
        if (sidecar.status != Sidecar::ReadResult::Status::Read) {
            NoSidecar(entry, path, sidecar);
            return;
        }
        Agrees(k, sidecar.record);
        Contents(entry, path, sidecar.record);
    }

    void LetGo(const SegmentEntry& entry) {
        std::string line = entry.Label() + ": let go";
        if (!entry.letGoUtc.empty()) line += " at " + entry.letGoUtc;
        line += ", not kept";
        // Without samples there is no last one to name, and the subtraction below would give a
        // number before the first. With 500 samples from 1000 on, the line says 1000 to 1499.
        if (entry.samples > 0) {
            line += ": samples " + GroupedDigits(entry.firstSample) + " to " +
                    GroupedDigits(entry.firstSample + entry.samples - 1) + " of the run";
        }
        Say(line);
        ++notKeptSince_;
    }

    void NoSidecar(const SegmentEntry& entry, const std::string& path,
                   const Sidecar::ReadResult& sidecar) {
        // Counts as not read even if the samples are there: without a sidecar they are not
        // checked, so their last counter value stays unknown.
        ++notKeptSince_;
        if (sidecar.status != Sidecar::ReadResult::Status::Missing) {
            Fail(sidecar.status == Sidecar::ReadResult::Status::LaterVersion
                     ? Problem::SidecarLaterVersion
                     : Problem::SidecarUnreadable,
                 entry.Label() + ": " + sidecar.problem);
            return;
        }
        // Opened only to tell two cases apart: samples and sidecar both gone, or samples there (or
        // failing to open for another reason) with just the sidecar gone.
        platform::InputFile file;
        if (platform::InputFile::IsNotFound(file.Open(path))) {
            Fail(Problem::SegmentMissing, entry.Label() + " is missing, its sidecar too");
            return;
        }
        Fail(Problem::SidecarMissing,
             entry.Label() + ": " + sidecar.problem + ": nothing to check it against");
    }

    //! The segment's sidecar against the index and the neighbours' names.
    void Agrees(size_t k, const RunRecord& record) {
        const SegmentEntry& entry = index_.segments[k];
        if (!record.segment) {
            Fail(Problem::ChainBroken, entry.Label() + ": its sidecar is not a segment's");
            return;
        }
        const SegmentPlace& place = *record.segment;
        // Names come from the neighbours' entries whether those are kept or let go, so a sidecar
        // that names a segment let go still agrees.
        const std::string previous = k > 0 ? index_.segments[k - 1].file : std::string();
        const bool last = k + 1 == index_.segments.size();
        const std::string next = last ? std::string() : index_.segments[k + 1].file;
        // Compares the texts as they will be shown, so both sides must be formatted alike: grouped
        // digits against grouped digits, "none" against "none".
        const auto differs = [&](const std::string& what, const std::string& says,
                                 const std::string& index) {
            if (says == index) return;
            Fail(Problem::ChainBroken, entry.Label() + ": its sidecar says " + what + " " + says +
                                           ", the run's index " + index);
        };
        differs("it is segment", std::to_string(place.index), std::to_string(entry.index));
        differs("it starts at sample", GroupedDigits(place.firstSample),
                GroupedDigits(entry.firstSample));
        differs("the segment before it is", Shown(place.previous), Shown(previous));
        // An open segment knows no next yet; after a crash the index may already list one.
        if (!place.open) differs("the segment after it is", Shown(place.next), Shown(next));
        // Only a closed segment has final figures in the index; an open one may have grown since
        // the index was last written.
        if (entry.state == State::Closed) {
            differs("it is", place.open ? "open" : "closed", "closed");
            differs("it holds", GroupedDigits(record.samplesInFile) + " samples",
                    GroupedDigits(entry.samples) + " samples");
            differs("its checksum is", record.checksum, entry.checksum);
        }
    }

    void Contents(const SegmentEntry& entry, const std::string& path, const RunRecord& record) {
        // Collected apart first, so that each line can be given the segment's label and a missing
        // capture can be turned into a missing segment.
        Verdict own;
        CaptureVerifier::Ends ends;
        const bool open = entry.state == State::Open;
        CaptureVerifier::CheckFile(path, record, options_, open, own, &ends);
        for (Problem problem : own.problems)
            verdict_.problems.insert(problem == Problem::CaptureMissing ? Problem::SegmentMissing
                                                                        : problem);
        for (const std::string& line : own.lines) Say(entry.Label() + ": " + line);
        // No counter value was read here, so the next segment must not be compared with the one
        // before this as if they touched.
        if (own.problems.count(Problem::CaptureMissing) > 0) {
            ++notKeptSince_;
            return;
        }
        // An empty segment changes nothing: the last value stays, and the next segment with
        // samples is compared with the one before the empty one.
        if (options_.counter && ends.samples > 0) Boundary(entry, record, ends);
    }

    //! The counter from the last segment checked into this one.
    void Boundary(const SegmentEntry& entry, const RunRecord& record,
                  const CaptureVerifier::Ends& ends) {
        // Each event of a run with --rearm begins where the board's stream had gone on
        // unkept: the counter jumps there, and that is no break.
        const bool newEvent = entry.event.has_value() && entry.index > 1;
        // The boundary is judged only if the segment just before was read and the same event goes
        // on; otherwise a jump is expected.
        const bool follows = notKeptSince_ == 0 && last_.has_value() && !newEvent;
        // Kept aside because last_ moves on to this segment's end now, ahead of the early returns
        // below, so that the next boundary starts from the right value.
        const std::optional<uint16_t> before = last_;
        last_ = ends.last;
        // Needs a value from before the hole: when the run's first segments are the ones let go,
        // there is nothing to jump from and no place is counted.
        const bool after = notKeptSince_ > 0 && before.has_value();
        notKeptSince_ = 0;
        // Counts places, not segments: with 1 read, 2 and 3 let go and 4 read, this adds one. A
        // new event after such a hole is counted here and not again as a boundary between events.
        if (after) ++acrossNotKept_;
        if (newEvent && !after && before.has_value()) ++betweenEvents_;
        if (!follows) return;
        ++boundaries_;
        // The counter has 16 bits and wraps: after 65535 comes 0. The sum is computed as an int,
        // 65536, so without the cast the wrap would look like a break.
        if (ends.first == static_cast<uint16_t>(*before + 1)) return;
        // Frames that failed just at the boundary, as the index or the segment place them.
        for (const FrameNote& note : index_.run.failedFrames)
            if (note.atSample == entry.firstSample) return;
        // A segment's own notes count from its start, so the boundary is 0 here, where the index's
        // notes give it as the segment's first sample in the run.
        for (const FrameNote& note : record.failedFrames)
            if (note.atSample == 0) return;
        Fail(Problem::CounterBroken, "the counter breaks where " + entry.Label() +
                                         " begins: its first sample is " +
                                         std::to_string(ends.first) + ", the one before it " +
                                         std::to_string(*before) + ", and no gap lies there");
    }

    void CounterLine() {
        // Says nothing when the counter was not asked for or no boundary was met, as in a run of
        // one segment.
        if (!options_.counter || boundaries_ + acrossNotKept_ + betweenEvents_ == 0) return;
        // Covers breaks found inside a segment too, as those are merged into the same set; a line
        // saying the counter runs on would contradict them.
        if (verdict_.problems.count(Problem::CounterBroken) > 0) return;
        if (boundaries_ + acrossNotKept_ == 0) {
            Say("the counter jumps only where an event begins, at " +
                GroupedDigits(betweenEvents_) +
                (betweenEvents_ == 1 ? " boundary" : " boundaries") +
                " between segments: the samples between events were not kept");
            return;
        }
        // With 1 read, 2 let go, and 3 and 4 read, all without events, this tells of one boundary
        // (3 to 4) and one place jumped (1 to 3).
        std::string line = "the counter runs on across the " + GroupedDigits(boundaries_) +
                           (boundaries_ == 1 ? " boundary" : " boundaries") + " between segments";
        if (acrossNotKept_ > 0) {
            line += " (and jumps across the " + GroupedDigits(acrossNotKept_) +
                    (acrossNotKept_ == 1 ? " place" : " places") +
                    " where segments are not kept or missing)";
        }
        if (betweenEvents_ > 0) {
            line += " (and jumps across the " + GroupedDigits(betweenEvents_) +
                    (betweenEvents_ == 1 ? " place" : " places") +
                    " between events, where the samples were not kept)";
        }
        Say(line);
    }

    //! The run's totals against its segments'. While a run goes on (or after a crash) the
    //! index is as of its last writing, and the open segment grows: nothing to add up.
    void Totals() {
        if (!index_.ended) return;
        uint64_t samples = 0;
        uint64_t bytes = 0;
        // Segments let go count as well: the run's totals cover what was recorded, not just what
        // is still kept.
        for (const SegmentEntry& entry : index_.segments) {
            samples += entry.samples;
            bytes += entry.bytes;
        }
        const RunRecord& run = index_.run;
        if (samples == run.samplesInFile && bytes == run.bytesInFile) {
            Say("the run's index adds up: " + GroupedDigits(samples) +
                " samples in its segments, " + "kept and let go");
            return;
        }
        Fail(Problem::ChainBroken, "the run's index says the run holds " +
                                       GroupedDigits(run.samplesInFile) + " samples (" +
                                       GroupedDigits(run.bytesInFile) +
                                       " bytes); its segments add up to " + GroupedDigits(samples) +
                                       " (" + GroupedDigits(bytes) + ")");
    }

    const CaptureSet& set_;
    // The index as the set holds it; the walk reads it and changes nothing in it.
    const RunIndex& index_;
    const VerifyOptions& options_;
    Verdict verdict_;
    std::optional<uint16_t> last_;  //!< The counter's last sample in the segments checked
    size_t notKeptSince_ = 0;       //!< Segments not read since the last one read
    // Boundaries where the counter had to carry on, counted before the comparison, so those
    // explained by failed frames are among them.
    uint64_t boundaries_ = 0;
    // Holes of one or more unread segments with a counter value known on both sides.
    uint64_t acrossNotKept_ = 0;
    uint64_t betweenEvents_ = 0;  //!< Boundaries where the next event begins
};

}  // namespace

CaptureVerifier::Verdict RunVerifier::Check(const CaptureSet& set, const VerifyOptions& options) {
    return Walk(set, options).Run();
}
