// The region kernel on 512-bit registers with AVX-512BW's byte shuffle. Compiled with
// -mavx512f -mavx512bw; called only when the processor and the system support both.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined register its AVX-512 unpack intrinsics start from.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "Gf16Simd.h"

namespace {

struct Avx512 {
    using Reg = __m512i;
    static constexpr size_t Width = 64;
    static Reg Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint8_t* p, Reg v) { _mm512_storeu_si512(p, v); }
    static Reg Broadcast16(const uint8_t* p)
    {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Reg Splat(uint8_t b) { return _mm512_set1_epi8(char(b)); }
    static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
    static Reg And(Reg a, Reg b) { return _mm512_and_si512(a, b); }
    static Reg Shr4(Reg a) { return _mm512_srli_epi16(a, 4); }
    static Reg Shuffle(Reg table, Reg index) { return _mm512_shuffle_epi8(table, index); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm512_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm512_unpackhi_epi8(a, b); }
    static Reg UnpackLo64(Reg a, Reg b) { return _mm512_unpacklo_epi64(a, b); }
    static Reg UnpackHi64(Reg a, Reg b) { return _mm512_unpackhi_epi64(a, b); }
};

} // namespace

namespace gf16::detail {

void Avx512MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<ShuffleMethod<Avx512>, true>(factor, src, dst, bytes);
}

void Avx512MulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<ShuffleMethod<Avx512>, false>(factor, src, dst, bytes);
}

void Avx512MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    regionMulAddMulti<ShuffleMethod<Avx512>>(src, bytes, factors, dsts, count);
}

} // namespace gf16::detail
