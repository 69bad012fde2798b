/*
 * Loads fake vendor libraries by path through VendorLibrary::Load and checks the calls made
 * through them, the messages of failed loads and the search for exported names. The fakes answer
 * with values worked out from their arguments, so an argument that is lost or swapped on the way
 * shows in the result. The files that must fail to load are partly written to the temporary folder
 * by the test itself, among them a minimal Windows DLL of the other word size. The tests share no
 * state; each loads what it needs.
 */
#include "device/VendorLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

TEST(VendorLibrary, ForwardsEveryCallWithItsArguments) {
    const auto library = VendorLibrary::Load(FAKE_VENDOR_LIBRARY);
    EXPECT_EQ(library->Path(), FAKE_VENDOR_LIBRARY);
    // Bits 0 and 2 are set, so board 2 answers the query below and board 1 is refused.
    EXPECT_EQ(library->GetDevices(), 0b101u);

    uint32_t pid = 0;
    uint32_t nameSize = 256;
    char name[256] = {};
    uint32_t extra1 = 0;
    uint32_t extra2 = 0;
    EXPECT_EQ(library->QueryDeviceInfo(2, &pid, &nameSize, name, &extra1, &extra2), 0u);
    EXPECT_EQ(pid, 0xF02u);
    // nameSize went in as 256 and came back as the length of the name, 12.
    EXPECT_EQ(std::string(name, nameSize), "Fake board 2");
    // Different values tell the last two pointers apart.
    EXPECT_EQ(extra1, 1u);
    EXPECT_EQ(extra2, 2u);
    // The library's own error code has to come back unchanged; the two optional pointers may be
    // null.
    EXPECT_EQ(library->QueryDeviceInfo(1, &pid, &nameSize, name, nullptr, nullptr), 1167u);

    double readHz = 5.0;
    double writeHz = 7.0;
    EXPECT_EQ(library->DIO_StreamSetClocks(0, &readHz, &writeHz), 0u);
    // The fake adds 1000 to the first value and 2000 to the second. Swapped pointers would give
    // 2005 and 1007 instead.
    EXPECT_EQ(readHz, 1005.0);
    EXPECT_EQ(writeHz, 2007.0);

    EXPECT_EQ(library->DIO_StreamOpen(0, kTrueFlag), 0u);
    // The same call with the other flag fails, which shows that the flag reaches the library.
    EXPECT_EQ(library->DIO_StreamOpen(0, 0), 87u);

    uint8_t outMask = 0x0A;
    uint32_t data = 0x100;
    uint8_t tristate = 0x03;
    // The result carries two of the arguments: tristate 0x03 in the high byte and the mask 0x0A in
    // the low one.
    EXPECT_EQ(library->DIO_ConfigureEx(2, &outMask, &data, &tristate), 0x30Au);
    uint8_t value = 0;
    // Bit 8 reads as 1 because data was 0x100 in the call above.
    EXPECT_EQ(library->DIO_Read1(2, 8, &value), 0u);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(library->DIO_Write1(2, 8, 0), 0u);
    EXPECT_EQ(library->DIO_Read1(2, 8, &value), 0u);
    EXPECT_EQ(value, 0);

    // The second argument becomes the first sample of the next frame. Starting at 65534 takes the
    // four samples across the wrap to 0, and they fill 8 bytes.
    EXPECT_EQ(library->VELMOR_ClearFIFO(0, 65534), 0u);
    uint16_t frame[4] = {};
    uint32_t bytes = 0;
    EXPECT_EQ(library->DIO_StreamFrame(0, 4, frame, &bytes), 0u);
    EXPECT_EQ(bytes, 8u);
    EXPECT_THAT(frame, ::testing::ElementsAre(65534, 65535, 0, 1));

    EXPECT_EQ(library->DIO_StreamClose(0), 0u);
    EXPECT_EQ(library->DIO_StreamClose(3), 1167u);
}

#ifdef _WIN32
constexpr bool kProgramIs64Bit = sizeof(void*) == 8;

