/*
 * Walks a PE file's headers through a caller's read callback, so the parsing does not depend on
 * where the bytes come from. Each read yields the offset of the next: MZ header, signature and
 * file header, optional header, section table. The path overload opens the file and passes it to
 * the open-file one, which wraps it in a bounds-checked reader; both turn EFileError into 0.
 */
#include "PeImage.h"

#include "FileLayer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr uint64_t kHeaderPointer = 0x3C;     // e_lfanew in the MZ header
constexpr uint64_t kFileHeaderSize = 20;
constexpr uint64_t kSectionEntrySize = 40;
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
// The fixed fields ahead of the data directories: no smaller optional header is valid.
constexpr uint16_t kFixedPe32 = 96;
constexpr uint16_t kFixedPe32Plus = 112;

uint16_t u16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
uint32_t u32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

} // namespace

int32_t PeImageSize(const TImageReader& read, int64_t fileSize)
{
    // Shared by the first three reads; the largest, signature plus file header, needs all 24
    // bytes.
    uint8_t bytes[kFileHeaderSize + 4];
    if (!read(0, bytes, 2) || bytes[0] != 'M' || bytes[1] != 'Z')
        return 0;
    if (!read(kHeaderPointer, bytes, 4))
        return 0;
    const uint64_t pe = u32(bytes);
    // Signature and file header.
    if (!read(pe, bytes, sizeof bytes) || std::memcmp(bytes, "PE\0\0", 4) != 0)
        return 0;
    const uint16_t sections = u16(bytes + 4 + 2);
    const uint16_t optionalSize = u16(bytes + 4 + 16);
    const uint64_t optional = pe + 4 + kFileHeaderSize;
    uint8_t magic[2];
    if (sections == 0 || !read(optional, magic, sizeof magic))
        return 0;
    const uint16_t kind = u16(magic);
    if (!(kind == kMagicPe32 && optionalSize >= kFixedPe32) && !(kind == kMagicPe32Plus && optionalSize >= kFixedPe32Plus))
        return 0;
    // With pe = 0x80 and optionalSize = 0xF0, optional is 0x98 and the table starts at 0x188.
    const uint64_t table = optional + optionalSize;
    uint64_t end = 0;
    for (uint64_t i = 0; i < sections; ++i) {
        uint8_t entry[kSectionEntrySize];
        if (!read(table + i * kSectionEntrySize, entry, sizeof entry))
            return 0;
        // Added in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32. The maximum is kept
        // because sections need not be in file order.
        end = std::max<uint64_t>(end, uint64_t(u32(entry + 0x14)) + u32(entry + 0x10));
    }
    if (end > uint64_t(INT32_MAX) || (fileSize >= 0 && end > uint64_t(fileSize)))
        return 0;
    return int32_t(end);
}

int32_t PeImageSizeOfFile(TFile& file)
{
    try {
        const int64_t size = file.size();
        return PeImageSize([&](uint64_t offset, void* buffer, size_t count) {
            // Subtracting after the first test cannot wrap, whereas offset + count could.
            if (offset > uint64_t(size) || count > uint64_t(size) - offset)
                return false;
            file.seek(int64_t(offset));
            return file.read(buffer, int64_t(count)) == int64_t(count);
        }, size);
    } catch (const EFileError&) {
        return 0;
    }
}

int32_t PeImageSize(const std::string& path)
{
    try {
        TFile file = TFile::OpenRead(path);
        return PeImageSizeOfFile(file);
    } catch (const EFileError&) {
        return 0;
    }
}
