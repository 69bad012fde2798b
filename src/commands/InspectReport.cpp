/*
 * Turns a finished inspection into text, either an aligned table for reading or a JSON document
 * for programs. Both forms start from the same figures and gaps and only format them. Positions
 * arrive as indexes among the samples held; the Inspection converts them to the capture's own
 * numbering for display and to time steps for times. A sample rate of 0 means the clock is
 * unknown, so every division by the rate is guarded, and times are left out of the table or become
 * null in the JSON.
 */
#include "commands/InspectReport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "description/GroupedDigits.h"
#include "export/VcdWriter.h"

namespace {

using Figures = ChannelActivity::Figures;

//! Seconds with four significant digits in a fitting unit: "31.25 us", "134.2 s".
std::string TimeText(double seconds) {
    struct Unit {
        double size;
        const char* name;
    };
    // Largest unit first, as the loop takes the first one that the value reaches: 0.0025 s is
    // below 1 but not below 1e-3, so it prints as "2.5 ms".
    static constexpr Unit kUnits[] = {{1, "s"}, {1e-3, "ms"}, {1e-6, "us"}, {1e-9, "ns"}};
    // Values below one nanosecond, zero included, match no unit and stay in ns: 5e-10 s gives "0.5
    // ns".
    const Unit* unit = &kUnits[3];
    for (const Unit& candidate : kUnits) {
        if (seconds >= candidate.size) {
            unit = &candidate;
            break;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.4g %s", seconds / unit->size, unit->name);
    return text;
}

// "0 %" and "100 %" are kept for channels that never left that level, which is why the integer
// counts are compared before any division. The first test also keeps a zero sample count out of
// the divisor.
std::string ShareText(const Figures& figures) {
    if (figures.samples == 0) return "-";
    if (figures.high == 0) return "0 %";
    if (figures.high == figures.samples) return "100 %";
    const double share =
        100.0 * static_cast<double>(figures.high) / static_cast<double>(figures.samples);
    // One decimal would round 0.04 to "0.0 %" and 99.96 to "100.0 %", hiding that the channel did
    // change level.
    if (share < 0.1) return "<0.1 %";
    if (share > 99.9) return ">99.9 %";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", share);
    return text;
}

//! A length in samples, with its time when the clock is known: "250 (31.25 us)".
std::string Samples(uint64_t samples, double rateHz) {
    std::string text = GroupedDigits(samples);
    if (rateHz > 0)
        text.append(" (").append(TimeText(static_cast<double>(samples) / rateHz)) += ')';
    return text;
}

//! The time of a time step since the capture's start (the clock is known).
std::string TickTime(uint64_t tick, double rateHz) {
    // Zero is handled here because TimeText would give it the smallest unit, "0 ns".
    return tick == 0 ? std::string("0 s") : TimeText(static_cast<double>(tick) / rateHz);
}

//! A sample by its index in the capture, with its time since the capture's start.
std::string At(const Inspection& inspection, uint64_t at) {
    // The same index goes through two conversions: Number() for the figure shown and TickOf() for
    // the time. They must not be swapped, since a gap takes time steps without holding samples.
    std::string text = GroupedDigits(inspection.Number(at));
    if (inspection.sampleRateHz > 0)
        text.append(" (").append(TickTime(inspection.TickOf(at), inspection.sampleRateHz)) += ')';
    return text;
}

// The period is in samples, so rate / period is the frequency: a period of 8 samples at 8 MHz
// gives 1 MHz. Without a clock the period itself is shown, and a channel without one gets "-".
std::string RegularText(const Figures& figures, double rateHz) {
    const std::optional<double> period = figures.Period();
    if (!period) return "-";
    if (rateHz > 0) return VcdWriter::RateText(rateHz / *period);
    char text[48];
    std::snprintf(text, sizeof text, "every %.6g samples", *period);
    return text;
}

std::vector<std::string> Row(const Inspection& inspection, int channel) {
    const Figures& f = inspection.figures[channel];
    const double rate = inspection.sampleRateHz;
    std::vector<std::string> row = {std::string("D").append(std::to_string(channel)),
                                    GroupedDigits(f.transitions), ShareText(f)};
    // A constant channel's row ends after four cells, which Columns accepts. Returning here also
    // matters for the edges below, which are dereferenced unchecked and so must be set whenever
    // there are transitions.
    if (f.transitions == 0) {
        row.push_back(std::string("constant at ") + (f.firstLevel ? "1" : "0"));
        return row;
    }
    // A shortest length of 0 stands for no such pulse, not for a pulse of no length.
    row.push_back(f.shortestHigh ? Samples(f.shortestHigh, rate) : "-");
    row.push_back(f.shortestLow ? Samples(f.shortestLow, rate) : "-");
    row.push_back(At(inspection, *f.firstEdge));
    row.push_back(At(inspection, *f.lastEdge));
    row.push_back(RegularText(f, rate));
    return row;
}

// Works in two passes, as a column's width is known only once every row has been measured. Widths
// are counted in bytes, so columns line up for cells of single-byte characters.
std::string Columns(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: the list only grows, and new entries start at 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t k = 0; k < row.size(); ++k) {
            line += row[k];
            // Pads to the column's width plus two spaces: "D0" under "channel" gets 7 - 2 + 2 = 7.
            // The last cell of a row gets none, so lines have no trailing blanks.
            if (k + 1 < row.size()) line.append(widths[k] - row[k].size() + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

std::string Heading(const Inspection& inspection) {
    // The last sample is inclusive: 500 samples from 1000 end at 1499. This needs a count of at
    // least 1, or the unsigned subtraction could wrap; InspectCommand turns empty ranges away
    // beforehand.
    const uint64_t last = inspection.numberedFirst + inspection.numberedCount - 1;
    std::string text = inspection.capture + ": samples " + GroupedDigits(inspection.numberedFirst) +
                       " to " + GroupedDigits(last) + " of " + GroupedDigits(inspection.numbered) +
                       ", ";
    if (inspection.sampleRateHz > 0) {
        // The duration comes from the time steps rather than the sample count, so that time lost
        // in gaps is included.
        text += TimeText(static_cast<double>(inspection.Ticks()) / inspection.sampleRateHz) +
                " at " + VcdWriter::RateText(inspection.sampleRateHz);
    } else {
        text += "external clock (times unknown)";
    }
    return text + "\n";
}

std::string GapLines(const Inspection& inspection) {
    // Limits only the lines listed; the count and the missing total above them cover all gaps.
    // With 13 gaps, ten are listed and "and 3 more" follows.
    constexpr size_t kListed = 10;
    const auto& gaps = inspection.gaps;
    // Failed frames without a known place are enough to go on: the summary line then has no list
    // under it, and the closing line reports them.
    if (gaps.empty() && inspection.unplacedGaps == 0) return "No gaps.\n";
    uint64_t missing = 0;
    for (const SampleGap& gap : gaps) missing += gap.samples;
    std::string text = GroupedDigits(gaps.size()) + (gaps.size() == 1 ? " gap" : " gaps") + " (" +
                       SampleGap::KindsOf(gaps) + ", " + GroupedDigits(missing) +
                       " samples missing; no edge or pulse is counted across one)" +
                       (gaps.empty() ? "" : ":") + "\n";
    for (size_t k = 0; k < std::min(gaps.size(), kListed); ++k) {
        // The gap's own time, where it starts (as --json gives it); the sample after it
        // comes once the missing samples' time has passed.
        text.append("  before sample ").append(GroupedDigits(inspection.Number(gaps[k].atSample)));
        if (inspection.sampleRateHz > 0)
            text += ", at " + TickTime(inspection.StartOf(gaps[k]), inspection.sampleRateHz);
        text += ": " + Samples(gaps[k].samples, inspection.sampleRateHz) +
                (gaps[k].kind == SampleGap::Kind::NotKept ? " not kept (segments let go)\n"
                                                          : " missing\n");
    }
    if (gaps.size() > kListed)
        text.append("  and ").append(GroupedDigits(gaps.size() - kListed)) += " more\n";
    if (inspection.unplacedGaps > 0) {
        text += GroupedDigits(inspection.unplacedGaps) +
                " more failed frames are not shown: the sidecar does not say where they were\n";
    }
    return text;
}

//! A count of samples (or a sample's index) and its seconds under their two names; null where
//! there is none, or no clock for the seconds.
void PutLength(nlohmann::ordered_json& out, const char* samplesName, const char* secondsName,
               bool have, uint64_t samples, double seconds, double rateHz) {
    // Both keys are written in every case, so readers can rely on them being there. Naming the
    // JSON type on one branch gives nullptr a type to convert to.
    out[samplesName] = have ? nlohmann::ordered_json(samples) : nullptr;
    out[secondsName] = have && rateHz > 0 ? nlohmann::ordered_json(seconds) : nullptr;
}

nlohmann::ordered_json ChannelJson(const Inspection& inspection, int channel) {
    const Figures& f = inspection.figures[channel];
    const double rate = inspection.sampleRateHz;
    // The 0.0 only avoids a division by zero; PutLength writes null instead when there is no rate.
    const auto seconds = [rate](uint64_t ticks) {
        return rate > 0 ? static_cast<double>(ticks) / rate : 0.0;
    };
    nlohmann::ordered_json out;
    out["channel"] = channel;
    out["name"] = std::string("D").append(std::to_string(channel));
    out["transitions"] = f.transitions;
    // A fraction from 0 to 1, unlike the table's percentage: 250 high of 1000 gives 0.25.
    out["share_high"] =
        f.samples ? static_cast<double>(f.high) / static_cast<double>(f.samples) : 0.0;
    out["constant"] = f.transitions == 0 ? nlohmann::ordered_json(f.firstLevel ? 1 : 0) : nullptr;
    PutLength(out, "shortest_high_samples", "shortest_high_seconds", f.shortestHigh > 0,
              f.shortestHigh, seconds(f.shortestHigh), rate);
    PutLength(out, "shortest_low_samples", "shortest_low_seconds", f.shortestLow > 0, f.shortestLow,
              seconds(f.shortestLow), rate);
    // The 0 is a filler for channels without edges; the test on transitions below keeps it from
    // being written as a position.
    const uint64_t firstEdge = f.firstEdge.value_or(0);
    const uint64_t lastEdge = f.lastEdge.value_or(0);
    PutLength(out, "first_edge_sample", "first_edge_seconds", f.transitions > 0,
              inspection.Number(firstEdge), seconds(inspection.TickOf(firstEdge)), rate);
    PutLength(out, "last_edge_sample", "last_edge_seconds", f.transitions > 0,
              inspection.Number(lastEdge), seconds(inspection.TickOf(lastEdge)), rate);
    const std::optional<double> period = f.Period();
    out["period_samples"] = period ? nlohmann::ordered_json(*period) : nullptr;
    out["frequency_hz"] = period && rate > 0 ? nlohmann::ordered_json(rate / *period) : nullptr;
    return out;
}

}  // namespace

std::string InspectReport::Table(const Inspection& inspection) {
    // The headings are an ordinary first row, so they count towards the column widths too.
    std::vector<std::vector<std::string>> rows = {{"channel", "transitions", "high",
                                                   "shortest high", "shortest low", "first edge",
                                                   "last edge", "regular at"}};
    for (const int channel : inspection.channels) rows.push_back(Row(inspection, channel));
    return Heading(inspection) + GapLines(inspection) + Columns(rows);
}

// Unlike the table, this lists every gap and leaves numbers unrounded by unit or digit count. The
// ordered JSON type keeps the keys in the order they are set here.
std::string InspectReport::Json(const Inspection& inspection) {
    const double rate = inspection.sampleRateHz;
    nlohmann::ordered_json out;
    out["capture"] = inspection.capture;
    // Counts by the capture's numbering, so samples that were not kept are included, and fewer may
    // actually be held.
    out["samples_in_file"] = inspection.numbered;
    out["start"] = inspection.numberedFirst;
    out["count"] = inspection.numberedCount;
    out["sample_rate_hz"] = rate > 0 ? nlohmann::ordered_json(rate) : nullptr;
    out["gaps"] = nlohmann::ordered_json::array();
    for (const SampleGap& gap : inspection.gaps) {
        nlohmann::ordered_json item;
        item["before_sample"] = inspection.Number(gap.atSample);
        item["missing_samples"] = gap.samples;
        item["kind"] = gap.kind == SampleGap::Kind::NotKept ? "not-kept" : "failed-frames";
        const uint64_t tick = inspection.StartOf(gap);
        item["at_seconds"] =
            rate > 0 ? nlohmann::ordered_json(static_cast<double>(tick) / rate) : nullptr;
        out["gaps"].push_back(item);
    }
    out["failed_frames_not_placed"] = inspection.unplacedGaps;
    out["channels"] = nlohmann::ordered_json::array();
    for (const int channel : inspection.channels)
        out["channels"].push_back(ChannelJson(inspection, channel));
    // A path that is no valid UTF-8 still prints, its stray bytes replaced.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
