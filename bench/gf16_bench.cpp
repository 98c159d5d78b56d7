// Throughput of the GF(2^16) region multiply-add, single thread: each kernel of talvo_gf16 this
// processor runs and, when the build found it, gf-complete's w=16 region multiply with the same
// polynomial, side by side. Run by hand:
//   build/bin/gf16_bench [seconds per run, default 0.2] [runs, default 5]
// Each figure is the best of the runs: on a shared machine the others' load only slows runs down.
// MB/s counts source bytes multiplied into one destination, so MulAddMulti over k destinations
// counts k times its source.
#include "Gf16.h"

#ifdef TALVO_HAVE_GF_COMPLETE
extern "C" {
#include <gf_complete.h>
}
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double g_seconds = 0.2;
int g_runs = 5;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, AlignedFree>;

Buffer randomBuffer(size_t bytes, std::mt19937& rng)
{
    Buffer b(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)));
    for (size_t i = 0; i < bytes; ++i)
        b.get()[i] = uint8_t(rng());
    return b;
}

// Best of g_runs runs of at least g_seconds each: MB/s (10^6 bytes) of `bytesPerCall` per call.
double megabytesPerSecond(size_t bytesPerCall, const std::function<void()>& call)
{
    double best = 0;
    for (int run = 0; run < g_runs; ++run) {
        size_t calls = 0;
        const auto start = std::chrono::steady_clock::now();
        std::chrono::duration<double> took {};
        do {
            call();
            ++calls;
            took = std::chrono::steady_clock::now() - start;
        } while (took.count() < g_seconds);
        best = std::max(best, double(bytesPerCall) * double(calls) / took.count() / 1e6);
    }
    return best;
}

// One implementation's region multiply-add, and its multi-destination form if it has one.
struct Contender {
    std::string name;
    std::function<void(uint16_t, const uint8_t*, uint8_t*, size_t)> mulAdd;
    std::function<void(const uint8_t*, size_t, const uint16_t*, void* const*, size_t)> mulAddMulti;
};

constexpr size_t InCache = 64 << 10;
constexpr size_t InMemory = 64 << 20;
// Chunk for the multi-destination runs: twenty destinations and the source stay in the
// second-level cache.
constexpr size_t MultiChunk = 32 << 10;

struct Row {
    double inCache, inMemory, multi10, multi20;
};

Row measure(const Contender& c, std::mt19937& rng)
{
    Row row {};
    const uint16_t factor = 0x8D3B;
    {
        auto src = randomBuffer(InCache, rng), dst = randomBuffer(InCache, rng);
        row.inCache = megabytesPerSecond(InCache, [&] { c.mulAdd(factor, src.get(), dst.get(), InCache); });
    }
    {
        auto src = randomBuffer(InMemory, rng), dst = randomBuffer(InMemory, rng);
        row.inMemory = megabytesPerSecond(InMemory, [&] { c.mulAdd(factor, src.get(), dst.get(), InMemory); });
    }
    for (size_t count : { 10, 20 }) {
        auto src = randomBuffer(MultiChunk, rng);
        std::vector<Buffer> dst;
        std::vector<void*> d;
        std::vector<uint16_t> factors;
        for (size_t k = 0; k < count; ++k) {
            dst.push_back(randomBuffer(MultiChunk, rng));
            d.push_back(dst.back().get());
            factors.push_back(gf16::Coefficient(uint32_t(k), 7));
        }
        const double mbs = megabytesPerSecond(MultiChunk * count, [&] {
            if (c.mulAddMulti)
                c.mulAddMulti(src.get(), MultiChunk, factors.data(), d.data(), count);
            else
                for (size_t k = 0; k < count; ++k)
                    c.mulAdd(factors[k], src.get(), static_cast<uint8_t*>(d[k]), MultiChunk);
        });
        (count == 10 ? row.multi10 : row.multi20) = mbs;
    }
    return row;
}

// Whether c multiplies like gf16::MulAdd on a buffer in PAR2's layout.
bool agrees(const Contender& c, std::mt19937& rng)
{
    const size_t bytes = 4096;
    auto src = randomBuffer(bytes, rng), a = randomBuffer(bytes, rng), b = randomBuffer(bytes, rng);
    std::memcpy(b.get(), a.get(), bytes);
    c.mulAdd(0x8D3B, src.get(), a.get(), bytes);
    for (size_t i = 0; i < bytes; i += 2) {
        const uint16_t p = gf16::Mul(0x8D3B, uint16_t(src.get()[i] | src.get()[i + 1] << 8));
        b.get()[i] ^= uint8_t(p), b.get()[i + 1] ^= uint8_t(p >> 8);
    }
    return std::memcmp(a.get(), b.get(), bytes) == 0;
}

