// The region kernel on 256-bit registers with AVX2's byte shuffle. Compiled with -mavx2;
// called only when the processor has it.
#include <immintrin.h>

#include "Gf16Simd.h"

namespace {

// The shuffle and unpacks work on each 128-bit lane separately, yet word order survives: with
// words 0..15 in the first register and 16..31 in the second, UnpackLo64 gathers the low bytes of
// words 0..7, 16..23 | 8..15, 24..31, and UnpackLo8 turns that back into words 0..15.
struct Avx2 {
    using Reg = __m256i;
    static constexpr size_t Width = 32;
    static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg Broadcast16(const uint8_t* p)
    {
        // The byte shuffle looks up only within its own 128-bit lane, so both lanes need the
        // table.
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Reg Splat(uint8_t b) { return _mm256_set1_epi8(char(b)); }
    static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg Shr4(Reg a) { return _mm256_srli_epi16(a, 4); }
    static Reg Shuffle(Reg table, Reg index) { return _mm256_shuffle_epi8(table, index); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    static Reg UnpackLo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
    static Reg UnpackHi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
};

} // namespace

namespace gf16::detail {

void Avx2MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<ShuffleMethod<Avx2>, true>(factor, src, dst, bytes);
}

void Avx2MulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    // The padded tail copy writes back only the bytes left over: 70 bytes make one 64-byte block
    // and a tail of 6.
    regionMul<ShuffleMethod<Avx2>, false>(factor, src, dst, bytes);
}

void Avx2MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    regionMulAddMulti<ShuffleMethod<Avx2>>(src, bytes, factors, dsts, count);
}

} // namespace gf16::detail
