// talvosplit /unite run as a user or a script would.
#include "Engine.h"
#include "RunProgram.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

class UniteCommand : public testing::Test {
protected:
    void SetUp() override
    {
        data = PatternBytes(10000, 9);
        WriteFile(dir / "movie.avi", data);
        WriteFile(dir / "stub", PatternBytes(500, 2));
        ForceDirs(dir / "blocks");
        ForceDirs(dir / "united");
    }
    std::string set(SetKind kind) { return MakeSet(kind, dir / "movie.avi", dir / "blocks", 3000, "c", dir / "stub"); }
    std::vector<std::string> united() const { return TempDir::names(dir.path() / "united"); }

    TempDir dir;
    TempDir scratch;
    std::string data;
};

} // namespace

TEST_F(UniteCommand, RebuildsDefaultVersion10AndWinSplitSets)
{
    for (SetKind kind : { SetKind::Default, SetKind::Version10, SetKind::WinSplit }) {
        const std::string first = set(kind);
        WriteFile(dir / "united/movie.avi", "an older file of that name");
        const RunResult r = runTalvosplit({ "/UNITE", first, dir / "united" }, scratch);
        EXPECT_EQ(r.status, 0) << first << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/movie.avi"), data)) << first;
        EXPECT_EQ(united(), (std::vector<std::string> { "movie.avi" }));
    }
}

TEST_F(UniteCommand, SetsWithoutAHeaderAtTheStartAreRefused)
{
    // A self-uniting set is read from offset 0 here: the stub comes first, not a header.
    for (SetKind kind : { SetKind::SelfUniting, SetKind::DOS }) {
        const RunResult r = runTalvosplit({ "/unite", set(kind), dir / "united" }, scratch);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "talvosplit: This edition of Talvo split can support only 1.0 and 1.1 signatures.\n");
        EXPECT_TRUE(united().empty());
    }
}

TEST_F(UniteCommand, ShortResultIsAnErrorNamingTheMissingBlock)
{
    const std::string first = set(SetKind::Default);
    std::filesystem::remove(dir / "blocks/movie.002");
    const RunResult r = runTalvosplit({ "/unite", first, dir / "united" }, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'" + dir / "blocks/movie.002" + "' is missing"), std::string::npos) << r.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/movie.avi"), data.substr(0, 6000 - 39))) << "the part stays";

    // A .wsp whose size line promises more than the blocks hold.
    const std::string wsp = set(SetKind::WinSplit);
    WriteFile(wsp, "avi\r\n4\r\n12000\r\n");
    const RunResult w = runTalvosplit({ "/unite", wsp, dir / "united" }, scratch);
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find("12000"), std::string::npos) << w.err;
}

TEST_F(UniteCommand, FailuresSayWhatIsWrong)
{
    const std::string first = set(SetKind::Default);
    // An original named like a block: united beside its set it would overwrite block 1.
    WriteFile(dir / "x.001", data);
    const std::string x = MakeSet(SetKind::Default, dir / "x.001", dir / "blocks", 3000);
    struct Case { const char* label; std::vector<std::string> args; rlim_t limit; const char* says; };
    const Case cases[] = {
        { "missing first block", { "/unite", dir / "blocks/none.tvo", dir / "united" }, 0, "does not exist" },
        { "missing folder", { "/unite", first, dir / "united/deeper" }, 0, "does not exist" },
        { "target is a block", { "/unite", x, dir / "blocks" }, 0, "file of the set" },
        { "disk full", { "/unite", first, dir / "united" }, 4000, "united/movie.avi" },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit(c.args, scratch, c.limit);
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.label << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.label << ": " << r.err;
    }
    EXPECT_EQ(ReadFile(first).size(), 3000u);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "blocks/x.001"), data.substr(3000 - 38, 3000)));
}
