// MD5 of eight messages at once on 256-bit registers. Compiled with -mavx2; called only when
// the processor has it.
#include <immintrin.h>

#include "Md5LanesSimd.h"

namespace {

struct Avx2 {
    using Reg = __m256i;
    static constexpr size_t Lanes = 8;
    static Reg Load(const uint32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, Reg v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg Splat(uint32_t x) { return _mm256_set1_epi32(int(x)); }
    static Reg Add(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    template <int S>
    static Reg Rotl(Reg a) { return _mm256_or_si256(_mm256_slli_epi32(a, S), _mm256_srli_epi32(a, 32 - S)); }

    // b is the word the step before has just made: the forms below put as little as they can
    // after it.
    template <int Round>
    static Reg AddMix(Reg t, Reg b, Reg c, Reg d)
    {
        if constexpr (Round == 0) // F = (b & c) | (~b & d) = d ^ (b & (c ^ d))
            return Add(t, _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))));
        else if constexpr (Round == 1) // G = (b & d) | (c & ~d): two parts without common bits
            return Add(Add(t, _mm256_andnot_si256(d, c)), _mm256_and_si256(b, d));
        else if constexpr (Round == 2) // H = b ^ c ^ d
            return Add(t, _mm256_xor_si256(b, _mm256_xor_si256(c, d)));
        else // I = c ^ (b | ~d)
            return Add(t, _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1)))));
    }

    // Each half of the eight 64-byte rows, one row per lane, is an 8 x 8 transpose: the words
    // of pairs of rows interleaved, then of groups of four, which leaves each 128-bit half of a
    // register holding one word of four rows; the halves are then paired so that each register
    // holds one word of all eight.
    static void LoadWords(const uint8_t* const* data, size_t offset, Reg* m)
    {
        #pragma GCC unroll 16
        for (int h = 0; h < 2; ++h) {
            Reg r[8];
            #pragma GCC unroll 16
            for (int i = 0; i < 8; ++i)
                r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data[i] + offset + 32 * h));
            Reg t[8];
            #pragma GCC unroll 16
            for (int j = 0; j < 4; ++j) {
                t[2 * j] = _mm256_unpacklo_epi32(r[2 * j], r[2 * j + 1]);
                t[2 * j + 1] = _mm256_unpackhi_epi32(r[2 * j], r[2 * j + 1]);
            }
            // u[2 * q + j]: in half k, word 8h + 4k + q of rows 4j .. 4j + 3.
            Reg u[8];
            #pragma GCC unroll 16
            for (int j = 0; j < 2; ++j) {
                u[j] = _mm256_unpacklo_epi64(t[4 * j], t[4 * j + 2]);
                u[2 + j] = _mm256_unpackhi_epi64(t[4 * j], t[4 * j + 2]);
                u[4 + j] = _mm256_unpacklo_epi64(t[4 * j + 1], t[4 * j + 3]);
                u[6 + j] = _mm256_unpackhi_epi64(t[4 * j + 1], t[4 * j + 3]);
            }
            #pragma GCC unroll 16
            for (int q = 0; q < 4; ++q) {
                m[8 * h + q] = _mm256_permute2x128_si256(u[2 * q], u[2 * q + 1], 0x20);
                m[8 * h + 4 + q] = _mm256_permute2x128_si256(u[2 * q], u[2 * q + 1], 0x31);
            }
        }
    }
};

} // namespace

namespace md5lanes::detail {

void Avx2Compress(TState* states, const uint8_t* const* data, size_t blocks)
{
    compressLanes<Avx2>(states, data, blocks);
}

void Avx2CompressGroups(TState* states, const uint8_t* const* data, size_t blocks)
{
    compressLanes<Avx2, Avx2Groups>(states, data, blocks);
}

} // namespace md5lanes::detail