//! A Windows DLL for the x86 word size other than this program's (32-bit in the 64-bit build,
//! 64-bit in the 32-bit one) with one code section of zeros: enough for the loader to see what
//! it is and refuse it. (Without code, as a resource-only DLL, it could be loaded.)
void WriteOtherBitnessDll(const std::string& path) {
    const bool x64 = !kProgramIs64Bit;
    // 0x200 bytes of headers and 0x200 bytes of section data; what is not set below stays zero.
    std::vector<char> image(0x400, 0);
    const auto put16 = [&](size_t at, uint16_t value) { std::memcpy(&image[at], &value, 2); };
    const auto put32 = [&](size_t at, uint32_t value) { std::memcpy(&image[at], &value, 4); };
    // The size of the optional header with 16 data directories: 240 bytes in PE32+, 224 in PE32.
    // The section table starts right behind it, so this value also places the fields written last.
    const size_t optionalSize = x64 ? 0xF0 : 0xE0;
    put16(0x00, 0x5A4D);                 // "MZ"
    put32(0x3C, 0x40);                   // where the PE header starts
    put32(0x40, 0x00004550);             // "PE\0\0"
    put16(0x44, x64 ? 0x8664 : 0x014C);  // machine: x64 or x86
    put16(0x46, 1);                      // one section
    put16(0x54, static_cast<uint16_t>(optionalSize));
    put16(0x56, x64 ? 0x2022 : 0x2102);  // executable image, DLL (x86: 32-bit words)
    // The PE signature at 0x40 takes 4 bytes and the file header 20, which gives 0x58.
    constexpr size_t optional = 0x58;
    put16(optional + 0, x64 ? 0x020B : 0x010B);     // PE32+ or PE32
    put32(optional + 4, 0x200);                     // size of code
    put32(optional + 16, 0x1000);                   // entry point
    put32(optional + 20, 0x1000);                   // base of code
    // PE32 has a base-of-data field at 24 that PE32+ lacks. There the image base is 8 bytes wide,
    // and its upper half stays zero.
    put32(optional + (x64 ? 24 : 28), 0x10000000);  // image base
    put32(optional + 32, 0x1000);                   // section alignment
    put32(optional + 36, 0x200);                    // file alignment
    put16(optional + 40, 4);                        // operating system version
    put16(optional + 48, 4);                        // subsystem version
    // One page of 0x1000 for the headers and one for the section, which is loaded at 0x1000.
    put32(optional + 56, 0x2000);                   // size of image
    put32(optional + 60, 0x200);                    // size of headers
    put16(optional + 68, 2);                        // subsystem: windows
    // Four stack and heap sizes before this field are 8 bytes wide in PE32+ instead of 4, which
    // moves it from 92 to 108.
    put32(optional + (x64 ? 108 : 92), 16);         // data directories
    const size_t section = optional + optionalSize;
    std::memcpy(&image[section], ".text", 5);
    put32(section + 8, 0x200);        // virtual size
    put32(section + 12, 0x1000);      // virtual address
    put32(section + 16, 0x200);       // size of raw data
    put32(section + 20, 0x200);       // where the raw data starts
    put32(section + 36, 0x60000020);  // code, executable, readable
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(path, std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
}
#endif

TEST(VendorLibrary, LoadFailuresNameTheFileAndTheReason) {
    const std::string dir = ::testing::TempDir();
#ifdef _WIN32
    const std::string absent = dir + "digirec_absent\\VELMOR.dll";
    const std::string notALibrary = dir + "digirec_not_a_library.dll";
    const std::string otherBitness = dir + "digirec_other_bitness.dll";
    WriteOtherBitnessDll(otherBitness);
    // The library without the DLL it needs.
    const std::string alone = dir + "digirec_alone.dll";
    // The copy leaves behind the DLL that lies next to the original. Overwriting lets the test run
    // again when an earlier run left its copy.
    std::filesystem::copy_file(FAKE_VENDOR_DEPENDENT_LIBRARY, alone,
                               std::filesystem::copy_options::overwrite_existing);
#else
    const std::string absent = "/nonexistent/libboard.so";
    const std::string notALibrary = dir + "digirec_not_a_library.so";
#endif
    std::ofstream(notALibrary) << "just text\n";

    struct Case {
        std::string path;
        // Each part must occur somewhere in the message; their order is not checked.
        std::vector<std::string> messageParts;
    };
    const Case cases[] = {
#ifdef _WIN32
        {absent, {"cannot load", "'" + absent + "'", "no such file", "error 126"}},
        {"digirec_absent_board.dll",
         {"'digirec_absent_board.dll'", "not found next to the program", "error 126"}},
        {alone, {"'" + alone + "'", "the file is there, but a DLL it needs", "error 126"}},
        {otherBitness,
         {"'" + otherBitness + "'",
          kProgramIs64Bit ? "digirec_other_bitness.dll is a 32-bit library; this is the 64-bit "
                            "digirec: use digirec-win32"
                          : "digirec_other_bitness.dll is a 64-bit library; this is the 32-bit "
                            "digirec: use digirec-win64",
          "Windows error"}},
        {notALibrary, {"'" + notALibrary + "'", "not a Windows DLL at all", "error 193"}},
#else
        {absent, {"cannot load", "'" + absent + "'", "No such file"}},
        {notALibrary, {"cannot load", "'" + notALibrary + "'"}},
#endif
        {FAKE_VENDOR_PARTIAL_LIBRARY,
         {"'" FAKE_VENDOR_PARTIAL_LIBRARY "'", "lacks the function DIO_StreamClose"}},
        {"", {"no device library"}},
    };
    for (const Case& c : cases) {
        try {
            VendorLibrary::Load(c.path);
            // Reached only if the load succeeded. It records the failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const std::runtime_error& error) {
            for (const std::string& part : c.messageParts) {
                EXPECT_THAT(error.what(), HasSubstr(part)) << c.path;
            }
        }
    }
    std::remove(notALibrary.c_str());
#ifdef _WIN32
    std::remove(otherBitness.c_str());
    std::remove(alone.c_str());
#endif
}

TEST(VendorLibrary, FindsTheFunctionsUnderTheNamesTheLibraryExports) {
    struct Case {
        const char* path;
        const char* exportNames;  // what the loader says of them
    };
    const Case cases[] = {
#ifdef FAKE_VENDOR_MSVC_NAMES_LIBRARY
        {FAKE_VENDOR_LIBRARY, "exports its functions under their plain names"},
        {FAKE_VENDOR_MINGW_NAMES_LIBRARY, "under __stdcall decorated names (GetDevices@0)"},
        {FAKE_VENDOR_MSVC_NAMES_LIBRARY, "under __stdcall decorated names (_GetDevices@0)"},
#else
        // Only 32-bit Windows decorates names; elsewhere there is nothing to say.
        {FAKE_VENDOR_LIBRARY, ""},
#endif
    };
    for (const Case& c : cases) {
        const auto library = VendorLibrary::Load(c.path);
        // An empty text needs a comparison of its own, because every string contains the empty one
        // and HasSubstr would accept anything.
        if (*c.exportNames == '\0') {
            EXPECT_EQ(library->ExportNames(), "") << c.path;
        } else {
            EXPECT_THAT(library->ExportNames(), HasSubstr(c.exportNames)) << c.path;
        }
        // Called through what was found, with the arguments where the library expects them.
        EXPECT_EQ(library->GetDevices(), 0b101u) << c.path;
        uint8_t outMask = 0x0A;
        uint32_t data = 0;
        uint8_t tristate = 0x03;
        // Four arguments and a result that depends on two of them: a function bound with the wrong
        // calling convention or order would not give 0x30A.
        EXPECT_EQ(library->DIO_ConfigureEx(2, &outMask, &data, &tristate), 0x30Au) << c.path;
        uint16_t frame[2] = {};
        uint32_t bytes = 0;
        // Seeds the counter at 7, so the two samples read next must be 7 and 8.
        EXPECT_EQ(library->VELMOR_ClearFIFO(0, 7), 0u);
        EXPECT_EQ(library->DIO_StreamFrame(0, 2, frame, &bytes), 0u) << c.path;
        EXPECT_THAT(frame, ::testing::ElementsAre(7, 8)) << c.path;
    }
}

#ifdef _WIN32
TEST(VendorLibrary, FindsTheDllsALibraryNeedsInItsOwnFolder) {
    // The same file that fails as a lone copy in the test of load failures; here the DLL it needs
    // lies in its folder, and loading must find it there.
    const auto library = VendorLibrary::Load(FAKE_VENDOR_DEPENDENT_LIBRARY);
    EXPECT_EQ(library->GetDevices(), 0b101u);
}
#endif

}  // namespace
