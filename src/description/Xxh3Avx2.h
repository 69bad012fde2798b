#pragma once

#include <cstddef>

//! XXH3's update compiled for AVX2, chosen at run time: the portable build's SSE2 code takes
//! about twice as long per byte, which a streamed capture pays on its collector's thread for
//! every byte it writes. The value is the same either way; only the speed differs.
class Xxh3Avx2 {
public:
    //! True when this processor (and its operating system) runs AVX2 and this build has the
    //! AVX2 code (GCC on x86).
    static bool Usable();
    //! XXH3_64bits_update on state, an XXH3_state_t of xxhash.h included with XXH_INLINE_ALL.
    //! Only when Usable().
    static void Update(void* state, const void* data, size_t bytes);
};
