// GF(2^16) arithmetic: the field against a shift-and-XOR multiplication, PAR2's input
// constants, every region kernel this processor runs against word-by-word products, and
// matrix inversion.
#include "Gf16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Multiplication the long way: x^k * a for each bit k of b, reduced as it goes.
uint16_t slowMul(uint16_t a, uint16_t b)
{
    // Needs more than 16 bits, because the shift below carries into bit 16 before the reduction
    // clears it.
    uint32_t r = 0, x = a;
    for (int k = 0; k < 16; ++k) {
        // Adding in this field is XOR, so the partial products carry nothing from one bit to the
        // next.
        if (b >> k & 1)
            r ^= x;
        x <<= 1;
        // Bit 16 stands for x^16, which the polynomial 0x1100B replaces by 0x100B. For a = 0x8000
        // and b = 2, x goes from 0x8000 to 0x10000 to 0x100B, and bit 1 of b makes that the
        // result.
        if (x & 0x10000)
            x ^= 0x1100B;
    }
    return uint16_t(r);
}

// 0x8000 overflows at the first doubling and 0x100B is what it then becomes; 0 and 1 are the
// values with rules of their own.
const uint16_t edgeValues[] = { 0, 1, 2, 3, 0x100B, 0x1234, 0x8000, 0xABCD, 0xFFFE, 0xFFFF };

} // namespace

// Checks Mul and Div only against each other, through the field's laws; agreement with the right
// polynomial is left to MulMatchesShiftAndXor.
TEST(Gf16Field, AxiomsOnEdgeValues)
{
    using namespace gf16;
    for (uint16_t a : edgeValues) {
        EXPECT_EQ(Mul(a, 0), 0) << a;
        EXPECT_EQ(Mul(a, 1), a) << a;
        for (uint16_t b : edgeValues) {
            EXPECT_EQ(Mul(a, b), Mul(b, a)) << a << ' ' << b;
            // Zero has no inverse, so a quotient by it is not asked for.
            if (b != 0) {
                EXPECT_EQ(Mul(Div(a, b), b), a) << a << ' ' << b;
            }
            for (uint16_t c : edgeValues) {
                EXPECT_EQ(Mul(Mul(a, b), c), Mul(a, Mul(b, c))) << a << ' ' << b << ' ' << c;
                // Distributivity over XOR is what lets a region be built up from separate
                // multiply-and-add passes.
                EXPECT_EQ(Mul(a, b ^ c), Mul(a, b) ^ Mul(a, c)) << a << ' ' << b << ' ' << c;
            }
        }
    }
}

TEST(Gf16Field, MulMatchesShiftAndXor)
{
    // The fixed seed gives the same factors on each run, so a failure can be repeated.
    std::mt19937 rng(1);
    std::vector<uint16_t> bs(std::begin(edgeValues), std::end(edgeValues));
    for (int i = 0; i < 6; ++i)
        bs.push_back(uint16_t(rng()));
    // The counter is wider than the values because a uint16_t would wrap to 0 before reaching
    // 65536. With 16 values of b this makes about a million products, and ASSERT stops at the
    // first wrong one.
    for (uint32_t a = 0; a < 65536; ++a)
        for (uint16_t b : bs)
            ASSERT_EQ(gf16::Mul(uint16_t(a), b), slowMul(uint16_t(a), b)) << a << ' ' << b;
}

TEST(Gf16Field, LogExpAndInverseOfEveryNonZeroValue)
{
    using namespace gf16;
    for (uint32_t a = 1; a < 65536; ++a) {
        ASSERT_EQ(Mul(Inv(uint16_t(a)), uint16_t(a)), 1) << a;
        ASSERT_LT(Log(uint16_t(a)), GroupOrder) << a;
        // As each nonzero value comes back from its own logarithm, no two values can share one.
        ASSERT_EQ(Exp(Log(uint16_t(a))), a) << a;
    }
    // 2 generates the whole group: its powers come back to 1 first at 65535.
    EXPECT_EQ(Exp(0), 1);
    // 2^16 is the first power that needs reducing: 0x10000 ^ 0x1100B = 0x100B.
    EXPECT_EQ(Exp(16), 0x100B);
    EXPECT_EQ(Exp(65535), 1);
    EXPECT_EQ(Exp(65536), 2);
    // 0xFFFFFFFF is 65535 * 65537, so the remainder is 0 and both sides are 2^0. An exponent this
    // large must not run past the end of a table or wrap.
    EXPECT_EQ(Exp(0xFFFFFFFF), Exp(0xFFFFFFFFu % 65535));
}

