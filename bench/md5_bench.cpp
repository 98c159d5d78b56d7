// Throughput of MD5 over many messages, single thread: each md5lanes kernel this processor
// runs, one group of lanes at a time and its interleaved groups, hashing the messages side by
// side, against OpenSSL's MD5 hashing the same bytes one message after the other. Run by hand:
//   build/bin/md5_bench [seconds per measurement, default 0.5]
// Two sizes: 96 messages (a multiple of every kernel's lanes) of 1 MiB (96 MiB, from memory)
// and 96 of 8 KiB (768 KiB, from the caches). MB/s is 10^6 bytes of message per second of the thread's processor time
// (the machine may be running other work); each measurement hashes every message to its
// digest, padding included.
#include "Md5.h"
#include "Md5Lanes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

double g_seconds = 0.5;
constexpr size_t Messages = 96;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, AlignedFree>;

// The messages, one after the other in one buffer, each starting on a cache line.
struct Set {
    size_t length;
    Buffer buffer;
    std::vector<const uint8_t*> data;

    Set(size_t length, std::mt19937& rng) : length(length), buffer(static_cast<uint8_t*>(std::aligned_alloc(64, Messages * length)))
    {
        for (size_t i = 0; i < Messages * length; i += 4) {
            const uint32_t r = rng();
            std::memcpy(buffer.get() + i, &r, 4);
        }
        for (size_t m = 0; m < Messages; ++m)
            data.push_back(buffer.get() + m * length);
    }
};

// The processor time this thread has had: on a machine shared with other work, the time it
// actually ran, which the wall clock is not.
double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Best of five runs of at least g_seconds of this thread's processor time each: MB/s of
// `bytesPerCall` per call.
double megabytesPerSecond(size_t bytesPerCall, const std::function<void()>& call)
{
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        size_t calls = 0;
        const double start = threadSeconds();
        double took = 0;
        do {
            call();
            ++calls;
            took = threadSeconds() - start;
        } while (took < g_seconds);
        best = std::max(best, double(bytesPerCall) * double(calls) / took / 1e6);
    }
    return best;
}

// One kernel's one group, or its interleaved groups.
struct Entry {
    std::string name;
    size_t lanes;
    decltype(md5lanes::Kernel::compress) compress;
};

// Every message's digest through the entry, lanes messages at a time.
std::vector<TMd5Digest> lanesDigests(const Entry& e, const Set& s)
{
    std::vector<md5lanes::TState> states(Messages);
    for (size_t i = 0; i < Messages; i += e.lanes)
        e.compress(states.data() + i, s.data.data() + i, s.length / 64);
    std::vector<TMd5Digest> digests;
    const size_t full = s.length / 64 * 64;
    for (size_t i = 0; i < Messages; ++i)
        digests.push_back(md5lanes::Finish(states[i], s.data[i] + full, s.length - full, s.length));
    return digests;
}

std::vector<TMd5Digest> opensslDigests(const Set& s)
{
    std::vector<TMd5Digest> digests;
    for (size_t i = 0; i < Messages; ++i)
        digests.push_back(TMd5::Of(s.data[i], s.length));
    return digests;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_seconds = std::strtod(argv[1], nullptr);
    std::mt19937 rng(1);
    const Set inMemory(1 << 20, rng);
    const Set inCache(8 << 10, rng);
    const Set* sets[] = { &inMemory, &inCache };

    std::printf("MD5 of %zu messages, single thread, MB/s (10^6 bytes/s), best of 5 runs of %.2f s of processor time\n", Messages, g_seconds);
    std::printf("%-12s %6s %14s %14s %10s %10s  %s\n", "", "lanes", "96 x 1 MiB", "96 x 8 KiB", "x OpenSSL", "", "result");
    double openssl[2];
    for (int s = 0; s < 2; ++s)
        openssl[s] = megabytesPerSecond(Messages * sets[s]->length, [&] { opensslDigests(*sets[s]); });
    std::printf("%-12s %6d %14.0f %14.0f\n", "OpenSSL", 1, openssl[0], openssl[1]);
    std::vector<Entry> entries;
    for (const auto& k : md5lanes::Kernels()) {
        if (!k.supported)
            continue;
        entries.push_back({ k.name, k.width, k.compress });
        if (k.groups > 1)
            entries.push_back({ std::string(k.name) + " x" + std::to_string(k.groups), k.groups * k.width, k.compressGroups });
    }
    for (const Entry& e : entries) {
        double mbs[2];
        bool agrees = true;
        for (int s = 0; s < 2; ++s) {
            mbs[s] = megabytesPerSecond(Messages * sets[s]->length, [&] { lanesDigests(e, *sets[s]); });
            agrees = agrees && lanesDigests(e, *sets[s]) == opensslDigests(*sets[s]);
        }
        std::printf("%-12s %6zu %14.0f %14.0f %9.2fx %9.2fx  %s\n", e.name.c_str(), e.lanes, mbs[0], mbs[1],
                    mbs[0] / openssl[0], mbs[1] / openssl[1], agrees ? "agrees" : "DIFFERS");
        std::fflush(stdout);
    }
    return 0;
}
