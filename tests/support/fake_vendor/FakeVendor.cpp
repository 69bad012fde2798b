// A stand-in for the board vendor's library, loaded by the tests of VendorLibrary. Its answers
// are simple and depend on the arguments, so a test sees that each argument arrived:
// - boards 0 and 2 are present (GetDevices returns 0b101); any other index gives 1167;
// - QueryDeviceInfo: product id 0xF00 + index, name "Fake board <index>" cut to nameSize,
//   nameSize out the characters written, 1 and 2 in the two extra outputs when given;
// - DIO_StreamSetClocks adds 1000 to the read rate asked for and 2000 to the write rate;
// - DIO_StreamOpen refuses isRead 0 with 87;
// - DIO_ConfigureEx loads the outputs from data (4 bytes) and returns outMask | tristate << 8;
// - VELMOR_ClearFIFO(index, method) sets the stream counter to method;
// - DIO_StreamFrame fills a 16-bit counter that runs on across frames;
// - DIO_Write1 sets an output bit that DIO_Read1 of the same bit reads back.
// Built also with FAKE_VENDOR_GETDEVICES_HANGS, whose GetDevices never returns, and with
// FAKE_VENDOR_WITHOUT_STREAM_CLOSE, lacking DIO_StreamClose; on 32-bit Windows twice more with
// decorated export names (below); and on Windows once more with
// FAKE_VENDOR_USES_DEPENDENCY, taking the board mask from a DLL of its own
// (FakeVendorDependency.cpp), for how the loader finds the DLLs a library needs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

// As the vendor's: __stdcall on 32-bit Windows. What names they export under is the build's
// choice there: plain (linked with --kill-at), MinGW's decorated ones (DIO_Read1@12), or, with
// FAKE_VENDOR_NAMES_FROM_DEF, only those a .def file lists (MSVC's _DIO_Read1@12).
#if defined(_WIN32) && !defined(_WIN64)
#define FAKE_VENDOR_CALL __stdcall
#else
#define FAKE_VENDOR_CALL
#endif
#ifdef FAKE_VENDOR_NAMES_FROM_DEF
#define FAKE_VENDOR_EXPORT extern "C"
#elif defined(_WIN32)
#define FAKE_VENDOR_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_VENDOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifdef FAKE_VENDOR_USES_DEPENDENCY
extern "C" __declspec(dllimport) uint32_t FakeVendorBoards();
#endif

namespace {

constexpr uint32_t kNoBoard = 1167;
constexpr uint32_t kBadArgument = 87;
constexpr uint32_t kBoards = 0b101;

//! The library's state; a C library keeps it for the whole process.
struct State {
    std::atomic<uint32_t> outputs{0};
    std::atomic<uint16_t> counter{0};
};

State& TheState() {
    static State state;
    return state;
}

bool Present(uint32_t index) {
    return index < 32 && (kBoards >> index & 1u) != 0;
}

}  // namespace

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL GetDevices() {
#if defined(FAKE_VENDOR_GETDEVICES_HANGS)
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
#elif defined(FAKE_VENDOR_USES_DEPENDENCY)
    return FakeVendorBoards();
#else
    return kBoards;
#endif
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL QueryDeviceInfo(uint32_t index, uint32_t* pid,
                                                             uint32_t* nameSize, char* name,
                                                             uint32_t* unused1, uint32_t* unused2) {
    if (!Present(index)) return kNoBoard;
    const std::string text = "Fake board " + std::to_string(index);
    const size_t copied = text.size() < *nameSize ? text.size() : *nameSize;
    std::memcpy(name, text.data(), copied);
    *nameSize = static_cast<uint32_t>(copied);
    *pid = 0xF00 + index;
    if (unused1 != nullptr) *unused1 = 1;
    if (unused2 != nullptr) *unused2 = 2;
    return 0;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_StreamSetClocks(uint32_t index, double* readHz,
                                                                 double* writeHz) {
    if (!Present(index)) return kNoBoard;
    *readHz += 1000.0;
    *writeHz += 2000.0;
    return 0;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_StreamOpen(uint32_t index, uint32_t isRead) {
    if (!Present(index)) return kNoBoard;
    return isRead != 0 ? 0 : kBadArgument;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_ConfigureEx(uint32_t index, void* outMask,
                                                             void* data, void* tristateMask) {
    if (!Present(index)) return kNoBoard;
    uint32_t outputs = 0;
    std::memcpy(&outputs, data, sizeof outputs);
    TheState().outputs = outputs;
    return *static_cast<uint8_t*>(outMask) | uint32_t{*static_cast<uint8_t*>(tristateMask)} << 8;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL VELMOR_ClearFIFO(uint32_t index, uint32_t method) {
    if (!Present(index)) return kNoBoard;
    TheState().counter = static_cast<uint16_t>(method);
    return 0;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_StreamFrame(uint32_t index, uint32_t points,
                                                             uint16_t* buffer, uint32_t* bytes) {
    if (!Present(index)) return kNoBoard;
    for (uint32_t i = 0; i < points; ++i) buffer[i] = TheState().counter++;
    *bytes = 2 * points;
    return 0;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_Read1(uint32_t index, uint32_t bit,
                                                       uint8_t* value) {
    if (!Present(index)) return kNoBoard;
    *value = (TheState().outputs >> bit & 1u) != 0 ? 1 : 0;
    return 0;
}

FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_Write1(uint32_t index, uint32_t bit,
                                                        uint32_t value) {
    if (!Present(index)) return kNoBoard;
    if (value != 0) {
        TheState().outputs |= 1u << bit;
    } else {
        TheState().outputs &= ~(1u << bit);
    }
    return 0;
}

#ifndef FAKE_VENDOR_WITHOUT_STREAM_CLOSE
FAKE_VENDOR_EXPORT uint32_t FAKE_VENDOR_CALL DIO_StreamClose(uint32_t index) {
    return Present(index) ? 0 : kNoBoard;
}
#endif
