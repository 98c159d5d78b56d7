// The grammar of talvosplit's command line: help and version, sizes with units and names,
// pieces:N, and what a wrong command line gets (exit status 2, one line, nothing written).
#include "CommandLine.h"
#include "RunProgram.h"
#include "SizeText.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

TEST(CommandLine, ToolkitOptionsAreTheWindows)
{
    using Args = std::vector<std::string>;
    // Each with a value after it or "=", with one dash or two; a file beside them still opens
    // the window, and the command line keeps its own words.
    EXPECT_EQ(WithoutToolkitOptions({ "-style", "Fusion", "movie.avi" }), Args { "movie.avi" });
    EXPECT_EQ(WithoutToolkitOptions({ "--style=Fusion", "-reverse", "movie.avi" }), Args { "movie.avi" });
    EXPECT_EQ(WithoutToolkitOptions({ "-platform", "xcb", "-display", ":1", "-stylesheet", "dark.qss" }), Args {});
    EXPECT_FALSE(IsCommandLine(WithoutToolkitOptions({ "-style", "Fusion", "movie.avi" })));
    EXPECT_EQ(WithoutToolkitOptions({ "-style", "Fusion", "/split", "a", "b", "700M" }), (Args { "/split", "a", "b", "700M" }));
    EXPECT_EQ(WithoutToolkitOptions({ "--help" }), Args { "--help" });
    EXPECT_EQ(WithoutToolkitOptions({ "-h" }), Args { "-h" });
    // Not Qt's: left for the command line to refuse.
    EXPECT_EQ(WithoutToolkitOptions({ "-stylish", "x" }), (Args { "-stylish", "x" }));
    EXPECT_EQ(WithoutToolkitOptions({ "-reverse=1" }), Args { "-reverse=1" });
}

TEST(SizeText, UnitsAndNames)
{
    struct Case {
        const char* text;
        int64_t bytes;
    };
    const Case cases[] = {
        { "1457664", 1457664 },
        { "2K", 2048 },
        { "2k", 2048 },
        { "2KiB", 2048 },
        { "2KB", 2000 },
        { "2kb", 2000 },
        { "700M", 700LL << 20 },
        { "700MB", 700000000 },
        { "4G", 4LL << 30 },
        { "4GB", 4000000000LL },
        { "1GiB", 1LL << 30 },
        { "3T", 3LL << 40 },
        { "3TB", 3000000000000LL },
        { "3TiB", 3LL << 40 },
        { "8388607T", 8388607LL << 40 },           // the largest multiple of a TiB in 64 bits
        { "9223372036854775807", INT64_MAX },
        { "floppy", 1457664 },
        { "CD650", 681984000 },
        { "cd700", 737280000 },
        { "dvd", 4700372992LL },
        { "Fat32", 4294967295LL },
    };
    for (const auto& c : cases) {
        TSizeArgument size;
        std::string error;
        EXPECT_TRUE(ParseSizeArgument(c.text, size, error)) << c.text << ": " << error;
        EXPECT_EQ(size.Bytes, c.bytes) << c.text;
        EXPECT_EQ(size.Pieces, 0) << c.text;
    }
    TSizeArgument size;
    std::string error;
    ASSERT_TRUE(ParseSizeArgument("PIECES:12", size, error)) << error;
    EXPECT_EQ(size.Pieces, 12);
    EXPECT_EQ(size.Bytes, 0);
}

