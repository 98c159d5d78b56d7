// The region kernel on 512-bit registers with GFNI's affine byte transform: multiplying by a
// constant is linear over GF(2), so each output byte of a product is an 8x8 bit matrix applied
// to the word's low byte XOR another applied to its high byte; one instruction applies such a
// matrix to every byte of a register. Compiled with AVX-512 (F, BW, VBMI) and GFNI; called only
// when the processor and the system support all of them.
#include <immintrin.h>

#include "Gf16Kernels.h"
#include "Gf16Region.h"

// GCC 12 warns about the deliberately undefined register some AVX-512 intrinsics start from.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace {

// Byte selectors over two registers (index bit 6 picks the second): the even bytes of the pair,
// the odd ones, and back: words 0..31 and 32..63 from the low and high bytes.
struct Selector {
    alignas(64) uint8_t idx[64];
    template <class Pick>
    constexpr Selector(Pick pick) : idx {}
    {
        for (int i = 0; i < 64; ++i)
            idx[i] = uint8_t(pick(i));
    }
    __m512i get() const { return _mm512_load_si512(idx); }
};
constexpr Selector evenBytes { [](int i) { return 2 * i & 127; } };
constexpr Selector oddBytes { [](int i) { return (2 * i + 1) & 127; } };
constexpr Selector interleaveFirst { [](int i) { return (i & 1) * 64 + i / 2; } };
constexpr Selector interleaveSecond { [](int i) { return (i & 1) * 64 + 32 + i / 2; } };

struct AffineMethod {
    // A block is two registers: 64 words.
    static constexpr size_t Block = 128;

    // The factor as four 8x8 bit matrices, in the instruction's form: row i (the bits of the
    // input byte that make output bit i) in byte 7 - i of the 64-bit value.
    struct Tables {
        uint64_t lowFromLow, lowFromHigh, highFromLow, highFromHigh;

        void set(uint16_t factor)
        {
            // factor * x^j for each input bit j: column j of the 16x16 matrix.
            uint16_t column[16];
            uint32_t x = factor;
            for (int j = 0; j < 16; ++j) {
                column[j] = uint16_t(x);
                x <<= 1;
                if (x & 0x10000)
                    x ^= 0x1100B;
            }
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

    // A block's 64 words as their 64 low bytes and 64 high bytes, in order.
    struct Source {
        __m512i lo, hi;

        explicit Source(const uint8_t* src)
        {
            const __m512i a = _mm512_loadu_si512(src);
            const __m512i b = _mm512_loadu_si512(src + 64);
            lo = _mm512_permutex2var_epi8(a, evenBytes.get(), b);
            hi = _mm512_permutex2var_epi8(a, oddBytes.get(), b);
        }

        template <bool Add>
        void apply(const Tables& t, uint8_t* dst) const
        {
            const __m512i pl = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(lo, _mm512_set1_epi64(int64_t(t.lowFromLow)), 0),
                                                _mm512_gf2p8affine_epi64_epi8(hi, _mm512_set1_epi64(int64_t(t.lowFromHigh)), 0));
            const __m512i ph = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(lo, _mm512_set1_epi64(int64_t(t.highFromLow)), 0),
                                                _mm512_gf2p8affine_epi64_epi8(hi, _mm512_set1_epi64(int64_t(t.highFromHigh)), 0));
            __m512i r0 = _mm512_permutex2var_epi8(pl, interleaveFirst.get(), ph);
            __m512i r1 = _mm512_permutex2var_epi8(pl, interleaveSecond.get(), ph);
            if constexpr (Add) {
                r0 = _mm512_xor_si512(r0, _mm512_loadu_si512(dst));
                r1 = _mm512_xor_si512(r1, _mm512_loadu_si512(dst + 64));
            }
            _mm512_storeu_si512(dst, r0);
            _mm512_storeu_si512(dst + 64, r1);
        }
    };

};

} // namespace

namespace gf16::detail {

void GfniMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<AffineMethod, true>(factor, src, dst, bytes);
}

void GfniMulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<AffineMethod, false>(factor, src, dst, bytes);
}

void GfniMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    regionMulAddMulti<AffineMethod>(src, bytes, factors, dsts, count);
}

} // namespace gf16::detail
