// The region kernel on 128-bit registers with SSSE3's byte shuffle. Compiled with -mssse3;
// called only when the processor has it.
#include <tmmintrin.h>

#include "Gf16Simd.h"

namespace {

struct Sse {
    using Reg = __m128i;
    static constexpr size_t Width = 16;
    static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // One register is just sixteen bytes, so the table fills it without repeating.
    static Reg Broadcast16(const uint8_t* p) { return Load(p); }
    static Reg Splat(uint8_t b) { return _mm_set1_epi8(char(b)); }
    static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    // Shifting 16-bit lanes pulls the high byte's low nibble into the low byte, so the result must
    // be masked with 0x0F: 0xAB12 becomes 0x0AB1, whose low byte 0xB1 masks to 1, the high nibble
    // of 0x12.
    static Reg Shr4(Reg a) { return _mm_srli_epi16(a, 4); }
    static Reg Shuffle(Reg table, Reg index) { return _mm_shuffle_epi8(table, index); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static Reg UnpackLo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
    static Reg UnpackHi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
};

} // namespace

namespace gf16::detail {

void Ssse3MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    // dst is read as well as written, so it must hold valid data beforehand.
    regionMul<ShuffleMethod<Sse>, true>(factor, src, dst, bytes);
}

void Ssse3MulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    regionMul<ShuffleMethod<Sse>, false>(factor, src, dst, bytes);
}

void Ssse3MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    // Zero factors are skipped, leaving their destinations untouched; the others share each
    // prepared span of up to 128 blocks of 32 bytes.
    regionMulAddMulti<ShuffleMethod<Sse>>(src, bytes, factors, dsts, count);
}

} // namespace gf16::detail
