// The window with a trigger: while the run waits, its first report line counts the samples
// seen in place of the throughput; when it triggers, the log says where, in its own manner.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FormHarness.h"
#include "form/ReportLine.h"

namespace {

// The text must be one that Parse accepts, because the resulting condition is dereferenced at
// once.
TriggerCondition Condition(const char* text) {
    return *TriggerCondition::Parse(text).condition;
}

// Matches only at the start of a line: rfind with position 0 cannot find the text further in.
bool Logged(const FormHarness& h, const std::string& start) {
    const std::vector<std::string>& log = h.StatusList.Lines();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

TEST(TriggerWindow, WaitingShowsTheSamplesSeenAndNothingIsKept) {
    FormHarness h;
    // Quiet lines: the trigger never comes.
    h.device.frame = [](uint32_t, uint32_t points, uint16_t* buffer, uint32_t* bytes) {
        // With every sample zero, D0 has no rising edge, so the run stays in its waiting state
        // until it is stopped by hand.
        std::fill(buffer, buffer + points, uint16_t{0});
        *bytes = 2 * points;
        return 0u;
    };
    // Options are set before FormCreate because that call starts the run with them.
    h.form.Options.trigger.start = Condition("D0=rise");
    h.form.Options.trigger.preSamples = 10'000;
    h.form.FormCreate();
    // Held by reference, so the condition below reads the label's current text on each pass.
    const FakeLabel& rate = h.RepLabel[static_cast<size_t>(ReportLine::Throughput)];
    ASSERT_TRUE(
        h.DispatchUntil([&] { return rate.Text().rfind("Waiting for trigger: ", 0) == 0; }));
    EXPECT_TRUE(h.form.Progress()->waitingForTrigger);
    h.form.StopButtonClick();
    ASSERT_TRUE(h.form.LastRunRecord().has_value());
    const RunRecord& r = *h.form.LastRunRecord();
    EXPECT_EQ(r.samplesInFile, 0u);
    // A run that never triggered still has a trigger record: sampleInFile stays empty while
    // samplesBefore counts what went by. None of it reaches the file, not even the samples held
    // for the 10,000 asked for before the trigger.
    ASSERT_TRUE(r.trigger.has_value());
    EXPECT_FALSE(r.trigger->sampleInFile.has_value());
    EXPECT_GT(r.trigger->samplesBefore, 0u);
    EXPECT_FALSE(Logged(h, "Triggered"));
}

TEST(TriggerWindow, TheLogSaysWhereItTriggeredAndTheLimitsCountFromThere) {
    FormHarness h;
    // The scripted counter: D13 rises at sample 8192.
    h.form.Options.trigger.start = Condition("D13=rise");
    h.form.Options.trigger.preSamples = 100;
    // The limit counts from the trigger, so the file gets the 100 samples before it plus 1,000,
    // which is the 1,100 checked below. The trigger sample itself is therefore at index 100,
    // counting from 0.
    h.form.Options.sampleLimit = 1000;
    h.form.FormCreate();
    ASSERT_TRUE(h.DispatchUntil([&] { return !h.form.RunInProgress(); }));
    EXPECT_TRUE(Logged(h, "Triggered on D13=rise at "));
    EXPECT_TRUE(Logged(h, "Sample limit of 1,000 reached; stopping..."));
    const std::vector<std::string>& log = h.StatusList.Lines();
    const auto line = std::find_if(
        log.begin(), log.end(), [](const std::string& l) { return l.rfind("Triggered", 0) == 0; });
    // Must stop the test when no line matches, as the next check dereferences the iterator.
    ASSERT_NE(line, log.end());
    EXPECT_NE(line->find(": sample 100 of the capture, after 100 samples kept before it."),
              std::string::npos)
        << *line;
    ASSERT_TRUE(h.form.LastRunRecord().has_value());
    EXPECT_EQ(h.form.LastRunRecord()->samplesInFile, 1100u);
    EXPECT_EQ(h.form.LastRunRecord()->stopReason, StopReason::SampleLimit);
}

}  // namespace
