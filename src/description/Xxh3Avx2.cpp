#include "description/Xxh3Avx2.h"

// Every header of the standard library comes before the switch to AVX2 below, so that nothing
// of it is compiled here for AVX2: the linker could pick such a copy of an inline function for
// the whole program, and a processor without AVX2 would then fail on it. xxhash.h, included
// with XXH_INLINE_ALL, keeps all of its own functions to this file.
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))

// Its AVX2 functions carry their own target, so they may be declared before the switch.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

void Xxh3Avx2::Update(void* state, const void* data, size_t bytes) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state), data, bytes);
}
#pragma GCC pop_options

bool Xxh3Avx2::Usable() {
    return __builtin_cpu_supports("avx2");
}

#else

bool Xxh3Avx2::Usable() {
    return false;
}

void Xxh3Avx2::Update(void*, const void*, size_t) {}

#endif
