#include "device/VendorLibrary.h"

#include <stdexcept>
#include <utility>

namespace {

template <typename Function>
void ResolveOne(Function& function, const platform::SharedLibrary& library,
                const std::string& path, const char* name) {
    void* symbol = library.Symbol(name);
    if (symbol == nullptr) {
        throw std::runtime_error("device library '" + path + "' lacks the function " + name);
    }
    function = reinterpret_cast<Function>(symbol);
}

}  // namespace

std::unique_ptr<VendorLibrary> VendorLibrary::Load(const std::string& path) {
    // No file chosen at all is no failure of a file to load, and is said so.
    if (path.empty()) throw std::runtime_error("no device library file given");
    platform::SharedLibrary library(path);
    if (!library.IsLoaded()) {
        throw std::runtime_error("cannot load device library '" + path + "': " + library.Error());
    }
    const Functions functions = Resolve(library, path);
    return std::unique_ptr<VendorLibrary>(
        new VendorLibrary(path, std::move(library), functions));
}

VendorLibrary::Functions VendorLibrary::Resolve(const platform::SharedLibrary& library,
                                                const std::string& path) {
    Functions f{};
    ResolveOne(f.getDevices, library, path, "GetDevices");
    ResolveOne(f.queryDeviceInfo, library, path, "QueryDeviceInfo");
    ResolveOne(f.streamSetClocks, library, path, "DIO_StreamSetClocks");
    ResolveOne(f.streamOpen, library, path, "DIO_StreamOpen");
    ResolveOne(f.configureEx, library, path, "DIO_ConfigureEx");
    ResolveOne(f.clearFifo, library, path, "VELMOR_ClearFIFO");
    ResolveOne(f.streamFrame, library, path, "DIO_StreamFrame");
    ResolveOne(f.read1, library, path, "DIO_Read1");
    ResolveOne(f.write1, library, path, "DIO_Write1");
    ResolveOne(f.streamClose, library, path, "DIO_StreamClose");
    return f;
}

VendorLibrary::VendorLibrary(std::string path, platform::SharedLibrary library,
                             const Functions& functions)
    : path_(std::move(path)), library_(std::move(library)), functions_(functions) {}

uint32_t VendorLibrary::GetDevices() {
    return functions_.getDevices();
}

uint32_t VendorLibrary::QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize,
                                        char* name, uint32_t* unused1, uint32_t* unused2) {
    return functions_.queryDeviceInfo(index, pid, nameSize, name, unused1, unused2);
}

uint32_t VendorLibrary::DIO_StreamSetClocks(uint32_t index, double* readHz, double* writeHz) {
    return functions_.streamSetClocks(index, readHz, writeHz);
}

uint32_t VendorLibrary::DIO_StreamOpen(uint32_t index, uint32_t isRead) {
    return functions_.streamOpen(index, isRead);
}

uint32_t VendorLibrary::DIO_ConfigureEx(uint32_t index, void* outMask, void* data,
                                        void* tristateMask) {
    return functions_.configureEx(index, outMask, data, tristateMask);
}

uint32_t VendorLibrary::VELMOR_ClearFIFO(uint32_t index, uint32_t method) {
    return functions_.clearFifo(index, method);
}

uint32_t VendorLibrary::DIO_StreamFrame(uint32_t index, uint32_t points, uint16_t* buffer,
                                        uint32_t* bytes) {
    return functions_.streamFrame(index, points, buffer, bytes);
}

uint32_t VendorLibrary::DIO_Read1(uint32_t index, uint32_t bit, uint8_t* value) {
    return functions_.read1(index, bit, value);
}

uint32_t VendorLibrary::DIO_Write1(uint32_t index, uint32_t bit, uint32_t value) {
    return functions_.write1(index, bit, value);
}

uint32_t VendorLibrary::DIO_StreamClose(uint32_t index) {
    return functions_.streamClose(index);
}