TEST(SizeText, RefusalsNameWhatIsWrong)
{
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        { "", "not a size" },
        { "kb", "not a size" },
        { "12q", "unknown unit 'q'" },
        { "12 K", "unknown unit" },
        { "16E", "unknown unit 'E'" },
        { "100b", "ambiguous" },
        { "1.5G", "not a whole number" },
        { "1,024", "not a whole number" },
        { "0", "1 byte or more" },
        { "0K", "1 byte or more" },
        { "-5", "negative" },
        { "9223372036854775808", "too large" },     // one past the largest 64-bit number
        { "8388608T", "too large" },                // one TiB past it
        { "cd", "not a size" },
        { "pieces:", "not a whole number" },
        { "pieces:x", "not a whole number" },
        // The characters on each side of the digits.
        { "pieces:5/", "not a whole number" },
        { "pieces:5:", "not a whole number" },
        { "pieces:0", "1 or more" },
        { "pieces:-2", "not a whole number" },
        { "pieces:99999999999999999999", "too large" },
    };
    for (const auto& c : cases) {
        TSizeArgument size;
        std::string error;
        EXPECT_FALSE(ParseSizeArgument(c.text, size, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << c.text << ": " << error;
    }
}

TEST(SizeText, BlockSizeForExactlyNPieces)
{
    struct Case {
        int64_t total;
        int64_t pieces;
        int64_t block;   // 0: no block size gives that many
    };
    const Case cases[] = {
        { 5038, 5, 1008 },     // 4 blocks of 1008 and one of 1006
        { 5000, 5, 1000 },     // an exact multiple: every block full
        { 100, 100, 1 },       // as many blocks as bytes
        { 100, 1, 100 },
        { 10, 6, 0 },          // blocks of 2 make 5, blocks of 1 make 10
        { 5038, 5000, 0 },
        { 4294967296LL * 3 + 1, 3, 4294967297LL },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockSizeForPieces(c.total, c.pieces), c.block) << c.total << " in " << c.pieces;
}

namespace {

class CommandGrammar : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(dir / "movie.avi", PatternBytes(5000, 4));
        WriteFile(dir / "tiny.bin", PatternBytes(100, 5));
        // With their 38 bytes of header, two blocks of 39 and of 38 bytes.
        WriteFile(dir / "h40.avi", PatternBytes(40, 6));
        WriteFile(dir / "h38.avi", PatternBytes(38, 7));
        ForceDirs(dir / "out");
        WriteFile(scratch / "empty", "");
    }
    std::vector<std::string> written() const { return TempDir::names(dir.path() / "out"); }
    std::string out() const { return dir / "out"; }
    std::vector<int64_t> sizes() const
    {
        std::vector<int64_t> result;
        for (const auto& name : written())
            result.push_back(static_cast<int64_t>(ReadFile(dir / ("out/" + name)).size()));
        return result;
    }

    TempDir dir;
    TempDir scratch;
};

} // namespace

TEST_F(CommandGrammar, HelpAndVersionPrintAndEndWithoutADisplay)
{
    struct Case {
        std::vector<std::string> args;
        const char* prints;
    };
    const Case cases[] = {
        { { "--help" }, "talvosplit /split SOURCE FOLDER SIZE" },
        { { "-h" }, "Exit status: 0" },
        { { "/?" }, "pieces:N" },
        { { "/HELP" }, "/sub:windows" },
        { { "--version" }, "talvosplit 1." },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit(c.args, scratch, RunIo { {}, scratch / "stdout.txt", {} });
        const std::string printed = ReadFile(scratch / "stdout.txt");
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_NE(printed.find(c.prints), std::string::npos) << c.args[0] << ": " << printed;
    }
    // What could not be written was not printed: a full disk fails the run.
    for (const char* arg : { "--help", "--version" }) {
        const RunResult r = runTalvosplit({ arg }, scratch, RunIo { {}, "/dev/full", {} });
        EXPECT_EQ(r.status, 1) << arg;
    }
}

TEST_F(CommandGrammar, SizesAndPiecesGiveTheBlocksAsked)
{
    struct Case {
        std::vector<std::string> args;   // after "/split source out"
        const char* source;
        std::vector<int64_t> sizes;      // of the files written, by name
    };
    const Case cases[] = {
        // movie.001 ... movie.004, movie.dos: blocks of 2 KiB and 1 KB.
        { { "2K", "/dos" }, "movie.avi", { 2048, 904, 2048 } },
        { { "2kb", "-DOS" }, "movie.avi", { 2000, 1000, 2000 } },
        // Five blocks, none larger than the first, for each kind: the header counts in block 1.
        { { "pieces:5", "/dos" }, "movie.avi", { 1000, 1000, 1000, 1000, 1000 } },
        { { "pieces:5" }, "movie.avi", { 1008, 1008, 1008, 1006, 1008 } },
        { { "PIECES:5", "/ver100" }, "movie.avi", { 1007, 1007, 1007, 1006, 1007 } },
        { { "pieces:1" }, "movie.avi", { 5038 } },
        // The first block must hold a byte of data behind its header.
        { { "pieces:2" }, "h40.avi", { 39, 39 } },
        // As many blocks as bytes, the most there can be.
        { { "pieces:100", "/dos" }, "tiny.bin", std::vector<int64_t>(100, 1) },
        // The largest block a set with a header takes; any block size for a set without one.
        { { "2147483647" }, "tiny.bin", { 138 } },
        { { "2147483648", "/dos" }, "tiny.bin", { 100 } },
        { { "fat32", "/dos" }, "tiny.bin", { 100 } },
    };
    for (const auto& c : cases) {
        for (const auto& name : written())
            std::filesystem::remove(dir / ("out/" + name));
        std::vector<std::string> args { "/split", dir / c.source, out() };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = runTalvosplit(args, scratch);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(sizes(), c.sizes) << c.args[0];
    }
}

