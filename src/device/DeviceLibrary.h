#pragma once

#include <cstdint>

//! The board vendor's library, as the program calls it: ten operations under their own names.
//! All integers are 32-bit; results are status codes, 0 meaning success, except GetDevices,
//! which returns the mask of present boards (bit n: a board with device index n). A true flag
//! has all bits set.
//!
//! Implementations must be safe to call from three threads at once: the window thread polls
//! input bit 0 and the collector raises output bit 8 while the acquisition thread is inside
//! DIO_StreamFrame on the same board.
class DeviceLibrary {
public:
    //! The code of a frame lost because the reader fell behind the board's FIFO (an overrun):
    //! the system's "I/O device error", as the boards' libraries report it.
    static constexpr uint32_t OverrunError = 1117;

    virtual ~DeviceLibrary() = default;

    virtual uint32_t GetDevices() = 0;
    //! nameSize is in (the buffer's size) and out (the name's length); the last two may be null.
    virtual uint32_t QueryDeviceInfo(uint32_t index, uint32_t* pid, uint32_t* nameSize, char* name,
                                     uint32_t* unused1, uint32_t* unused2) = 0;
    //! Both rates in and out; a read rate of 0 on return means an external clock.
    virtual uint32_t DIO_StreamSetClocks(uint32_t index, double* readHz, double* writeHz) = 0;
    virtual uint32_t DIO_StreamOpen(uint32_t index, uint32_t isRead) = 0;
    virtual uint32_t DIO_ConfigureEx(uint32_t index, void* outMask, void* data,
                                     void* tristateMask) = 0;
    virtual uint32_t VELMOR_ClearFIFO(uint32_t index, uint32_t method) = 0;
    //! Reads one frame of up to points samples; bytes receives the bytes transferred.
    virtual uint32_t DIO_StreamFrame(uint32_t index, uint32_t points, uint16_t* buffer,
                                     uint32_t* bytes) = 0;
    virtual uint32_t DIO_Read1(uint32_t index, uint32_t bit, uint8_t* value) = 0;
    virtual uint32_t DIO_Write1(uint32_t index, uint32_t bit, uint32_t value) = 0;
    virtual uint32_t DIO_StreamClose(uint32_t index) = 0;

protected:
    DeviceLibrary() = default;
    DeviceLibrary(const DeviceLibrary&) = default;
    DeviceLibrary& operator=(const DeviceLibrary&) = default;
};

//! The flag value the library expects for "true".
inline constexpr uint32_t kTrueFlag = 0xFFFFFFFFu;
