// CRC-32 throughput of the implementations the engine can use, over one buffer in memory:
// ISA-L's crc32_gzip_refl, zlib's crc32_z and our table code. Run by hand:
//   build/bin/crc_speed [MiB]
#include "Checksum.h"

#include <isa-l/crc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Returns the fastest of five passes, since interruptions only make a pass slower. The last
// checksum leaves through result, so main can compare the implementations and the work has a
// visible use.
template <typename F>
double gigabytesPerSecond(const std::vector<unsigned char>& data, F crc, uint32_t& result)
{
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        result = crc(data);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Here a GB is 10^9 bytes: 256 MiB is 268,435,456 bytes, so a pass of 0.1 s counts as 2.68
        // GB/s.
        best = std::max(best, double(data.size()) / took.count() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    std::vector<unsigned char> data(mib << 20);
    // The cast keeps bits 13 to 20 of the product, so i = 1 gives 0xBB. The bytes are the same on
    // each run, which keeps checksums comparable between runs.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    uint32_t a = 0, b = 0, c = 0;
    const double isal = gigabytesPerSecond(data, [](auto& d) { return crc32_gzip_refl(0, d.data(), d.size()); }, a);
    const double zlib = gigabytesPerSecond(data, [](auto& d) { return uint32_t(crc32_z(0, d.data(), d.size())); }, b);
    const double ours = gigabytesPerSecond(data, [](auto& d) { return Crc32Update(0, d.data(), d.size()); }, c);
    std::printf("%zu MiB in memory, best of 5 runs\n", mib);
    std::printf("  ISA-L crc32_gzip_refl  %6.2f GB/s  %08X\n", isal, a);
    std::printf("  zlib crc32_z           %6.2f GB/s  %08X\n", zlib, b);
    // The empty string pads the name to 14 columns: one of 8 characters gets 6 spaces.
    std::printf("  engine (%s)%*s %6.2f GB/s  %08X\n", Crc32Implementation(), int(14 - std::string_view(Crc32Implementation()).size()), "", ours, c);
    return a == b && b == c ? 0 : 1;
}
