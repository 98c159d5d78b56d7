// talvosplit /unite run as a user or a script would.
#include "Checksum.h"
#include "ChecksumFiles.h"
#include "Engine.h"
#include "RunProgram.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the built program's /unite, with /split, /verify and /repair where needed, and checks the
// exit status, the text on standard error and the files left behind. SetUp gives each test a fresh
// 10,000-byte original, a 500-byte stub and two empty folders, blocks for the set and united for
// the result. A test makes a set with set(), MakeSet, /split or GNU split, often damages it,
// unites it and compares the outcome with data. Steps within a test share these folders, so an
// earlier result has to be cleared before the next unite, which refuses to replace it unless
// /overwrite is given.
class UniteCommand : public testing::Test {
protected:
    void SetUp() override
    {
        data = PatternBytes(10000, 9);
        WriteFile(dir / "movie.avi", data);
        WriteFile(dir / "stub", PatternBytes(500, 2));
        ForceDirs(dir / "blocks");
        // /unite does not create a missing target folder (FailuresSayWhatIsWrong expects an error
        // for one), so it has to exist before the first run.
        ForceDirs(dir / "united");
    }
    // Returns the path to hand to /unite: movie.tvo, movie.exe or the .wsp, depending on the kind.
    // Calling it again with the same kind writes the set anew at the same path, which tests use to
    // undo damage. In a default set the 38 header bytes and 10,000 data bytes fill three blocks of
    // 3000, and movie.003 takes the last 1,038.
    std::string set(SetKind kind) { return MakeSet(kind, dir / "movie.avi", dir / "blocks", 3000, "c", dir / "stub"); }
    // Reads the folder anew at each call, so it shows leftovers and partly written files as well
    // as the expected result.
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
        // From the second round on, the previous result is still there, and a unite without
        // /overwrite would end in 1 because of it. In the first round there is nothing to remove,
        // which is no error.
        std::filesystem::remove(dir / "united/movie.avi");
        // The switch is in capitals here and in small letters elsewhere, so both spellings have to
        // work.
        const RunResult r = runTalvosplit({ "/UNITE", first, dir / "united" }, scratch);
        EXPECT_EQ(r.status, 0) << first << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/movie.avi"), data)) << first;
        EXPECT_EQ(united(), (std::vector<std::string> { "movie.avi" }));
    }
}

TEST_F(UniteCommand, FilesThatStartNoSetAreRefusedSayingWhatToSelect)
{
    // A stub that is no program: nothing tells where a header would follow it.
    const std::string exe = set(SetKind::SelfUniting);
    set(SetKind::Default);
    struct Case { std::string file; std::string says; };
    // The hint for movie.002 can name movie.tvo because the default set was made in the same
    // folder just before. The original movie.avi belongs to no set, so its message lists what
    // could be selected instead.
    const Case cases[] = {
        { exe, "'movie.exe' is not a self-uniting first block: no Talvo split header follows its program." },
        { dir / "blocks/movie.002", "'movie.002' is not the first block of a set; select 'movie.tvo'." },
        { dir / "movie.avi", "'movie.avi' is not the first block of any set Talvo split knows. Select a set's first "
                             "block (.tvo, .exe, .dos), its information file (.wsp) or the first piece of another "
                             "program's set (.001)." },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit({ "/unite", c.file, dir / "united" }, scratch);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "talvosplit: " + c.says + "\n");
        EXPECT_TRUE(united().empty());
    }
}

