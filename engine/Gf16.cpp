/*
 * Multiplies and divides 16-bit field elements by adding and subtracting logarithms looked up in
 * one lazily built table set, and multiplies whole buffers by a constant through a table of
 * interchangeable kernels. The portable kernel here falls back on the single-value Mul for short
 * regions and builds byte tables for longer ones. The kernel is picked once, from the environment
 * or from what the processor supports, and stays fixed for the life of the process. Matrix
 * inversion sits on top and does its row operations through the same region functions on
 * little-endian hosts.
 */
#include "Gf16.h"
#include "Gf16Kernels.h"

#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gf16 {

namespace {

// The logarithm and exponent tables and the input constants' exponents, built at first use
// (a function-local static, so the first use from several threads at once is safe).
struct Field {
    uint16_t log[65536]; // log[0] is unused
    // Two periods of 2^n, so a sum of two logarithms needs no reduction.
    uint16_t exp[2 * GroupOrder];
    uint16_t inputLog[InputConstantCount];

    // Steps x through 2^0 to 2^65534 by doubling, filling both tables in one pass. When bit 16
    // appears the polynomial is XORed in, so 0x8000 doubles to 0x100B, which is exp[16].
    Field()
    {
        uint32_t x = 1;
        for (uint32_t n = 0; n < GroupOrder; ++n) {
            exp[n] = exp[n + GroupOrder] = uint16_t(x);
            log[x] = uint16_t(n);
            x <<= 1;
            if (x & 0x10000)
                x ^= Polynomial;
        }
        // The loop never produces x = 0, so this entry needs its own value; Log(0) returns it when
        // asserts are compiled out.
        log[0] = 0;
        uint32_t count = 0;
        for (uint32_t n = 1; n < GroupOrder && count < InputConstantCount; ++n)
            if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0)
                inputLog[count++] = uint16_t(n);
        assert(count == InputConstantCount);
    }
};

const Field& field()
{
    static const Field f;
    return f;
}

} // namespace

uint16_t Mul(uint16_t a, uint16_t b)
{
    // Zero has no logarithm, and log[0] holds 0, so without this test a zero operand would act as
    // 1.
    if (a == 0 || b == 0)
        return 0;
    const Field& f = field();
    return f.exp[f.log[a] + f.log[b]];
}

uint16_t Div(uint16_t a, uint16_t b)
{
    assert(b != 0);
    if (a == 0 || b == 0)
        return 0;
    const Field& f = field();
    // Adding GroupOrder keeps the index positive: it runs from 1 to 131069, the last entry of exp.
    return f.exp[f.log[a] + GroupOrder - f.log[b]];
}

uint16_t Inv(uint16_t a)
{
    return Div(1, a);
}

uint16_t Pow(uint16_t a, uint32_t e)
{
    if (e == 0)
        return 1;
    if (a == 0)
        return 0;
    // The product is taken in 64 bits because a logarithm up to 65534 times a 32-bit e can
    // overflow 32.
    return Exp(uint32_t(uint64_t(field().log[a]) * e % GroupOrder));
}

uint16_t Exp(uint32_t log)
{
    return field().exp[log % GroupOrder];
}

uint32_t Log(uint16_t a)
{
    assert(a != 0);
    return field().log[a];
}

uint32_t InputLog(uint32_t index)
{
    assert(index < InputConstantCount);
    return index < InputConstantCount ? field().inputLog[index] : 0;
}

// Raising a power of 2 to an exponent multiplies the logarithms. Input 2 has logarithm 4, so at
// exponent 3 its factor is 2^12 = 0x1000; at exponent 0 every input gets 1.
uint16_t Coefficient(uint32_t inputIndex, uint32_t exponent)
{
    return Exp(uint32_t(uint64_t(InputLog(inputIndex)) * exponent % GroupOrder));
}

// ----- Region kernels -----------------------------------------------------------------------

namespace detail {

namespace {

// The plain kernel's tables: the products of factor with every low byte and every high byte.
struct ByteTables {
    uint16_t lo[256];
    uint16_t hi[256];

    // Multiplication distributes over XOR, so a product is the XOR of its bits' products. Each
    // entry extends the one with its lowest set bit removed, which is smaller and already filled:
    // lo[6] = lo[4] ^ p[1].
    explicit ByteTables(uint16_t factor)
    {
        uint16_t p[16];
        BuildBitProducts(factor, p);
        lo[0] = hi[0] = 0;
        for (unsigned b = 1; b < 256; ++b) {
            const int low = std::countr_zero(b);
            lo[b] = lo[b & (b - 1)] ^ p[low];
            hi[b] = hi[b & (b - 1)] ^ p[low + 8];
        }
    }
    uint16_t operator()(const uint8_t* w) const { return lo[w[0]] ^ hi[w[1]]; }
};

// Below this many bytes, building ByteTables costs more than multiplying through logarithms.
constexpr size_t TableThreshold = 256;

template <bool Add, class Product>
void plainRegion(const uint8_t* s, uint8_t* d, size_t bytes, const Product& product)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        // Both bytes of the word are read before either is written, so src and dst may be the same
        // region.
        const uint16_t r = product(s + i);
        d[i] = uint8_t(Add ? d[i] ^ r : r);
        d[i + 1] = uint8_t(Add ? d[i + 1] ^ (r >> 8) : r >> 8);
    }
}

