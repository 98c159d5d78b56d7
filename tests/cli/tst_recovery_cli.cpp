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

// "Any P percent of the blocks may be lost": held for the largest blocks of sets whose last block
// is a byte and whose first holds the stub, which have fewer slices than full blocks would.
TEST_F(RecoveryCli, AnyPercentOfTheBlocksMayBeLost)
{
    struct Case { int64_t size; const char* block; bool sub; int percent; };
    const Case cases[] = {
        { 899963, "100000", false, 20 },  // 10 blocks, the last of 1 byte: any 2
        { 3000000, "200000", true, 10 },  // the stub's first block far larger than the others
        { 100, "1", false, 10 },          // 100 one-byte blocks (and the header's)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " in " + c.block + (c.sub ? " /sub" : ""));
        TempDir set, out;
        const std::string original = PatternBytes(c.size, 23);
        WriteFile(dir / "g.bin", original);
        std::vector<std::string> args { "/split", dir / "g.bin", set.path().string(), c.block,
                                        "/rec:" + std::to_string(c.percent) };
        if (c.sub)
            args.push_back("/sub");
        ASSERT_EQ(talvosplit(args).status, 0);
        std::vector<std::pair<int64_t, std::string>> blocks;
        for (const std::string& name : set.names())
            if (ExtractFileExt(name) != ".par2")
                blocks.emplace_back(int64_t(ReadFile(set / name).size()), name);
        std::sort(blocks.rbegin(), blocks.rend());
        const size_t promised = blocks.size() * size_t(c.percent) / 100;
        ASSERT_GE(promised, 1u);
        for (size_t k = 0; k < promised; ++k)
            std::filesystem::remove(set / blocks[k].second);
        const std::string first = set / (c.sub ? "g.exe" : "g.tvo");
        const RunResult unite = talvosplit({ "/unite", first, out.path().string() });
        EXPECT_EQ(unite.status, 0) << unite.err;
        EXPECT_TRUE(SameBytes(ReadFile(out / "g.bin"), original));
        // And the recovery data is not much larger than the blocks it promises to rebuild.
        int64_t recovery = 0;
        for (const std::string& name : set.names())
            recovery += ExtractFileExt(name) == ".par2" ? int64_t(ReadFile(set / name).size()) : 0;
        int64_t largest = 0;
        for (size_t k = 0; k < promised; ++k)
            largest += blocks[k].first;
        // (Tiny sets are all packet heads and file descriptions, which every volume repeats.)
        if (c.size >= 100000)
            EXPECT_LT(recovery, largest + largest / 5 + 64000);
    }
}

// One verdict for what stands at a block's place: /verify calls a folder there not repairable,
// as /repair refuses it; a set with both a .sfv and recovery data counts each block once.
TEST_F(RecoveryCli, VerifyAndRepairAgree)
{
    WriteFile(dir / "g.bin", PatternBytes(40000, 29));
    ForceDirs(dir / "set");
    ASSERT_EQ(talvosplit({ "/split", dir / "g.bin", dir / "set", "10000", "/rec:50", "/crc" }).status, 0);
    const std::string first = dir / "set/g.tvo";
    ASSERT_EQ(talvosplit({ "/verify", first }).status, 0);
    EXPECT_EQ(ReadFile(scratch / "stdout.txt"), first + ": 5 blocks verified; every checksum matches.\n");

    std::filesystem::remove(dir / "set/g.002");
    ForceDirs(dir / "set/g.002");
    const RunResult verify = talvosplit({ "/verify", first });
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(mentions(verify.err, "Block 'g.002' cannot be rebuilt: something other than a file stands at its name."))
        << verify.err;
    EXPECT_FALSE(mentions(verify.err, "repairable")) << verify.err;
    EXPECT_EQ(talvosplit({ "/repair", first }).status, 1);
}

// Names of other programs' pieces come out of /repair escaped, as in every message: C1
// controls as \xNN, direction overrides as \uNNNN.
TEST_F(RecoveryCli, RepairShowsNamesEscaped)
{
    const std::string name = "x\xc2\x9b\xe2\x80\xae.bin";
    WriteFile(dir / name, PatternBytes(30000, 31));
    ASSERT_EQ(runTool({ "split", "-b", "10000", "--numeric-suffixes=1", "-a", "3", dir / name, dir / (name + ".") },
                      scratch).status, 0);
    std::filesystem::remove(dir / name);
    std::vector<std::string> create { "create", "-q", "-r50", dir / (name + ".par2") };
    for (const char* n : { ".001", ".002", ".003" })
        create.push_back(dir / (name + n));
    ASSERT_EQ(par2(create), 0) << ReadFile(scratch / "par2.txt");
    std::filesystem::remove(dir / (name + ".002"));
    const RunResult repair = talvosplit({ "/repair", dir / (name + ".001") });
    EXPECT_EQ(repair.status, 0) << repair.err;
    const std::string said = ReadFile(scratch / "stdout.txt");
    EXPECT_TRUE(mentions(said, "x\\xc2\\x9b\\u202E.bin.001: Block 'x\\xc2\\x9b\\u202E.bin.002' was missing")) << said;
    EXPECT_EQ(said.find("\xc2\x9b"), std::string::npos) << said;
}

// More blocks than a process usually has descriptors (1,024): recovery data is written, a unite
// rebuilds through it and /repair puts the lost blocks back, a few files open at a time.
TEST_F(RecoveryCli, SetsOfThousandsOfBlocksWithinTheUsualDescriptorLimit)
{
    const std::string original = PatternBytes(48000, 37);
    WriteFile(dir / "h.bin", original);
    ForceDirs(dir / "set");
    ForceDirs(dir / "out");
    const RunResult r = runTool({ "sh", "-c",
                                  "ulimit -Sn 1024 && \"$0\" /split \"$1\" \"$2\" 16 /rec:5 /quiet && rm \"$2/h.500\" "
                                  "\"$2/h.2999\" && \"$0\" /unite \"$2/h.tvo\" \"$3\" 2>/dev/null && \"$0\" /repair "
                                  "\"$2/h.tvo\" >/dev/null",
                                  TALVOSPLIT_PATH, dir / "h.bin", dir / "set", dir / "out" },
                                scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/h.bin"), original));
    EXPECT_EQ(ReadFile(dir / "set/h.500").size(), 16u);
    EXPECT_EQ(talvosplit({ "/verify", dir / "set/h.tvo" }).status, 0);
}

// An empty original: its DOS-compatible set holds nothing to rebuild, and gets no recovery data.
TEST_F(RecoveryCli, AnEmptyOriginalNeedsNoRecoveryData)
{
    WriteFile(dir / "e.bin", "");
    ForceDirs(dir / "a");
    const RunResult split = talvosplit({ "/split", dir / "e.bin", dir / "a", "1000", "/dos", "/rec:10" });
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(TempDir::names(dir / "a"), std::vector<std::string> { "e.dos" });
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
