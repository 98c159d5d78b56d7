// Arithmetic in the Galois field GF(2^16) that PAR2 recovery data is computed in: the field of
// polynomials over GF(2) modulo x^16 + x^12 + x^3 + x + 1 (0x1100B), in which 2 (the
// polynomial x) generates the multiplicative group of order 65535. Addition is XOR.
//
// Besides single values, the region functions multiply whole buffers by a constant, which is
// what making and using recovery data spends its time on. A region is an array of 16-bit
// little-endian words (PAR2's layout on disk), given by its length in bytes (even). Pointers
// need no alignment. The work is done by a kernel chosen once, at first use, from the fastest
// the processor supports; the environment variable TALVO_GF16_KERNEL=<name> (a name Kernels()
// lists: plain, ssse3, avx2, avx2gfni, avx512bw, avx512gfni) forces one instead, so the whole
// program can be run and tested with each. Forcing a kernel this processor cannot run, or one
// that does not exist, stops the program with a message on standard error.
//
// Everything here may be called from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gf16 {

// The field's reducing polynomial, with its x^16 term.
inline constexpr uint32_t Polynomial = 0x1100B;
// The order of the multiplicative group: logarithms and exponents are taken modulo this.
inline constexpr uint32_t GroupOrder = 65535;
// How many input constants there are (see InputLog).
inline constexpr uint32_t InputConstantCount = 32768;

uint16_t Mul(uint16_t a, uint16_t b);
// a / b; b must not be 0.
uint16_t Div(uint16_t a, uint16_t b);
// The multiplicative inverse; a must not be 0 (asserted; 0 is returned in release builds).
uint16_t Inv(uint16_t a);
// a to the power e: Pow(a, 0) == 1 for every a, including 0; Pow(0, e) == 0 for e > 0.
uint16_t Pow(uint16_t a, uint32_t e);
// 2 to the power log, log taken modulo 65535.
uint16_t Exp(uint32_t log);
// The logarithm to base 2, in 0..65534; a must not be 0 (asserted; 0 in release builds).
uint32_t Log(uint16_t a);

// The input constants: input slice number index (0-based, in the order the set lists them)
// is weighted by 2^InputLog(index). The exponents used are those n with n % 3, n % 5, n % 17
// and n % 257 all non-zero: exactly the n for which 2^n has the full order 65535, so no power
// of one constant below the 65535th comes back to 1. They are 1, 2, 4, 7, 8, 11, 13, 14, 16,
// ..., and there are InputConstantCount of them. index >= InputConstantCount is a caller
// error: asserted, and 0 in release builds.
uint32_t InputLog(uint32_t index);
// The factor input slice inputIndex is multiplied by in the recovery slice of the given
// exponent: (2^InputLog(inputIndex))^exponent.
uint16_t Coefficient(uint32_t inputIndex, uint32_t exponent);

// dst[i] ^= factor * src[i] for each word. src and dst are the same region or do not overlap.
void MulAdd(uint16_t factor, const void* src, void* dst, size_t bytes);
// dst[i] = factor * src[i] for each word. src and dst are the same region or do not overlap.
void MulSet(uint16_t factor, const void* src, void* dst, size_t bytes);
// dsts[k][i] ^= factors[k] * src[i] for each k < count and each word: one source added into
// many destinations, read once per block while it is in the processor's registers. The
// destinations overlap neither src nor each other. Chunks of some tens of KiB per call keep
// the source and the destinations in the processor's cache.
void MulAddMulti(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);

// One implementation of the region functions. Each function accepts every factor (0 and 1
// included), every even length and any alignment; the wrappers above treat factors 0 and 1
// without it. Only a kernel with supported set may be called.
struct Kernel {
    const char* name;
    bool supported; // this processor (and the system) can run it
    void (*mulAdd)(uint16_t factor, const void* src, void* dst, size_t bytes);
    void (*mulSet)(uint16_t factor, const void* src, void* dst, size_t bytes);
    void (*mulAddMulti)(const void* src, size_t bytes, const uint16_t* factors, void* const* dsts, size_t count);
};

// Every kernel this build has, the portable one ("plain") first, then by speed. (avx2gfni and
// avx512bw run about even; a processor with both has avx512gfni, which beats them.)
std::span<const Kernel> Kernels();
// The kernel the region functions use: the last supported one of Kernels(), or the one
// TALVO_GF16_KERNEL names. Chosen at the first call.
const Kernel& ActiveKernel();

// Replaces the n x n matrix m (row-major, n * n entries) by its inverse, by Gauss-Jordan
// elimination. False when m is singular (m is then left in an unspecified state) or does not
// hold n * n entries.
// step, when set, is told the rows done of n after each; returning false stops the work, and
// Invert then gives false too.
bool Invert(std::vector<uint16_t>& m, size_t n, const std::function<bool(size_t done, size_t total)>& step = {});

} // namespace gf16