TEST(Gf16Field, Pow)
{
    using namespace gf16;
    // An empty product is 1, even for base zero.
    EXPECT_EQ(Pow(0, 0), 1);
    EXPECT_EQ(Pow(0, 1), 0);
    // The zero base has to be dealt with before the exponent is reduced: 65535 becomes 0 modulo
    // 65535, and the answer would turn into 1.
    EXPECT_EQ(Pow(0, 65535), 0);
    EXPECT_EQ(Pow(2, 16), 0x100B);
    std::mt19937 rng(2);
    for (int i = 0; i < 50; ++i) {
        // The range is 1 to 65535. Zero is left out because the checks below rely on a^65535 = 1,
        // which holds only for nonzero values.
        const uint16_t a = uint16_t(rng() % 65535 + 1);
        uint16_t power = 1;
        // power starts at a^0 and is multiplied after each check, so it equals a^e whenever it is
        // compared.
        for (uint32_t e = 0; e < 20; ++e, power = slowMul(power, a))
            ASSERT_EQ(Pow(a, e), power) << a << '^' << e;
        EXPECT_EQ(Pow(a, 65535), 1) << a;
        // Exponents past the group order, up to the largest: taken modulo 65535.
        EXPECT_EQ(Pow(a, 0xFFFFFFFF), Pow(a, 0xFFFFFFFFu % 65535)) << a;
        EXPECT_EQ(Pow(a, 65535 + 7), Pow(a, 7)) << a;
    }
}