template <bool Add>
void plainMul(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    if (bytes < TableThreshold)
        plainRegion<Add>(s, d, bytes, [factor](const uint8_t* w) { return Mul(factor, uint16_t(w[0] | w[1] << 8)); });
    else
        plainRegion<Add>(s, d, bytes, ByteTables(factor));
}

} // namespace

// Sets products[j] to factor * 2^j by repeated doubling: factor 0x8000 gives 0x8000, 0x100B,
// 0x2016 and so on.
void BuildBitProducts(uint16_t factor, uint16_t products[16])
{
    uint32_t x = factor;
    for (int j = 0; j < 16; ++j) {
        products[j] = uint16_t(x);
        x <<= 1;
        if (x & 0x10000)
            x ^= Polynomial;
    }
}

// Table j covers bits 4j to 4j + 3 of a word, with each 16-bit product split into its low byte in
// lo and high byte in hi. For j = 1, entry 5 is p[4] ^ p[6].
void BuildNibbleTables(uint16_t factor, NibbleTables& t)
{
    uint16_t p[16];
    BuildBitProducts(factor, p);
    for (int j = 0; j < 4; ++j) {
        t.lo[j][0] = t.hi[j][0] = 0;
        for (unsigned n = 1; n < 16; ++n) {
            const int low = std::countr_zero(n);
            const uint16_t v = uint16_t(t.lo[j][n & (n - 1)] | t.hi[j][n & (n - 1)] << 8) ^ p[4 * j + low];
            t.lo[j][n] = uint8_t(v);
            t.hi[j][n] = uint8_t(v >> 8);
        }
    }
}

void PlainMulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    plainMul<true>(factor, src, dst, bytes);
}

void PlainMulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    plainMul<false>(factor, src, dst, bytes);
}

// Makes one full pass over src per destination. A zero factor would add nothing, so its
// destination is skipped.
void PlainMulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        if (factors[k] != 0)
            plainMul<true>(factors[k], src, dsts[k], bytes);
}

} // namespace detail

namespace {

#ifdef TALVO_GF16_X86
bool cpuSupports(std::string_view feature)
{
    // __builtin_cpu_supports wants a literal; it also checks that the system saves the
    // vector registers the feature uses.
    if (feature == "ssse3")
        return __builtin_cpu_supports("ssse3");
    if (feature == "avx2")
        return __builtin_cpu_supports("avx2");
    if (feature == "avx512bw")
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (feature == "avx2gfni")
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
    if (feature == "avx512gfni")
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
    return false;
}
#endif

const std::vector<Kernel>& kernelList()
{
    // The order matters: chooseKernel takes the last supported entry, and plain, always supported,
    // is the fallback at the front. ActiveKernel hands out references into this vector, so it must
    // not change once built.
    static const std::vector<Kernel> list = [] {
        using namespace detail;
        std::vector<Kernel> k;
        k.push_back({ "plain", true, PlainMulAdd, PlainMulSet, PlainMulAddMulti });
#ifdef TALVO_GF16_X86
        k.push_back({ "ssse3", cpuSupports("ssse3"), Ssse3MulAdd, Ssse3MulSet, Ssse3MulAddMulti });
        k.push_back({ "avx2", cpuSupports("avx2"), Avx2MulAdd, Avx2MulSet, Avx2MulAddMulti });
        k.push_back({ "avx2gfni", cpuSupports("avx2gfni"), Avx2GfniMulAdd, Avx2GfniMulSet, Avx2GfniMulAddMulti });
        k.push_back({ "avx512bw", cpuSupports("avx512bw"), Avx512MulAdd, Avx512MulSet, Avx512MulAddMulti });
        k.push_back({ "avx512gfni", cpuSupports("avx512gfni"), Avx512GfniMulAdd, Avx512GfniMulSet, Avx512GfniMulAddMulti });
#endif
        return k;
    }();
    return list;
}

const Kernel& chooseKernel()
{
    const auto list = Kernels();
    // An empty variable counts as unset.
    if (const char* forced = std::getenv("TALVO_GF16_KERNEL"); forced && *forced) {
        for (const Kernel& k : list)
            if (std::string_view(forced) == k.name) {
                if (k.supported)
                    return k;
                std::fprintf(stderr, "TALVO_GF16_KERNEL=%s: this processor cannot run that kernel\n", forced);
                std::abort();
            }
        std::fprintf(stderr, "TALVO_GF16_KERNEL=%s: no such kernel; this build has", forced);
        for (const Kernel& k : list)
            std::fprintf(stderr, " %s", k.name);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].supported)
            return list[i];
    return list[0];
}

