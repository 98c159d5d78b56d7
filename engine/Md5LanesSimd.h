// The MD5 compression on vectors of 32-bit lanes, one message per lane, written once over a
// vector type V and included by each processor-specific file (Md5LanesAvx2.cpp,
// Md5LanesAvx512.cpp), which supplies V and is compiled with that processor's options.
//
// Everything here is in an anonymous namespace on purpose: each including file must get its
// own copy, compiled for its own instruction set (see Gf16Simd.h).
//
// V provides: Reg (the vector type), Lanes (its 32-bit lanes), Load/Store (aligned, Lanes
// words), Splat (one word in every lane), Add (lane by lane, modulo 2^32), Rotl<S> (each lane
// rotated left by S), AddMix<Round>(t, b, c, d) (t plus the round's mixing function of b, c,
// d: F, G, H or I for rounds 0 to 3), and LoadWords(data, offset, m) (word w of the 64 bytes
// at data[i] + offset, for each lane i, into lane i of m[w]).
#pragma once

#include "Md5LanesKernels.h"

#include <cstring>
#include <utility>

namespace {

using md5lanes::TState;

// One step, in each of G groups of lanes: a becomes b + ((a + K[I] + m[word] + f(b, c, d)) <<< s),
// where a, b, c, d are the state words x[0..3] turned I places. The sum without the mixing
// function does not wait for b, the step before's result, so it is added first. Each step
// waits for the one before, in every lane; the groups' steps are independent and fill each
// other's waits.
template <class V, size_t G, int I>
[[gnu::always_inline]] inline void step(typename V::Reg (&x)[4][G], const typename V::Reg (&m)[G][16])
{
    using md5lanes::detail::Shift;
    using md5lanes::detail::Sine;
    using md5lanes::detail::Word;
    constexpr int a = (4 - I % 4) % 4, b = (a + 1) % 4, c = (a + 2) % 4, d = (a + 3) % 4;
#pragma GCC unroll 4
    for (size_t g = 0; g < G; ++g) {
        typename V::Reg t = V::Add(V::Add(m[g][Word(I)], V::Splat(Sine[I])), x[a][g]);
        // Left to itself the compiler adds m and f first and a + K after, one addition more
        // after b; an empty asm makes t one value it cannot take apart.
        asm("" : "+v"(t));
        x[a][g] = V::Add(x[b][g], V::template Rotl<Shift[I]>(V::template AddMix<I / 16>(t, x[b][g], x[c][g], x[d][g])));
    }
}

template <class V, size_t G, int... I>
[[gnu::always_inline]] inline void allSteps(typename V::Reg (&x)[4][G], const typename V::Reg (&m)[G][16],
                                            std::integer_sequence<int, I...>)
{
    (step<V, G, I>(x, m), ...);
}

// Advances states[0..G * V::Lanes) over blocks 64-byte blocks each; lane i reads data[i]. The
// states stay in registers from the first block to the last.
template <class V, size_t G = 1>
void compressLanes(TState* states, const uint8_t* const* data, size_t blocks)
{
    using R = typename V::Reg;
    constexpr size_t L = V::Lanes;
    alignas(64) uint32_t words[4][G * L];
    for (size_t i = 0; i < G * L; ++i) {
        words[0][i] = states[i].a;
        words[1][i] = states[i].b;
        words[2][i] = states[i].c;
        words[3][i] = states[i].d;
    }
    R x[4][G];
    for (size_t k = 0; k < 4; ++k)
        for (size_t g = 0; g < G; ++g)
            x[k][g] = V::Load(words[k] + g * L);
    for (size_t n = 0; n < blocks; ++n) {
        R m[G][16];
#pragma GCC unroll 4
        for (size_t g = 0; g < G; ++g)
            V::LoadWords(data + g * L, 64 * n, m[g]);
        R before[4][G];
        std::memcpy(before, x, sizeof x);
        allSteps<V, G>(x, m, std::make_integer_sequence<int, 64>());
#pragma GCC unroll 16
        for (size_t k = 0; k < 4; ++k)
#pragma GCC unroll 4
            for (size_t g = 0; g < G; ++g)
                x[k][g] = V::Add(x[k][g], before[k][g]);
    }
    for (size_t k = 0; k < 4; ++k)
        for (size_t g = 0; g < G; ++g)
            V::Store(words[k] + g * L, x[k][g]);
    for (size_t i = 0; i < G * L; ++i)
        states[i] = { words[0][i], words[1][i], words[2][i], words[3][i] };
}

} // namespace
