#include "Md5Lanes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace md5lanes {

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void compressOne(TState& state, const uint8_t* block)
{
    uint32_t m[16];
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
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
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

const Kernel kKernels[] = {
    { "plain", 1, true, plainCompress },
};

const Kernel& chooseKernel()
{
    const char* forced = std::getenv("TALVO_MD5_KERNEL");
    const Kernel* chosen = nullptr;
    for (const Kernel& kernel : kKernels) {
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
    return *chosen;
}

} // namespace

std::span<const Kernel> Kernels()
{
    return kKernels;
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

void Compress(TState* states, const uint8_t* const* data, size_t count, size_t blocks)
{
    const Kernel& kernel = ActiveKernel();
    size_t i = 0;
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
    const size_t blocks = restLength < 56 ? 1 : 2;
    const uint64_t bits = length * 8;
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 8 + i] = uint8_t(bits >> (8 * i));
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
