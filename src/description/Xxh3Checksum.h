#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

//! The XXH3 64-bit checksum of a byte stream, fed piece by piece as the bytes go by: the same
//! value `xxhsum -H3` prints for the whole file, and fast enough (several GB/s) to be taken
//! while a capture is written rather than by reading it back.
class Xxh3Checksum {
public:
    static constexpr const char* AlgorithmName = "XXH3-64";

    Xxh3Checksum();
    ~Xxh3Checksum();
    Xxh3Checksum(const Xxh3Checksum&) = delete;
    Xxh3Checksum& operator=(const Xxh3Checksum&) = delete;

    //! Starts over, as for an empty stream.
    void Reset();
    void Update(const void* data, size_t bytes);
    uint64_t Value() const;
    //! The value as 16 lower-case hex digits.
    std::string Hex() const;
    static std::string Hex(uint64_t value);

private:
    struct State;
    std::unique_ptr<State> state_;
};
