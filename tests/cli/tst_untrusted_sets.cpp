// Sets as someone else hands them over: recovery, checksum and batch files that describe files
// the set does not account for, the user's own files at the names a split would write, pieces
// whose end nothing records. Made with the tools people use (par2, GNU split, cksfv), run
// through the built program; what the program may write is only the set's own.
#include "Engine.h"
#include "RunProgram.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<std::string, std::string> contents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : TempDir::names(folder))
        files[name] = ReadFile(AddBackslash(folder) + name);
    return files;
}

bool mentions(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

class UntrustedSets : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "par2", "split", "cksfv" })
            if (runTool({ "sh", "-c", std::string("command -v ") + tool }, scratch, scratch / "which.txt").status != 0)
                GTEST_SKIP() << tool << " is not installed; tools/setup.sh installs it";
        original = PatternBytes(30000, 7);
        WriteFile(dir / "movie.avi", original);
        ForceDirs(dir / "set");
        ForceDirs(dir / "out");
    }
    // par2 create over names in the set's folder (they are recorded without the folder).
    void par2Create(const std::string& index, const std::vector<std::string>& names, const char* redundancy)
    {
        std::vector<std::string> argv { "par2", "create", "-q", "-q", redundancy, "-s1000", dir / ("set/" + index) };
        for (const std::string& name : names)
            argv.push_back(dir / ("set/" + name));
        ASSERT_EQ(runTool(argv, scratch, scratch / "par2.txt").status, 0) << ReadFile(scratch / "par2.txt");
    }
    // GNU split's numbered pieces of 10,000 bytes: prefix001, prefix002, ...
    void gnuSplit(const std::string& source, const std::string& prefix)
    {
        ASSERT_EQ(runTool({ "split", "-b", "10000", "--numeric-suffixes=1", "-a", "3", source, prefix }, scratch).status, 0);
    }
    RunResult talvosplit(const std::vector<std::string>& args)
    {
        return runTalvosplit(args, scratch, RunIo { {}, scratch / "stdout.txt", {} });
    }
    std::string printed() const { return ReadFile(scratch / "stdout.txt"); }

    TempDir dir;
    TempDir scratch;
    std::string original;
};

} // namespace

// Recovery data made over the set and over files of the folder that are no part of it: a rebuild
// (/repair and the unite's) writes the set's own lost block and nothing else, whatever the
// recovery data says of the rest, and names each file it passed over.
TEST_F(UntrustedSets, RecoveryDataRebuildsOnlyTheSetsOwnBlocks)
{
    ASSERT_EQ(talvosplit({ "/split", dir / "movie.avi", dir / "set", "10000" }).status, 0);
    const auto pristine = contents(dir / "set");
    // An attacker's files: a later number than the set has, a hidden file, two plain ones.
    const std::vector<std::string> strangers { "Makefile", "notes.txt", ".profile", "movie.004" };
    for (const std::string& name : strangers)
        WriteFile(dir / ("set/" + name), "the attacker's " + name);
    std::vector<std::string> described { "movie.tvo", "movie.001", "movie.002", "movie.003" };
    described.insert(described.end(), strangers.begin(), strangers.end());
    par2Create("movie.par2", described, "-r100");
    // What the user has: other Makefile and notes, no .profile, no movie.004.
    WriteFile(dir / "set/Makefile", "the user's Makefile");
    WriteFile(dir / "set/notes.txt", "the user's notes");
    std::filesystem::remove(dir / "set/.profile");
    std::filesystem::remove(dir / "set/movie.004");
    std::filesystem::remove(dir / "set/movie.002");
    const auto before = contents(dir / "set");

    auto toldPassedOver = [&](const std::string& text) {
        for (const std::string& name : strangers)
            EXPECT_TRUE(mentions(text, "The recovery data also describes '" + name + "', which is no file of this set; it "
                                       "was passed over and left as it is."))
                << name << ": " << text;
    };
    const RunResult verify = talvosplit({ "/verify", dir / "set/movie.tvo" });
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(mentions(verify.err, "Block 'movie.002' is missing.")) << verify.err;
    EXPECT_EQ(std::count(verify.err.begin(), verify.err.end(), '\n'), 6) << verify.err;
    toldPassedOver(verify.err);

    const RunResult unite = talvosplit({ "/unite", dir / "set/movie.tvo", dir / "out", "/overwrite" });
    EXPECT_EQ(unite.status, 0) << unite.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/movie.avi"), original));
    EXPECT_EQ(TempDir::names(dir / "out"), std::vector<std::string> { "movie.avi" });
    toldPassedOver(unite.err);
    EXPECT_EQ(contents(dir / "set"), before) << "a unite leaves the set's folder as it was";

    const RunResult repair = talvosplit({ "/repair", dir / "set/movie.par2" });
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_TRUE(mentions(printed(), "Block 'movie.002' was missing and was rebuilt from the recovery data.")) << printed();
    toldPassedOver(printed());
    auto after = before;
    after["movie.002"] = pristine.at("movie.002");
    EXPECT_EQ(contents(dir / "set"), after) << "only the set's lost block was written";
}