TEST_F(CommandGrammar, WrongCommandLinesEndWithStatus2AndWriteNothing)
{
    const std::string avi = dir / "movie.avi";
    const std::string tiny = dir / "tiny.bin";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        { { "/split" }, "needs a source" },
        { { "/unite" }, "needs a first block" },
        { { "/splat", avi, out(), "2000" }, "unknown command '/splat'" },
        { { "/split", avi, out() }, "block size is missing" },
        { { "/split", avi, out(), "-dos" }, "not a size" },
        { { "/split", avi, out(), "12q" }, "unknown unit" },
        { { "/split", avi, out(), "0" }, "1 byte or more" },
        { { "/split", avi, out(), "-5" }, "negative" },
        { { "/split", avi, out(), "99999999999999999999" }, "too large" },
        { { "/split", avi, out(), "2147483648" }, "larger than 2,147,483,647" },
        { { "/split", avi, out(), "dvd", "/ver100" }, "larger than 2,147,483,647" },
        { { "/split", tiny, out(), "pieces:101", "/dos" }, "more blocks than" },
        { { "/split", tiny, out(), "pieces:0", "/dos" }, "1 or more" },
        // 100 bytes: blocks of 2 make 50, blocks of 1 make 100.
        { { "/split", tiny, out(), "pieces:60", "/dos" }, "exactly 60 blocks of one size; 50 or 100" },
        { { "/split", dir / "h38.avi", out(), "pieces:2" }, "no room for data behind the 38 bytes" },
        { { "/split", avi, out(), "2000", "/qiet" }, "unknown switch '/qiet'" },
        { { "/split", avi, out(), "2000", "extra" }, "unexpected argument 'extra'" },
        { { "/split", avi, out(), "2000", "/bat" }, "add /dos" },
        { { "/split", avi, out(), "2000", "/sub", "/dos" }, "cannot also be DOS-compatible" },
        { { "/split", avi, out(), "2000", "/sub", "/sub:windows" }, "cannot be given together" },
        { { "/split", avi, out(), "2000", "/dos", "/name:x" }, "only with the source -" },
        { { "/split", "-", out(), "2000", "/name:x" }, "add /dos" },
        { { "/split", "-", out(), "2000", "/dos" }, "add /name:NAME" },
        { { "/split", "-", out(), "2000", "/dos", "/name:a/b" }, "without a folder" },
        { { "/split", "-", out(), "2000", "/dos", "/name:a\\b" }, "'a\\b' of /name: must be a file name without a folder" },
        { { "/split", "-", out(), "2000", "/dos", std::string("/name:a\x1F") }, "'a\\x1F' of /name:" },
        { { "/split", "-", out(), "2000", "/dos", "/name:..." }, "not start with \".\"" },
        { { "/split", "-", out(), "2000", "/dos", "/name:.hidden" }, "not start with \".\" (the blocks would be hidden" },
        { { "/split", "-", out(), "2000", "/dos", "/name:.." }, "not start with \".\"" },
        { { "/split", "-", out(), "pieces:2", "/dos", "/name:x" }, "size is known" },
        { { "/unite", avi, out(), "/qiet" }, "unknown switch" },
        { { "/verify", avi, "extra" }, "unexpected argument" },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit(c.args, scratch, RunIo { scratch / "empty", {}, {} });
        const std::string label = c.args.size() > 3 ? c.args[0] + " " + c.args[3] : c.args[0];
        EXPECT_EQ(r.status, 2) << label << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << label << ": " << r.err;
        EXPECT_EQ(r.err.rfind("talvosplit: ", 0), 0u) << label << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << ": " << r.err;
        EXPECT_TRUE(written().empty()) << label;
    }
}
