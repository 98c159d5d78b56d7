// Recovery data on the command line, checked against Debian's par2 (par2cmdline) both ways:
// par2 checks and repairs the sets /split /rec:P writes, and talvosplit unites, verifies and
// repairs GNU split's pieces from recovery files par2 made.
#include "RunProgram.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<std::string, std::string> contents(const TempDir& folder, const std::string& sub = {})
{
    const std::string path = sub.empty() ? folder.path().string() : folder / sub;
    std::map<std::string, std::string> files;
    for (const std::string& name : TempDir::names(path))
        files[name] = ReadFile(AddBackslash(path) + name);
    return files;
}

void flipByte(const std::string& path, size_t at)
{
    std::string bytes = ReadFile(path);
    ASSERT_LT(at, bytes.size()) << path;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    WriteFile(path, bytes);
}

bool mentions(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

class RecoveryCli : public testing::Test {
protected:
    void SetUp() override
    {
        if (runTool({ "sh", "-c", "command -v par2" }, scratch, scratch / "which.txt").status != 0)
            GTEST_SKIP() << "par2 (par2cmdline) is not installed; tools/setup.sh installs it";
    }
    // par2 with its chatter in a file; the exit status tells.
    int par2(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv { "par2" };
        argv.insert(argv.end(), args.begin(), args.end());
        return runTool(argv, scratch, scratch / "par2.txt").status;
    }
    // talvosplit with its verdict on standard output in a file.
    RunResult talvosplit(const std::vector<std::string>& args)
    {
        return runTalvosplit(args, scratch, RunIo { {}, scratch / "stdout.txt", {} });
    }

    TempDir dir;
    TempDir scratch;
};

} // namespace

// 41 blocks with 10 %: 123 slices of 1668 bytes, 13 recovery slices; two lost blocks and a
// damaged one cost 7.
TEST_F(RecoveryCli, Par2VerifiesAndRepairsOurSets)
{
    const std::string original = PatternBytes(200000, 3);
    WriteFile(dir / "data.bin", original);
    ForceDirs(dir / "set");
    const RunResult split = runTalvosplit({ "/split", dir / "data.bin", dir / "set", "5000", "/rec:10" }, scratch);
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(par2({ "verify", dir / "set/data.par2" }), 0) << ReadFile(scratch / "par2.txt");
    const auto pristine = contents(dir, "set");

    std::filesystem::remove(dir / "set/data.tvo");
    std::filesystem::remove(dir / "set/data.021");
    flipByte(dir / "set/data.033", 4000);
    EXPECT_NE(par2({ "verify", dir / "set/data.par2" }), 0);
    ASSERT_EQ(par2({ "repair", dir / "set/data.par2" }), 0) << ReadFile(scratch / "par2.txt");
    const auto repaired = contents(dir, "set");
    for (const auto& [name, bytes] : pristine) {
        ASSERT_TRUE(repaired.count(name)) << name;
        EXPECT_TRUE(SameBytes(repaired.at(name), bytes)) << name;
    }
    // And what par2 put back is one set again for us too.
    const RunResult verify = talvosplit({ "/verify", dir / "set/data.tvo" });
    EXPECT_EQ(verify.status, 0) << verify.err;
}

namespace {

struct PieceLoss {
    const char* label;
    std::vector<std::string> removed;
    std::vector<std::string> damaged;
    int64_t lacking;   // recovery slices short of a rebuild; 0 when it can be done
};

// 20 pieces of 10000 bytes (the last 9999) in slices of 1000: 200 slices, 20 recovery
// slices, 10 to a piece.
const PieceLoss kPieceLosses[] = {
    { "a piece missing, one damaged", { "data.bin.007" }, { "data.bin.003" }, 0 },
    { "the first and the last piece missing: all the recovery data", { "data.bin.001", "data.bin.020" }, {}, 0 },
    { "one slice more than the recovery data", { "data.bin.002", "data.bin.009" }, { "data.bin.015" }, 1 },
    { "three pieces missing", { "data.bin.004", "data.bin.005", "data.bin.006" }, {}, 10 },
};

} // namespace