// A .par2 that "rebuilds" the set's .sfv to match a block it changed: checksum files are never
// rebuilt, so the changed block is found damaged and the unite does not end in 0.
TEST_F(UntrustedSets, ChecksumFilesAreNeverRebuiltFromRecoveryData)
{
    ASSERT_EQ(talvosplit({ "/split", dir / "movie.avi", dir / "set", "10000", "/crc" }).status, 0);
    std::filesystem::remove(dir / "set/movie.crc");
    const std::string honest = ReadFile(dir / "set/movie.sfv");
    // The attacker changes a block, lists it in a .sfv of its own and makes recovery data of all.
    std::string changed = ReadFile(dir / "set/movie.001");
    changed[100] ^= 0x20;
    WriteFile(dir / "set/movie.001", changed);
    ASSERT_EQ(runTool({ "sh", "-c", "cd \"$0\" && cksfv -q movie.tvo movie.0* > movie.sfv", dir / "set" }, scratch).status, 0);
    par2Create("movie.par2", { "movie.tvo", "movie.001", "movie.002", "movie.003", "movie.sfv" }, "-r50");
    WriteFile(dir / "set/movie.sfv", honest);
    const auto before = contents(dir / "set");

    const RunResult unite = talvosplit({ "/unite", dir / "set/movie.tvo", dir / "out" });
    EXPECT_EQ(unite.status, 1) << unite.err;
    EXPECT_TRUE(mentions(unite.err, "Block 'movie.001' is damaged")) << unite.err;
    EXPECT_TRUE(mentions(unite.err, "'movie.sfv', which is no file of this set")) << unite.err;
    EXPECT_EQ(contents(dir / "set"), before);
    const RunResult repair = talvosplit({ "/repair", dir / "set/movie.tvo" });
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(contents(dir / "set"), before) << "the honest .sfv stays";
}

// With blocks rebuilt first, the unite still refuses a name the set gives that is one of its
// own files (a .crc's filename=), with /overwrite too, and writes nothing there.
TEST_F(UntrustedSets, ARebuildKeepsTheTargetCheck)
{
    WriteFile(dir / "data.bin", PatternBytes(250000, 9));
    ASSERT_EQ(talvosplit({ "/split", dir / "data.bin", dir / "set", "100000", "/dos", "/crc", "/rec:50" }).status, 0);
    std::filesystem::remove(dir / "set/data.001");
    const std::string crc = ReadFile(dir / "set/data.crc");
    for (const char* named : { "data.sfv", "data.crc", "data.001", "data.003", "data.par2", "data.vol00+01.par2" }) {
        std::string forged = crc;
        forged.replace(forged.find("data.bin"), 8, named);
        WriteFile(dir / "set/data.crc", forged);
        const auto before = contents(dir / "set");
        const RunResult unite = talvosplit({ "/unite", dir / "set/data.dos", dir / "set", "/overwrite" });
        EXPECT_EQ(unite.status, 1) << named;
        EXPECT_TRUE(mentions(unite.err, "it is a file of the set being united")) << named << ": " << unite.err;
        EXPECT_EQ(contents(dir / "set"), before) << named;
    }
}