#ifdef TALVO_HAVE_GF_COMPLETE
// gf-complete's fields live as long as the benchmark; gf_t is handed out by pointer.
std::vector<std::unique_ptr<gf_t>> g_fields;

bool gfComplete(const char* name, int mult, int region, int arg1, int arg2, std::vector<Contender>& out)
{
    auto gf = std::make_unique<gf_t>();
    if (!gf_init_hard(gf.get(), 16, mult, region, GF_DIVIDE_DEFAULT, 0x1100B, arg1, arg2, nullptr, nullptr)) {
        std::printf("gf-complete: %s could not be set up\n", name);
        return false;
    }
    gf_t* g = gf.get();
    g_fields.push_back(std::move(gf));
    out.push_back({ name, [g](uint16_t f, const uint8_t* s, uint8_t* d, size_t n) {
                       g->multiply_region.w32(g, const_cast<uint8_t*>(s), d, f, int(n), 1);
                   },
                    nullptr });
    return true;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_seconds = std::strtod(argv[1], nullptr);
    if (argc > 2)
        g_runs = std::max(1, std::atoi(argv[2]));
    std::mt19937 rng(1);
    std::vector<Contender> contenders;
    for (const auto& k : gf16::Kernels())
        if (k.supported)
            contenders.push_back({ std::string("talvo ") + k.name,
                                   [&k](uint16_t f, const uint8_t* s, uint8_t* d, size_t n) { k.mulAdd(f, s, d, n); },
                                   k.mulAddMulti });
    std::vector<bool> layoutChecked(contenders.size(), true);
#ifdef TALVO_HAVE_GF_COMPLETE
    gfComplete("gf-complete default", GF_MULT_DEFAULT, GF_REGION_DEFAULT, 0, 0, contenders);
    layoutChecked.push_back(true);
    gfComplete("gf-complete split 16/4", GF_MULT_SPLIT_TABLE, GF_REGION_DEFAULT, 16, 4, contenders);
    layoutChecked.push_back(true);
    // Its alternate layout: another word order than PAR2's, so not usable on PAR2 data as is.
    gfComplete("gf-complete split 16/4 altmap", GF_MULT_SPLIT_TABLE, GF_REGION_ALTMAP, 16, 4, contenders);
    layoutChecked.push_back(false);
#else
    std::printf("gf-complete was not found when this was built: talvo_gf16 only\n");
#endif

    std::printf("Region multiply-add, single thread, MB/s (10^6 bytes/s), best of %d runs of %.2f s\n", g_runs, g_seconds);
    std::printf("%-32s %12s %12s %12s %12s  %s\n", "", "64 KiB", "64 MiB", "multi x10", "multi x20", "result");
    std::vector<Row> rows;
    for (size_t i = 0; i < contenders.size(); ++i) {
        const Contender& c = contenders[i];
        const Row r = measure(c, rng);
        rows.push_back(r);
        const char* result = !layoutChecked[i] ? "other layout" : agrees(c, rng) ? "agrees" : "DIFFERS";
        std::printf("%-32s %12.0f %12.0f %12.0f %12.0f  %s\n", c.name.c_str(), r.inCache, r.inMemory, r.multi10, r.multi20, result);
        std::fflush(stdout);
    }
    std::printf("\n(multi: %zu KiB chunks; talvo uses MulAddMulti, gf-complete one region call per destination)\n",
                MultiChunk >> 10);
#ifdef TALVO_HAVE_GF_COMPLETE
    // Ours (the kernel that would run) against gf-complete's standard-layout split 16/4.
    const std::string active = std::string("talvo ") + gf16::ActiveKernel().name;
    const Row* ours = nullptr;
    const Row* theirs = nullptr;
    for (size_t i = 0; i < contenders.size(); ++i) {
        if (contenders[i].name == active)
            ours = &rows[i];
        if (contenders[i].name == "gf-complete split 16/4")
            theirs = &rows[i];
    }
    if (ours && theirs)
        std::printf("%s / gf-complete split 16/4: %.2fx  %.2fx  %.2fx  %.2fx\n", active.c_str(), ours->inCache / theirs->inCache,
                    ours->inMemory / theirs->inMemory, ours->multi10 / theirs->multi10, ours->multi20 / theirs->multi20);
#endif
    return 0;
}
