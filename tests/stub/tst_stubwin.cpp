// The built Windows stub, talvostub-win64.exe: the file the splitter copies in front of a
// Windows set's header, and such a set as the Linux engine reads it.
#include "Engine.h"
#include "PeImage.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace {

// The build supplies the path as a macro, so the tests use the stub just built.
const std::string kStub = TALVOSTUB_WIN64_PATH;

// The DLLs the program imports, in lower case, as objdump lists them.
std::set<std::string> importedDlls(const std::string& objdump)
{
    // The set stays empty when popen fails, and also when the shell finds no objdump, since popen
    // itself succeeds then. The single quotes in the command let the path contain blanks.
    std::set<std::string> names;
    FILE* out = ::popen((objdump + " -p '" + kStub + "'").c_str(), "r");
    if (!out)
        return names;
    char line[512];
    const std::string key = "DLL Name: ";
    while (std::fgets(line, sizeof line, out)) {
        std::string text = line;
        const auto at = text.find(key);
        if (at == std::string::npos)
            continue;
        // fgets keeps the newline at the end of the line, so the name has to be trimmed before it
        // is compared.
        std::string name = TrimText(text.substr(at + key.size()));
        // tolower is undefined for negative values, hence the parameter as unsigned char.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        names.insert(name);
    }
    ::pclose(out);
    return names;
}

} // namespace

TEST(WindowsStubFile, EndsWhereItsImageEndsAndIsLargeEnoughForTheSplitter)
{
    // Image size and file size have to agree: the set's header is appended to the file, and the
    // last test expects to find it exactly at this offset.
    const int64_t size = FileSizeOf(kStub);
    EXPECT_EQ(PeImageSize(kStub), size);
    EXPECT_GE(size, 88000);
    // A 64-bit program: the optional header is PE32+.
    const std::string bytes = ReadFile(kStub);
    ASSERT_GT(bytes.size(), 0x40u);
    // The offset of the PE header is stored at 0x3C, lowest byte first. Three of its four bytes
    // are read, enough for offsets below 16 MB.
    const uint32_t pe = uint8_t(bytes[0x3C]) | uint8_t(bytes[0x3D]) << 8 | uint8_t(bytes[0x3E]) << 16;
    ASSERT_GT(bytes.size(), pe + 26);
    // Four signature bytes and twenty of the file header come first, so the magic number stands at
    // pe + 24. The bytes 0B 02 give 0x0B | 0x02 << 8 = 0x20B.
    EXPECT_EQ(uint8_t(bytes[pe + 24]) | uint8_t(bytes[pe + 25]) << 8, 0x20B);
}

TEST(WindowsStubFile, ImportsOnlyTheSystemsOwnDlls)
{
    const std::string objdump = "x86_64-w64-mingw32-objdump";
    const std::set<std::string> dlls = importedDlls(objdump);
    // With no names the loop below would pass without checking anything, so the test is skipped
    // instead.
    if (dlls.empty())
        GTEST_SKIP() << objdump << " lists no DLL (is binutils-mingw-w64-x86-64 installed?)";
    // Written in lower case to match importedDlls. A compiler run-time library linked as a DLL is
    // not in the list and fails the test.
    const std::set<std::string> system { "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll",
                                         "shell32.dll", "ole32.dll", "msvcrt.dll", "advapi32.dll" };
    for (const std::string& dll : dlls)
        EXPECT_TRUE(system.count(dll)) << dll << " is not a DLL every Windows has";
}

TEST(WindowsStubSet, EngineFindsTheHeaderBehindTheWindowsStubAndUnites)
{
    TempDir dir;
    const std::string original = PatternBytes(700000, 5);
    WriteFile(dir / "report.doc", original);
    ForceDirs(dir / "set");
    const std::string first = MakeSet(SetKind::SelfUniting, dir / "report.doc", dir / "set", 500000, "For you", kStub);
    ASSERT_EQ(ExtractFileName(first), "report.exe");
    // The first block has to begin with the stub unchanged, byte for byte.
    EXPECT_EQ(ReadFile(first).substr(0, size_t(FileSizeOf(kStub))), ReadFile(kStub));

    TTalvoSplit engine;
    engine.ReadInfo(first);
    EXPECT_EQ(engine.HeaderOffset, FileSizeOf(kStub));
    EXPECT_EQ(engine.OriginalExt, ".doc");
    EXPECT_EQ(engine.Comment, "For you");
    EXPECT_EQ(engine.OriginalSize, 700000);

    // Unite works from these two paths, the first block to read and the file to write, so they are
    // set before the call.
    engine.SplitFileName = first;
    engine.FileName = dir / "out/report.doc";
    ForceDirs(dir / "out");
    engine.Unite();
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/report.doc"), original));
}
