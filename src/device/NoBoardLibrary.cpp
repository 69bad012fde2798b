#include "device/NoBoardLibrary.h"

uint32_t NoBoardLibrary::QueryDeviceInfo(uint32_t, uint32_t* pid, uint32_t* nameSize, char*,
                                         uint32_t*, uint32_t*) {
    // Answer as a library with nothing to tell would: no product, an empty name.
    *pid = 0;
    *nameSize = 0;
    return NoBoard;
}

uint32_t NoBoardLibrary::DIO_StreamFrame(uint32_t, uint32_t, uint16_t*, uint32_t* bytes) {
    *bytes = 0;
    return NoBoard;
}
