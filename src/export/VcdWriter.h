#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/CaptureReader.h"
#include "export/ChannelPacker.h"
#include "export/DecimalWriter.h"
#include "export/ExportDescription.h"
#include "platform/OutputFile.h"

//! Writes an export as a Value Change Dump (IEEE 1364), the text format every waveform viewer
//! reads: one 1-bit wire per channel (and, asked for, one vector of them all), then only the
//! changes, each under the time it happens at.
//!
//! One time step is one sample: the timescale is the sample period ("125 ns" at 8 MHz), so the
//! times are sample numbers and readers that take their sample rate from the timescale see the
//! capture's own. The period is written as a whole number of the largest unit that holds it
//! (rounded to the femtosecond: 3 MHz is "333333333 fs"). That may be a multiplier other than
//! the standard's 1, 10 and 100, which sigrok and GTKWave's viewer read as meant (GTKWave's
//! vcd2fst converter drops it). With an external clock the timescale is 1 s and the header
//! comment says that the times count samples.
//!
//! The vector is for viewers that show vectors (GTKWave, Surfer): sigrok 0.5 refuses a VCD that
//! has one, so a file for PulseView is best written without it.
//!
//! A gap (failed frames) shows as every wire unknown (x) for the missing stretch, and the times
//! after it include the missing samples. The header's comment lists each gap's times and
//! frames; a comment at the gap itself would be as valid, but sigrok 0.5 (PulseView's reader
//! in Debian 12) stops reading the changes at the first comment among them.
//!
//! The capture is read in blocks and the text goes out in blocks: memory stays the same for
//! any length.
class VcdWriter {
public:
    //! Writes the samples that description names from capture to path. Empty, or why the file
    //! could not be written (it is not left behind then, unless it is written through: see
    //! platform::OutputFile).
    static std::string Write(const ExportDescription& description, CaptureReader& capture,
                             const std::string& path);

    //! The $timescale for a sample rate (0: external clock): "125 ns", "1 us", "1 s".
    static std::string Timescale(double sampleRateHz);
    //! A rate for people: "8 MHz", "12.5 kHz".
    static std::string RateText(double hertz);

private:
    VcdWriter(const ExportDescription& description, platform::OutputFile& file,
              const std::string& path);

    std::string Header() const;
    std::string WriteBody(CaptureReader& capture);
    //! The changes within samples, none of which is the first after a gap or the start.
    void Changes(const uint16_t* samples, size_t count);
    void Time();
    void AllValues(uint32_t sample);
    void Unknown();
    void Bus(uint32_t sample);
    void Text(const std::string& text);
    //! Hands the buffer to the file once little room is left in it.
    void MakeRoom() {
        if (next_ > roomy_) Flush();
    }
    void Flush();

    const ExportDescription& description_;
    platform::OutputFile& file_;
    const std::string& path_;        //!< The file's name, for messages
    uint32_t mask_ = 0;              //!< The capture bits kept
    uint32_t patterns_[16][2] = {};  //!< Per capture bit and value: "0A\n" / "1A\n", 4 bytes
    char busId_ = 0;                 //!< 0: no bus
    ChannelPacker pack_;             //!< The bus's value: the kept channels side by side
    size_t busSkip_ = 0;             //!< Leading digits of 16 that the bus is narrower by
    uint32_t previous_ = 0;          //!< The last sample written
    uint64_t tick_ = 0;              //!< The time of the sample at hand
    DecimalWriter time_;
    std::vector<char> buffer_;
    char* next_ = nullptr;
    char* roomy_ = nullptr;  //!< Past this, a sample's worst case may not fit
    std::string problem_;
};
