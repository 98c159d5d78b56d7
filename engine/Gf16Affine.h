// The affine-transform method for the loops of Gf16Region.h, over a vector type V, for the
// kernels built on GFNI (Gf16Avx2Gfni.cpp, Gf16Avx512Gfni.cpp). In an anonymous namespace, like
// Gf16Region.h, for the same reason.
//
// Multiplying by a constant is linear over GF(2): a 16x16 bit matrix, whose column j is the
// factor times x^j. Split by bytes it is four 8x8 matrices, so the low byte of a product is one
// matrix applied to the word's low byte XOR another applied to its high byte, and likewise the
// high byte. GF2P8AFFINEQB applies one 8x8 matrix to every byte of a register.
//
// V provides: Reg, Width (bytes), Load/Store (unaligned), Xor, Affine(x, m) (the matrix m,
// in the instruction's 64-bit form, applied to each byte of x), Split(a, b, lo, hi) (the low
// bytes and the high bytes of the words of a then b, in an order Join undoes) and
// Join(pl, ph, r0, r1).
#pragma once

#include "Gf16Kernels.h"
#include "Gf16Region.h"

namespace {

template <class V>
struct AffineMethod {
    using Reg = typename V::Reg;
    // A block is two registers of words.
    static constexpr size_t Block = 2 * V::Width;

    // The factor's four 8x8 matrices. In the instruction's form, row i (the bits of the input
    // byte whose parity is output bit i) is byte 7 - i of the 64-bit value.
    struct Tables {
        uint64_t lowFromLow, lowFromHigh, highFromLow, highFromHigh;

        void set(uint16_t factor)
        {
            uint16_t column[16];
            gf16::detail::BuildBitProducts(factor, column);
            auto matrix = [&column](int outShift, int inBase) {
                uint64_t m = 0;
                for (int i = 0; i < 8; ++i) {
                    uint64_t row = 0;
                    for (int j = 0; j < 8; ++j)
                        row |= uint64_t(column[inBase + j] >> (outShift + i) & 1) << j;
                    m |= row << (8 * (7 - i));
                }
                return m;
            };
            lowFromLow = matrix(0, 0);
            lowFromHigh = matrix(0, 8);
            highFromLow = matrix(8, 0);
            highFromHigh = matrix(8, 8);
        }
    };

    // A block's words as their low bytes and their high bytes.
    struct Source {
        Reg lo, hi;

        Source() = default;
        explicit Source(const uint8_t* src) { V::Split(V::Load(src), V::Load(src + V::Width), lo, hi); }

        template <bool Add>
        void apply(const Tables& t, uint8_t* dst) const
        {
            const Reg pl = V::Xor(V::Affine(lo, t.lowFromLow), V::Affine(hi, t.lowFromHigh));
            const Reg ph = V::Xor(V::Affine(lo, t.highFromLow), V::Affine(hi, t.highFromHigh));
            Reg r0, r1;
            V::Join(pl, ph, r0, r1);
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