TEST_F(UniteCommand, DosCompatibleSetsComeBackAsCatJoinsThem)
{
    // These blocks carry no header: the plain join with cat below gives the original back byte for
    // byte.
    const RunResult split = runTalvosplit({ "/split", dir / "movie.avi", dir / "blocks", "3000", "/dos", "/bat", "/crc" },
                                          scratch);
    ASSERT_EQ(split.status, 0) << split.err;
    // The folder reaches the shell as $0 rather than inside the command text, so its characters
    // need no quoting. The shell sorts what movie.0* matches, which puts the numbered blocks in
    // their order after movie.dos.
    ASSERT_EQ(runTool({ "sh", "-c", "cat \"$0\"/movie.dos \"$0\"/movie.0*", dir / "blocks" }, scratch, dir / "cat.out").status, 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "cat.out"), data));
    // Named by the .crc, then by the batch file, then only by the blocks' base name.
    struct Case { const char* removed; const char* name; };
    // The removals add up, so the order of the rows matters: the first row has both files, the
    // second lacks the .crc, the third lacks the .crc and the batch file. With both gone the
    // extension is lost too, and the result is plain "movie".
    const Case cases[] = { { nullptr, "movie.avi" }, { "movie.crc", "movie.avi" }, { "movie.bat", "movie" } };
    for (const auto& c : cases) {
        if (c.removed)
            std::filesystem::remove(dir / ("blocks/" + std::string(c.removed)));
        // The unite has to find the start of the set from movie.001 as well, although movie.dos
        // comes before it.
        for (const char* first : { "movie.dos", "movie.001" }) {
            // The whole folder is emptied, since the name of the result changes between rows and
            // united() must list exactly one file.
            std::filesystem::remove_all(dir / "united");
            ForceDirs(dir / "united");
            const RunResult r = runTalvosplit({ "/unite", dir / ("blocks/" + std::string(first)), dir / "united" }, scratch);
            EXPECT_EQ(r.status, 0) << first << ": " << r.err;
            EXPECT_EQ(united(), (std::vector<std::string> { c.name })) << first;
            EXPECT_TRUE(SameBytes(ReadFile(dir / ("united/" + std::string(c.name))), data)) << first;
        }
    }
    EXPECT_EQ(runTalvosplit({ "/verify", dir / "blocks/movie.001" }, scratch).status, 0);
}

TEST_F(UniteCommand, PiecesOfGnuSplitFromZeroAndInHexadecimal)
{
    // 10,000 bytes in pieces of 3000 give .000 to .003, the last one of 1000 bytes.
    ASSERT_EQ(runTool({ "split", "-d", "-a", "3", "-b", "3000", dir / "movie.avi", dir / "blocks/movie.avi." }, scratch).status, 0);
    // Naming .001 must not drop the first 3000 bytes: the piece .000 beside it still has to be
    // taken as the start.
    for (const char* first : { "movie.avi.000", "movie.avi.001" }) {
        std::filesystem::remove_all(dir / "united/movie.avi");
        const RunResult r = runTalvosplit({ "/unite", dir / ("blocks/" + std::string(first)), dir / "united" }, scratch);
        EXPECT_EQ(r.status, 0) << first << ": " << r.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/movie.avi"), data)) << first;
    }
    // The checks on the hexadecimal pieces expect an empty folder, so the last good result has to
    // go first.
    std::filesystem::remove_all(dir / "united/movie.avi");

    // Twenty pieces of split -x: ".00a" comes after ".009".
    TempDir hex;
    ASSERT_EQ(runTool({ "split", "-x", "-a", "3", "-b", "500", dir / "movie.avi", hex / "movie.avi." }, scratch).status, 0);
    // Makes sure the pieces really are numbered in hexadecimal: 10,000 / 500 = 20 pieces run from
    // .000 to .013, and .00a is the eleventh.
    ASSERT_TRUE(FileExists(hex / "movie.avi.00a"));
    for (const char* first : { "movie.avi.000", "movie.avi.001" }) {
        const RunResult r = runTalvosplit({ "/unite", hex / first, dir / "united" }, scratch);
        EXPECT_EQ(r.status, 1) << first;
        // The slash binds tighter than the plus, so the folder and the name are joined before the
        // quotes and the rest of the message are added.
        EXPECT_EQ(r.err, "talvosplit: The pieces of '" + hex / "movie.avi" + "' are numbered in hexadecimal "
                  "('movie.avi.00a'); Talvo split unites pieces numbered in decimal only. Join them in their order "
                  "with cat. Nothing was united.\n");
        EXPECT_TRUE(united().empty());
    }
}