TEST_F(RecoveryCli, PiecesWithPar2RecoveryFilesAreUnitedVerifiedAndRepaired)
{
    for (const PieceLoss& loss : kPieceLosses) {
        SCOPED_TRACE(loss.label);
        TempDir set, out;
        const std::string original = PatternBytes(199999, 5);
        WriteFile(set / "data.bin", original);
        ASSERT_EQ(runTool({ "split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", "10000", set / "data.bin",
                            set / "data.bin." }, scratch).status, 0);
        std::filesystem::remove(set / "data.bin");
        std::vector<std::string> create { "create", "-q", "-s1000", "-r10", set / "data.bin.par2" };
        for (const std::string& name : set.names())
            create.push_back(set / name);
        ASSERT_EQ(par2(create), 0) << ReadFile(scratch / "par2.txt");
        const auto pristine = contents(set);

        for (const auto& name : loss.removed)
            std::filesystem::remove(set / name);
        for (const auto& name : loss.damaged)
            flipByte(set / name, 1234);
        const auto before = contents(set);
        const std::string first = set / "data.bin.001";

        const RunResult verify = talvosplit({ "/verify", first });
        EXPECT_EQ(verify.status, 1) << verify.err;
        for (const auto& name : loss.removed)
            EXPECT_TRUE(mentions(verify.err, "Block '" + name + "' is missing.")) << verify.err;
        for (const auto& name : loss.damaged)
            EXPECT_TRUE(mentions(verify.err, "Block '" + name + "' is damaged")) << verify.err;
        EXPECT_TRUE(mentions(verify.err, loss.lacking ? "; not repairable: " : "; repairable: ")) << verify.err;

        const RunResult unite = talvosplit({ "/unite", first, out.path().string() });
        EXPECT_EQ(contents(set), before);
        if (!loss.lacking) {
            ASSERT_EQ(unite.status, 0) << unite.err;
            EXPECT_EQ(out.names(), std::vector<std::string> { "data.bin" });
            EXPECT_TRUE(SameBytes(ReadFile(out / "data.bin"), original));
            for (const auto& name : loss.removed)
                EXPECT_TRUE(mentions(unite.err, "Block '" + name + "' was missing and was rebuilt from the recovery data."))
                    << unite.err;
            for (const auto& name : loss.damaged)
                EXPECT_TRUE(mentions(unite.err, "Block '" + name + "' was damaged and was rebuilt from the recovery data."))
                    << unite.err;
        } else {
            EXPECT_EQ(unite.status, 1) << unite.err;
            EXPECT_TRUE(out.names().empty());
            EXPECT_TRUE(mentions(unite.err, "(" + std::to_string(loss.lacking) + " more would be needed)")) << unite.err;
        }

        const RunResult repair = talvosplit({ "/repair", first });
        if (!loss.lacking) {
            EXPECT_EQ(repair.status, 0) << repair.err;
            const std::string said = ReadFile(scratch / "stdout.txt");
            for (const auto& name : loss.removed)
                EXPECT_TRUE(mentions(said, "Block '" + name + "' was missing and was rebuilt")) << said;
            // Every piece back as it was, and nothing else left beside them.
            EXPECT_EQ(contents(set), pristine);
        } else {
            EXPECT_EQ(repair.status, 1) << repair.err;
            EXPECT_TRUE(mentions(repair.err, "(" + std::to_string(loss.lacking) + " more would be needed)")) << repair.err;
            EXPECT_EQ(contents(set), before);
        }
    }
}

TEST(RecoveryGrammar, PercentFrom1To100)
{
    TempDir dir, scratch;
    WriteFile(dir / "data.bin", PatternBytes(30000, 2));
    for (const char* wrong : { "/rec:0", "/rec:101", "/rec:x", "/rec:", "/rec:-5", "/rec:10x" }) {
        TempDir set;
        const RunResult r = runTalvosplit({ "/split", dir / "data.bin", set.path().string(), "10000", wrong }, scratch);
        EXPECT_EQ(r.status, 2) << wrong << ": " << r.err;
        EXPECT_TRUE(set.names().empty()) << wrong;
    }
    for (const char* right : { "/rec:1", "/rec:100", "-REC:50" }) {
        TempDir set;
        const RunResult r = runTalvosplit({ "/split", dir / "data.bin", set.path().string(), "10000", right }, scratch);
        ASSERT_EQ(r.status, 0) << right << ": " << r.err;
        const auto names = set.names();
        EXPECT_NE(std::find(names.begin(), names.end(), "data.par2"), names.end()) << right;
        EXPECT_NE(std::find(names.begin(), names.end(), "data.vol00+01.par2"), names.end()) << right;
    }
    const RunResult help = runTalvosplit({ "--help" }, scratch, RunIo { {}, scratch / "help.txt", {} });
    EXPECT_EQ(help.status, 0);
    const std::string text = ReadFile(scratch / "help.txt");
    EXPECT_TRUE(mentions(text, "/rec:P")) << text;
    EXPECT_TRUE(mentions(text, "talvosplit /repair FIRST")) << text;
}
