#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "platform/InputFile.h"

//! A capture file opened for reading its samples in blocks, in order, from any sample on: the
//! exports stream through captures far larger than memory.
//!
//! Failures come back as text that names the file and says why, for the user.
class CaptureReader {
public:
    CaptureReader() = default;
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    //! Opens path (UTF-8). Returns an empty string, or why it cannot be read.
    std::string Open(const std::string& path);
    //! Whole samples in the file.
    uint64_t Samples() const { return samples_; }
    //! The file's length in bytes.
    uint64_t Bytes() const { return file_.Size(); }
    //! Whether the file ends in half a sample (an odd byte count), which reading leaves out.
    bool EndsInHalfSample() const { return halfSample_; }

    //! Moves reading to sample index (at most Samples()). Empty, or why it cannot.
    std::string Seek(uint64_t sample);
    //! Reads the next samples into block, as many as fit and the file still holds, in the
    //! host's byte order. Returns how many; 0 at the end, or after a failure (see Problem()).
    size_t Read(std::span<uint16_t> block);
    //! Why the last Seek or Read failed; empty when none did.
    const std::string& Problem() const { return problem_; }

    //! Ends reading once stop is raised (a termination request): Read then gives nothing and
    //! Problem() says why. Every long piece of work reads the capture block by block, so that
    //! it unwinds from there, its temporary files removed on the way.
    void StopWhen(const std::atomic<bool>& stop) { stop_ = &stop; }
    //! Whether reading has ended at the stop (Problem() then says so). Work that goes on for a
    //! while without reading (filling a gap) asks.
    bool Stopped();

private:
    std::string Fail(const std::string& what, uint32_t error);

    std::string path_;
    platform::InputFile file_;
    uint64_t samples_ = 0;
    uint64_t next_ = 0;  //!< The sample the next Read starts with
    bool halfSample_ = false;
    std::string problem_;
    const std::atomic<bool>* stop_ = nullptr;
};
