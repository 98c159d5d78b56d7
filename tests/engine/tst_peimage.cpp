// The image size of Windows (PE) programs: where a self-uniting first block for Windows ends its
// stub and starts its header.
#include "PeImage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

struct Section {
    uint32_t offset;   // PointerToRawData
    uint32_t size;     // SizeOfRawData
};

struct PeLayout {
    uint16_t magic;          // 0x10B PE32, 0x20B PE32+
    uint16_t optionalSize;   // SizeOfOptionalHeader
    std::vector<Section> sections;
};

constexpr uint32_t kPeOffset = 0x80;
constexpr uint32_t kOptional = kPeOffset + 4 + 20;

void put16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

size_t tableEnd(const PeLayout& pe)
{
    return kOptional + pe.optionalSize + 40 * pe.sections.size();
}

// The headers, then (unless headersOnly) the file filled up to the end of the last section's
// raw data. Section entries carry real names, so a reader that looked for the table anywhere
// else than behind the optional header would take name bytes for offsets and sizes.
std::string craftPe(const PeLayout& pe, bool headersOnly = false)
{
    size_t length = tableEnd(pe);
    for (const Section& s : pe.sections)
        if (!headersOnly)
            length = std::max<size_t>(length, size_t(s.offset) + s.size);
    std::string bytes = PatternBytes(int64_t(length), 3);
    std::memset(bytes.data(), 0, tableEnd(pe));
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put32(bytes, 0x3C, kPeOffset);
    std::memcpy(bytes.data() + kPeOffset, "PE\0\0", 4);
    put16(bytes, kPeOffset + 4, pe.magic == 0x20B ? 0x8664 : 0x14C);
    put16(bytes, kPeOffset + 4 + 2, uint16_t(pe.sections.size()));
    put16(bytes, kPeOffset + 4 + 16, pe.optionalSize);
    put16(bytes, kOptional, pe.magic);
    size_t entry = kOptional + pe.optionalSize;
    int n = 0;
    for (const Section& s : pe.sections) {
        const std::string name = ".sect" + std::to_string(n++);
        std::memcpy(bytes.data() + entry, name.data(), name.size());
        put32(bytes, entry + 0x08, s.size);      // VirtualSize
        put32(bytes, entry + 0x0C, 0x1000 * uint32_t(n));
        put32(bytes, entry + 0x10, s.size);
        put32(bytes, entry + 0x14, s.offset);
        entry += 40;
    }
    return bytes;
}

const std::vector<Section> kTwoSections { { 0x400, 0x200 }, { 0x600, 0x1000 } };
const PeLayout kPe32 { 0x10B, 224, kTwoSections };
const PeLayout kPe32Plus { 0x20B, 240, kTwoSections };
// A set's header and data behind the image do not count.
const std::string kSetBehind = "TVOv110\x1a" + PatternBytes(5000, 9);

std::string with(const PeLayout& base, uint16_t optionalSize)
{
    PeLayout pe = base;
    pe.optionalSize = optionalSize;
    return craftPe(pe);
}

} // namespace

TEST(PeImageSize, LargestSectionEndBehindTheOptionalHeadersOwnSize)
{
    struct Case {
        const char* name;
        std::string bytes;
        int32_t expected;
    };
    const Case cases[] = {
        { "PE32, 224-byte optional header", craftPe(kPe32) + kSetBehind, 0x1600 },
        { "PE32+, 240-byte optional header", craftPe(kPe32Plus) + kSetBehind, 0x1600 },
        { "PE32+ with a longer optional header", with(kPe32Plus, 272) + kSetBehind, 0x1600 },
        { "largest end not last in the table", craftPe({ 0x20B, 240, { { 0x1000, 0x800 }, { 0x400, 0x200 } } }), 0x1800 },
        { "section without raw data", craftPe({ 0x20B, 240, { { 0x400, 0x200 }, { 0, 0 } } }), 0x600 },
        // The optional header's size at the smallest its kind allows, and one byte under it.
        { "PE32 optional header of 96 bytes", with(kPe32, 96), 0x1600 },
        { "PE32 optional header of 95 bytes", with(kPe32, 95), 0 },
        { "PE32+ optional header of 112 bytes", with(kPe32Plus, 112), 0x1600 },
        { "PE32+ optional header of 111 bytes", with(kPe32Plus, 111), 0 },
        { "PE32+ optional header of 0 bytes", with(kPe32Plus, 0), 0 },
        { "unknown optional header kind", craftPe({ 0x107, 224, kTwoSections }), 0 },
        { "no sections", craftPe({ 0x20B, 240, {} }) + kSetBehind, 0 },
        // Cut at the end of the last section's raw data, and one byte before it.
        { "ends with its last section", craftPe(kPe32Plus).substr(0, 0x1600), 0x1600 },
        { "last section cut short", craftPe(kPe32Plus).substr(0, 0x1600 - 1), 0 },
        { "cut inside the section table", craftPe(kPe32Plus).substr(0, tableEnd(kPe32Plus) - 1), 0 },
        { "cut inside the file header", craftPe(kPe32Plus).substr(0, kPeOffset + 10), 0 },
        { "PE header pointer beyond the file", [] { auto b = craftPe(kPe32Plus); put32(b, 0x3C, 0x7FFFFFF0); return b; }(), 0 },
        { "no PE signature", [] { auto b = craftPe(kPe32Plus); b[kPeOffset + 2] = 'X'; return b; }(), 0 },
        { "not MZ", "ZM" + craftPe(kPe32Plus).substr(2), 0 },
        { "an ELF file", "\x7f" "ELF" + PatternBytes(4000), 0 },
        { "empty file", "", 0 },
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir / "image.exe";
        WriteFile(path, c.bytes);
        EXPECT_EQ(PeImageSize(path), c.expected) << c.name;
    }
    EXPECT_EQ(PeImageSize(dir / "missing.exe"), 0);
}

TEST(PeImageSize, LargestImageIsTheLargestSignedSize)
{
    // Read from memory, as the running stub reads its own headers: no file length to hold the
    // end against, only the 32-bit limit of the set's offsets.
    for (const auto& [last, expected] : { std::pair<uint32_t, int32_t> { INT32_MAX - 0x1000u, INT32_MAX },
                                          { INT32_MAX - 0x1000u + 1, 0 },
                                          { UINT32_MAX, 0 } }) {
        const std::string headers = craftPe({ 0x20B, 240, { { 0x400, 0x200 }, { last, 0x1000 } } }, true);
        const auto reader = [&](uint64_t offset, void* buffer, size_t count) {
            if (offset > headers.size() || count > headers.size() - offset)
                return false;
            std::memcpy(buffer, headers.data() + offset, count);
            return true;
        };
        EXPECT_EQ(PeImageSize(reader, -1), expected) << "last section at " << last;
    }
}