TEST_F(UniteCommand, BlocksNoChecksumCoversAreNeverCalledVerified)
{
    ASSERT_EQ(runTalvosplit({ "/split", dir / "movie.avi", dir / "blocks", "3000", "/crc" }, scratch).status, 0);
    // The .crc holds a checksum of the whole original; with it gone, the .sfv is what remains to
    // check the blocks against.
    std::filesystem::remove(dir / "blocks/movie.crc");
    // The .sfv lists the first two blocks only, and the unlisted third one is damaged.
    std::string sfv = ReadFile(dir / "blocks/movie.sfv");
    // Cuts the text just before the line of movie.002, so the lines of movie.tvo and movie.001
    // stay. This relies on the .sfv listing the blocks in order; if the name were not found, the
    // whole text would be kept.
    sfv = sfv.substr(0, sfv.find("movie.002"));
    WriteFile(dir / "blocks/movie.sfv", sfv);
    std::string bytes = ReadFile(dir / "blocks/movie.002");
    // Flipping one bit leaves the block at its 3000 bytes, so a check of sizes cannot notice the
    // damage.
    bytes[3] ^= 1;
    WriteFile(dir / "blocks/movie.002", bytes);

    // Both commands must print this same sentence; /verify ends the line there, while /unite adds
    // its own remark.
    const std::string unchecked = "talvosplit: 2 blocks have no checksum in 'movie.sfv': 'movie.002', 'movie.003' are "
                                  "unchecked.";
    const RunResult verify = runTalvosplit({ "/verify", dir / "blocks/movie.tvo" }, scratch, RunIo { {}, dir / "verify.out", {} });
    // Every listed checksum matches, yet the status is 1: blocks without a checksum are enough to
    // make /verify fail.
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.err, unchecked + "\n");
    EXPECT_EQ(ReadFile(dir / "verify.out"), dir / "blocks/movie.tvo" + ": every checksum there is matches, but 2 of 4 "
              "blocks are unchecked; the set is not verified.\n");

    // The file is whole by its size and is delivered; the warning keeps it from passing for verified.
    const RunResult unite = runTalvosplit({ "/unite", dir / "blocks/movie.tvo", dir / "united" }, scratch);
    EXPECT_EQ(unite.status, 0);
    EXPECT_EQ(unite.err, unchecked + " The united file is complete, but it is not verified.\n");
    EXPECT_EQ(united(), (std::vector<std::string> { "movie.avi" }));
}

// Blocks without a checksum are named, up to ten of them; past ten the rest are counted.
TEST_F(UniteCommand, UncheckedBlocksAreNamedUpToTenThenCounted)
{
    // 10,038 bytes of header and data: blocks of 1,004 make 10, blocks of 913 make 11.
    const std::string named = "'movie.tvo', 'movie.001', 'movie.002', 'movie.003', 'movie.004', 'movie.005', "
                              "'movie.006', 'movie.007', 'movie.008', 'movie.009'";
    // Each row holds the block size as typed, the expected number of blocks and the expected list.
    // Ten blocks of 1,004 have room for 10,040 bytes, so 10,038 fit; ten of 913 hold 9,130, and
    // the other 908 bytes need an eleventh, movie.010, which is counted instead of named.
    const std::tuple<const char*, int, std::string> cases[] = {
        { "1004", 10, named },
        { "913", 11, named + " and 1 more" },
    };
    for (const auto& [size, blocks, listed] : cases) {
        SCOPED_TRACE(blocks);
        std::filesystem::remove_all(dir / "blocks");
        ForceDirs(dir / "blocks");
        ASSERT_EQ(runTalvosplit({ "/split", dir / "movie.avi", dir / "blocks", size, "/crc" }, scratch).status, 0);
        std::filesystem::remove(dir / "blocks/movie.crc");
        // The file has to exist, as the message names it, but it holds just a comment line, so
        // every block of the set counts as unchecked.
        WriteFile(dir / "blocks/movie.sfv", "; no block listed\r\n");
        const RunResult r = runTalvosplit({ "/verify", dir / "blocks/movie.tvo" }, scratch, RunIo { {}, "/dev/null", {} });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "talvosplit: " + std::to_string(blocks) + " blocks have no checksum in 'movie.sfv': " + listed
                             + " are unchecked.\n");
    }
}

TEST_F(UniteCommand, AFolderAtABlocksNameIsNamedNotTakenForTheEnd)
{
    const std::string first = set(SetKind::Default);
    // The folder takes the exact name of the block. A plain test for a regular file would treat it
    // as absent, but the message must say it is a folder, unlike the "is missing" of a block that
    // is gone.
    std::filesystem::remove(dir / "blocks/movie.002");
    ForceDirs(dir / "blocks/movie.002");
    const RunResult r = runTalvosplit({ "/unite", first, dir / "united" }, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "talvosplit: The block '" + dir / "blocks/movie.002" + "' cannot be read: it is a folder; nothing "
              "was united.\n");
    EXPECT_TRUE(united().empty());
}

