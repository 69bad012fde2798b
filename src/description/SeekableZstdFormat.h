#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

//! The numbers of zstd's seekable format, which SeekableZstdWriter writes and
//! SeekableZstdReader reads: the seek table is a skippable frame (its magic, the size of what
//! follows) holding an entry per zstd frame (compressed size, decompressed size, and a checksum
//! when the descriptor's top bit is set), then a footer (the number of frames, the descriptor,
//! the seekable magic). All little-endian.
struct SeekableZstdFormat {
    static constexpr uint32_t SkippableMagic = 0x184D2A5E;
    static constexpr uint32_t SeekableMagic = 0x8F92EAB1;
    static constexpr size_t SkippableHeaderBytes = 8;
    static constexpr size_t EntryBytes = 8;
    static constexpr size_t ChecksumEntryBytes = 12;
    static constexpr size_t FooterBytes = 9;
    static constexpr uint8_t ChecksumFlag = 0x80;
    static constexpr uint8_t ReservedBits = 0x7C;
    //! The most frames a seek table may list.
    static constexpr uint32_t MaxFrames = 0x8000000;

    static void PutU32(std::vector<uint8_t>& out, uint32_t value) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }

    //! A frame as the seek table lists it: its compressed and its decompressed size.
    struct Entry {
        uint32_t compressed;
        uint32_t content;
    };

    //! The seek table for frames, in its skippable frame, with no checksums in it (each zstd
    //! frame carries its own).
    static std::vector<uint8_t> SeekTable(const std::vector<Entry>& frames) {
        std::vector<uint8_t> table;
        PutU32(table, SkippableMagic);
        PutU32(table, static_cast<uint32_t>(frames.size() * EntryBytes + FooterBytes));
        for (const Entry& entry : frames) {
            PutU32(table, entry.compressed);
            PutU32(table, entry.content);
        }
        PutU32(table, static_cast<uint32_t>(frames.size()));
        table.push_back(0);  // the descriptor
        PutU32(table, SeekableMagic);
        return table;
    }

    static uint32_t GetU32(const uint8_t* at) {
        return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
               uint32_t{at[3]} << 24;
    }
};
