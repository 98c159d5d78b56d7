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

#include <utility>

namespace {

using md5lanes::TState;

// One step: a becomes b + ((a + K[I] + m[word] + f(b, c, d)) <<< s). The sum without the
// mixing function does not wait for b, the step before's result, so it is added first.
template <class V, int I>
[[gnu::always_inline]] inline void step(typename V::Reg& a, typename V::Reg b, typename V::Reg c, typename V::Reg d,
                                        const typename V::Reg* m)
{
    using md5lanes::detail::Shift;
    using md5lanes::detail::Sine;
    using md5lanes::detail::Word;
    typename V::Reg t = V::Add(V::Add(m[Word(I)], V::Splat(Sine[I])), a);
    // Left to itself the compiler adds m and f first and a + K after, one addition more
    // after b; an empty asm makes t one value it cannot take apart.
    asm("" : "+v"(t));
    a = V::Add(b, V::template Rotl<Shift[I]>(V::template AddMix<I / 16>(t, b, c, d)));
}

// Four steps, each with the state words turned one further.
template <class V, int I>
[[gnu::always_inline]] inline void fourSteps(typename V::Reg& a, typename V::Reg& b, typename V::Reg& c, typename V::Reg& d,
                                             const typename V::Reg* m)
{
    step<V, I>(a, b, c, d, m);
    step<V, I + 1>(d, a, b, c, m);
    step<V, I + 2>(c, d, a, b, m);
    step<V, I + 3>(b, c, d, a, m);
}

template <class V, int... Quads>
[[gnu::always_inline]] inline void allSteps(typename V::Reg& a, typename V::Reg& b, typename V::Reg& c, typename V::Reg& d,
                                            const typename V::Reg* m, std::integer_sequence<int, Quads...>)
{
    (fourSteps<V, 4 * Quads>(a, b, c, d, m), ...);
}

// Advances states[0..V::Lanes) over blocks 64-byte blocks each; lane i reads data[i]. The
// states stay in registers from the first block to the last.
template <class V>
void compressLanes(TState* states, const uint8_t* const* data, size_t blocks)
{
    using R = typename V::Reg;
    constexpr size_t L = V::Lanes;
    alignas(64) uint32_t words[4][L];
    for (size_t i = 0; i < L; ++i) {
        words[0][i] = states[i].a;
        words[1][i] = states[i].b;
        words[2][i] = states[i].c;
        words[3][i] = states[i].d;
    }
    R a = V::Load(words[0]), b = V::Load(words[1]), c = V::Load(words[2]), d = V::Load(words[3]);
    for (size_t n = 0; n < blocks; ++n) {
        R m[16];
        V::LoadWords(data, 64 * n, m);
        const R a0 = a, b0 = b, c0 = c, d0 = d;
        allSteps<V>(a, b, c, d, m, std::make_integer_sequence<int, 16>());
        a = V::Add(a, a0);
        b = V::Add(b, b0);
        c = V::Add(c, c0);
        d = V::Add(d, d0);
    }
    V::Store(words[0], a);
    V::Store(words[1], b);
    V::Store(words[2], c);
    V::Store(words[3], d);
    for (size_t i = 0; i < L; ++i)
        states[i] = { words[0][i], words[1][i], words[2][i], words[3][i] };
}

} // namespace