TEST(Gf16InputConstants, FirstConstantsCountAndFullOrder)
{
    using namespace gf16;
    // The exponents behind these are 1, 2, 4, 7, 8, 11, 13, 14, 16, 19 and 22: the numbers with no
    // factor 3, 5, 17 or 257. 4107 is 0x100B, the reduced 2^16.
    const uint16_t first[] = { 2, 4, 16, 128, 256, 2048, 8192, 16384, 4107, 32856, 17132 };
    for (uint32_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(Exp(InputLog(i)), first[i]) << i;
    // 65535 = 3 * 5 * 17 * 257, so the exponents sharing no factor with it number 2 * 4 * 16 * 256
    // = 32768.
    uint32_t valid = 0;
    for (uint32_t n = 1; n < GroupOrder; ++n)
        valid += n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0;
    EXPECT_EQ(valid, 32768u);
    EXPECT_EQ(InputConstantCount, 32768u);
    // Each index's exponent is the next valid one after the previous index's, up to the last
    // index; each constant has the full order.
    uint32_t n = 0;
    // n carries over from one index to the next, so the loop checks the order as well as the
    // values. After 8, for example, it skips 9 and 10 and expects 11.
    for (uint32_t i = 0; i < InputConstantCount; ++i) {
        do
            ++n;
        while (n % 3 == 0 || n % 5 == 0 || n % 17 == 0 || n % 257 == 0);
        ASSERT_EQ(InputLog(i), n) << i;
        const uint16_t c = Exp(n);
        // The order of an element divides 65535. If it were smaller, it would also divide 65535 /
        // p for one of these primes, and that power would be 1.
        for (uint32_t p : { 3u, 5u, 17u, 257u })
            ASSERT_NE(Pow(c, GroupOrder / p), 1) << i << ' ' << p;
    }
    EXPECT_LT(InputLog(32767), GroupOrder);
}

TEST(Gf16InputConstants, CoefficientIsThePowerOfTheConstant)
{
    using namespace gf16;
    // The large exponents catch a product of logarithm and exponent cut to 32 bits. 0xFFFFFFFF is
    // 0 modulo 65535, so the coefficient there must be 1 for each index.
    for (uint32_t i : { 0u, 1u, 8u, 1000u, 32767u })
        for (uint32_t e : { 0u, 1u, 2u, 3u, 200u, 65534u, 65535u, 65536u, 0xFFFFFFFFu })
            EXPECT_EQ(Coefficient(i, e), Pow(Exp(InputLog(i)), e)) << i << ' ' << e;
    EXPECT_EQ(Coefficient(0, 1), 2);
    // Index 2 has the constant 16, and 16^2 = 256 needs no reduction.
    EXPECT_EQ(Coefficient(2, 2), 256);
}

// ----- Region kernels -----------------------------------------------------------------------

namespace {

// A region at a given misalignment inside a buffer, with guard bytes around it that no
// operation on the region may change.
struct Region {
    static constexpr size_t Guard = 64;
    std::vector<uint8_t> buffer;
    // An offset rather than a pointer, so a copied Region refers to its own buffer; the InPlace
    // test copies regions back and forth.
    size_t offset;
    size_t bytes;

    // The extra 64 bytes absorb the misalignment: up to 64, a full guard still remains behind the
    // region. The misalignment counts from the start of the buffer.
    Region(size_t bytes, size_t misalign, std::mt19937& rng) : buffer(bytes + 2 * Guard + 64), offset(Guard + misalign), bytes(bytes)
    {
        // Guards are random too, so a stray write of zeros or of any fixed value is likely to
        // show.
        for (auto& b : buffer)
            b = uint8_t(rng());
    }
    uint8_t* data() { return buffer.data() + offset; }
    // Words are little-endian in memory whatever the processor: bytes 0B 10 give 0x100B.
    uint16_t word(size_t i) const { return uint16_t(buffer[offset + 2 * i] | buffer[offset + 2 * i + 1] << 8); }
    // The region's bytes as they should be after dst[i] = Add ? dst[i] ^ f * src[i] : f * src[i].
    std::vector<uint8_t> expected(const Region& src, uint16_t f, bool add) const
    {
        // Copying the whole buffer makes unchanged guards part of the expectation. With add set,
        // the region's present words go into the result, so this has to be called before the
        // operation under test.
        std::vector<uint8_t> e(buffer);
        for (size_t i = 0; i < bytes / 2; ++i) {
            const uint16_t r = uint16_t(slowMul(f, src.word(i)) ^ (add ? word(i) : 0));
            e[offset + 2 * i] = uint8_t(r);
            e[offset + 2 * i + 1] = uint8_t(r >> 8);
        }
        return e;
    }
};

// All are even, as a word takes two bytes. They sit just below, on and above 16, 32 and 64 bytes,
// so both whole blocks and leftover words are met; 0 must change nothing.
const size_t regionLengths[] = { 0, 2, 14, 16, 18, 30, 32, 34, 62, 64, 66, 126, 130, 1000, 4098, 9000, 65536 + 6 };

std::vector<uint16_t> regionFactors()
{
    // Seeded anew in each call, so each caller gets the same eight factors.
    std::mt19937 rng(3);
    return { 0, 1, 2, 0x100B, 0x8000, 0xFFFF, uint16_t(rng()), uint16_t(rng()) };
}

// Source and destination misalignments: both aligned, and unaligned differently.
const std::pair<size_t, size_t> misalignments[] = { { 0, 0 }, { 1, 3 }, { 6, 2 } };

std::vector<const gf16::Kernel*> supportedKernels()
{
    // The list holds addresses of entries in gf16::Kernels(), so those entries must outlive this
    // call. Their order is kept, and the test of the active kernel depends on it.
    std::vector<const gf16::Kernel*> list;
    for (const auto& k : gf16::Kernels())
        if (k.supported)
            list.push_back(&k);
    return list;
}

// The functions under test: each supported kernel, and the dispatching wrappers.
struct Functions {
    std::string name;
    // Taking the types from Kernel means the wrappers must keep signatures that convert to the
    // kernels' own.
    decltype(gf16::Kernel::mulAdd) mulAdd;
    decltype(gf16::Kernel::mulSet) mulSet;
    decltype(gf16::Kernel::mulAddMulti) mulAddMulti;
};

std::vector<Functions> functionsUnderTest()
{
    std::vector<Functions> list;
    for (const auto* k : supportedKernels())
        list.push_back({ k->name, k->mulAdd, k->mulSet, k->mulAddMulti });
    // The wrappers go through the same comparisons as the kernels, so the dispatch is tested with
    // the arithmetic.
    list.push_back({ "wrappers", gf16::MulAdd, gf16::MulSet, gf16::MulAddMulti });
    return list;
}

} // namespace

TEST(Gf16Kernels, PlainComesFirstAndActiveIsSupported)
{
    const auto kernels = gf16::Kernels();
    // Stops the test here, since kernels[0] below needs an entry.
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "plain");
    EXPECT_TRUE(kernels[0].supported);
    const gf16::Kernel& active = gf16::ActiveKernel();
    EXPECT_TRUE(active.supported);
    // A nonempty environment variable names the kernel that must be active. Otherwise it must be
    // the last supported one, so a kernel's place in the list decides its preference.
    if (const char* forced = std::getenv("TALVO_GF16_KERNEL"); forced && *forced)
        EXPECT_STREQ(active.name, forced);
    else
        EXPECT_STREQ(active.name, supportedKernels().back()->name);
    // Unsupported kernels are passed over without a failure, so the output records which ones were
    // really tested.
    std::printf("kernels supported here:");
    for (const auto* k : supportedKernels())
        std::printf(" %s", k->name);
    std::printf("; active: %s\n", active.name);
}

