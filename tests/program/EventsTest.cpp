// Events for programs (--events): what a program that follows a run reads, line by line,
// agrees with what the run's sidecar says afterwards; on standard output nothing else comes
// between the lines; an events file that cannot be made starts no run; and a reader that takes
// nothing for a while costs the capture no frame.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program/HeadlessRun.h"

namespace {

//! Each line of text as a JSON object; a line that is none fails the test.
std::vector<QJsonObject> EventsIn(const QByteArray& text) {
    std::vector<QJsonObject> events;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        events.push_back(document.object());
    }
    return events;
}

QJsonObject JsonFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

struct Events : HeadlessRun, ::testing::Test {};

TEST_F(Events, AreParsedBackAndAgreeWithTheSidecar) {
    const QString events = folder.filePath("events.jsonl");
    Start("end=1600000,fail-every=40", capture, true, {"-q", "--stream", "--events", events});
    const int status = Finish();
    QFile file(events);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<QJsonObject> lines = EventsIn(file.readAll());
    ASSERT_GE(lines.size(), 2u);
    const QJsonObject sidecar = JsonFile(capture + ".json");

    const QJsonObject& started = lines.front();
    EXPECT_EQ(started["event"].toString(), "started");
    EXPECT_EQ(started["format"].toObject()["name"].toString(), "digirec events");
    EXPECT_EQ(started["format"].toObject()["version"].toInt(), 1);
    EXPECT_EQ(started["clock_hz"].toDouble(), sidecar["sample_clock"].toObject()["hz"].toDouble());
    EXPECT_EQ(started["board"].toObject()["name"], sidecar["board"].toObject()["name"]);

    // Every failed frame the sidecar lists was told as it came, in order.
    std::vector<int> told;
    for (const QJsonObject& line : lines) {
        if (line["event"].toString() != "loss") continue;
        for (int frame = line["first_frame"].toInt(); frame <= line["last_frame"].toInt(); ++frame)
            told.push_back(frame);
    }
    std::vector<int> listed;
    for (const QJsonValue note : sidecar["frames"].toObject()["failed_frames"].toArray())
        listed.push_back(note.toObject()["frame"].toInt());
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(told, listed);

    const QJsonObject& stopped = lines.back();
    EXPECT_EQ(stopped["event"].toString(), "stopped");
    EXPECT_EQ(stopped["reason"], sidecar["run"].toObject()["stop_reason"]);
    EXPECT_EQ(stopped["outcome"].toString(), "saved-with-losses");
    EXPECT_EQ(stopped["exit_status"].toInt(), status);
    EXPECT_EQ(stopped["samples"].toDouble(), sidecar["file"].toObject()["samples"].toDouble());
    EXPECT_EQ(stopped["sidecar"].toString(), capture + ".json");
}

TEST_F(Events, TheTriggerIsToldOnceAndAgreesWithTheSidecar) {
    const QString events = folder.filePath("events.jsonl");
    Start("end=never,fifo=16000000", capture, true,
          {"-q", "--trigger", "D13=rise", "--pre-trigger", "4096", "--samples", "10000", "--events",
           events});
    EXPECT_EQ(Finish(), 0);
    QFile file(events);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<QJsonObject> lines = EventsIn(file.readAll());
    std::vector<QJsonObject> triggered;
    for (const QJsonObject& line : lines) {
        if (line["event"].toString() == "triggered") triggered.push_back(line);
    }
    ASSERT_EQ(triggered.size(), 1u);
    const QJsonObject trigger = JsonFile(capture + ".json")["trigger"].toObject();
    EXPECT_EQ(triggered[0]["condition"], trigger["condition"]);
    EXPECT_EQ(triggered[0]["sample_in_file"].toDouble(), 4096);
    EXPECT_EQ(triggered[0]["sample_in_file"], trigger["sample_in_file"]);
    EXPECT_EQ(triggered[0]["trigger_utc"], trigger["utc"]);
    EXPECT_EQ(triggered[0]["pre_trigger_samples"], trigger["pre_trigger_samples_kept"]);
    EXPECT_EQ(lines.back()["event"].toString(), "stopped");
}

TEST_F(Events, OnStandardOutputNothingComesBetweenThem) {
    // The log would go to standard output: the events take it instead.
    Start("end=16000000", capture, true, {"--events", "-"});
    const int status = Finish();
    const std::vector<QJsonObject> lines = EventsIn(process.readAllStandardOutput());
    EXPECT_EQ(status, 0) << Err().toStdString();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front()["event"].toString(), "started");
    // Two seconds of the run: progress about once a second (a loss on a busy machine may come
    // before it).
    const auto progress = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& line) {
        return line["event"].toString() == "progress";
    });
    ASSERT_NE(progress, lines.end());
    EXPECT_GT((*progress)["samples"].toDouble(), 0);
    // The board's counter: every line toggles within a second, the lowest fastest.
    EXPECT_EQ((*progress)["lines"].toString(), "~~~~~~~~~~~~~~~~");
    EXPECT_EQ((*progress)["busiest_line"].toInt(), 0);
    EXPECT_EQ(lines.back()["event"].toString(), "stopped");
    EXPECT_EQ(lines.back()["outcome"].toString(), "saved");
}

TEST_F(Events, AnEventsFileThatCannotBeMadeStartsNoRun) {
    Start("end=16000000", capture, true,
          {"-q", "--events", folder.filePath("missing/events.jsonl")});
    EXPECT_EQ(Finish(), 2);
    EXPECT_TRUE(Err().contains("Cannot open the events file")) << Err().toStdString();
    EXPECT_FALSE(QFile::exists(capture));
}

TEST_F(Events, AReaderThatTakesNothingForAWhileCostsTheRunNoFrame) {
    // A named pipe already full, which nobody reads until the run is over: every line the run
    // writes waits, and the capture must not.
    const QByteArray fifo = folder.filePath("events.fifo").toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int filler = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string blankLines(4096, '\n');
    while (::write(filler, blankLines.data(), blankLines.size()) > 0) {
    }
    ::close(filler);

    Start("end=16000000", capture, true, {"-q", "--stream", "--events", QString(fifo)});
    // The board's two seconds go by, and the run reaches its end, with nothing read.
    (void)process.waitForFinished(3000);
    ::fcntl(reader, F_SETFL, 0);
    QByteArray text;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(reader, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    ::close(reader);
    EXPECT_EQ(Finish(), 0) << Err().toStdString();

    const std::vector<QJsonObject> lines = EventsIn(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front()["event"].toString(), "started");
    EXPECT_EQ(lines.back()["event"].toString(), "stopped");
    EXPECT_EQ(lines.back()["outcome"].toString(), "saved");
    const QJsonObject sidecar = JsonFile(capture + ".json");
    EXPECT_TRUE(sidecar["frames"].toObject()["failed_frames"].toArray().isEmpty());
    EXPECT_EQ(lines.back()["samples"].toDouble(), sidecar["file"].toObject()["samples"].toDouble());
}

}  // namespace
