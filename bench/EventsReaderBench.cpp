#include "EventsReaderBench.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ScopedPath.h"

namespace bench {

namespace {

using namespace std::chrono_literals;

//! The pipe the events go into, at the smallest the kernel allows, so that it fills within
//! seconds rather than minutes.
constexpr int kPipeBytes = 4096;
//! What the reader takes at each look: about one progress line.
constexpr size_t kReadBytes = 300;
constexpr auto kReaderSleep = 5s;

//! Reads the events pipe slowly while the run goes on, then, once the run has been told to
//! stop, all that is left, so that the run's last lines find a reader.
class SlowReader {
public:
    SlowReader(int fd, std::chrono::seconds slowFor) : fd_(fd), slowFor_(slowFor) {
        thread_ = std::thread([this] { Read(); });
    }
    ~SlowReader() { Join(); }
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    //! Everything read, once the writer has closed the pipe.
    const std::string& Text() {
        Join();
        return text_;
    }

private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    void Read() {
        const auto until = std::chrono::steady_clock::now() + slowFor_;
        char buffer[65536];
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(kReaderSleep);
            const ssize_t got = ::read(fd_, buffer, kReadBytes);
            if (got > 0) text_.append(buffer, static_cast<size_t>(got));
        }
        ::fcntl(fd_, F_SETFL, 0);
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0)
            text_.append(buffer, static_cast<size_t>(got));
    }

    int fd_;
    std::chrono::seconds slowFor_;
    std::string text_;
    std::thread thread_;
};

struct EventCounts {
    uint64_t progress = 0;
    uint64_t mostDropped = 0;  //!< The largest progress_dropped told
    uint64_t losses = 0;
    bool stopped = false;
};

//! The number after "name": in a line of JSON; 0 when it is not there.
uint64_t Field(std::string_view line, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\":";
    const size_t at = line.find(key);
    return at == std::string_view::npos ? 0
                                        : std::strtoull(line.data() + at + key.size(), nullptr, 10);
}

EventCounts Count(const std::string& text) {
    EventCounts counts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.find("\"event\":\"progress\"") != std::string_view::npos) {
            ++counts.progress;
            counts.mostDropped = std::max(counts.mostDropped, Field(line, "progress_dropped"));
        } else if (line.find("\"event\":\"loss\"") != std::string_view::npos) {
            ++counts.losses;
        } else if (line.find("\"event\":\"stopped\"") != std::string_view::npos) {
            counts.stopped = true;
        }
    }
    return counts;
}

}  // namespace

void MeasureSlowEventsReader(const BenchOptions& options, Report& report) {
    const uint64_t seconds = options.readerSeconds;
    report.Section(
        "12. A slow events reader: digirec --headless --stream --events FIFO\n"
        "   --simulate pattern=uart,end=never,fifo=16000000 (8 MHz, " +
            std::to_string(seconds) + " s, a 4 KiB pipe read 300 bytes every 5 s, then to its end)",
        "frames lost (the exit status), progress lines read and left out, the stop told.");
    struct stat info {};
    if (options.digirec.empty() || ::stat(options.digirec.c_str(), &info) != 0)
        return report.Skipped("digirec is not built (DIGIREC_GUI=OFF?)");
    const ScopedPath fifo(options.workDir + "/events.fifo");
    if (::mkfifo(fifo.Path().c_str(), 0600) != 0) return report.Failed("cannot make the pipe");
    const int fd = ::open(fifo.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return report.Failed("cannot open the pipe");
    ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);

    // A FIFO of two seconds on the board, so that a machine busy with other work does not
    // overrun it: a frame lost here must be the events' doing.
    ChildProcess::Options child;
    child.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    child.scratchDir = options.workDir;
    child.interruptAfter = std::chrono::seconds(seconds);
    child.limit = std::chrono::seconds(seconds + 60);
    ChildOutcome outcome;
    EventCounts counts;
    {
        SlowReader reader(fd, std::chrono::seconds(seconds));
        outcome = ChildProcess::Run(
            {options.digirec, "--headless", "--quiet", "--stream", "--events", fifo.Path(),
             "--simulate", "pattern=uart,end=never,fifo=16000000", "/dev/null"},
            child);
        counts = Count(reader.Text());
    }
    ::close(fd);
    if (outcome.exitCode != 0 && outcome.exitCode != 3)
        return report.Failed("the run: " + outcome.Describe());
    report.Add({"frames lost", outcome.exitCode == 0 ? "0" : "some (exit status 3)", "0", "-",
                "none", outcome.exitCode == 0});
    report.Add({"progress lines left out", std::to_string(counts.mostDropped), "-", "-",
                "some, counted", counts.mostDropped > 0});
    report.Add({"  progress read, losses told",
                std::to_string(counts.progress) + ", " + std::to_string(counts.losses), "-", "-",
                "-", std::nullopt});
    report.Add({"the stop told", counts.stopped ? "yes" : "no", "yes", "-", "yes", counts.stopped});
}

}  // namespace bench
