// What both writers promise about the file they write: it is there whole, or not at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/ExportTestFiles.h"
#include "export/SigrokSessionWriter.h"
#include "export/VcdWriter.h"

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

}  // namespace

TEST(ExportWriters, ReplaceAnEarlierFileOnlyWithAWholeOne) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string folder = Folder();
        const std::string out = folder + "/" + writer.name;
        WriteSamples(folder + "/capture.bin", Counter(50));
        WriteSamples(out, {0x6C65});  // "el": an earlier file
        CaptureReader capture;
        ASSERT_EQ(capture.Open(folder + "/capture.bin"), "");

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
        WriteSamples(folder + "/capture.bin", Counter(50));
        CaptureReader capture;
        ASSERT_EQ(capture.Open(folder + "/capture.bin"), "");
        const std::string missing = folder + "/missing/" + writer.name;
        const std::string problem = writer.write(Whole(50), capture, missing);
        EXPECT_EQ(problem.rfind(missing + ": cannot be written: ", 0), 0u) << problem;
        EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;

        std::filesystem::create_directory(folder + "/folder");
        EXPECT_EQ(writer.write(Whole(50), capture, folder + "/folder"),
                  folder + "/folder: cannot be written: it is a folder");
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"capture.bin", "folder"}));
    }
}
