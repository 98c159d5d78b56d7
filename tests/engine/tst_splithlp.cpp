#include "ChecksumFiles.h"
#include "Engine.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Pins the local time zone for one test and restores it after.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_had = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

uint32_t dos(int year, int month, int day, int hour, int minute, int second)
{
    return (uint32_t(((year - 1980) << 9) | (month << 5) | day) << 16)
        | uint32_t((hour << 11) | (minute << 5) | (second / 2));
}

} // namespace

TEST(Paths, ChangeExtAndNameParts)
{
    struct Case { const char* path; const char* ext; const char* expected; };
    const Case cases[] = {
        { "archive.tar.gz", ".001", "archive.tar.001" },
        { "/my.dir/readme", ".001", "/my.dir/readme.001" },
        { "movie.tvo", ".001", "movie.001" },
        { "/a/movie.001", ".1000", "/a/movie.1000" },
        { "/a/movie.avi", "", "/a/movie" },
        { "noext", ".wsp", "noext.wsp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeExt(c.path, c.ext), c.expected) << c.path;

    EXPECT_EQ(ExtractFileExt("/x.y/movie.avi"), ".avi");
    EXPECT_EQ(ExtractFileExt("/x.y/movie"), "");
    EXPECT_EQ(ExtractFileName("/x/y/movie.avi"), "movie.avi");
    EXPECT_EQ(ExtractFilePath("/x/y/movie.avi"), "/x/y/");

    EXPECT_EQ(AddBackslash("/data"), "/data/");
    EXPECT_EQ(AddBackslash("/data/"), "/data/");
    EXPECT_EQ(AddBackslash(""), "/");
}

// The one name rule every writer and reader of a set follows, at each edge of its character
// ranges.
TEST(Paths, PlainFileNamesStayInTheirFolder)
{
    struct Case { std::string name; bool plain; };
    const Case cases[] = {
        { "movie.avi", true },
        { ".hidden", true },
        { "...a", true },
        { "a b", true },
        { "~", true },                          // 0x7E, the last before DEL
        { "Gr\xC3\xBC\xC3\x9F""e", true },          // outside ASCII
        { std::string("a") + char(0x20), true },
        { std::string("a") + char(0x1F), false },
        { std::string("a") + char(0x7F), false },
        { std::string("a\0b", 3), false },
        { "a\nb", false },
        { "", false },
        { ".", false },
        { "..", false },
        { "...", false },
        { "a/b", false },
        { "a\\b.bin", false },
        { "\\", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << WithControlsEscaped(c.name);
    // An extension may be empty; otherwise the same characters.
    EXPECT_TRUE(HasOnlyNameCharacters(""));
    EXPECT_TRUE(HasOnlyNameCharacters(".tar"));
    EXPECT_FALSE(HasOnlyNameCharacters(".a\\b"));
    EXPECT_FALSE(HasOnlyNameCharacters(".a/b"));
    EXPECT_FALSE(HasOnlyNameCharacters(std::string(".a") + char(0x1F)));
    EXPECT_EQ(TTalvoSplit::IsSafeExtension(".a\\b"), HasOnlyNameCharacters(".a\\b"));
}

TEST(Names, WindowsDeviceNames)
{
    const struct {
        const char* name;
        bool device;
    } cases[] = {
        { "con", true }, { "CON", true }, { "Con.txt", true }, { "con .txt", true }, { "con.tar.gz", true },
        { "prn", true }, { "aux.bin", true }, { "nul", true }, { "conin$", true }, { "CONOUT$.log", true },
        { "com0", true }, { "com1.txt", true }, { "COM9", true }, { "lpt0", true }, { "LPT9.doc", true },
        { "com\xc2\xb9", true }, { "lpt\xc2\xb3.x", true },
        // Just past: more, fewer or other characters before the first dot.
        { "com10", false }, { "com", false }, { "coma", false }, { "com:", false }, { "com/", false },
        { "lpt\xc2\xb4", false }, { "conx", false }, { "xcon", false }, { "con_", false }, { "nul1", false },
        { "a.con", false }, { ".con", false }, { "", false }, { " con", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWindowsDeviceName(c.name), c.device) << c.name;
}

TEST(Paths, ForceDirsCreatesEveryMissingParent)
{
    TempDir dir;
    ForceDirs(dir / "a");
    ASSERT_TRUE(DirExists(dir / "a"));
    ForceDirs(dir / "a/b/c/");
    EXPECT_TRUE(DirExists(dir / "a/b"));
    EXPECT_TRUE(DirExists(dir / "a/b/c"));
    ForceDirs("");
    ForceDirs("/");

    WriteFile(dir / "file", "x");
    EXPECT_THROW(ForceDirs(dir / "file/sub"), EFileError);
    EXPECT_FALSE(DirExists(dir / "file"));
}

TEST(Files, SizeAttributesAndTimes)
{
    ZoneGuard zone("EST5");
    TempDir dir;
    const std::string file = dir / "data.bin";
    WriteFile(file, std::string(1234, 'x'));
    EXPECT_EQ(FileSizeOf(file), 1234);
    EXPECT_EQ(FileSizeOf(dir / "missing"), 0);
    EXPECT_EQ(FileSizeOf(""), 0);

    EXPECT_EQ(FileAttributesOf(file), faArchive);
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(FileAttributesOf(file), faArchive | faReadOnly);
    WriteFile(dir / ".hidden", "x");
    EXPECT_EQ(FileAttributesOf(dir / ".hidden"), faArchive | faHidden);
    EXPECT_EQ(AttrText(0x27), " R H A S");
    EXPECT_EQ(AttrText(0), "");

    // 2020-06-15 13:45:31 UTC is 08:45:31 in EST5; seconds go in steps of two.
    const timespec times[2] = { { 1592228731, 0 }, { 1592228731, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    uint32_t created = 7, accessed = 7, modified = 7;
    ASSERT_TRUE(GetFileTimes(file, created, accessed, modified));
    EXPECT_EQ(accessed, dos(2020, 6, 15, 8, 45, 30));
    EXPECT_EQ(modified, dos(2020, 6, 15, 8, 45, 30));
    EXPECT_NE(created, 7u);
    EXPECT_EQ(UnpackDosDateTime(modified), 1592228730);

    // A folder answers true and leaves the values alone; a missing path answers false.
    created = accessed = modified = 7;
    EXPECT_TRUE(GetFileTimes(dir.path().string(), created, accessed, modified));
    EXPECT_FALSE(GetFileTimes(dir / "missing", created, accessed, modified));
    EXPECT_EQ(modified, 7u);

    EXPECT_EQ(PackDosDateTime(0), dos(1980, 1, 1, 0, 0, 0)) << "before 1980";
}

// DOS times run from 1980 to 2107: each end year is held whole, a time outside is clamped.
TEST(Files, DosTimesHoldTheirYearsAndClampOutside)
{
    ZoneGuard zone("UTC0");
    struct Case { time_t utc; uint32_t packed; };
    const Case cases[] = {
        { 315532799, dos(1980, 1, 1, 0, 0, 0) },         // 1979-12-31 23:59:59
        { 315532800, dos(1980, 1, 1, 0, 0, 0) },
        { 347155198, dos(1980, 12, 31, 23, 59, 58) },
        { 4337582400, dos(2107, 6, 15, 12, 0, 0) },
        { 4354819199, dos(2107, 12, 31, 23, 59, 58) },
        { 4354819200, dos(2107, 12, 31, 23, 59, 58) },   // 2108-01-01 00:00:00
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackDosDateTime(c.utc), c.packed) << c.utc;
}

TEST(Text, TrimPadAndCleanNumbers)
{
    EXPECT_EQ(TrimText(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimText("   "), "");
    EXPECT_EQ(PadNumber(7, 3), "007");
    EXPECT_EQ(PadNumber(1234, 3), "1234");
    EXPECT_EQ(PadNumber(5, 0), "5");
    EXPECT_EQ(BlockExt(1), ".001");
    EXPECT_EQ(BlockExt(999), ".999");
    EXPECT_EQ(BlockExt(1000), ".1000");

    EXPECT_EQ(CleanNumber("1 457 664"), "1457664");
    EXPECT_EQ(CleanNumber("1,457,664"), "1457664") << "the C locale gives no separator: ',' is the default";
    EXPECT_EQ(CleanNumber(""), "");
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" }) {
        if (std::setlocale(LC_NUMERIC, name)) {
            EXPECT_EQ(CleanNumber("1.457.664"), "1457664");
            EXPECT_EQ(LocaleChar(TLocaleItem::ThousandSeparator, ","), ".");
            std::setlocale(LC_NUMERIC, "C");
            break;
        }
    }
    EXPECT_EQ(CleanNumber("1.457.664"), "1.457.664");
}

TEST(Arithmetic, BlocksAndLastBlock)
{
    struct Case { int64_t S, B, e, c, v11, last11, v10, last10, raw, lastRaw; };
    const Case cases[] = {
        // 1038 bytes in all in blocks of 500, and the exact multiple 2 x 519.
        { 1000, 500, 4, 0, 3, 38, 3, 34, 2, 500 },
        { 1000, 519, 4, 0, 2, 519, 2, 515, 2, 481 },
        { 0, 500, 4, 0, 0, 0, 0, 0, 0, 0 },
        { 1000, 0, 4, 0, 0, 0, 0, 0, 0, 0 },
        { -5, 500, 4, 0, 0, 0, 0, 0, 0, 0 },
        // Sizes beyond 32 bits stay exact.
        { 6000000000, 1000000000, 0, 0, 7, 34, 7, 34, 6, 1000000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=" << c.S << " B=" << c.B);
        EXPECT_EQ(BlocksV11(c.S, c.B, c.e, c.c), c.v11);
        EXPECT_EQ(LastBlockV11(c.S, c.B, c.e, c.c), c.last11);
        EXPECT_EQ(BlocksV10(c.S, c.B), c.v10);
        EXPECT_EQ(LastBlockV10(c.S, c.B), c.last10);
        EXPECT_EQ(BlocksRaw(c.S, c.B), c.raw);
        EXPECT_EQ(LastBlockRaw(c.S, c.B), c.lastRaw);
    }
}

// A stub and header as long as a block or longer make a first block of their own; the data
// fills whole blocks behind it and no block is left empty (the e-mail case: a 402,432-byte
// Windows stub in 102,400-byte blocks).
TEST(Arithmetic, StubLargerThanTheBlock)
{
    struct Case { int64_t S, B, stub, e, blocks, last; };
    const Case cases[] = {
        { 300000, 102400, 402432, 4, 4, 95200 },
        { 307200, 102400, 402432, 4, 4, 102400 },   // data in exact blocks
        { 1, 102400, 402432, 4, 2, 1 },
        // Stub and header exactly one block: the first block is full, the data follows.
        { 1000, 500, 462, 4, 3, 500 },
        { 1001, 500, 462, 4, 4, 1 },
        // One byte less: the first block still takes one byte of data.
        { 1000, 500, 461, 4, 3, 499 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=" << c.S << " B=" << c.B << " stub=" << c.stub);
        EXPECT_EQ(BlocksV11(c.S, c.B, c.e, 0, c.stub), c.blocks);
        EXPECT_EQ(LastBlockV11(c.S, c.B, c.e, 0, c.stub), c.last);
        EXPECT_EQ(BlockCountFor(c.S, c.stub + 34 + c.e, c.B), c.blocks);
    }
    // An empty original: the first block alone, holding its stub and header.
    EXPECT_EQ(BlockCountFor(0, 402470, 102400), 1);
    EXPECT_EQ(LastBlockSizeFor(0, 402470, 102400), 402470);
}
