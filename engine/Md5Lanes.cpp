/*
 * Computes MD5 over many independent messages by handing them to the widest compression kernel the
 * processor can run. ActiveKernel settles that kernel on its first call, and Width, Batch and
 * Compress take their numbers from it. A caller advances its states over whole 64-byte blocks with
 * Compress, then gives each state and the remaining bytes to Finish, which pads them and writes
 * out the digest. Leftover messages and the padding go through the scalar compressOne.
 */
#include "Md5Lanes.h"

#include "Md5LanesKernels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace md5lanes {

namespace {

using detail::Shift;
using detail::Sine;

// n must lie between 1 and 31, since a shift by 32 is undefined; the Shift table stays within 4 to
// 23.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void compressOne(TState& state, const uint8_t* block)
{
    uint32_t m[16];
    // Built byte by byte, low byte first, so block needs no alignment and the host's byte order
    // does not matter.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16
            | uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state.a, b = state.b, c = state.c, d = state.d;
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = d ^ (b & (c ^ d));
            g = i;
        } else if (i < 32) {
            f = c ^ (d & (b ^ c));
            // Steps 16, 17 and 18 take words 1, 6 and 11: 5 * 16 + 1 = 81, and 81 & 15 = 1.
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = b + rotl(a + f + Sine[i] + m[g], Shift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state.a += a;
    state.b += b;
    state.c += c;
    state.d += d;
}

void plainCompress(TState* states, const uint8_t* const* data, size_t blocks)
{
    for (size_t n = 0; n < blocks; ++n)
        compressOne(states[0], data[0] + 64 * n);
}

bool cpuSupports([[maybe_unused]] const char* feature)
{
#ifdef TALVO_MD5_X86
    // __builtin_cpu_supports wants a literal; it also checks that the system saves the
    // vector registers the feature uses.
    __builtin_cpu_init();
    if (std::string_view(feature) == "avx2")
        return __builtin_cpu_supports("avx2");
    if (std::string_view(feature) == "avx512f")
        return __builtin_cpu_supports("avx512f");
#endif
    return false;
}

// Narrowest first; the widest supported one is the default.
std::span<const Kernel> kernelList()
{
    static const Kernel list[] = {
        { "plain", 1, true, plainCompress, 1, plainCompress },
#ifdef TALVO_MD5_X86
        { "avx2", 8, cpuSupports("avx2"), detail::Avx2Compress, detail::Avx2Groups, detail::Avx2CompressGroups },
        { "avx512", 16, cpuSupports("avx512f"), detail::Avx512Compress, detail::Avx512Groups,
          detail::Avx512CompressGroups },
#endif
    };
    return list;
}

const Kernel& chooseKernel()
{
    const char* forced = std::getenv("TALVO_MD5_KERNEL");
    const Kernel* chosen = nullptr;
    for (const Kernel& kernel : kernelList()) {
        // An empty variable counts as unset. A forced name that is unknown or unsupported ends the
        // program instead of falling back to another kernel.
        if (forced && *forced && std::string(forced) == kernel.name) {
            if (!kernel.supported) {
                std::fprintf(stderr, "TALVO_MD5_KERNEL=%s: this processor cannot run it\n", forced);
                std::exit(70);
            }
            return kernel;
        }
        if (kernel.supported)
            chosen = &kernel;
    }
    if (forced && *forced) {
        std::fprintf(stderr, "TALVO_MD5_KERNEL=%s: no such kernel\n", forced);
        std::exit(70);
    }
    // Not null: the plain kernel is in the list unconditionally and marked as supported.
    return *chosen;
}

} // namespace

std::span<const Kernel> Kernels()
{
    return kernelList();
}

const Kernel& ActiveKernel()
{
    static const Kernel& kernel = chooseKernel();
    return kernel;
}

size_t Width()
{
    return ActiveKernel().width;
}

size_t Batch()
{
    return ActiveKernel().width * ActiveKernel().groups;
}

void Compress(TState* states, const uint8_t* const* data, size_t count, size_t blocks)
{
    const Kernel& kernel = ActiveKernel();
    size_t i = 0;
    const size_t batch = kernel.width * kernel.groups;
    // With width 8 and 3 groups, 45 messages split into one batch of 24, two groups of 8 and 5
    // single ones.
    for (; i + batch <= count; i += batch)
        kernel.compressGroups(states + i, data + i, blocks);
    for (; i + kernel.width <= count; i += kernel.width)
        kernel.compress(states + i, data + i, blocks);
    for (; i < count; ++i)
        for (size_t n = 0; n < blocks; ++n)
            compressOne(states[i], data[i] + 64 * n);
}

TMd5Digest Finish(const TState& state, const uint8_t* rest, size_t restLength, uint64_t length)
{
    uint8_t tail[128] = {};
    if (restLength)
        std::memcpy(tail, rest, restLength);
    tail[restLength] = 0x80;
    // The 0x80 byte and the 8-byte bit count must fit after rest: 55 + 1 + 8 fills one block
    // exactly, while 56 bytes already need a second.
    const size_t blocks = restLength < 56 ? 1 : 2;
    const uint64_t bits = length * 8;
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 8 + i] = uint8_t(bits >> (8 * i));
    // Works on a copy, so the caller's state can go on taking blocks.
    TState done = state;
    compressOne(done, tail);
    if (blocks == 2)
        compressOne(done, tail + 64);
    TMd5Digest digest;
    const uint32_t words[4] = { done.a, done.b, done.c, done.d };
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            digest[size_t(4 * w + i)] = uint8_t(words[w] >> (8 * i));
    return digest;
}

} // namespace md5lanes
