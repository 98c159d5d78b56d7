// Our sets checked against the system's own split, cat and cmp rather than our own code.
#include "Engine.h"
#include "RunProgram.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Bytes in the original and bytes per block, the pair each round of the size-driven tests runs
// with.
struct Sizes {
    int64_t size;
    int64_t block;
};

// The cases sit at the edges: an empty file, a file smaller than one block, an exact multiple (900
// is three full blocks of 300), and short last blocks (1000 leaves 100, 70000 leaves 4464 after
// one block of 65536).
const Sizes kSizes[] = { { 0, 300 }, { 1, 1000 }, { 900, 300 }, { 1000, 300 }, { 100000, 4096 }, { 70000, 65536 } };

class RealTools : public testing::Test {
protected:
    // The size doubles as the pattern's seed, so equal sizes give equal bytes. Each call
    // overwrites the same orig.dat, so an earlier source is gone once the next is made.
    std::string source(int64_t size)
    {
        const std::string path = dir / "orig.dat";
        WriteFile(path, PatternBytes(size, static_cast<uint32_t>(size)));
        return path;
    }
    // The blocks of a raw set in their order.
    std::vector<std::string> rawBlocks(SetKind kind, const std::string& folder, int64_t count)
    {
        // A DOS set starts at .dos and numbers from the second block on, while the other kind
        // numbers from the first: three blocks are orig.dos, orig.001, orig.002 against orig.001,
        // orig.002, orig.003.
        std::vector<std::string> names;
        for (int64_t k = 1; k <= count; ++k) {
            if (kind == SetKind::DOS)
                names.push_back(folder + "/orig" + (k == 1 ? std::string(".dos") : BlockExt(k - 1)));
            else
                names.push_back(folder + "/orig" + BlockExt(k));
        }
        return names;
    }
    bool same(const std::string& a, const std::string& b)
    {
        // cmp exits 0 only for identical files; a difference or a file it cannot open gives
        // another status, so a missing block counts as not the same.
        return runTool({ "cmp", "-s", a, b }, scratch).status == 0;
    }

    TempDir dir;
    TempDir scratch;
};

} // namespace

TEST_F(RealTools, RawSetsArePiecesOfGnuSplit)
{
    for (const auto& s : kSizes) {
        for (SetKind kind : { SetKind::DOS, SetKind::WinSplit }) {
            // Fresh folders for each round, because the file counts below take in everything that
            // lies there.
            TempDir ours, theirs;
            const std::string src = source(s.size);
            MakeSet(kind, src, ours.path().string(), s.block);
            // Four-digit suffixes of equal width make name order the same as piece order, which
            // the pairing by index below relies on.
            ASSERT_EQ(runTool({ "split", "-b", std::to_string(s.block), "-a", "4", "-d", src, theirs / "x." }, scratch).status, 0);
            const auto pieces = theirs.names();
            // The count comes from split, not from our set. For 1000 bytes in blocks of 300 it is
            // four, so the folder must hold four files for DOS and five for WinSplit, which has
            // one file besides its blocks.
            const auto blocks = rawBlocks(kind, ours.path().string(), static_cast<int64_t>(pieces.size()));
            // Of an empty file GNU split makes no piece; our set is one empty block, so it can be found.
            EXPECT_EQ(ours.names().size() - (kind == SetKind::WinSplit ? 1 : 0), std::max<size_t>(pieces.size(), 1))
                << s.size << "/" << s.block;
            for (size_t i = 0; i < pieces.size(); ++i)
                EXPECT_TRUE(same(blocks[i], theirs / pieces[i])) << blocks[i];
        }
    }
}

TEST_F(RealTools, UnitingGivesWhatCatGivesAndRoundTripsHold)
{
    for (const auto& s : kSizes) {
        for (SetKind kind : { SetKind::Default, SetKind::Version10, SetKind::WinSplit, SetKind::SelfUniting }) {
            SCOPED_TRACE(testing::Message() << "size " << s.size << " block " << s.block << " kind " << int(kind));
            TempDir blocks, united;
            const std::string src = source(s.size);
            // The length must stay equal to the StubSize given to the engine below.
            WriteFile(dir / "stub", PatternBytes(1234));
            const std::string first = MakeSet(kind, src, blocks.path().string(), s.block, "round trip", dir / "stub");
            if (kind == SetKind::SelfUniting) {
                // A self-uniting set goes through the engine directly, since the stub's length has
                // to be set before Unite runs.
                TTalvoSplit engine;
                engine.StubSize = 1234;
                engine.SplitFileName = first;
                engine.FileName = united / "orig.dat";
                engine.Unite();
            } else {
                // Only a folder is given as the target, so the name orig.dat checked below has to
                // come from the set itself.
                const RunResult r = runTalvosplit({ "/unite", first, united.path().string() }, scratch);
                ASSERT_EQ(r.status, 0) << r.err;
            }
            EXPECT_TRUE(same(src, united / "orig.dat"));

            // Blocks of this kind are bare pieces of the original, so joining them in order must
            // give the same bytes as uniting.
            if (kind == SetKind::WinSplit) {
                // With /dev/null as a first operand, cat does not fall back to reading standard
                // input if the list of blocks is empty.
                std::vector<std::string> cat { "cat", "/dev/null" };
                for (const auto& name : rawBlocks(kind, blocks.path().string(), BlocksRaw(s.size, s.block)))
                    cat.push_back(name);
                ASSERT_EQ(runTool(cat, scratch, dir / "cat.out").status, 0);
                EXPECT_TRUE(same(dir / "cat.out", united / "orig.dat"));
            }
        }
    }
}

