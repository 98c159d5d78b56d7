// MD5 of sixteen messages at once on 512-bit registers: the mixing functions are one vpternlogd
// each and the rotations one vprold. Compiled with -mavx512f; called only when the processor
// and the system support it.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined register its AVX-512 unpack intrinsics start from.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "Md5LanesSimd.h"

namespace {

// The vpternlogd immediate of a function of three bits: its value at every combination of
// the operands' bits, as the instruction indexes them (first operand the highest bit).
template <class F>
consteval int truthTable(F f)
{
    return f(0xF0, 0xCC, 0xAA) & 0xFF;
}

struct Avx512 {
    using Reg = __m512i;
    static constexpr size_t Lanes = 16;
    static Reg Load(const uint32_t* p) { return _mm512_load_si512(p); }
    static void Store(uint32_t* p, Reg v) { _mm512_store_si512(p, v); }
    static Reg Splat(uint32_t x) { return _mm512_set1_epi32(int(x)); }
    static Reg Add(Reg a, Reg b) { return _mm512_add_epi32(a, b); }
    template <int S>
    static Reg Rotl(Reg a) { return _mm512_rol_epi32(a, S); }

    template <int Round>
    static Reg AddMix(Reg t, Reg b, Reg c, Reg d)
    {
        constexpr int table = Round == 0 ? truthTable([](int x, int y, int z) { return (x & y) | (~x & z); })
            : Round == 1                 ? truthTable([](int x, int y, int z) { return (x & z) | (y & ~z); })
            : Round == 2                 ? truthTable([](int x, int y, int z) { return x ^ y ^ z; })
                                         : truthTable([](int x, int y, int z) { return y ^ (x | ~z); });
        return Add(t, _mm512_ternarylogic_epi32(b, c, d, table));
    }

    // Sixteen rows of sixteen words, one row per lane, turned into sixteen columns: first the
    // words of pairs of rows interleaved, then of groups of four, which leaves each 128-bit
    // quarter of a register holding one word of four rows; the quarters are then gathered so
    // that each register holds one word of all sixteen.
    static void LoadWords(const uint8_t* const* data, size_t offset, Reg* m)
    {
        Reg r[16];
        #pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            r[i] = _mm512_loadu_si512(data[i] + offset);
        Reg t[16];
        #pragma GCC unroll 16
        for (int j = 0; j < 8; ++j) {
            t[2 * j] = _mm512_unpacklo_epi32(r[2 * j], r[2 * j + 1]);
            t[2 * j + 1] = _mm512_unpackhi_epi32(r[2 * j], r[2 * j + 1]);
        }
        // u[4 * q + j]: in quarter k, word 4k + q of rows 4j .. 4j + 3.
        Reg u[16];
        #pragma GCC unroll 16
        for (int j = 0; j < 4; ++j) {
            u[j] = _mm512_unpacklo_epi64(t[4 * j], t[4 * j + 2]);
            u[4 + j] = _mm512_unpackhi_epi64(t[4 * j], t[4 * j + 2]);
            u[8 + j] = _mm512_unpacklo_epi64(t[4 * j + 1], t[4 * j + 3]);
            u[12 + j] = _mm512_unpackhi_epi64(t[4 * j + 1], t[4 * j + 3]);
        }
        // For each q, the 4 x 4 transpose of quarters: m[4k + q] holds quarter k of u[4q + j]
        // as its quarter j.
        #pragma GCC unroll 16
        for (int q = 0; q < 4; ++q) {
            const Reg* v = u + 4 * q;
            const Reg lo01 = _mm512_shuffle_i32x4(v[0], v[1], 0x44); // v0.0 v0.1 v1.0 v1.1
            const Reg hi01 = _mm512_shuffle_i32x4(v[0], v[1], 0xEE); // v0.2 v0.3 v1.2 v1.3
            const Reg lo23 = _mm512_shuffle_i32x4(v[2], v[3], 0x44);
            const Reg hi23 = _mm512_shuffle_i32x4(v[2], v[3], 0xEE);
            m[q] = _mm512_shuffle_i32x4(lo01, lo23, 0x88); // quarter 0 of each
            m[4 + q] = _mm512_shuffle_i32x4(lo01, lo23, 0xDD); // quarter 1
            m[8 + q] = _mm512_shuffle_i32x4(hi01, hi23, 0x88); // quarter 2
            m[12 + q] = _mm512_shuffle_i32x4(hi01, hi23, 0xDD); // quarter 3
        }
    }
};

} // namespace

namespace md5lanes::detail {

void Avx512Compress(TState* states, const uint8_t* const* data, size_t blocks)
{
    compressLanes<Avx512>(states, data, blocks);
}

void Avx512CompressGroups(TState* states, const uint8_t* const* data, size_t blocks)
{
    compressLanes<Avx512, Avx512Groups>(states, data, blocks);
}

} // namespace md5lanes::detail