// Recovery data that also describes a file that is gone (the original, say) does not stand in the
// way of a set whose own blocks are whole.
TEST_F(UntrustedSets, RecoveryDataOfOtherFilesDoesNotBlockAWholeSet)
{
    ASSERT_EQ(talvosplit({ "/split", dir / "movie.avi", dir / "set", "10000", "/crc" }).status, 0);
    WriteFile(dir / "set/movie.avi", original);
    par2Create("movie.par2", { "movie.tvo", "movie.001", "movie.002", "movie.003", "movie.avi" }, "-r10");
    std::filesystem::remove(dir / "set/movie.avi");
    const RunResult unite = talvosplit({ "/unite", dir / "set/movie.tvo", dir / "out" });
    EXPECT_EQ(unite.status, 0) << unite.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/movie.avi"), original));
    const RunResult verify = talvosplit({ "/verify", dir / "set/movie.tvo" });
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(printed(), dir / "set/movie.tvo" + ": 4 blocks verified; every checksum matches.\n");
}

// GNU split's pieces with recovery and checksum files that are not named after them: every .par2
// and .sfv in the folder is looked at. .sfv files with a byte order mark and names in capitals,
// as other systems write them, are read as rhash reads them.
TEST_F(UntrustedSets, RecoveryAndChecksumFilesOfAnyName)
{
    const std::string source = PatternBytes(100003, 11);
    WriteFile(dir / "set/data.bin", source);
    gnuSplit(dir / "set/data.bin", dir / "set/data.bin.");
    std::filesystem::remove(dir / "set/data.bin");
    std::vector<std::string> pieces = TempDir::names(dir / "set");
    ASSERT_EQ(pieces.size(), 11u);
    par2Create("recovery.par2", pieces, "-r20");
    std::string piece = ReadFile(dir / "set/data.bin.002");
    piece[5] ^= 1;
    WriteFile(dir / "set/data.bin.002", piece);

    const RunResult unite = talvosplit({ "/unite", dir / "set/data.bin.001", dir / "out" });
    EXPECT_EQ(unite.status, 0) << unite.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/data.bin"), source));
    const RunResult repair = talvosplit({ "/repair", dir / "set/data.bin.001" });
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "set/data.bin.002").substr(0, 10), source.substr(10000, 10)));

    // Checksum files of other names, one with a byte order mark and the names in capitals.
    for (const std::string& name : TempDir::names(dir / "set"))
        if (ExtractFileExt(name) == ".par2")
            std::filesystem::remove(dir / ("set/" + name));
    ASSERT_EQ(runTool({ "sh", "-c", "cd \"$0\" && cksfv -q data.bin.0* > other.sfv", dir / "set" }, scratch).status, 0);
    std::string upper = ReadFile(dir / "set/other.sfv");
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    piece = ReadFile(dir / "set/data.bin.003");
    piece[5] ^= 1;
    WriteFile(dir / "set/data.bin.003", piece);
    for (const std::string& sfv : { ReadFile(dir / "set/other.sfv"), "\xEF\xBB\xBF" + upper }) {
        WriteFile(dir / "set/other.sfv", sfv);
        const RunResult verify = talvosplit({ "/verify", dir / "set/data.bin.001" });
        EXPECT_EQ(verify.status, 1) << verify.err;
        EXPECT_EQ(verify.err, "talvosplit: Block 'data.bin.003' is damaged: its checksum does not match.\n");
        const RunResult damaged = talvosplit({ "/unite", dir / "set/data.bin.001", dir / "out", "/overwrite" });
        EXPECT_EQ(damaged.status, 1) << damaged.err;
    }
}

// Two recovery sets over the same pieces: the one whose file is named is used, as par2 does.
TEST_F(UntrustedSets, TheRecoveryFileNamedChoosesTheSet)
{
    WriteFile(dir / "set/data.bin", PatternBytes(50000, 13));
    gnuSplit(dir / "set/data.bin", dir / "set/data.bin.");
    std::filesystem::remove(dir / "set/data.bin");
    const auto pieces = TempDir::names(dir / "set");
    par2Create("data.bin.par2", pieces, "-r40");
    par2Create("data.bin.less.par2", pieces, "-r20");
    std::filesystem::remove(dir / "set/data.bin.002");
    std::filesystem::remove(dir / "set/data.bin.004");
    // data.bin.less.par2 holds too little for two pieces; data.bin.par2 enough.
    const RunResult less = talvosplit({ "/repair", dir / "set/data.bin.less.par2" });
    EXPECT_EQ(less.status, 1);
    EXPECT_TRUE(mentions(less.err, "more would be needed")) << less.err;
    const RunResult repair = talvosplit({ "/repair", dir / "set/data.bin.par2" });
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_TRUE(FileExists(dir / "set/data.bin.002"));
    EXPECT_TRUE(SameBytes(ReadFile(dir / "set/data.bin.004"), PatternBytes(50000, 13).substr(30000, 10000)));
}

