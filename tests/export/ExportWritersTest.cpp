// What both writers promise about the file they write: it is there whole, or not at all; and
// what is no file (a device, a pipe, a link) is written into, never replaced.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/ExportTestFiles.h"
#include "export/SigrokSessionWriter.h"
#include "export/VcdWriter.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace exporttest;

namespace {

struct Writer {
    const char* name;
    std::string (*write)(const ExportDescription&, CaptureReader&, const std::string&);
};

std::vector<Writer> Writers() {
    std::vector<Writer> writers = {{"out.vcd", &VcdWriter::Write}};
    if (SigrokSessionWriter::Available())
        writers.push_back({"out.sr", &SigrokSessionWriter::Write});
    return writers;
}

//! A capture of 50 samples of the counter in folder, opened in capture.
void OpenCapture(const std::string& folder, CaptureReader& capture) {
    WriteSamples(folder + "/capture.bin", Counter(50));
    ASSERT_EQ(capture.Open(folder + "/capture.bin"), "");
}

}  // namespace

TEST(ExportWriters, ReplaceAnEarlierFileOnlyWithAWholeOne) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string folder = Folder();
        const std::string out = folder + "/" + writer.name;
        WriteSamples(out, {0x6C65});  // "el": an earlier file
        CaptureReader capture;
        ASSERT_NO_FATAL_FAILURE(OpenCapture(folder, capture));

        // The description wants more samples than the capture holds: the read fails midway.
        const std::string problem = writer.write(Whole(100), capture, out);
        EXPECT_EQ(problem, out + ": not written: capture.bin: ended early");
        EXPECT_EQ(ReadFile(out), "el");
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"capture.bin", writer.name}))
            << "no temporary file is left behind";

        EXPECT_EQ(writer.write(Whole(50), capture, out), "");
        EXPECT_NE(ReadFile(out), "el");
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"capture.bin", writer.name}));
    }
}

TEST(ExportWriters, SayWhyAFileCannotBeWritten) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string folder = Folder();
        CaptureReader capture;
        ASSERT_NO_FATAL_FAILURE(OpenCapture(folder, capture));
        const std::string missing = folder + "/missing/" + writer.name;
        const std::string problem = writer.write(Whole(50), capture, missing);
        EXPECT_EQ(problem.rfind(missing + ": cannot be written: ", 0), 0u) << problem;
        EXPECT_NE(problem.find(NoSuchFolder()), std::string::npos) << problem;

        std::filesystem::create_directory(folder + "/folder");
        EXPECT_EQ(writer.write(Whole(50), capture, folder + "/folder"),
                  folder + "/folder: cannot be written: it is a folder");
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"capture.bin", "folder"}));
    }
}

#ifdef _WIN32

TEST(ExportWriters, WriteIntoTheNullDevice) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string folder = Folder();
        CaptureReader capture;
        ASSERT_NO_FATAL_FAILURE(OpenCapture(folder, capture));
        EXPECT_EQ(writer.write(Whole(50), capture, "NUL"), "");
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"capture.bin"});
    }
}

#else

TEST(ExportWriters, WriteIntoAPipeOrThroughALinkAndLeaveThemSo) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string folder = Folder();
        CaptureReader capture;
        ASSERT_NO_FATAL_FAILURE(OpenCapture(folder, capture));
        ASSERT_EQ(writer.write(Whole(50), capture, folder + "/file"), "");
        const std::string asFile = ReadFile(folder + "/file");

        // A pipe: small exports fit in its buffer, so its reader can wait for the end.
        const std::string pipe = folder + "/out.pipe";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(writer.write(Whole(50), capture, pipe), "");
        std::string received(asFile.size() + 1, '\0');
        const ssize_t got = ::read(reader, received.data(), received.size());
        ::close(reader);
        received.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
        // A session's entries carry the time they were written: its length and its first
        // bytes (the format's mark) are what compare.
        EXPECT_EQ(received.size(), asFile.size());
        EXPECT_EQ(received.substr(0, 4), asFile.substr(0, 4));
        if (std::string(writer.name) == "out.vcd") {
            EXPECT_EQ(received, asFile);
        }
        struct stat info {};
        EXPECT_TRUE(::lstat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "replaced";

        // A link: the file it leads to is replaced whole; the link stays.
        const std::string link = folder + "/link";
        WriteSamples(folder + "/target", {0x6C65});
        std::filesystem::create_symlink("target", link);
        EXPECT_EQ(writer.write(Whole(50), capture, link), "");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ReadFile(folder + "/target").size(), asFile.size());
        EXPECT_EQ(FilesIn(folder),
                  (std::vector<std::string>{"capture.bin", "file", "link", "out.pipe", "target"}));
    }
}

#endif