// The checksum files of /split /crc as the common tools read them, and /verify and /unite on
// them and on pieces GNU split made.
TEST_F(RealTools, ChecksumFilesSatisfyCksfvAndRhashAndVerify)
{
    const std::string src = source(100000);
    TempDir set;
    // Both kinds are split into the same folder, and /dos has to come last: the first /verify
    // below expects to find its .sfv.
    for (const char* kind : { "", "/dos" }) {
        std::vector<std::string> args { "/split", src, set.path().string(), "30000", "/crc" };
        // The default kind has no switch, and an empty string must not reach the command line as
        // an argument.
        if (*kind)
            args.push_back(kind);
        const RunResult r = runTalvosplit(args, scratch);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string sfv = set / "orig.sfv";
        EXPECT_EQ(runTool({ "cksfv", "-q", "-g", sfv }, scratch).status, 0) << kind;
        // rhash reads the names from the folder it runs in.
        EXPECT_EQ(runTool({ "sh", "-c", "cd \"$(dirname \"$0\")\" && rhash --skip-ok -c \"$0\"", sfv }, scratch).status, 0) << kind;
    }
    // The .crc describes the whole original, not the blocks. Only its layout and CRLF line ends
    // are checked here, not the checksum's value.
    const std::string crc = ReadFile(set / "orig.crc");
    EXPECT_NE(crc.find("filename=orig.dat\r\nsize=100000\r\ncrc32="), std::string::npos) << crc;

    EXPECT_EQ(runTalvosplit({ "/verify", set / "orig.tvo" }, scratch).status, 1) << "the /dos split replaced the .sfv";
    // Splitting in the default kind again makes the .sfv match orig.tvo, so the same /verify now
    // has to succeed.
    runTalvosplit({ "/split", src, set.path().string(), "30000", "/crc" }, scratch);
    const RunResult ok = runTalvosplit({ "/verify", set / "orig.tvo" }, scratch);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");

    std::string bytes = ReadFile(set / "orig.002");
    // Flipping one bit keeps the block's length, so only the checksum can show the damage.
    bytes[7] ^= 1;
    WriteFile(set / "orig.002", bytes);
    const RunResult bad = runTalvosplit({ "/verify", set / "orig.tvo" }, scratch);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "talvosplit: Block 'orig.002' is damaged: its checksum does not match.\n");
    TempDir united;
    const RunResult unite = runTalvosplit({ "/unite", set / "orig.tvo", united.path().string() }, scratch);
    EXPECT_EQ(unite.status, 1);
    // One newline means one message: the damaged block must not set off further complaints.
    EXPECT_EQ(std::count(unite.err.begin(), unite.err.end(), '\n'), 1) << unite.err;
    EXPECT_NE(unite.err.find("Block 'orig.002' is damaged"), std::string::npos) << unite.err;

    // The original itself is no block of a set, and this fails with status 1.
    const RunResult none = runTalvosplit({ "/verify", dir / "orig.dat" }, scratch);
    EXPECT_EQ(none.status, 1);
}

TEST_F(RealTools, PiecesOfGnuSplitAreUnited)
{
    const std::string src = source(100000);
    TempDir pieces, united;
    // Suffixes from 001 give orig.dat.001 to orig.dat.004, the last of 10000 bytes. No .crc lies
    // beside them, so the united name comes from the pieces' own.
    ASSERT_EQ(runTool({ "split", "--numeric-suffixes=1", "-a", "3", "-b", "30000", src, pieces / "orig.dat." }, scratch).status, 0);
    const RunResult r = runTalvosplit({ "/unite", pieces / "orig.dat.001", united.path().string() }, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same(src, united / "orig.dat"));

    // Named like a file manager's set: the name and the checksum come from the .crc.
    TempDir named;
    // Here split cuts by count: four pieces of 25000 bytes, whose names say nothing of orig.dat.
    ASSERT_EQ(runTool({ "split", "--numeric-suffixes=1", "-a", "3", "-n", "4", src, named / "piece." }, scratch).status, 0);
    // The shell gets the source as $0 and the .crc path as $1; rhash supplies the CRC32, so the
    // expected checksum does not come from our own code.
    runTool({ "sh", "-c", "printf 'filename=orig.dat\\r\\nsize=100000\\r\\ncrc32=%s\\r\\n' $(rhash --printf='%C' \"$0\") > \"$1\"",
              src, named / "piece.crc" }, scratch);
    EXPECT_EQ(runTalvosplit({ "/verify", named / "piece.001" }, scratch).status, 0);
    TempDir again;
    const RunResult c = runTalvosplit({ "/unite", named / "piece.001", again.path().string() }, scratch);
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(same(src, again / "orig.dat"));
}
