// The events stream for programs: every line whole and in order, and a reader that is slow, or
// never reads, costs the run nothing: progress is dropped and counted, losses and the stop are
// never dropped, and the end never waits for ever.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "form/EventLines.h"
#include "form/EventStream.h"
#include "support/Pipeline.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using nlohmann::json;

std::vector<json> LinesOf(const std::string& text) {
    std::vector<json> lines;
    size_t from = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        lines.push_back(json::parse(text.substr(from, end - from)));
        from = end + 1;
    }
    EXPECT_EQ(from, text.size()) << "the last line is not whole";
    return lines;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

EventLines::Stop AStop() {
    EventLines::Stop stop;
    stop.reason = StopReason::CompletionBit;
    stop.outcome = "saved";
    stop.samples = 81920;
    return stop;
}

TEST(EventStream, WritesEveryLineWholeAndInOrder) {
    const std::string path = TempPath("events.jsonl");
    EventStream events;
    ASSERT_EQ(events.Open(path), "");
    EventLines::Start start;
    start.captureFile = "cap.bin";
    start.clockHz = 8e6;
    events.Post(EventLines::Started(start), EventStream::Kind::Kept);
    EventLines::Progress progress;
    progress.elapsedSeconds = 1.0;
    progress.samples = 8000000;
    progress.samplesPerSecond = 8e6;
    progress.backlogFrames = 3;
    progress.lines = "111111110000000~";
    progress.busiestLine = 0;
    progress.busiestTogglesPerSecond = 16000;
    events.Post(EventLines::ProgressLine(progress), EventStream::Kind::Progress);
    events.Post(EventLines::Loss(7, 31), EventStream::Kind::Loss, 7, 31);
    events.Post(EventLines::SegmentClosed("cap.000001.bin", 1, 8192, "0123456789abcdef"),
                EventStream::Kind::Kept);
    events.Post(EventLines::Stopped(AStop()), EventStream::Kind::Kept);
    EXPECT_EQ(events.Finish(5000), "");
    const std::vector<json> lines = LinesOf(FileText(path));
    std::vector<std::string> names;
    for (const json& line : lines) names.push_back(line["event"]);
    EXPECT_EQ(names, (std::vector<std::string>{"started", "progress", "loss", "segment-closed",
                                               "stopped"}));
    EXPECT_EQ(lines[0]["format"]["name"], "digirec events");
    EXPECT_EQ(lines[0]["format"]["version"], 1);
    EXPECT_EQ(lines[0]["clock_hz"], 8e6);
    EXPECT_EQ(lines[1]["bytes"], 16000000);
    EXPECT_EQ(lines[1]["lines"], "111111110000000~");
    EXPECT_EQ(lines[1]["busiest_line"], 0);
    EXPECT_EQ(lines[2]["first_frame"], 7);
    EXPECT_EQ(lines[4]["reason"], "completion-bit");
    EXPECT_EQ(lines[4]["exit_status"], 0);
}

TEST(EventStream, AnEventsFileThatCannotBeMadeIsSaid) {
    EventStream events;
    const std::string problem = events.Open(TempPath("no-such-folder") + "/events.jsonl");
    EXPECT_NE(problem.find("Cannot open the events file"), std::string::npos) << problem;
    EXPECT_FALSE(events.IsOpen());
}

#ifndef _WIN32
//! A pipe by name, opened for reading at once (so that opening it for writing does not wait),
//! that nothing reads until Drain().
class IdleReader {
public:
    IdleReader() : path_(TempPath("events.fifo")) {
        ::mkfifo(path_.c_str(), 0600);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~IdleReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& Path() const { return path_; }

    //! Reads what the pipe holds, in blocking reads, until the writer has closed it.
    std::string Drain() {
        ::fcntl(fd_, F_SETFL, 0);
        std::string text;
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }

private:
    std::string path_;
    int fd_ = -1;
};

TEST(EventStream, ASlowReaderLosesProgressButNeverALossOrTheStop) {
    IdleReader reader;
    EventStream events;
    ASSERT_EQ(events.Open(reader.Path()), "");
    // Far more than the pipe and the queue hold, while nothing is read: posting never waits.
    constexpr uint32_t kLosses = 3000;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t k = 0; k < kLosses; ++k) {
        events.Post(EventLines::ProgressLine({}), EventStream::Kind::Progress);
        events.Post(EventLines::Loss(k, 31), EventStream::Kind::Loss, k, 31);
    }
    events.Post(EventLines::Stopped(AStop()), EventStream::Kind::Kept);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GT(events.DroppedProgress(), 0u);
    std::string text;
    std::thread drain([&] { text = reader.Drain(); });
    EXPECT_EQ(events.Finish(10000), "");
    drain.join();
    uint64_t lost = 0;
    uint32_t next = 0;
    std::string last;
    for (const json& line : LinesOf(text)) {
        last = line["event"];
        if (last != "loss") continue;
        // Every loss told once, in order, those held back together.
        EXPECT_EQ(line["first_frame"], next);
        lost += line["frames"].get<uint64_t>();
        next = line["last_frame"].get<uint32_t>() + 1;
    }
    EXPECT_EQ(lost, kLosses);
    EXPECT_EQ(last, "stopped");
}

TEST(EventStream, AReaderThatNeverReadsDoesNotHoldUpTheEnd) {
#if defined(__SANITIZE_THREAD__)
    // The writer left in its write is, by design, never waited for: ThreadSanitizer reports a
    // thread that is never joined as leaked.
    GTEST_SKIP() << "the writer left in its write is never joined";
#endif
    IdleReader reader;
    EventStream events;
    ASSERT_EQ(events.Open(reader.Path()), "");
    // More than the pipe holds, of lines that are never dropped.
    for (uint32_t k = 0; k < 2000; ++k) {
        events.Post(EventLines::SegmentClosed("cap.000001.bin", k, 8192, "0123456789abcdef"),
                    EventStream::Kind::Kept);
    }
    const std::string problem = events.Finish(300);
    EXPECT_NE(problem.find("the reader took nothing for 300 ms"), std::string::npos) << problem;
}
#endif

}  // namespace