TEST(Gf16Kernels, MulAddAndMulSetMatchWordByWordProducts)
{
    std::mt19937 rng(4);
    for (const auto& fn : functionsUnderTest())
        for (size_t bytes : regionLengths)
            for (auto [srcMis, dstMis] : misalignments)
                for (uint16_t f : regionFactors()) {
                    const Region src(bytes, srcMis, rng);
                    for (bool add : { true, false }) {
                        // A new random destination for each operation: MulSet must ignore the old
                        // contents, while MulAdd must include them.
                        Region dst(bytes, dstMis, rng);
                        const auto want = dst.expected(src, f, add);
                        (add ? fn.mulAdd : fn.mulSet)(f, src.buffer.data() + src.offset, dst.data(), bytes);
                        // Compares the whole buffer, so a write outside the region fails as well
                        // as a wrong product.
                        ASSERT_EQ(dst.buffer, want) << fn.name << (add ? " MulAdd" : " MulSet") << " bytes " << bytes
                                                    << " misaligned " << srcMis << '/' << dstMis << " factor " << f;
                    }
                }
}

// Source and destination are the same address here, so a kernel must read each block before it
// writes it.
TEST(Gf16Kernels, InPlace)
{
    std::mt19937 rng(5);
    for (const auto& fn : functionsUnderTest())
        for (size_t bytes : { size_t(30), size_t(66), size_t(4098) })
            for (uint16_t f : regionFactors()) {
                Region r(bytes, 1, rng);
                const Region before = r;
                fn.mulSet(f, r.data(), r.data(), bytes);
                ASSERT_EQ(r.buffer, before.expected(before, f, false)) << fn.name << " MulSet bytes " << bytes << " factor " << f;
                r = before;
                fn.mulAdd(f, r.data(), r.data(), bytes);
                // r ^ f * r equals (f ^ 1) * r, so adding in place is expected to act as setting
                // with f ^ 1. Factor 1 gives all zeros, and factor 0 leaves the region as it was.
                ASSERT_EQ(r.buffer, before.expected(before, f ^ 1, false)) << fn.name << " MulAdd bytes " << bytes << " factor " << f;
            }
}

