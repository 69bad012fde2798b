#include "device/VendorLibrary.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// 32-bit Windows: the functions are __stdcall, whose names a compiler decorates with the bytes
// of their arguments. A vendor library may export them under their plain names (through a .def
// file, the usual way) or decorated: "_DIO_Read1@12" as MSVC does, "DIO_Read1@12" as MinGW does.
#if defined(_WIN32) && !defined(_WIN64)
constexpr bool kStdcallDecoration = true;
#else
constexpr bool kStdcallDecoration = false;
#endif

//! The bytes of arguments that __stdcall decoration counts for Function: each argument takes
//! whole 4-byte stack slots.
template <typename Function>
struct ArgumentBytes;
template <typename Result, typename... Arguments>
struct ArgumentBytes<Result(DIGIREC_VENDOR_CALL*)(Arguments...)> {
    static constexpr size_t Value = (((sizeof(Arguments) + 3) / 4 * 4) + ... + 0);
};

//! The names a function may be exported under, plain first.
template <typename Function>
std::vector<std::string> ExportNames(const char* name) {
    std::vector<std::string> names{name};
    if constexpr (kStdcallDecoration) {
        const std::string decorated =
            std::string(name).append("@").append(std::to_string(ArgumentBytes<Function>::Value));
        names.push_back("_" + decorated);
        names.push_back(decorated);
    }
    return names;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

//! Resolves function under whichever of its export names the library has; a decorated one
//! found is kept in decorated, the first of them, to say so.
template <typename Function>
void ResolveOne(Function& function, const platform::SharedLibrary& library, const std::string& path,
                const char* name, std::string& decorated) {
    const std::vector<std::string> names = ExportNames<Function>(name);
    for (const std::string& exported : names) {
        if (void* symbol = library.Symbol(exported.c_str())) {
            function = reinterpret_cast<Function>(symbol);
            if (exported != name && decorated.empty()) decorated = exported;
            return;
        }
    }
    const std::string lookedFor = names.size() > 1 ? " (looked for " + Listed(names) + ")" : "";
    throw std::runtime_error("device library '" + path + "' lacks the function " + name +
                             lookedFor);
}

//! The file name of path, without its folder.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

//! Why a library of the other word size cannot be loaded, in the words of the user's choice:
//! the other digirec.
std::string OtherBitnessText(const std::string& path, int libraryBits) {
    const int ownBits = static_cast<int>(sizeof(void*) * 8);
    return FileNameOf(path) + " is a " + std::to_string(libraryBits) +
           "-bit library; this is the " + std::to_string(ownBits) +
           "-bit digirec: use digirec-win" + std::to_string(libraryBits);
}

}  // namespace

std::unique_ptr<VendorLibrary> VendorLibrary::Load(const std::string& path) {
    // No file chosen at all is no failure of a file to load, and is said so.
    if (path.empty()) throw std::runtime_error("no device library file given");
    platform::SharedLibrary library(path);
    if (!library.IsLoaded()) {
        const std::string reason =
            library.OtherBitness() != 0
                ? OtherBitnessText(path, library.OtherBitness()) + " (" + library.Error() + ")"
                : library.Error();
        throw std::runtime_error("cannot load device library '" + path + "': " + reason);
    }
    std::string decorated;
    const Functions functions = Resolve(library, path, decorated);
    auto loaded =
        std::unique_ptr<VendorLibrary>(new VendorLibrary(path, std::move(library), functions));
    if (kStdcallDecoration) {
        loaded->exportNames_ =
            decorated.empty()
                ? FileNameOf(path) + " exports its functions under their plain names"
                : FileNameOf(path) + " exports its functions under __stdcall decorated names (" +
                      decorated + ")";
    }
    return loaded;
}

VendorLibrary::Functions VendorLibrary::Resolve(const platform::SharedLibrary& library,
                                                const std::string& path, std::string& decorated) {
    Functions f{};
    ResolveOne(f.getDevices, library, path, "GetDevices", decorated);
    ResolveOne(f.queryDeviceInfo, library, path, "QueryDeviceInfo", decorated);
    ResolveOne(f.streamSetClocks, library, path, "DIO_StreamSetClocks", decorated);
    ResolveOne(f.streamOpen, library, path, "DIO_StreamOpen", decorated);
    ResolveOne(f.configureEx, library, path, "DIO_ConfigureEx", decorated);
    ResolveOne(f.clearFifo, library, path, "VELMOR_ClearFIFO", decorated);
    ResolveOne(f.streamFrame, library, path, "DIO_StreamFrame", decorated);
    ResolveOne(f.read1, library, path, "DIO_Read1", decorated);
    ResolveOne(f.write1, library, path, "DIO_Write1", decorated);
    ResolveOne(f.streamClose, library, path, "DIO_StreamClose", decorated);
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
