// A start that cannot proceed, or goes on without its capture file, says why in the log and,
// in a window, in an error box: over the window once it shows, at once after that.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FormHarness.h"
#include "capture/CaptureRun.h"

namespace {

struct FailedStartCase {
    const char* name;
    const char* captureName;  //!< The capture file in the harness's folder; empty: none
    // Runs after the harness has built the form but before FormCreate, so it can still change
    // options, limits and the device; null where the capture name alone brings the failure about.
    std::function<void(FormHarness&)> arrange;
    const char* reasonStart;  //!< How the reason begins, in the box and in the log
};

void PrintTo(const FailedStartCase& c, std::ostream* out) {
    *out << c.name;
}

// Three of these never get a run going; the one whose file cannot be opened, as its folder
// "missing" is not there, goes on without saving.
const FailedStartCase kFailedStarts[] = {
    {"CaptureFolderBelowAFile", "",
     [](FormHarness& h) {
         // A plain file takes the parent folder's place, so "file/runs" cannot be created below
         // it.
         std::ofstream(h.folder.File("file")) << "not a folder";
         h.form.Options.captureFolder = h.folder.File("file") + "/runs";
     },
     "Cannot start: cannot make a new capture file in"},
    {"CaptureFileCannotBeOpened", "missing/capture.bin", nullptr, "Cannot open the capture file"},
    {"OutOfMemory", "capture.bin", [](FormHarness& h) { h.form.Limits.maxBuffers = 5; },
     "Out of memory for frame buffers after 5 buffers."},
    {"NoDeviceLibrary", "capture.bin",
     [](FormHarness& h) {
         // No board is found, so the start goes no further and the library's reason is the one box
         // expected.
         h.device.mask = 0;
         h.form.LibraryFailed(
             "VELMOR.dll cannot be loaded: The specified module could not be "
             "found.");
     },
     "VELMOR.dll cannot be loaded"},
};

class FailedStartTest : public ::testing::TestWithParam<FailedStartCase> {};

TEST_P(FailedStartTest, ShowsItsReasonInABoxOnceTheWindowShowsAndInFullInTheLog) {
    FormHarness h(GetParam().captureName);
    h.form.FailedStartBoxes = true;
    if (GetParam().arrange) GetParam().arrange(h);
    h.form.FormCreate();
    EXPECT_TRUE(h.boxes.shown.empty()) << "no box before the window shows";
    h.form.FormShown();

    ASSERT_EQ(h.boxes.shown.size(), 1u);
    const FakeMessageBoxes::Box& box = h.boxes.shown[0];
    EXPECT_EQ(box.kind, FakeMessageBoxes::Kind::Error);
    EXPECT_EQ(box.caption, "Start Failed");
    EXPECT_TRUE(box.text.starts_with(GetParam().reasonStart)) << box.text;
    const std::vector<std::string>& log = h.StatusList.Lines();
    // The table fixes only the beginning, as the rest can hold a path; here the whole text must
    // equal one log line.
    EXPECT_NE(std::find(log.begin(), log.end(), box.text), log.end())
        << "the box says what the log says: " << box.text;
    // The run without a capture file may still be going and ends once its frame limit message is
    // dispatched; the other cases are idle already.
    h.DispatchUntil([&] { return !h.form.RunInProgress(); });
}

INSTANTIATE_TEST_SUITE_P(FailedStart, FailedStartTest, ::testing::ValuesIn(kFailedStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailedStart, OnceTheWindowShowsTheStartButtonsFailureShowsAtOnce) {
    FormHarness h("");
    h.form.FailedStartBoxes = true;
    h.form.Limits.maxBuffers = 5;
    h.form.FormCreate();
    h.form.FormShown();
    ASSERT_EQ(h.boxes.shown.size(), 1u);
    // Threads of the first failed start may still be ending; a click before that would be refused
    // for that other reason.
    h.DispatchUntil([] { return !CaptureRun::EarlierThreadsRunning(); });

    h.form.StartButtonClick();
    ASSERT_EQ(h.boxes.shown.size(), 2u);
    EXPECT_EQ(h.boxes.shown[1].text, h.StatusList.Lines().back());
}

// FailedStartBoxes stays at its default here, so even FormShown brings up no box.
TEST(FailedStart, WithoutAWindowOnlyTheLogSaysIt) {
    FormHarness h;
    h.form.Limits.maxBuffers = 5;
    h.form.FormCreate();
    h.form.FormShown();
    EXPECT_TRUE(h.boxes.shown.empty());
    EXPECT_EQ(h.StatusList.Lines().back(),
              "Out of memory for frame buffers after 5 buffers. The run is not started.");
}

}  // namespace
