// The byte-shuffle method for the loops of Gf16Region.h, written once over a vector type V and
// included by each processor-specific file (Gf16Ssse3.cpp, Gf16Avx2.cpp, Gf16Avx512.cpp), which
// supplies V and is compiled with that processor's options. In an anonymous namespace, like
// Gf16Region.h, for the same reason.
//
// V provides: Reg (the vector type), Width (its bytes), Load/Store (unaligned), Broadcast16
// (sixteen bytes repeated across the register), Splat (one byte everywhere), Xor, And,
// Shr4 (each 16-bit lane shifted right by 4), Shuffle (per 128-bit lane: a[b[i] & 15], 0 where
// b[i] has its top bit), UnpackLo8/UnpackHi8, UnpackLo64/UnpackHi64 (per 128-bit lane).
#pragma once

#include "Gf16Kernels.h"
#include "Gf16Region.h"

namespace {

template <class V>
struct ShuffleMethod {
    using Reg = typename V::Reg;
    // A block is two registers of words.
    static constexpr size_t Block = 2 * V::Width;

    // A factor's eight nibble tables, each repeated across a register: lo[0..3] then hi[0..3].
    struct Tables {
        Reg t[8];

        void set(uint16_t factor)
        {
            gf16::detail::NibbleTables n;
            gf16::detail::BuildNibbleTables(factor, n);
            for (int j = 0; j < 4; ++j) {
                t[j] = V::Broadcast16(n.lo[j]);
                t[4 + j] = V::Broadcast16(n.hi[j]);
            }
        }
    };

    // A block's words split into their low and high bytes (one register each), those into
    // the nibbles the shuffles look up.
    struct Source {
        Reg n[4]; // low byte's low and high nibble, high byte's low and high nibble

        Source() = default;
        explicit Source(const uint8_t* src)
        {
            // Within each 128-bit lane: the eight low bytes, then the eight high bytes.
            static constexpr uint8_t apart[16] = { 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15 };
            const Reg split = V::Broadcast16(apart);
            const Reg a = V::Shuffle(V::Load(src), split);
            const Reg b = V::Shuffle(V::Load(src + V::Width), split);
            // Lane by lane: a's eight words then b's eight, which UnpackLo8/Hi8 below restores.
            const Reg lo = V::UnpackLo64(a, b);
            const Reg hi = V::UnpackHi64(a, b);
            const Reg mask = V::Splat(0x0F);
            n[0] = V::And(lo, mask);
            n[1] = V::And(V::Shr4(lo), mask);
            n[2] = V::And(hi, mask);
            n[3] = V::And(V::Shr4(hi), mask);
        }

        template <bool Add>
        void apply(const Tables& tables, uint8_t* dst) const
        {
            const Reg* t = tables.t;
            const Reg pl = V::Xor(V::Xor(V::Shuffle(t[0], n[0]), V::Shuffle(t[1], n[1])),
                                  V::Xor(V::Shuffle(t[2], n[2]), V::Shuffle(t[3], n[3])));
            const Reg ph = V::Xor(V::Xor(V::Shuffle(t[4], n[0]), V::Shuffle(t[5], n[1])),
                                  V::Xor(V::Shuffle(t[6], n[2]), V::Shuffle(t[7], n[3])));
            Reg r0 = V::UnpackLo8(pl, ph);
            Reg r1 = V::UnpackHi8(pl, ph);
            if constexpr (Add) {
                r0 = V::Xor(r0, V::Load(dst));
                r1 = V::Xor(r1, V::Load(dst + V::Width));
            }
            V::Store(dst, r0);
            V::Store(dst + V::Width, r1);
        }
    };
};

} // namespace
