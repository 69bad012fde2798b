// The simulated board behind the vendor library's C interface, built as a shared library
// (VELMOR.dll on Windows, VELMOR.so elsewhere), so that the program can be run and tested
// through VendorLibrary exactly as it runs with a real board. The board's settings come from
// the environment variable DIGIREC_SIMULATE, in the syntax of --simulate, read once on the
// first call; unset means the defaults.
//
// Export names: the loader looks the ten functions up by their plain names. 64-bit Windows has
// a single calling convention and no name decoration, so they export as written (check with
// x86_64-w64-mingw32-objdump -p VELMOR.dll). On 32-bit Windows they are __stdcall, like the
// vendor's, and __stdcall decorates a name with its argument bytes (DIO_Read1@12 from MinGW,
// _DIO_Read1@12 from MSVC). A 32-bit build therefore lists the plain names in VELMOR.def
// beside this file, which the linker maps onto the decorated symbols; the build adds it to the
// library's sources (MSVC and MinGW alike take a .def file that way).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "device/SimulatedBoard.h"
#include "device/SimulatedBoardSettings.h"
#include "device/VendorLibrary.h"

// Each export is declared with the loader's calling convention, DIGIREC_VENDOR_CALL.
#ifdef _WIN32
#define DIGIREC_EXPORT extern "C" __declspec(dllexport)
#else
#define DIGIREC_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

SimulatedBoard& Board() {
    static SimulatedBoard board([] {
        const char* text = std::getenv("DIGIREC_SIMULATE");
        try {
            return SimulatedBoardSettings::Parse(text != nullptr ? text : "");
        } catch (const std::invalid_argument& error) {
            std::fprintf(stderr, "simulated library: DIGIREC_SIMULATE: %s; using defaults\n",
                         error.what());
            return SimulatedBoardSettings{};
        }
    }());
    return board;
}

}  // namespace

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL GetDevices() {
    return Board().GetDevices();
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL QueryDeviceInfo(uint32_t index, uint32_t* pid,
                                                            uint32_t* nameSize, char* name,
                                                            uint32_t* unused1, uint32_t* unused2) {
    return Board().QueryDeviceInfo(index, pid, nameSize, name, unused1, unused2);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_StreamSetClocks(uint32_t index, double* readHz,
                                                                double* writeHz) {
    return Board().DIO_StreamSetClocks(index, readHz, writeHz);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_StreamOpen(uint32_t index, uint32_t isRead) {
    return Board().DIO_StreamOpen(index, isRead);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_ConfigureEx(uint32_t index, void* outMask,
                                                            void* data, void* tristateMask) {
    return Board().DIO_ConfigureEx(index, outMask, data, tristateMask);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL VELMOR_ClearFIFO(uint32_t index, uint32_t method) {
    return Board().VELMOR_ClearFIFO(index, method);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_StreamFrame(uint32_t index, uint32_t points,
                                                            uint16_t* buffer, uint32_t* bytes) {
    return Board().DIO_StreamFrame(index, points, buffer, bytes);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_Read1(uint32_t index, uint32_t bit,
                                                      uint8_t* value) {
    return Board().DIO_Read1(index, bit, value);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_Write1(uint32_t index, uint32_t bit,
                                                       uint32_t value) {
    return Board().DIO_Write1(index, bit, value);
}

DIGIREC_EXPORT uint32_t DIGIREC_VENDOR_CALL DIO_StreamClose(uint32_t index) {
    return Board().DIO_StreamClose(index);
}
