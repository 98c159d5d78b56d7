/*
 * Computes CRC-32 values and joins them. The join is polynomial arithmetic shared by all builds,
 * while the update comes from ISA-L, else zlib, else the tables built here, as the preprocessor
 * decides. Each variant takes and returns the finished CRC, final inversion included, so a result
 * can serve as the next starting value or go straight into Crc32Combine.
 */
#include "Checksum.h"

#if defined(TALVO_HAVE_ISAL)
#include <isa-l/crc.h>
#elif defined(TALVO_HAVE_ZLIB)
#include <zlib.h>
#else
#include <array>
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;   // reflected: bit 31 stands for x^0

// a times b modulo the polynomial, both as reflected remainders.
uint32_t multiplyModP(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if (a & bit)
            product ^= b;
        // Multiplies b by x. Bit 0 stands for x^31, so a set bit shifted out has become x^32 and
        // is reduced by the polynomial.
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * count) modulo the polynomial, by squaring.
uint32_t powerOfXForBytes(uint64_t count)
{
    uint32_t result = 1u << 31;      // x^0
    uint32_t square = 1u << 23;      // x^8
    while (count != 0) {
        // For count 5 (binary 101) this takes x^8 and then x^32, giving x^40. A count of 0 leaves
        // x^0, which is 1.
        if (count & 1)
            result = multiplyModP(result, square);
        square = multiplyModP(square, square);
        count >>= 1;
    }
    return result;
}

} // namespace

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB)
{
    // Appending lengthB bytes multiplies A's remainder by x^(8 * lengthB). The inversions in the
    // finished CRCs cancel out in the xor. An empty B (length 0, CRC 0) gives crcA back.
    return multiplyModP(powerOfXForBytes(lengthB), crcA) ^ crcB;
}

#if defined(TALVO_HAVE_ISAL)

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t count)
{
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(bytes), count);
}

const char* Crc32Implementation()
{
    return "ISA-L";
}

#elif defined(TALVO_HAVE_ZLIB)

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t count)
{
    const auto* at = static_cast<const Bytef*>(bytes);
    while (count > 0) {
        // The cap keeps the cast to uInt from cutting off high bits of a 64-bit count.
        const auto part = static_cast<uInt>(count > (1u << 30) ? (1u << 30) : count);
        crc = static_cast<uint32_t>(crc32_z(crc, at, part));
        at += part;
        count -= part;
    }
    return crc;
}

const char* Crc32Implementation()
{
    return "zlib";
}

#else

namespace {

// Slicing by eight: eight table lookups per eight bytes.
struct Tables {
    std::array<std::array<uint32_t, 256>, 8> t {};
    Tables()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // t[k][n] is the remainder of byte n followed by k zero bytes. It needs row k - 1 and the
        // whole of t[0], so t[0] is filled in a loop of its own first.
        for (uint32_t n = 0; n < 256; ++n)
            for (int k = 1; k < 8; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t count)
{
    const auto& t = tables().t;
    const auto* at = static_cast<const unsigned char*>(bytes);
    // Undoes the final inversion of the previous call; a fresh 0 becomes the all-ones start value.
    uint32_t c = ~crc;
    while (count >= 8) {
        // Putting the bytes together by hand gives the same value on either byte order and needs
        // no alignment.
        const uint32_t low = c ^ (uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
        // The first byte has seven more behind it, so it uses t[7]; the last has none and uses
        // t[0].
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24]
            ^ t[3][at[4]] ^ t[2][at[5]] ^ t[1][at[6]] ^ t[0][at[7]];
        at += 8;
        count -= 8;
    }
    while (count-- > 0)
        c = t[0][(c ^ *at++) & 0xFF] ^ (c >> 8);
    return ~c;
}

const char* Crc32Implementation()
{
    return "table";
}

#endif
