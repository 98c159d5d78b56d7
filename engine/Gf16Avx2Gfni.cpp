// The region kernel on 256-bit registers with GFNI's affine byte transform (Gf16Affine.h), for
// processors with GFNI but without AVX-512. Compiled with -mavx2 -mgfni; called only when the
// processor has both.
#include <immintrin.h>

#include "Gf16Affine.h"
#include "Gf16Kernels.h"

namespace {

struct Avx2Gfni {
    using Reg = __m256i;
    static constexpr size_t Width = 32;
    static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static Reg Affine(Reg x, uint64_t m) { return _mm256_gf2p8affine_epi64_epi8(x, _mm256_set1_epi64x(int64_t(m)), 0); }
    // Within each 128-bit lane: the eight low bytes then the eight high bytes of a's words and
    // of b's, gathered lane by lane; Join's byte unpacks restore the words' order.
    static void Split(Reg a, Reg b, Reg& lo, Reg& hi)
    {
        const Reg apart = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                           0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        a = _mm256_shuffle_epi8(a, apart);
        b = _mm256_shuffle_epi8(b, apart);
        lo = _mm256_unpacklo_epi64(a, b);
        hi = _mm256_unpackhi_epi64(a, b);
    }
    static void Join(Reg pl, Reg ph, Reg& r0, Reg& r1)
    {
        r0 = _mm256_unpacklo_epi8(pl, ph);
        r1 = _mm256_unpackhi_epi8(pl, ph);
    }
};

} // namespace

namespace gf16::detail {

void Avx2GfniMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<AffineMethod<Avx2Gfni>, true>(factor, src, dst, bytes);
}

void Avx2GfniMulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<AffineMethod<Avx2Gfni>, false>(factor, src, dst, bytes);
}

void Avx2GfniMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    regionMulAddMulti<AffineMethod<Avx2Gfni>>(src, bytes, factors, dsts, count);
}

} // namespace gf16::detail