TEST(Gf16Kernels, MulAddMultiMatchesWordByWordProducts)
{
    std::mt19937 rng(6);
    const auto factors = regionFactors();
    // Up to past one group of destinations that share the kernel's table space.
    for (const auto& fn : functionsUnderTest())
        for (size_t count : { 0, 1, 3, 10, 33 })
            for (size_t bytes : regionLengths)
                for (auto [srcMis, dstMis] : misalignments) {
                    // Leaves out only the longest length for the larger counts, to limit the work.
                    if (count >= 10 && bytes > 9000)
                        continue;
                    const Region src(bytes, srcMis, rng);
                    std::vector<Region> dsts;
                    std::vector<uint16_t> f;
                    std::vector<void*> p;
                    std::vector<std::vector<uint8_t>> want;
                    for (size_t k = 0; k < count; ++k) {
                        // Neighbouring destinations get different misalignments, so a kernel
                        // cannot rely on one alignment for the whole group.
                        dsts.emplace_back(bytes, (dstMis + k) % 8, rng);
                        // Shifting by the length changes which factor comes first: index 2 for 2
                        // bytes, 6 for 14. Past the eight fixed factors, random ones follow.
                        f.push_back(k < factors.size() ? factors[(k + bytes) % factors.size()] : uint16_t(rng()));
                        want.push_back(dsts[k].expected(src, f[k], true));
                    }
                    // The pointers are collected once dsts has stopped growing, so they do not
                    // depend on what a reallocation does to the regions.
                    for (auto& d : dsts)
                        p.push_back(d.data());
                    // With a count of 0 both arrays are empty and their data() may be null, so the
                    // call must not read them.
                    fn.mulAddMulti(src.buffer.data() + src.offset, bytes, f.data(), p.data(), count);
                    for (size_t k = 0; k < count; ++k)
                        ASSERT_EQ(dsts[k].buffer, want[k]) << fn.name << " destination " << k << " of " << count << " bytes "
                                                           << bytes << " misaligned " << srcMis << " factor " << f[k];
                }
}

// ----- Matrices -----------------------------------------------------------------------------

namespace {

// Multiplies n by n matrices stored row by row. It uses slowMul, so a fault in the library's Mul
// cannot hide a wrong inverse.
std::vector<uint16_t> product(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, size_t n)
{
    std::vector<uint16_t> p(n * n);
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            uint16_t s = 0;
            for (size_t k = 0; k < n; ++k)
                s ^= slowMul(a[r * n + k], b[k * n + c]);
            p[r * n + c] = s;
        }
    return p;
}

std::vector<uint16_t> identity(size_t n)
{
    std::vector<uint16_t> m(n * n);
    for (size_t i = 0; i < n; ++i)
        m[i * n + i] = 1;
    return m;
}

std::vector<uint16_t> randomMatrix(size_t n, std::mt19937& rng)
{
    // Nothing here ensures that the matrix is invertible; a random one is singular about once in
    // 65536. The callers' fixed seeds keep the outcome the same on each run.
    std::vector<uint16_t> m(n * n);
    for (auto& v : m)
        v = uint16_t(rng());
    return m;
}

} // namespace