void xorInto(const void* src, void* dst, size_t bytes)
{
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    size_t i = 0;
    // XOR carries nothing between bytes, so eight can be done at once in either byte order; memcpy
    // makes the unaligned access legal. For 20 bytes this runs twice and leaves 4 to the loop
    // below.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, s + i, 8);
        std::memcpy(&b, d + i, 8);
        b ^= a;
        std::memcpy(d + i, &b, 8);
    }
    for (; i < bytes; ++i)
        d[i] ^= s[i];
}

} // namespace

std::span<const Kernel> Kernels()
{
    return kernelList();
}

const Kernel& ActiveKernel()
{
    // The environment is read only during this initialisation; later changes to the variable have
    // no effect.
    static const Kernel& active = chooseKernel();
    return active;
}

void MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    // Factors 0 and 1 never touch the kernel, so such calls do not trigger the choice of one.
    if (factor == 0)
        return;
    if (factor == 1)
        xorInto(src, dst, bytes);
    else
        ActiveKernel().mulAdd(factor, src, dst, bytes);
}

void MulSet(uint16_t factor, const void* src, void* dst, size_t bytes)
{
    if (factor == 0)
        std::memset(dst, 0, bytes);
    else if (factor == 1) {
        // memcpy must not be given overlapping regions, and a region times 1 in place is already
        // correct.
        if (src != dst)
            std::memcpy(dst, src, bytes);
    } else
        ActiveKernel().mulSet(factor, src, dst, bytes);
}

void MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count)
{
    ActiveKernel().mulAddMulti(src, bytes, factors, dsts, count);
}

// ----- Matrices -----------------------------------------------------------------------------

namespace {

// row[c] ^= factor * pivotRow[c] for every column c, through the region kernel where the
// host's words are the region's little-endian ones.
void addRowMultiple(uint16_t* row, const uint16_t* pivotRow, uint16_t factor, size_t n)
{
    if constexpr (std::endian::native == std::endian::little)
        MulAdd(factor, pivotRow, row, n * sizeof(uint16_t));
    else
        for (size_t c = 0; c < n; ++c)
            row[c] ^= Mul(factor, pivotRow[c]);
}

void scaleRow(uint16_t* row, uint16_t factor, size_t n)
{
    if constexpr (std::endian::native == std::endian::little)
        MulSet(factor, row, row, n * sizeof(uint16_t));
    else
        for (size_t c = 0; c < n; ++c)
            row[c] = Mul(factor, row[c]);
}

} // namespace

bool Invert(std::vector<uint16_t>& m, size_t n, const std::function<bool(size_t done, size_t total)>& step)
{
    assert(m.size() == n * n);
    if (m.size() != n * n)
        return false;
    // Gauss-Jordan in place: column k of the identity the elimination is applied to lives where
    // column k of m has just been cleared, so no second matrix is needed. Row exchanges made to
    // find a pivot turn into column exchanges of the result, undone in reverse order at the end.
    std::vector<size_t> pivotRow(n);
    for (size_t k = 0; k < n; ++k) {
        // Arithmetic here is exact, so any non-zero pivot will do and there is no search for the
        // largest. Rows above k already hold earlier pivots and are not considered.
        size_t p = k;
        while (p < n && m[p * n + k] == 0)
            ++p;
        if (p == n)
            return false;
        pivotRow[k] = p;
        if (p != k)
            std::swap_ranges(m.begin() + p * n, m.begin() + p * n + n, m.begin() + k * n);
        uint16_t* rowK = m.data() + k * n;
        // The inverse must be taken before the pivot is overwritten. The 1 stored next is the
        // identity's entry, which scaling turns into the inverse itself.
        const uint16_t inverse = Inv(rowK[k]);
        rowK[k] = 1;
        scaleRow(rowK, inverse, n);
        for (size_t i = 0; i < n; ++i) {
            uint16_t* rowI = m.data() + i * n;
            if (i == k || rowI[k] == 0)
                continue;
            // The factor is saved before its cell is cleared to the identity's 0; the row addition
            // then leaves factor * inverse there.
            const uint16_t factor = rowI[k];
            rowI[k] = 0;
            addRowMultiple(rowI, rowK, factor, n);
        }
        // Also called after the last column, before the exchanges are undone, so returning false
        // even then leaves m unfinished.
        if (step && !step(k + 1, n))
            return false;
    }
    // For the 2 x 2 matrix with rows (0, 1) and (1, 0), the first step swaps the rows and records
    // pivotRow[0] = 1. Elimination ends at the identity, and swapping columns 0 and 1 here gives
    // the true inverse, the matrix itself.
    for (size_t k = n; k-- > 0;)
        if (pivotRow[k] != k)
            for (size_t r = 0; r < n; ++r)
                std::swap(m[r * n + k], m[r * n + pivotRow[k]]);
    return true;
}

} // namespace gf16
