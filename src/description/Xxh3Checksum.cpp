#include "description/Xxh3Checksum.h"

#include <cstdio>
#include <new>

#include "description/Xxh3Avx2.h"

// Compiled into this file alone: no library to link on either system.
#define XXH_INLINE_ALL
#include <xxhash.h>

struct Xxh3Checksum::State {
    XXH3_state_t xxh;
    //! Asked once: whether updates go through the AVX2 code.
    const bool avx2 = Xxh3Avx2::Usable();
};

Xxh3Checksum::Xxh3Checksum() : state_(std::make_unique<State>()) {
    Reset();
}

Xxh3Checksum::~Xxh3Checksum() = default;

void Xxh3Checksum::Reset() {
    XXH3_64bits_reset(&state_->xxh);
}

void Xxh3Checksum::Update(const void* data, size_t bytes) {
    if (bytes == 0) return;
    if (state_->avx2) {
        Xxh3Avx2::Update(&state_->xxh, data, bytes);
    } else {
        XXH3_64bits_update(&state_->xxh, data, bytes);
    }
}

uint64_t Xxh3Checksum::Value() const {
    return XXH3_64bits_digest(&state_->xxh);
}

std::string Xxh3Checksum::Hex() const {
    return Hex(Value());
}

std::string Xxh3Checksum::Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}