// A split into a folder where the user's own files carry the names the set would write: refused
// before anything is written, naming the file, unless /overwrite; files no older set accounts for
// (numbered notes, recovery data of another file) are never removed as an older set's.
TEST_F(UntrustedSets, ASplitReplacesOnlyAnOlderSet)
{
    WriteFile(dir / "set/scan.raw", PatternBytes(250000, 17));
    for (int n = 1; n <= 20; ++n)
        WriteFile(dir / ("set/scan." + PadNumber(n, 3)), "note " + std::to_string(n));
    WriteFile(dir / "set/notes.txt", "my notes");
    ASSERT_EQ(runTool({ "par2", "create", "-q", "-q", dir / "set/notes.par2", dir / "set/notes.txt" }, scratch).status, 0);
    const auto before = contents(dir / "set");

    const RunResult refused = talvosplit({ "/split", dir / "set/scan.raw", dir / "set", "100000" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "talvosplit: Refused to use file \"" + dir / "set/scan.001"
                               + "\". It is no file of an older set of this name, and a split replaces only those. 1 "
                                 "other file at the set's names is not either. Add /overwrite to replace it.\n");
    EXPECT_EQ(contents(dir / "set"), before);

    const RunResult replaced = talvosplit({ "/split", dir / "set/scan.raw", dir / "set", "100000", "/overwrite" });
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(ReadFile(dir / "set/scan.003"), "note 3") << "a note past the new set is no older set's block";
    EXPECT_EQ(ReadFile(dir / "set/scan.020"), "note 20");

    // The recovery data of another file that shares the name stays, with /rec too unless asked.
    EXPECT_EQ(talvosplit({ "/split", dir / "set/notes.txt", dir / "set", "100000" }).status, 0);
    EXPECT_EQ(ReadFile(dir / "set/notes.par2"), before.at("notes.par2"));
    const RunResult withRecovery = talvosplit({ "/split", dir / "set/notes.txt", dir / "set", "100000", "/rec:10" });
    EXPECT_EQ(withRecovery.status, 1);
    EXPECT_TRUE(mentions(withRecovery.err, "\"" + dir / "set/notes.par2" + "\". It is no file of an older set"))
        << withRecovery.err;
    EXPECT_EQ(ReadFile(dir / "set/notes.par2"), before.at("notes.par2"));
}

// Pieces whose end nothing records: a last piece as large as the others may not be the last, and
// the unite says so with status 3; /complete says the set ends there. A shorter last piece, or a
// .sfv that lists the pieces, tells the end.
TEST_F(UntrustedSets, PiecesWhoseEndNothingRecords)
{
    const std::string source = PatternBytes(100003, 19);
    WriteFile(dir / "src.bin", source);
    gnuSplit(dir / "src.bin", dir / "set/data.bin.");
    std::filesystem::remove(dir / "set/data.bin.011");
    const std::string first = dir / "set/data.bin.001";

    const RunResult open = talvosplit({ "/unite", first, dir / "out" });
    EXPECT_EQ(open.status, 3) << open.err;
    EXPECT_EQ(open.err, "talvosplit: nothing records how many pieces the set of '" + first
                            + "' has, and its last piece is as large as the others: more pieces may belong to it, so '"
                            + dir / "out/data.bin" + "' may not be the whole original. Add /complete if the set ends "
                                                     "there.\n");
    EXPECT_EQ(ReadFile(dir / "out/data.bin").size(), 100000u);
    EXPECT_EQ(talvosplit({ "/unite", first, dir / "out", "/overwrite", "/complete" }).status, 0);
    EXPECT_EQ(talvosplit({ "/verify", first, "/complete" }).status, 2) << "/complete is a switch of /unite";

    // A piece of 9,999 bytes is a last piece.
    WriteFile(dir / "set/data.bin.010", ReadFile(dir / "set/data.bin.010").substr(1));
    EXPECT_EQ(talvosplit({ "/unite", first, dir / "out", "/overwrite" }).status, 0);
    // A .sfv that lists the pieces counts them: the missing one is named.
    gnuSplit(dir / "src.bin", dir / "set/data.bin.");
    ASSERT_EQ(runTool({ "sh", "-c", "cd \"$0\" && cksfv -q data.bin.0* > data.bin.sfv", dir / "set" }, scratch).status, 0);
    std::filesystem::remove(dir / "set/data.bin.011");
    const RunResult listed = talvosplit({ "/unite", first, dir / "out", "/overwrite" });
    EXPECT_EQ(listed.status, 1);
    EXPECT_TRUE(mentions(listed.err, "the block '" + dir / "set/data.bin.011" + "' is missing")) << listed.err;

    // 7-Zip's volumes the same, whole and with the last one lost.
    if (runTool({ "sh", "-c", "command -v 7z" }, scratch, scratch / "which.txt").status != 0)
        GTEST_SKIP() << "7z (p7zip-full) is not installed; tools/setup.sh installs it";
    ASSERT_EQ(runTool({ "7z", "a", "-v10000b", "-bd", "-y", dir / "z/s.7z", dir / "src.bin" }, scratch, scratch / "7z.txt")
                  .status,
              0);
    const std::string volume = dir / "z/s.7z.001";
    EXPECT_EQ(talvosplit({ "/unite", volume, dir / "out" }).status, 0);
    std::filesystem::remove(dir / "out/s.7z");
    std::filesystem::remove(dir / "z/s.7z.011");
    EXPECT_EQ(talvosplit({ "/unite", volume, dir / "out" }).status, 3);
}

// Without a folder, or with an empty one, the current folder: never the root folder.
TEST_F(UntrustedSets, NoFolderMeansTheCurrentFolder)
{
    ForceDirs(dir / "here");
    const RunResult split = runTool({ "sh", "-c", "cd \"$0\" && \"$1\" /split ../movie.avi \"\" 10000", dir / "here",
                                      TALVOSPLIT_PATH }, scratch);
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(TempDir::names(dir / "here"), (std::vector<std::string> { "movie.001", "movie.002", "movie.003", "movie.tvo" }));
    const RunResult unite = runTool({ "sh", "-c", "cd \"$0\" && \"$1\" /unite ../here/movie.tvo", dir / "out",
                                      TALVOSPLIT_PATH }, scratch);
    EXPECT_EQ(unite.status, 0) << unite.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/movie.avi"), original));
}

// Blocks swapped or renamed are found by their bytes, as par2 finds them, and cost no recovery
// slice: /rec:10 on 11 blocks holds one block's worth, and three are out of place here.
TEST_F(UntrustedSets, SwappedAndRenamedBlocksAreFoundByTheirBytes)
{
    const std::string source = PatternBytes(1050000, 41);
    WriteFile(dir / "f.bin", source);
    ASSERT_EQ(talvosplit({ "/split", dir / "f.bin", dir / "set", "100000", "/rec:10" }).status, 0);
    const auto pristine = contents(dir / "set");
    std::filesystem::rename(dir / "set/f.003", dir / "set/swap");
    std::filesystem::rename(dir / "set/f.007", dir / "set/f.003");
    std::filesystem::rename(dir / "set/swap", dir / "set/f.007");
    std::filesystem::rename(dir / "set/f.009", dir / "set/f.009.bak");

    const RunResult verify = talvosplit({ "/verify", dir / "set/f.tvo" });
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(mentions(verify.err, "Block 'f.009' was found under the name 'f.009.bak'.")) << verify.err;
    EXPECT_TRUE(mentions(verify.err, "; repairable: 0 recovery slices of the")) << verify.err;
    const RunResult unite = talvosplit({ "/unite", dir / "set/f.tvo", dir / "out" });
    EXPECT_EQ(unite.status, 0) << unite.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/f.bin"), source));
    const RunResult repair = talvosplit({ "/repair", dir / "set/f.tvo" });
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_TRUE(mentions(printed(), "Block 'f.003' was found under the name 'f.007' and was restored from it.")) << printed();
    auto expected = pristine;
    expected["f.009.bak"] = pristine.at("f.009");
    EXPECT_EQ(contents(dir / "set"), expected) << "every block back under its name; the renamed file stays";
    EXPECT_EQ(runTool({ "par2", "verify", "-q", dir / "set/f.par2" }, scratch, scratch / "par2.txt").status, 0);
}