TEST_F(UniteCommand, ToStandardOutputOnlyTheBlocksThereAreAreLookedAt)
{
    const std::string wsp = set(SetKind::WinSplit);
    // The second line is the number of blocks and the third the size. The count is absurd while
    // the size is the true 10,000, so a unite that trusted the count would go on looking for
    // blocks that do not exist.
    WriteFile(wsp, "avi\r\n999999999999999\r\n10000\r\n");
    const RunResult r = runTalvosplit({ "/unite", wsp, "-" }, scratch, RunIo { {}, dir / "out.bin", {} });
    EXPECT_EQ(r.status, 1);
    // The refusal has to come before the first byte is written, because output already sent to a
    // pipe cannot be taken back.
    EXPECT_EQ(ReadFile(dir / "out.bin"), "");
}

TEST_F(UniteCommand, ShortResultIsAnErrorNamingTheBlockAndLeavesNothing)
{
    const std::string first = set(SetKind::Default);
    WriteFile(dir / "united/movie.avi", "precious");
    std::filesystem::remove(dir / "blocks/movie.002");
    const RunResult r = runTalvosplit({ "/unite", first, dir / "united", "/overwrite" }, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "talvosplit: the block '" + dir / "blocks/movie.002" + "' is missing; nothing was united.\n");
    // /overwrite allows replacing the file, but a unite that fails must leave the old content
    // untouched.
    EXPECT_EQ(ReadFile(dir / "united/movie.avi"), "precious");
    EXPECT_EQ(united(), (std::vector<std::string> { "movie.avi" }));

    // A block cut short is named itself, not the name after the last block.
    set(SetKind::Default);
    ::truncate((dir / "blocks/movie.001").c_str(), 2999);
    // The path in first is still valid, as the set was just made again under the same names. Block
    // 1 now has 2999 of its 3000 bytes.
    const RunResult t = runTalvosplit({ "/unite", first, dir / "united", "/overwrite" }, scratch);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("'" + dir / "blocks/movie.001" + "' is shorter"), std::string::npos) << t.err;

    // A .wsp whose size line promises more than the blocks hold.
    const std::string wsp = set(SetKind::WinSplit);
    // Four blocks of 3000 would make the promised 12,000 bytes, but the set holds 10,000. The
    // shortfall shows in the last block, movie.004, with 1000 bytes instead of 3000.
    WriteFile(wsp, "avi\r\n4\r\n12000\r\n");
    const RunResult w = runTalvosplit({ "/unite", wsp, dir / "united", "/overwrite" }, scratch);
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find("movie.004' is shorter"), std::string::npos) << w.err;
    EXPECT_EQ(ReadFile(dir / "united/movie.avi"), "precious");
}

