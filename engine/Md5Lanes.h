// MD5 of many independent messages at once: recovery data needs the MD5 of every slice and of
// every file, tens or thousands of messages of equal or similar length, which the processor's
// vector units hash side by side (one message per 32-bit lane) far faster than one by one.
// The kernel is chosen once, at first use, from the widest the processor supports; the
// environment variable TALVO_MD5_KERNEL=<name> (a name Kernels() lists) forces one, so the whole
// program can be tested with each.
#pragma once

#include "Md5.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace md5lanes {

struct TState {
    uint32_t a = 0x67452301;
    uint32_t b = 0xefcdab89;
    uint32_t c = 0x98badcfe;
    uint32_t d = 0x10325476;
    bool operator==(const TState&) const = default;
};

// Advances states[i] over blocks 64-byte blocks at data[i], for each i < count. Any count;
// the kernel takes them in batches of Batch(), then in groups of its width, the rest one by one.
void Compress(TState* states, const uint8_t* const* data, size_t count, size_t blocks);
// The digest of a message whose first length - restLength bytes (a multiple of 64) state has
// taken in, and whose last restLength (< 64) bytes are rest.
TMd5Digest Finish(const TState& state, const uint8_t* rest, size_t restLength, uint64_t length);
// How many messages the active kernel hashes at once (1 for the plain one).
size_t Width();
// The count Compress is fastest with a multiple of: Width() times the active kernel's groups.
size_t Batch();

struct Kernel {
    const char* name;
    size_t width;
    bool supported;
    // Compresses exactly width lanes.
    void (*compress)(TState* states, const uint8_t* const* data, size_t blocks);
    // Compresses exactly groups * width lanes, the groups' steps interleaved: each step waits
    // for the one before in its lane, and the other groups' steps fill the wait.
    size_t groups;
    void (*compressGroups)(TState* states, const uint8_t* const* data, size_t blocks);
};
// Every kernel this build has, the plain one first.
std::span<const Kernel> Kernels();
const Kernel& ActiveKernel();

} // namespace md5lanes
