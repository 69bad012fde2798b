#pragma once

#include <memory>
#include <string>

#include "device/DeviceLibrary.h"
#include "platform/SharedLibrary.h"

// The board library's calling convention: __stdcall on 32-bit Windows, the default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define DIGIREC_VENDOR_CALL __stdcall
#else
#define DIGIREC_VENDOR_CALL
#endif

//! The board vendor's shared library, loaded at run time. All ten functions are resolved when
//! it is loaded, or it is not loaded at all; each call then goes straight to the library.
//! Thread safety is the library's own.
class VendorLibrary : public DeviceLibrary {
public:
    //! The library's usual file name on Windows.
    static constexpr const char* DefaultFileName = "VELMOR.dll";

    //! Loads the library at path (UTF-8) and resolves its functions, on 32-bit Windows under
    //! their plain or their __stdcall decorated names. Throws std::runtime_error naming the
    //! file and why it cannot be used: the system's reason (a library of the other word size
    //! named as such, with the digirec that loads it), or the first function it lacks. On Windows a
    //! bare file name is looked for next to the program, in the system folders and on PATH; a
    //! library given with its folder has the DLLs it needs looked for in that folder first. The
    //! reasons a user can act on (no such file, a DLL it needs missing, a DLL for another
    //! processor) are spelt out.
    static std::unique_ptr<VendorLibrary> Load(const std::string& path);

    VendorLibrary(const VendorLibrary&) = delete;
    VendorLibrary& operator=(const VendorLibrary&) = delete;

    uint32_t GetDevices() override;
    uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                             uint32_t* unused1, uint32_t* unused2) override;
    uint32_t DIO_StreamSetClocks(uint32_t index, double* readHz, double* writeHz) override;
    uint32_t DIO_StreamOpen(uint32_t index, uint32_t isRead) override;
    uint32_t DIO_ConfigureEx(uint32_t index, void* outMask, void* data,
                             void* tristateMask) override;
    uint32_t VELMOR_ClearFIFO(uint32_t index, uint32_t method) override;
    uint32_t DIO_StreamFrame(uint32_t index, uint32_t points, uint16_t* buffer,
                             uint32_t* bytes) override;
    uint32_t DIO_Read1(uint32_t index, uint32_t bit, uint8_t* value) override;
    uint32_t DIO_Write1(uint32_t index, uint32_t bit, uint32_t value) override;
    uint32_t DIO_StreamClose(uint32_t index) override;

    const std::string& Path() const { return path_; }
    //! On 32-bit Windows, where it matters, the names the library exports its functions under:
    //! plain, or decorated for __stdcall ("_DIO_Read1@12", "DIO_Read1@12"), in a sentence.
    //! Empty elsewhere.
    const std::string& ExportNames() const { return exportNames_; }

private:
    //! The library's exports, all resolved.
    struct Functions {
        uint32_t(DIGIREC_VENDOR_CALL* getDevices)();
        uint32_t(DIGIREC_VENDOR_CALL* queryDeviceInfo)(uint32_t, uint32_t*, uint32_t*, char*,
                                                       uint32_t*, uint32_t*);
        uint32_t(DIGIREC_VENDOR_CALL* streamSetClocks)(uint32_t, double*, double*);
        uint32_t(DIGIREC_VENDOR_CALL* streamOpen)(uint32_t, uint32_t);
        uint32_t(DIGIREC_VENDOR_CALL* configureEx)(uint32_t, void*, void*, void*);
        uint32_t(DIGIREC_VENDOR_CALL* clearFifo)(uint32_t, uint32_t);
        uint32_t(DIGIREC_VENDOR_CALL* streamFrame)(uint32_t, uint32_t, uint16_t*, uint32_t*);
        uint32_t(DIGIREC_VENDOR_CALL* read1)(uint32_t, uint32_t, uint8_t*);
        uint32_t(DIGIREC_VENDOR_CALL* write1)(uint32_t, uint32_t, uint32_t);
        uint32_t(DIGIREC_VENDOR_CALL* streamClose)(uint32_t);
    };

    VendorLibrary(std::string path, platform::SharedLibrary library, const Functions& functions);
    //! decorated gets the first decorated export name found; empty when all are plain.
    static Functions Resolve(const platform::SharedLibrary& library, const std::string& path,
                             std::string& decorated);

    std::string path_;
    platform::SharedLibrary library_;
    Functions functions_;
    std::string exportNames_;
};