TEST(Gf16Invert, InvertibleMatricesGiveTheirInverse)
{
    std::mt19937 rng(7);
    struct Case { std::string label; std::vector<uint16_t> m; size_t n; };
    // The matrices are drawn from rng in the order listed, so a random case put in between changes
    // the ones after it.
    std::vector<Case> cases = {
        { "empty", {}, 0 },
        { "identity", identity(5), 5 },
        { "1x1", { 0x8000 }, 1 },
        { "random 2x2", randomMatrix(2, rng), 2 },
        { "random 7x7", randomMatrix(7, rng), 7 },
        { "random 60x60", randomMatrix(60, rng), 60 },
    };
    // Zeros where the pivots would be, so they come from rows further down: a scaled
    // permutation, and a random matrix whose first three columns each have one entry, in the
    // last three rows.
    std::vector<uint16_t> perm(16);
    // Row 0 has 2 in column 1, row 1 has 3 in column 2, row 2 has 4 in column 3 and row 3 has 5 in
    // column 0, which leaves the diagonal zero.
    for (size_t r = 0; r < 4; ++r)
        perm[r * 4 + (r + 1) % 4] = uint16_t(r + 2);
    cases.push_back({ "scaled permutation", perm, 4 });
    auto exchanges = randomMatrix(9, rng);
    // Column 0 has its entry in row 8, column 1 in row 7 and column 2 in row 6.
    for (size_t c = 0; c < 3; ++c)
        for (size_t r = 0; r < 9; ++r)
            exchanges[r * 9 + c] = r == 8 - c ? uint16_t(0x1000 + c) : 0;
    cases.push_back({ "row exchanges", exchanges, 9 });
    // The matrices a repair inverts: the recovery exponents used by the rows, the lost inputs'
    // constants by the columns.
    for (size_t n : { 2, 5, 20, 100 }) {
        // Row e holds the e-th powers of the constants, a Vandermonde matrix, which is invertible
        // when the constants differ. They do: the largest index is 99 * 327 = 32373, so the modulo
        // repeats none.
        std::vector<uint16_t> v(n * n);
        for (size_t e = 0; e < n; ++e)
            for (size_t i = 0; i < n; ++i)
                v[e * n + i] = gf16::Coefficient(uint32_t(i * 327 % 32768), uint32_t(e));
        cases.push_back({ "input constants, " + std::to_string(n) + " inputs", v, n });
    }
    {
        // c^65534 is the inverse of c, so the rows hold the powers -1 to -6 of six different
        // constants. This is again a Vandermonde matrix with scaled columns, and so invertible.
        const size_t n = 6;
        std::vector<uint16_t> v(n * n);
        for (size_t e = 0; e < n; ++e)
            for (size_t i = 0; i < n; ++i)
                v[e * n + i] = gf16::Coefficient(uint32_t(32767 - i), uint32_t(65534 - e));
        cases.push_back({ "last input constants, high exponents", v, n });
    }

    for (auto& c : cases) {
        // Invert works in place, so the original is kept for the products below.
        auto inverse = c.m;
        ASSERT_TRUE(gf16::Invert(inverse, c.n)) << c.label;
        EXPECT_EQ(product(c.m, inverse, c.n), identity(c.n)) << c.label;
        EXPECT_EQ(product(inverse, c.m, c.n), identity(c.n)) << c.label;
    }
}

TEST(Gf16Invert, SingularMatricesAreRefused)
{
    std::mt19937 rng(8);
    auto equalRows = randomMatrix(8, rng);
    // Row 5 becomes a copy of row 2.
    std::copy_n(equalRows.begin() + 2 * 8, 8, equalRows.begin() + 5 * 8);
    auto multipleRow = randomMatrix(8, rng);
    // Row 7 is 0x1234 times row 0 plus 7 times row 3. No two rows need look alike, so the
    // dependence shows only through elimination.
    for (size_t c = 0; c < 8; ++c)
        multipleRow[7 * 8 + c] = slowMul(multipleRow[0 * 8 + c], 0x1234) ^ slowMul(multipleRow[3 * 8 + c], 7);
    auto zeroColumn = randomMatrix(5, rng);
    // The zero column is the last one, so elimination gets through four columns before it finds no
    // pivot.
    for (size_t r = 0; r < 5; ++r)
        zeroColumn[r * 5 + 4] = 0;
    struct Case { const char* label; std::vector<uint16_t> m; size_t n; };
    const Case cases[] = {
        { "zero 1x1", { 0 }, 1 },
        { "two equal rows", equalRows, 8 },
        { "a row the sum of multiples of two others", multipleRow, 8 },
        { "a zero column", zeroColumn, 5 },
    };
    // Each case is copied, because Invert needs a matrix it can change and the cases are const.
    for (auto c : cases)
        EXPECT_FALSE(gf16::Invert(c.m, c.n)) << c.label;
}
