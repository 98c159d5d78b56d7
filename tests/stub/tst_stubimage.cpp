// The image size of ELF files, and the built stub file the splitter copies into sets.
#include "ElfImage.h"
#include "TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where the parts of a crafted ELF file lie. Every file also carries a NOBITS section that
// would reach far beyond the file if it were counted.
struct Layout {
    uint64_t segmentEnd;       // the one segment covers [0, segmentEnd)
    uint64_t sectionOffset;    // a PROGBITS section
    uint64_t sectionSize;
    uint64_t tableOffset;      // the section header table: null, PROGBITS, NOBITS
};

// Builds a minimal ELF file with one program header right behind the file header and three section
// headers at tableOffset. The 32-bit and 64-bit structures share their field names, so one body
// serves both; elfClass must match the structure types passed in.
template <typename Ehdr, typename Phdr, typename Shdr>
std::string craftElf(const Layout& at, unsigned char elfClass)
{
    Ehdr header {};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = elfClass;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Ehdr);
    header.e_phoff = sizeof(Ehdr);
    header.e_phentsize = sizeof(Phdr);
    header.e_phnum = 1;
    header.e_shoff = at.tableOffset;
    header.e_shentsize = sizeof(Shdr);
    // Must equal the number of entries in sections below; the expected sizes in the test repeat it
    // as 3 * 64 and 3 * 40.
    header.e_shnum = 3;

    // p_offset stays zero, so the segment's file end is simply p_filesz.
    Phdr segment {};
    segment.p_type = PT_LOAD;
    segment.p_filesz = at.segmentEnd;
    segment.p_memsz = at.segmentEnd;
    Shdr sections[3] {};
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_offset = at.sectionOffset;
    sections[1].sh_size = at.sectionSize;
    sections[2].sh_type = SHT_NOBITS;
    sections[2].sh_offset = at.sectionOffset;
    // 16 MiB, left out of end below: a NOBITS section takes no room in the file, so a reader that
    // counted it would get a far larger size than any expected here.
    sections[2].sh_size = 1 << 24;

    // The string ends exactly where the image does. For kTableLast the ends are 0x200, 0x300 and
    // 0x400 + 192, so it is 0x4C0 bytes long.
    const uint64_t end = std::max({ at.segmentEnd, at.sectionOffset + at.sectionSize,
                                    at.tableOffset + sizeof(sections) });
    std::string bytes = PatternBytes(int64_t(end));
    // The headers overwrite the pattern, so tableOffset must lie behind both of them (120 bytes in
    // the 64-bit form), or the last copy would destroy them.
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(Ehdr), &segment, sizeof(segment));
    std::memcpy(bytes.data() + at.tableOffset, sections, sizeof(sections));
    return bytes;
}

struct ImageCase {
    const char* name;
    std::string bytes;
    // Zero stands for a file whose image size cannot be determined.
    int32_t expected;
};

std::string elf64(const Layout& at) { return craftElf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(at, ELFCLASS64); }
std::string elf32(const Layout& at) { return craftElf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(at, ELFCLASS32); }

// In each layout a different part reaches furthest. Here the section ends at 0x300, before the
// table begins.
const Layout kTableLast { 0x200, 0x200, 0x100, 0x400 };
// The section ends at 0x300 + 0x500 = 0x800, behind the segment and the table.
const Layout kSectionLast { 0x100, 0x300, 0x500, 0x200 };
// The table ends at 0x2C0 and the section at 0x310, both inside the segment.
const Layout kSegmentLast { 0x1000, 0x300, 0x10, 0x200 };
// A set's header and data behind the image do not count.
const std::string kSetBehind = PatternBytes(5000, 7);

} // namespace