TEST_F(UniteCommand, SelfUnitingFirstBlockIsUnitedWithoutItsExecuteBit)
{
    // Any linked program serves as the stub; the header follows where its image ends.
    WriteFile(dir / "elf", ReadFile(TALVOSPLIT_PATH));
    const std::string first = MakeSet(SetKind::SelfUniting, dir / "movie.avi", dir / "blocks", 3000, "c", dir / "elf");
    ::chmod(first.c_str(), 0644);
    // Shows that the first block is read as data and not run: it has no execute permission, and
    // the unite still finds the header after the program.
    const RunResult r = runTalvosplit({ "/unite", first, dir / "united" }, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/movie.avi"), data));
}

TEST_F(UniteCommand, FailuresSayWhatIsWrong)
{
    const std::string first = set(SetKind::Default);
    // An original named like a block: united beside its set it would overwrite block 1.
    WriteFile(dir / "x.001", data);
    // Gives a set whose block x.001 has the same name as the original recorded in it; the "target
    // is a block" case unites it into its own folder.
    const std::string x = MakeSet(SetKind::Default, dir / "x.001", dir / "blocks", 3000);
    WriteFile(dir / "empty.wsp", "");
    struct Case { const char* label; std::vector<std::string> args; rlim_t limit; const char* says; };
    // A limit of 0 means none. The 4000 of "disk full" is less than the 10,000 bytes of the
    // result, so writing it fails and the message has to name the file.
    const Case cases[] = {
        { "missing first block", { "/unite", dir / "blocks/none.tvo", dir / "united" }, 0, "does not exist" },
        { "missing folder", { "/unite", first, dir / "united/deeper" }, 0, "does not exist" },
        { "target is a block", { "/unite", x, dir / "blocks" }, 0, "file of the set" },
        { "disk full", { "/unite", first, dir / "united" }, 4000, "united/movie.avi" },
        { "empty information file", { "/unite", dir / "empty.wsp", dir / "united" }, 0, "no first line" },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit(c.args, scratch, c.limit);
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.label << ": " << r.err;
        // A failure is reported in exactly one line, with no second message from a later step.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.label << ": " << r.err;
        EXPECT_TRUE(united().empty()) << c.label;
    }
    EXPECT_EQ(ReadFile(first).size(), 3000u);
    // Block 1 must still be a block and not the start of the original. The first block holds 38
    // header bytes and 2,962 of data, so block 1 begins at offset 2,962.
    EXPECT_TRUE(SameBytes(ReadFile(dir / "blocks/x.001"), data.substr(3000 - 38, 3000)));
}

TEST_F(UniteCommand, AnExistingFileIsReplacedOnlyWithOverwrite)
{
    // Another's set: pieces whose .crc names any file of the folder they are united into.
    WriteFile(dir / "blocks/photos.001", data.substr(0, 6000));
    WriteFile(dir / "blocks/photos.002", data.substr(6000));
    // Size and checksum are those of the joined pieces, so the one thing that can stop this unite
    // is the existing notes.txt.
    WriteFile(dir / "blocks/photos.crc", "filename=notes.txt\r\nsize=10000\r\ncrc32="
                                             + CrcHex(Crc32Update(0, data.data(), data.size())) + "\r\n");
    struct Case { const char* first; const char* target; };
    const Case cases[] = {
        { "blocks/photos.001", "notes.txt" },
        { "blocks/movie.tvo", "movie.avi" },
    };
    set(SetKind::Default);
    for (const auto& c : cases) {
        const std::string target = dir / (std::string("united/") + c.target);
        WriteFile(target, "the user's own file");
        const RunResult kept = runTalvosplit({ "/unite", dir / c.first, dir / "united" }, scratch);
        EXPECT_EQ(kept.status, 1) << c.first;
        EXPECT_EQ(kept.err, "talvosplit: The file '" + target + "' already exists; nothing was united. "
                            "Add /overwrite to replace it.\n") << c.first;
        EXPECT_EQ(ReadFile(target), "the user's own file") << c.first;
        // One entry means the refused run left no temporary file beside the user's own.
        EXPECT_EQ(united().size(), 1u) << c.first;

        // Switches are also accepted with a dash and in capitals.
        const RunResult replaced = runTalvosplit({ "/unite", dir / c.first, dir / "united", "-OVERWRITE" }, scratch);
        EXPECT_EQ(replaced.status, 0) << c.first << ": " << replaced.err;
        // Success is not silent here: the replacement is reported on standard error although the
        // status is 0.
        EXPECT_EQ(replaced.err, "talvosplit: the existing file '" + target + "' was replaced by the united original.\n");
        EXPECT_TRUE(SameBytes(ReadFile(target), data)) << c.first;
        EXPECT_EQ(united().size(), 1u) << c.first;
        std::filesystem::remove(target);
    }
    // A name that would make a hidden file is no name of the original's, with /overwrite too.
    WriteFile(dir / "blocks/photos.crc", "filename=.bashrc\r\nsize=10000\r\n");
    // The file is put there first so that a replacement would show in its content.
    WriteFile(dir / "united/.bashrc", "the user's own file");
    const RunResult hidden = runTalvosplit({ "/unite", dir / "blocks/photos.001", dir / "united", "/overwrite" }, scratch);
    EXPECT_EQ(hidden.status, 1);
    EXPECT_EQ(hidden.err, "talvosplit: The checksum file '" + dir / "blocks/photos.crc" + "' cannot be used: the name "
                          "'.bashrc' starts with \".\", so the united file would be hidden. Nothing was united.\n");
    EXPECT_EQ(ReadFile(dir / "united/.bashrc"), "the user's own file");
    std::filesystem::remove(dir / "united/.bashrc");
    // The other commands have nothing to replace.
    EXPECT_EQ(runTalvosplit({ "/verify", dir / "blocks/movie.tvo", "/overwrite" }, scratch).status, 2);
    EXPECT_EQ(runTalvosplit({ "/repair", dir / "blocks/movie.tvo", "/overwrite" }, scratch).status, 2);
    EXPECT_TRUE(united().empty());
}

TEST_F(UniteCommand, MessagesShowControlCharactersEscaped)
{
    // Names from a set are shown, never sent to the terminal as they are: C0 controls, DEL
    // and the C1 controls of UTF-8 (U+009B starts a sequence on many terminals).
    const std::string stem = "m\x1b[2J\x7f\xc2\x9b\r";
    WriteFile(dir / (stem + ".avi"), data);
    MakeSet(SetKind::Default, dir / (stem + ".avi"), dir / "blocks", 3000);
    // Removing a block makes the program print a name derived from the set's own files, not just
    // the path typed by the user.
    std::filesystem::remove(dir / ("blocks/" + stem + ".002"));
    // Each control byte becomes \x and two small hexadecimal digits, so the carriage return ends
    // as \x0d and U+009B as its two UTF-8 bytes. The printable [2J between them stays.
    const std::string shown = "m\\x1b[2J\\x7f\\xc2\\x9b\\x0d";
    const RunResult r = runTalvosplit({ "/unite", dir / ("blocks/" + stem + ".tvo"), dir / "united" }, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "talvosplit: the block '" + dir / ("blocks/" + shown + ".002") + "' is missing; nothing was united.\n");
    const RunResult missing = runTalvosplit({ "/unite", dir / "x\x1b]0;title\x07.tvo", dir / "united" }, scratch);
    // The literal after the slash holds the rest of the message as well as the file name; it is
    // all appended to the folder as one string.
    EXPECT_EQ(missing.err, "talvosplit: input file '" + dir / "x\\x1b]0;title\\x07.tvo' does not exist.\n");
    // The first and last C1 controls; the no-break space after them is text.
    const RunResult c1 = runTalvosplit({ "/unite", dir / "c\xc2\x80\xc2\x9f\xc2\xa0.tvo", dir / "united" }, scratch);
    EXPECT_EQ(c1.err, "talvosplit: input file '" + dir / "c\\xc2\\x80\\xc2\\x9f\xc2\xa0.tvo' does not exist.\n");
    // Text outside the controls stays as it is.
    const RunResult plain = runTalvosplit({ "/unite", dir / "Grüße\\.tvo", dir / "united" }, scratch);
    // A backslash in a name is not doubled, and the UTF-8 letters pass through unchanged.
    EXPECT_EQ(plain.err, "talvosplit: input file '" + dir / "Grüße\\.tvo' does not exist.\n");
}

TEST_F(UniteCommand, StoppedBySignalLeavesNothing)
{
    // Big enough that the unite is caught while it writes: 64 MiB in blocks of 8 MiB.
    const std::string big(64 << 20, 'x');
    WriteFile(dir / "big.bin", big);
    ASSERT_EQ(runTalvosplit({ "/split", dir / "big.bin", dir / "blocks", "8M" }, scratch).status, 0);
    std::filesystem::remove(dir / "big.bin");
    // SIGKILL cannot be handled, so no cleanup code can run for it. The folder being empty
    // afterwards therefore cannot depend on a signal handler removing the unfinished file.
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGKILL }) {
        bool caught = false;
        RunResult r;
        // A unite may finish before the signal reaches it. Such a round proves nothing, so its
        // result is removed and the run repeated, up to 20 times.
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            std::filesystem::remove(dir / "united/big.bin");
            r = runTalvosplitSignalledAtWork({ "/unite", dir / "blocks/big.tvo", dir / "united" }, scratch,
                                             dir / "united", signal, caught);
        }
        ASSERT_TRUE(caught) << "the unite was never caught at work";
        // The process has to end by the signal itself and not by an ordinary exit, so that a
        // calling shell or script can tell it was interrupted.
        EXPECT_EQ(r.signal, signal) << r.status << ": " << r.err;
        EXPECT_TRUE(united().empty()) << signal << ": " << (united().empty() ? "" : united().front());
        // A killed process has no chance to print, so the message is expected for the other three
        // signals. sigabbrev_np gives the name without its prefix, "INT" for SIGINT, hence the
        // "SIG" in the text.
        if (signal != SIGKILL) {
            EXPECT_EQ(r.err, std::string("talvosplit: stopped by SIG") + ::sigabbrev_np(signal) + "; nothing was united.\n");
        }
    }
}
