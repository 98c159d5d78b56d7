// The region kernel on 512-bit registers with GFNI's affine byte transform (Gf16Affine.h), the
// bytes split and rejoined with AVX-512 VBMI's two-register byte permute. Compiled with
// AVX-512 F, BW, VBMI and GFNI; called only when the processor and the system support them all.
#include <immintrin.h>

#include "Gf16Affine.h"
#include "Gf16Kernels.h"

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

struct Avx512Gfni {
    using Reg = __m512i;
    static constexpr size_t Width = 64;
    static Reg Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint8_t* p, Reg v) { _mm512_storeu_si512(p, v); }
    static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
    static Reg Affine(Reg x, uint64_t m) { return _mm512_gf2p8affine_epi64_epi8(x, _mm512_set1_epi64(int64_t(m)), 0); }
    static void Split(Reg a, Reg b, Reg& lo, Reg& hi)
    {
        lo = _mm512_permutex2var_epi8(a, evenBytes.get(), b);
        hi = _mm512_permutex2var_epi8(a, oddBytes.get(), b);
    }
    static void Join(Reg pl, Reg ph, Reg& r0, Reg& r1)
    {
        r0 = _mm512_permutex2var_epi8(pl, interleaveFirst.get(), ph);
        r1 = _mm512_permutex2var_epi8(pl, interleaveSecond.get(), ph);
    }
};

} // namespace

namespace gf16::detail {

void Avx512GfniMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<AffineMethod<Avx512Gfni>, true>(factor, src, dst, bytes);
}

void Avx512GfniMulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<AffineMethod<Avx512Gfni>, false>(factor, src, dst, bytes);
}

void Avx512GfniMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    regionMulAddMulti<AffineMethod<Avx512Gfni>>(src, bytes, factors, dsts, count);
}

} // namespace gf16::detail
