#include "device/VendorLibrary.h"

#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "platform/ErrorText.h"
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
std::wstring Widen(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

//! The library's handle, or null with the reason in reason.
void* OpenLibrary(const std::string& path, std::string& reason) {
    HMODULE module = ::LoadLibraryW(Widen(path).c_str());
    if (module == nullptr) reason = platform::ErrorText(::GetLastError());
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name) {
    // Through void* so that the final cast to the real function type is a plain one.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle) {
    ::FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* OpenLibrary(const std::string& path, std::string& reason) {
    // RTLD_NOW: a library with unresolvable dependencies fails here, not in the middle of a run.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        reason = error != nullptr ? error : "unknown error";
    }
    return handle;
}

void* FindSymbol(void* handle, const char* name) {
    return ::dlsym(handle, name);
}

void CloseLibrary(void* handle) {
    ::dlclose(handle);
}
#endif

template <typename Function>
void ResolveOne(Function& function, void* handle, const std::string& path, const char* name) {
    void* symbol = FindSymbol(handle, name);
    if (symbol == nullptr) {
        throw std::runtime_error("device library '" + path + "' lacks the function " + name);
    }
    function = reinterpret_cast<Function>(symbol);
}

}  // namespace

void VendorLibrary::Unloader::operator()(void* handle) const {
    CloseLibrary(handle);
}

std::unique_ptr<VendorLibrary> VendorLibrary::Load(const std::string& path) {
    // An empty name would give the program itself on Linux, not a library.
    if (path.empty()) throw std::runtime_error("no device library file given");
    std::string reason;
    Handle handle(OpenLibrary(path, reason));
    if (!handle) throw std::runtime_error("cannot load device library '" + path + "': " + reason);
    const Functions functions = Resolve(handle.get(), path);
    return std::unique_ptr<VendorLibrary>(new VendorLibrary(path, std::move(handle), functions));
}

VendorLibrary::Functions VendorLibrary::Resolve(void* handle, const std::string& path) {
    Functions f{};
    ResolveOne(f.getDevices, handle, path, "GetDevices");
    ResolveOne(f.queryDeviceInfo, handle, path, "QueryDeviceInfo");
    ResolveOne(f.streamSetClocks, handle, path, "DIO_StreamSetClocks");
    ResolveOne(f.streamOpen, handle, path, "DIO_StreamOpen");
    ResolveOne(f.configureEx, handle, path, "DIO_ConfigureEx");
    ResolveOne(f.clearFifo, handle, path, "VELMOR_ClearFIFO");
    ResolveOne(f.streamFrame, handle, path, "DIO_StreamFrame");
    ResolveOne(f.read1, handle, path, "DIO_Read1");
    ResolveOne(f.write1, handle, path, "DIO_Write1");
    ResolveOne(f.streamClose, handle, path, "DIO_StreamClose");
    return f;
}

VendorLibrary::VendorLibrary(std::string path, Handle handle, const Functions& functions)
    : path_(std::move(path)), handle_(std::move(handle)), functions_(functions) {}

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
