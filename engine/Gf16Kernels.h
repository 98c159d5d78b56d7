// What the region kernels of Gf16.cpp and the processor-specific Gf16*.cpp files share.
// Not for use outside the GF(2^16) code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf16::detail {

// factor * x^j for j = 0..15: the products of the sixteen one-bit words, from which every other
// product is the XOR of those of its bits (column j of the factor's 16x16 bit matrix).
void BuildBitProducts(uint16_t factor, uint16_t products[16]);

// The product of a factor with any word, split by the word's four nibbles: nibble j of a word
// w (bits 4j..4j+3) contributes factor * (nibble << 4j), and w's product is the XOR of the four
// contributions. lo[j][n] and hi[j][n] are the low and high byte of factor * (n << 4j): sixteen
// bytes each, the size a byte shuffle looks up in.
struct NibbleTables {
    uint8_t lo[4][16];
    uint8_t hi[4][16];
};
void BuildNibbleTables(uint16_t factor, NibbleTables& t);

void PlainMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
void PlainMulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
void PlainMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);

#ifdef TALVO_GF16_X86
void Ssse3MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
void Ssse3MulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
void Ssse3MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);
void Avx2MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx2MulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx2MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);
void Avx512MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx512MulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx512MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);
void Avx2GfniMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx2GfniMulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx2GfniMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);
void Avx512GfniMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx512GfniMulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
void Avx512GfniMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);
#endif

} // namespace gf16::detail
