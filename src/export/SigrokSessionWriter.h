#pragma once

#include <cstdint>
#include <string>

#include "export/CaptureReader.h"
#include "export/ExportDescription.h"

//! Writes an export as a sigrok session (.sr, format version 2), which PulseView opens with a
//! double-click: a zip archive holding "version" ("2"), "metadata" (an INI text: the sample
//! rate, the channels' names, the bytes per sample) and the samples in entries logic-1-1,
//! logic-1-2, ... of ChunkSamples samples each, deflated.
//!
//! A sample is the kept channels packed from bit 0 up, in as few little-endian bytes as hold
//! them. The format has no "unknown" value, so a gap becomes samples that hold the last value
//! before it, and an extra channel, GAP, is high across them (GapFilledSamples); an export
//! without gaps has no GAP channel and is the capture's own bytes. With an external clock the
//! metadata gives no sample rate, and viewers count samples instead of time.
//!
//! The archive is built by libzip, which asks for each entry's bytes while it writes the file,
//! so the capture is read in blocks and memory stays the same for any length. libzip writes to
//! a temporary file and renames it only once it is complete. Builds without libzip (Windows)
//! cannot write sessions: Available() says so and Write() fails with the reason.
class SigrokSessionWriter {
public:
    //! Samples per logic entry.
    static constexpr uint64_t ChunkSamples = uint64_t{1} << 22;

    //! Whether this build can write sessions.
    static bool Available();

    //! Writes the samples that description names from capture to path. Empty, or why the file
    //! could not be written (it is not left behind then).
    static std::string Write(const ExportDescription& description, CaptureReader& capture,
                             const std::string& path);

    //! The metadata entry's text.
    static std::string Metadata(const ExportDescription& description);
};