TEST(ElfImageSize, LargestEndOverHeadersSegmentsAndSections)
{
    // The first cut leaves 100 of the table's 192 bytes, the second 40 of the 64 header bytes. The
    // byte order case changes only the mark in e_ident; the fields stay little-endian.
    const ImageCase cases[] = {
        { "section table ends last", elf64(kTableLast) + kSetBehind, 0x400 + 3 * 64 },
        { "a section ends last", elf64(kSectionLast) + kSetBehind, 0x800 },
        { "a segment ends last", elf64(kSegmentLast) + kSetBehind, 0x1000 },
        { "32-bit file", elf32(kTableLast) + kSetBehind, 0x400 + 3 * 40 },
        { "cut inside the section table", elf64(kTableLast).substr(0, 0x400 + 100), 0 },
        { "cut inside the file header", elf64(kTableLast).substr(0, 40), 0 },
        { "not an ELF file", "MZ" + PatternBytes(4000), 0 },
        { "other byte order", [] { auto b = elf64(kTableLast); b[EI_DATA] = ELFDATA2MSB; return b; }(), 0 },
        { "empty file", "", 0 },
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir / "image";
        WriteFile(path, c.bytes);
        EXPECT_EQ(ElfImageSize(path), c.expected) << c.name;
    }
    EXPECT_EQ(ElfImageSize(dir / "missing"), 0);
}

TEST(StubFile, EndsWhereItsImageEndsAndIsLargeEnoughForTheSplitter)
{
    struct stat st {};
    ASSERT_EQ(::stat(TALVOSTUB_PATH, &st), 0);
    // Nothing may follow the image in the built stub.
    EXPECT_EQ(ElfImageSize(TALVOSTUB_PATH), st.st_size);
    EXPECT_GE(st.st_size, 88000);
}

// The stub must start on any X11 or XWayland desktop: nothing beyond the C library and the
// X client libraries every such desktop has; no toolkit and no C++ runtime library.
TEST(StubFile, NeedsOnlyTheCLibraryAndTheXClientLibraries)
{
    // An upper limit: the stub may need fewer of these, but none besides them.
    const std::set<std::string> allowed = {
        "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2", "libdl.so.2", "libpthread.so.0",
        "libX11.so.6", "libXext.so.6", "libXft.so.2", "libfontconfig.so.1", "libXinerama.so.1",
        "libXcursor.so.1", "libXfixes.so.3", "libXrender.so.1",
    };
    FILE* pipe = ::popen("readelf -d '" TALVOSTUB_PATH "'", "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> needed;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const size_t open = text.find("Shared library: [");
        // 17 is the length of "Shared library: [". For "[libc.so.6]" the closing bracket lies 26
        // behind open, which leaves the 9 characters of the name.
        if (text.find("(NEEDED)") != std::string::npos && open != std::string::npos)
            needed.push_back(text.substr(open + 17, text.find(']', open) - open - 17));
    }
    // A readelf that is absent or fails ends with a nonzero status, so it cannot pass as a stub
    // without dependencies.
    ASSERT_EQ(::pclose(pipe), 0);
    // Guards the loop below, which would pass without checking anything if no line had been
    // parsed.
    EXPECT_TRUE(std::find(needed.begin(), needed.end(), "libc.so.6") != needed.end());
    for (const std::string& library : needed)
        EXPECT_TRUE(allowed.count(library)) << library << " is not a library every X11 desktop has";
}

TEST(StubFile, StartedWithoutParameterEndsSilentlyWithoutDisplay)
{
    TempDir dir;
    const std::string errPath = dir / "stderr.txt";
    const pid_t pid = ::fork();
    // The child leaves only through execl or _exit, so it never returns into the test runner or
    // removes the parent's TempDir.
    if (pid == 0) {
        // Both output streams go into this file, so an empty file shows that neither was written
        // to.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::dup2(err, 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        ::execl(TALVOSTUB_PATH, TALVOSTUB_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only after a normal end; a stub killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    // Also catches a failed execl, which ends with 127.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(errPath), "");
    // XDG_CACHE_HOME points into this directory, so a cache created there would show up as a
    // second name.
    EXPECT_EQ(dir.names(), std::vector<std::string> { "stderr.txt" });
}
