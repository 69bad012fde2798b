#pragma once

#include "device/DeviceLibrary.h"

//! A device library with no boards, for when the chosen one could not be loaded: the window
//! still opens, shows an empty board list and says why in its log.
class NoBoardLibrary : public DeviceLibrary {
public:
    //! What every operation on a board returns: there is none to address.
    static constexpr uint32_t NoBoard = 1;

    uint32_t GetDevices() override { return 0; }
    uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                             uint32_t* unused1, uint32_t* unused2) override;
    uint32_t DIO_StreamSetClocks(uint32_t, double*, double*) override { return NoBoard; }
    uint32_t DIO_StreamOpen(uint32_t, uint32_t) override { return NoBoard; }
    uint32_t DIO_ConfigureEx(uint32_t, void*, void*, void*) override { return NoBoard; }
    uint32_t VELMOR_ClearFIFO(uint32_t, uint32_t) override { return NoBoard; }
    uint32_t DIO_StreamFrame(uint32_t, uint32_t, uint16_t*, uint32_t* bytes) override;
    uint32_t DIO_Read1(uint32_t, uint32_t, uint8_t*) override { return NoBoard; }
    uint32_t DIO_Write1(uint32_t, uint32_t, uint32_t) override { return NoBoard; }
    uint32_t DIO_StreamClose(uint32_t) override { return NoBoard; }
};
