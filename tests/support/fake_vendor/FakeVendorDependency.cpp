// A DLL that the fake vendor library can be built to need, as a vendor's library may need
// DLLs of its own: it keeps the mask of present boards. Windows only.

#include <cstdint>

extern "C" __declspec(dllexport) uint32_t FakeVendorBoards() {
    return 0b101;
}
