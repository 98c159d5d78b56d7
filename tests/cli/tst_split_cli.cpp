// Runs the built talvosplit the way a user or a script would, with no display.
#include "Engine.h"
#include "RunProgram.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

class SplitCommand : public testing::Test {
protected:
    void SetUp() override
    {
        data = PatternBytes(5000, 3);
        WriteFile(source / "movie.avi", data);
        ForceDirs(target / "blocks");
    }
    std::string blocks() const { return target / "blocks"; }
    std::vector<std::string> written() const { return TempDir::names(target.path() / "blocks"); }

    TempDir source;
    TempDir target;
    TempDir scratch;
    std::string data;
};

} // namespace

TEST_F(SplitCommand, WritesTheThreeKindsWithoutADisplay)
{
    struct Case {
        std::vector<std::string> extra;   // keyword spelling and switches
        std::vector<std::string> names;
        std::string firstStart;           // the first bytes of the first block
    };
    const Case cases[] = {
        { { "/split" }, { "movie.001", "movie.002", "movie.tvo" }, std::string("TVOv110\x1A", 8) },
        { { "/SPLIT", "-Ver100" }, { "movie.001", "movie.002", "movie.tvo" }, std::string("TVOv100\x1A", 8) },
        { { "/Split", "/DOS" }, { "movie.001", "movie.002", "movie.dos" }, data.substr(0, 8) },
        { { "/split", "-ver100", "-dos" }, { "movie.001", "movie.002", "movie.dos" }, data.substr(0, 8) },
    };
    for (const auto& c : cases) {
        TempDir out;
        std::vector<std::string> args { c.extra[0], source / "movie.avi", out.path().string(), "2000" };
        args.insert(args.end(), c.extra.begin() + 1, c.extra.end());
        const RunResult r = runTalvosplit(args, scratch);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(out.names(), c.names) << c.extra[0];
        const std::string first = ReadFile(out / c.names.back());
        EXPECT_EQ(first.substr(0, 8), c.firstStart);
        EXPECT_EQ(first.size(), 2000u);
    }
}

TEST_F(SplitCommand, DefaultSetCarriesAnEmptyComment)
{
    const RunResult r = runTalvosplit({ "/split", source / "movie.avi", blocks() + "/", "100000" }, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(written(), (std::vector<std::string> { "movie.tvo" })) << "a source that fits one block";
    const std::string first = ReadFile(target / "blocks/movie.tvo");
    EXPECT_EQ(first.size(), 34u + 4 + data.size());
    EXPECT_EQ(first[32], 0);
    EXPECT_EQ(first[33], 0);
    EXPECT_EQ(first.substr(34, 4), ".avi");
    EXPECT_EQ(first.substr(38), data);
}

TEST_F(SplitCommand, FailuresSayWhatIsWrongAndWriteNothing)
{
    // Wrong command lines end with status 2 (tst_command_grammar); these are files that are not there.
    const std::string avi = source / "movie.avi";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* says;
    };
    WriteFile(source / "a\\b.bin", data);
    const Case cases[] = {
        { "missing source", { "/split", source / "nothing.avi", blocks(), "2000" }, "does not exist" },
        { "folder missing", { "/split", avi, blocks() + "/no/such", "2000" }, "does not exist" },
        // The checksum files would list a name their reader refuses: no set at all.
        { "backslash in the name", { "/split", source / "a\\b.bin", blocks(), "2000", "/crc" }, "holds a \"\\\"" },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit(c.args, scratch);
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.label << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1)
            << c.label << ": " << r.err;
        EXPECT_TRUE(written().empty()) << c.label;
    }
}

TEST_F(SplitCommand, EngineRefusalIsAFailure)
{
    const std::string big = source / "big.iso";
    WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), 3000000000LL), 0);
    const RunResult r = runTalvosplit({ "/split", big, blocks(), "1000000000" }, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("2,147,483,647"), std::string::npos) << r.err;
    EXPECT_TRUE(written().empty());
}

TEST_F(SplitCommand, ShortWriteIsReportedNamingTheBlock)
{
    WriteFile(source / "movie.avi", PatternBytes(300000));
    const RunResult r = runTalvosplit({ "/split", source / "movie.avi", blocks(), "200000", "/dos" }, scratch, 150000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(blocks() + "/movie.dos"), std::string::npos) << r.err;
    // The block cut short is no set: it is taken back, and the message says so.
    EXPECT_TRUE(written().empty());
    EXPECT_NE(r.err.find("\ntalvosplit: the split was not completed; the files it had written were removed: '"
                         + blocks() + "/movie.dos'.\n"),
              std::string::npos)
        << r.err;
}

// Files a split removed are named, up to ten of them; past ten the rest are counted.
TEST_F(SplitCommand, RemovedFilesAreNamedUpToTenThenCounted)
{
    const std::string b = blocks() + "/movie";
    auto quoted = [&](int from, int to) {
        std::string text;
        for (int n = from; n <= to; ++n)
            text += (text.empty() ? "'" : ", '") + b + BlockExt(n) + "'";
        return text;
    };
    // The new set is movie.dos and movie.001: the older one's blocks from movie.002 on go.
    const std::pair<int, std::string> cases[] = {
        { 10, quoted(2, 10) + " and '" + b + ".011'" },
        { 11, quoted(2, 11) + " and 1 more" },
    };
    for (const auto& [stale, named] : cases) {
        SCOPED_TRACE(stale);
        std::filesystem::remove_all(blocks());
        ForceDirs(blocks());
        WriteFile(source / "movie.avi", PatternBytes(1000 * (2 + stale), 1));
        ASSERT_EQ(runTalvosplit({ "/split", source / "movie.avi", blocks(), "1000", "/dos" }, scratch).status, 0);
        WriteFile(source / "movie.avi", data.substr(0, 2000));
        const RunResult r = runTalvosplit({ "/split", source / "movie.avi", blocks(), "1000", "/dos" }, scratch);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "talvosplit: removed what an older set under the same name left beside the new one: " + named
                             + ".\n");
    }
}

// A split over an older, longer set of the same name removes that set's higher blocks and its
// checksum files, and says so; a set file that would replace the source is refused before any
// block is written.
TEST_F(SplitCommand, ReplacesAnOlderSetWholeAndNeverTheSource)
{
    WriteFile(source / "movie.avi", PatternBytes(9000, 1));
    RunResult r = runTalvosplit({ "/split", source / "movie.avi", blocks(), "2000", "/dos", "/crc" }, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    WriteFile(source / "movie.avi", data);
    r = runTalvosplit({ "/split", source / "movie.avi", blocks(), "2000", "/dos" }, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string b = blocks() + "/movie.";
    EXPECT_EQ(r.err, "talvosplit: removed what an older set under the same name left beside the new one: '" + b
                         + "003', '" + b + "004', '" + b + "crc' and '" + b + "sfv'.\n");
    EXPECT_EQ(written(), (std::vector<std::string> { "movie.001", "movie.002", "movie.dos" }));

    for (const char* name : { "x.crc", "x.sfv" }) {
        WriteFile(target / name, data);
        r = runTalvosplit({ "/split", target / name, target.path().string(), "2000", "/crc" }, scratch);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("It is the file being split"), std::string::npos) << r.err;
        EXPECT_TRUE(SameBytes(ReadFile(target / name), data)) << name;
        EXPECT_EQ(target.names(), (std::vector<std::string> { "blocks", name })) << name;
        RemoveEntry(target / name);
    }
}
