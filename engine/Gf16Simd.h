// The byte-shuffle region kernel, written once over a vector type V and included by each
// processor-specific file (Gf16Ssse3.cpp, Gf16Avx2.cpp, Gf16Avx512.cpp), which supplies V and
// is compiled with that processor's options.
//
// Everything here is in an anonymous namespace on purpose: each including file must get its
// own copy, compiled for its own instruction set. Shared inline functions would let the linker
// keep one file's copy for all, and run AVX2 code on a processor that only has SSSE3.
//
// V provides: Reg (the vector type), Width (its bytes), Load/Store (unaligned), Broadcast16
// (sixteen bytes repeated across the register), Splat (one byte everywhere), Xor, And,
// Shr4 (each 16-bit lane shifted right by 4), Shuffle (per 128-bit lane: a[b[i] & 15], 0 where
// b[i] has its top bit), UnpackLo8/UnpackHi8, UnpackLo64/UnpackHi64 (per 128-bit lane).
#pragma once

#include "Gf16Kernels.h"

#include <cstring>

namespace {

using gf16::detail::BuildNibbleTables;
using gf16::detail::NibbleTables;

// A factor's eight tables, each repeated across a register: lo[0..3] then hi[0..3].
template <class V>
struct Tables {
    typename V::Reg t[8];

    explicit Tables(uint16_t factor)
    {
        NibbleTables n;
        BuildNibbleTables(factor, n);
        for (int j = 0; j < 4; ++j) {
            t[j] = V::Broadcast16(n.lo[j]);
            t[4 + j] = V::Broadcast16(n.hi[j]);
        }
    }
};

// A block is two registers of words, 2 * V::Width bytes. Its words are split into their low
// and high bytes (one register each), those into nibbles, which the shuffles look up.
template <class V>
struct Nibbles {
    typename V::Reg n[4]; // low byte's low and high nibble, high byte's low and high nibble

    static constexpr size_t Block = 2 * V::Width;

    explicit Nibbles(const uint8_t* src)
    {
        using R = typename V::Reg;
        // Within each 128-bit lane: the eight low bytes, then the eight high bytes.
        static constexpr uint8_t apart[16] = { 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15 };
        const R split = V::Broadcast16(apart);
        const R a = V::Shuffle(V::Load(src), split);
        const R b = V::Shuffle(V::Load(src + V::Width), split);
        // Lane by lane: a's eight words then b's eight, which UnpackLo8/Hi8 below restores.
        const R lo = V::UnpackLo64(a, b);
        const R hi = V::UnpackHi64(a, b);
        const R mask = V::Splat(0x0F);
        n[0] = V::And(lo, mask);
        n[1] = V::And(V::Shr4(lo), mask);
        n[2] = V::And(hi, mask);
        n[3] = V::And(V::Shr4(hi), mask);
    }

    // The block's product with the factor of t, added into (Add) or written to dst.
    template <bool Add>
    void apply(const typename V::Reg* t, uint8_t* dst) const
    {
        using R = typename V::Reg;
        const R pl = V::Xor(V::Xor(V::Shuffle(t[0], n[0]), V::Shuffle(t[1], n[1])),
                            V::Xor(V::Shuffle(t[2], n[2]), V::Shuffle(t[3], n[3])));
        const R ph = V::Xor(V::Xor(V::Shuffle(t[4], n[0]), V::Shuffle(t[5], n[1])),
                            V::Xor(V::Shuffle(t[6], n[2]), V::Shuffle(t[7], n[3])));
        R r0 = V::UnpackLo8(pl, ph);
        R r1 = V::UnpackHi8(pl, ph);
        if constexpr (Add) {
            r0 = V::Xor(r0, V::Load(dst));
            r1 = V::Xor(r1, V::Load(dst + V::Width));
        }
        V::Store(dst, r0);
        V::Store(dst + V::Width, r1);
    }
};

template <class V, bool Add>
void simdMul(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    constexpr size_t Block = Nibbles<V>::Block;
    const Tables<V> tables(factor);
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    size_t i = 0;
    for (; i + Block <= bytes; i += Block)
        Nibbles<V>(s + i).template apply<Add>(tables.t, d + i);
    // The last partial block goes through a zero-padded copy, by the same code.
    if (const size_t rest = bytes - i) {
        uint8_t sb[Block] = {}, db[Block] = {};
        std::memcpy(sb, s + i, rest);
        std::memcpy(db, d + i, rest);
        Nibbles<V>(sb).template apply<Add>(tables.t, db);
        std::memcpy(d + i, db, rest);
    }
}

template <class V>
void simdMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    constexpr size_t Block = Nibbles<V>::Block;
    // The destinations go in groups whose tables stay in the first-level cache, each group's
    // tables built once; within a group every source block is split into nibbles once and
    // then multiplied into each destination.
    constexpr size_t Group = 32;
    const auto* s = static_cast<const uint8_t*>(src);
    for (size_t first = 0; first < count;) {
        alignas(64) typename V::Reg tables[Group][8];
        uint8_t* d[Group];
        size_t used = 0;
        for (; first < count && used < Group; ++first) {
            if (factors[first] == 0)
                continue;
            const Tables<V> t(factors[first]);
            std::memcpy(tables[used], t.t, sizeof t.t);
            d[used++] = static_cast<uint8_t*>(dsts[first]);
        }
        size_t i = 0;
        for (; i + Block <= bytes; i += Block) {
            const Nibbles<V> n(s + i);
            for (size_t k = 0; k < used; ++k)
                n.template apply<true>(tables[k], d[k] + i);
        }
        if (const size_t rest = bytes - i) {
            uint8_t sb[Block] = {}, db[Block];
            std::memcpy(sb, s + i, rest);
            const Nibbles<V> n(sb);
            for (size_t k = 0; k < used; ++k) {
                std::memcpy(db, d[k] + i, rest);
                n.template apply<true>(tables[k], db);
                std::memcpy(d[k] + i, db, rest);
            }
        }
    }
}

} // namespace
