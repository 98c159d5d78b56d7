/*
 * Finds where an ELF image ends in a file that may hold more data behind it. Each public function
 * wraps its input in a small source class; imageSizeOf checks the magic and the byte order through
 * it, then has imageEnd walk the headers of the 32-bit or 64-bit class. The source classes have no
 * common base: as template arguments they must offer isOpen, size and readAt, and readAt must fill
 * the whole value or return false. Any failure comes out as 0.
 */
#include "ElfImage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#if __has_include(<elf.h>)
#include <elf.h>
#else
#include "ElfTypes.h"
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32

// Closes its descriptor only when it opened it itself.
class ReadOnlyFd {
public:
    // Non-blocking, so a FIFO or device named by the path cannot hold the caller up.
    explicit ReadOnlyFd(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY))
        , m_owned(true)
    {
    }
    // A descriptor lent by the caller stays open when this object goes.
    explicit ReadOnlyFd(int fd) : m_fd(fd), m_owned(false) {}
    ~ReadOnlyFd()
    {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    ReadOnlyFd(const ReadOnlyFd&) = delete;
    ReadOnlyFd& operator=(const ReadOnlyFd&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int64_t size() const
    {
        struct stat st {};
        // The -1 for a failed fstat or anything but a regular file is below EI_NIDENT, so
        // imageSizeOf answers 0.
        return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    }
    // Reads exactly sizeof(T) bytes at offset.
    template <typename T>
    bool readAt(uint64_t offset, T& value) const
    {
        // off_t is signed: a larger offset, which a damaged header can hold, would turn negative.
        if (offset > uint64_t(INT64_MAX))
            return false;
        size_t done = 0;
        auto* bytes = reinterpret_cast<char*>(&value);
        // pread may give fewer bytes than asked, so it is called until the value is full; 0 means
        // the file ended inside it.
        while (done < sizeof(T)) {
            const ssize_t got = ::pread(m_fd, bytes + done, sizeof(T) - done, off_t(offset + done));
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    }

private:
    int m_fd;
    bool m_owned;
};

#endif

// A file read through the caller's function, as ReadOnlyFd reads one.
class ReaderFile {
public:
    // Keeps a reference to the function, not a copy, so this object must not outlive it.
    ReaderFile(int64_t size, const TElfReadAt& read) : m_size(size), m_read(read) {}

    bool isOpen() const { return m_size >= 0; }
    int64_t size() const { return m_size; }
    template <typename T>
    bool readAt(uint64_t offset, T& value) const
    {
        return offset <= uint64_t(INT64_MAX) && m_read(offset, &value, sizeof(T));
    }

private:
    int64_t m_size;
    const TElfReadAt& m_read;
};

// A file held in memory, read as ReadOnlyFd reads one.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : m_bytes(bytes) {}

    bool isOpen() const { return true; }
    int64_t size() const { return int64_t(m_bytes.size()); }
    template <typename T>
    bool readAt(uint64_t offset, T& value) const
    {
        // Subtracting avoids offset + sizeof(T), which could wrap around; the first test keeps the
        // difference from going below zero.
        if (offset > m_bytes.size() || sizeof(T) > m_bytes.size() - offset)
            return false;
        std::memcpy(&value, m_bytes.data() + offset, sizeof(T));
        return true;
    }

private:
    std::string_view m_bytes;
};

// One pass over the headers of one ELF class. Returns the image's end, or 0 when a header
// or table cannot be read or something ends beyond the file.
template <typename Ehdr, typename Phdr, typename Shdr, typename File>
uint64_t imageEnd(const File& file, uint64_t fileSize)
{
    Ehdr header {};
    if (!file.readAt(0, header))
        return 0;
    uint64_t end = std::max<uint64_t>(sizeof(Ehdr), header.e_ehsize);
    // Takes in count items of length bytes at offset, or refuses them when they pass the file's
    // end. The division comes first so that the product cannot overflow. In a file of 1000 bytes,
    // 2 entries of 64 at 900 are refused: 128 is more than the 100 left.
    auto grow = [&end, fileSize](uint64_t offset, uint64_t count, uint64_t length) {
        if (length != 0 && count > fileSize / length)
            return false;
        if (offset > fileSize || count * length > fileSize - offset)
            return false;
        end = std::max(end, offset + count * length);
        return true;
    };

    // Counts that do not fit the file header's fields stand in the first section header.
    uint64_t sectionCount = header.e_shnum;
    uint64_t segmentCount = header.e_phnum;
    // Without a section table e_shoff is 0, and a section count of 0 then really means none.
    if (header.e_shoff != 0 && (sectionCount == 0 || segmentCount == PN_XNUM)) {
        if (header.e_shentsize < sizeof(Shdr))
            return 0;
        Shdr first {};
        if (!file.readAt(header.e_shoff, first))
            return 0;
        if (sectionCount == 0)
            sectionCount = first.sh_size;
        if (segmentCount == PN_XNUM)
            segmentCount = first.sh_info;
    }

    if (segmentCount > 0) {
        // The table must fit the file before the loop starts, which also bounds the number of
        // rounds. Entries may be larger than the struct, so the loop steps by e_phentsize.
        if (header.e_phentsize < sizeof(Phdr) || !grow(header.e_phoff, segmentCount, header.e_phentsize))
            return 0;
        for (uint64_t i = 0; i < segmentCount; ++i) {
            Phdr segment {};
            if (!file.readAt(header.e_phoff + i * header.e_phentsize, segment)
                || !grow(segment.p_offset, 1, segment.p_filesz))
                return 0;
        }
    }
    if (sectionCount > 0) {
        if (header.e_shentsize < sizeof(Shdr) || !grow(header.e_shoff, sectionCount, header.e_shentsize))
            return 0;
        for (uint64_t i = 0; i < sectionCount; ++i) {
            Shdr section {};
            if (!file.readAt(header.e_shoff + i * header.e_shentsize, section))
                return 0;
            // For SHT_NOBITS, sh_size counts memory only and would push the end too far.
            if (section.sh_type != SHT_NOBITS && !grow(section.sh_offset, 1, section.sh_size))
                return 0;
        }
    }
    return end;
}

template <typename File>
int32_t imageSizeOf(const File& file)
{
    if (!file.isOpen())
        return 0;
    const int64_t fileSize = file.size();
    unsigned char ident[EI_NIDENT] {};
    // The size test comes first and also catches the -1 of a source without a usable size.
    if (fileSize < EI_NIDENT || !file.readAt(0, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
    constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif
    // Headers are copied into native structs without swapping bytes, so the other byte order would
    // give wrong numbers.
    if (ident[EI_DATA] != kNativeData)
        return 0;
    uint64_t end = 0;
    if (ident[EI_CLASS] == ELFCLASS64)
        end = imageEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr, File>(file, uint64_t(fileSize));
    else if (ident[EI_CLASS] == ELFCLASS32)
        end = imageEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr, File>(file, uint64_t(fileSize));
    // 0 can serve as the failure mark because a real end is at least the size of the file header.
    // This also catches an e_ehsize beyond the file, which grow never sees.
    if (end == 0 || end > uint64_t(fileSize) || end > uint64_t(INT32_MAX))
        return 0;
    return static_cast<int32_t>(end);
}

} // namespace

#ifndef _WIN32
int32_t ElfImageSize(const std::string& path)
{
    // The temporary lives until imageSizeOf returns, then closes the file.
    return imageSizeOf(ReadOnlyFd(path));
}

int32_t ElfImageSizeOfFile(int fd)
{
    return imageSizeOf(ReadOnlyFd(fd));
}
#endif

int32_t ElfImageSizeOfReader(int64_t size, const TElfReadAt& read)
{
    return imageSizeOf(ReaderFile(size, read));
}

int32_t ElfImageSizeOfMemory(std::string_view file)
{
    return imageSizeOf(MemoryFile(file));
}
