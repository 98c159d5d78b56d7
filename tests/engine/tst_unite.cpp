/*
 * Makes split sets of several kinds in a temporary folder, unites them through one engine, and
 * holds the rebuilt file, the engine's result fields and the files left on disk against the
 * source. The fixture carries the shared state: makeSet writes the source and its blocks and keeps
 * the source bytes in data, unite inspects a set and then unites it, and callbacks collect block
 * requests and messages. Other tests set the engine's fields themselves. Settings stay in the
 * engine between calls within a test, so a later case has to set or clear what it depends on.
 */
#include "ElfImage.h"
#include "Engine.h"
#include "MessageTable.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One request for a block as the engine made it, with the path it proposed. Kept as a value so
// that a whole run can be compared with an expected list.
struct NeedDiskCall {
    int32_t disk;
    int32_t count;
    std::string path;
    // Compares disk, count and path member by member; comparing two vectors of calls in EXPECT_EQ
    // rests on it.
    bool operator==(const NeedDiskCall&) const = default;
};

// GoogleTest finds this operator when it prints a failed comparison. Without it a mismatch would
// show as raw object bytes instead of, say, (2, 3, /tmp/m.001).
std::ostream& operator<<(std::ostream& out, const NeedDiskCall& c)
{
    return out << "(" << c.disk << ", " << c.count << ", " << c.path << ")";
}

// Base of all tests here. GoogleTest builds a new object for each test, so folder, engine and
// recordings start empty there, but within one test they last from case to case: messages and
// calls have to be cleared by hand, and engine fields keep their last value.
class UniteTest : public testing::Test {
protected:
    // A source file named name with size bytes, split into dir/blocks.
    std::string makeSet(SetKind kind, const std::string& name, int64_t size, int64_t blockSize,
                        const std::string& comment = {})
    {
        // Each call replaces data, so it holds the source of the set made last. A test that makes
        // two sets has to compare the first one before it makes the second.
        data = PatternBytes(size, 11);
        WriteFile(dir / name, data);
        // utimensat takes the access time first, then the modification time. The odd second in the
        // modification time is deliberate material for the rounding check: DOS times count in
        // steps of two, so 1600000001 comes back as 1600000000.
        const timespec times[2] = { { 1500000000, 0 }, { 1600000001, 0 } };
        ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
        // Both folders are made here, so a test that deletes them between cases gets them back by
        // calling makeSet again, and can write into "united" only after that.
        ForceDirs(dir / "blocks");
        ForceDirs(dir / "united");
        std::string stub;
        if (kind == SetKind::SelfUniting) {
            // Only pattern bytes, not a program image. The engine cannot find the header behind
            // them by itself; StubSize has to be set to 333 for such a set.
            WriteFile(dir / "stub", PatternBytes(333, 5));
            stub = dir / "stub";
        }
        // The path returned is what a user would select: the block that holds the header, or the
        // .wsp information file for a WinSplit set.
        return MakeSet(kind, dir / name, dir / "blocks", blockSize, comment, stub);
    }

    // Inspects the set as the windows and the command line do, then unites it into dir/united.
    void unite(const std::string& first, int64_t stubSize = 0)
    {
        // Set before ReadInfo, since the header is looked for behind this many bytes. The default
        // of 0 also undoes a value left by an earlier self-uniting set.
        engine.StubSize = stubSize;
        engine.ReadInfo(first);
        engine.SplitFileName = first;
        // OriginalExt is known only after ReadInfo, so the target name can't be built earlier. For
        // blocks/m.tvo with ".avi" recorded it becomes united/m.avi.
        engine.FileName = dir / ("united/" + ChangeExt(ExtractFileName(first), engine.OriginalExt));
        engine.Unite();
    }

    // Installs a handler that only takes notes: it leaves the path and the continue flag as the
    // engine passed them, so the unite runs as it would without it. It adds to calls and doesn't
    // clear them.
    void record()
    {
        engine.OnNeedDisk = [this](TTalvoSplit&, int32_t disk, int32_t count, std::string& path, bool&) {
            calls.push_back({ disk, count, path });
        };
    }

    TempDir dir;
    std::string data;
    TTalvoSplit engine;
    std::vector<NeedDiskCall> calls;
    std::vector<TEngineMessage> messages;

    void SetUp() override
    {
        // Collects messages in the order they come, so that tests can check how many there were as
        // well as which. The callback holds this, which is fine because the engine is a member of
        // the same object.
        engine.MessageSink = [this](const TEngineMessage& m) { messages.push_back(m); };
    }
};

} // namespace

// One row for UniteKinds: the set to make, then what the engine must report about it. The label
// becomes part of the test's name, where GoogleTest accepts only unique names of letters, digits
// and underscores.
struct UniteCase {
    const char* label;
    SetKind kind;
    const char* name;
    int64_t size;
    int64_t blockSize;
    bool winSplit, version10, nativeSet, timesRestored;
};

// GoogleTest calls this to show the parameter in its output; the label alone is enough to find the
// row.
void PrintTo(const UniteCase& c, std::ostream* out)
{
    *out << c.label;
}

// Joins the fixture with GoogleTest's parameter access, so makeSet and unite work in the same way
// for each row.
class UniteKinds : public UniteTest, public testing::WithParamInterface<UniteCase> {};

TEST_P(UniteKinds, RebuildsTheOriginal)
{
    const UniteCase& c = GetParam();
    const std::string first = makeSet(c.kind, c.name, c.size, c.blockSize, "the comment");
    unite(first, c.kind == SetKind::SelfUniting ? 333 : 0);
    // GoogleTest evaluates what is streamed only when the assertion fails. Here that means
    // messages is not empty, so reading its first element is within bounds.
    ASSERT_TRUE(messages.empty()) << MessageText(messages[0]);

    const std::string united = dir / ("united/" + std::string(c.name));
    struct stat st {};
    // Taken before the file is read below: reading it could move its access time, which is
    // compared further down.
    ASSERT_EQ(::stat(united.c_str(), &st), 0);
    EXPECT_TRUE(SameBytes(ReadFile(united), data));
    EXPECT_EQ(engine.WinSplit, c.winSplit);
    EXPECT_EQ(engine.Version10, c.version10);
    EXPECT_EQ(engine.NativeSet, c.nativeSet);
    EXPECT_EQ(engine.OriginalExt, ExtractFileExt(c.name));
    // A comment is given to makeSet for each kind, but only a native set brings it back; for the
    // others the field has to be empty, not left over.
    EXPECT_EQ(engine.Comment, c.nativeSet ? "the comment" : "");
    EXPECT_EQ(engine.OriginalSize, c.size);
    if (c.timesRestored) {
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000) << "rounded down to two seconds";
        EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
    } else {
        // Version 1.0 and WinSplit rows expect no restored times. The file then has the time it
        // was written, which is later than the one given to the source.
        EXPECT_GT(st.st_mtim.tv_sec, 1600000001);
    }
}

// The sizes pick the edges: an empty source, one that fits in a single block, names without an
// extension, and first blocks that overflow. With blocks of 16 bytes the header of at least 38 is
// a first block of its own, and the 100 data bytes follow in seven more (six of 16 and one of 4).
// A 333-byte stub does the same to blocks of 200.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, UniteKinds,
    testing::Values(
        UniteCase { "Default", SetKind::Default, "movie.avi", 10000, 3000, false, false, true, true },
        UniteCase { "DefaultOneBlock", SetKind::Default, "movie.avi", 100, 3000, false, false, true, true },
        UniteCase { "DefaultEmpty", SetKind::Default, "empty.avi", 0, 3000, false, false, true, true },
        UniteCase { "DefaultNoExtension", SetKind::Default, "README", 5000, 1000, false, false, true, true },
        UniteCase { "HeaderOverBlock", SetKind::Default, "movie.avi", 100, 16, false, false, true, true },
        UniteCase { "Version10", SetKind::Version10, "movie.avi", 10000, 3000, false, true, false, false },
        UniteCase { "Version10NoExtension", SetKind::Version10, "movie", 100, 50, false, true, false, false },
        UniteCase { "WinSplit", SetKind::WinSplit, "movie.avi", 10000, 3000, true, false, false, false },
        UniteCase { "SelfUniting", SetKind::SelfUniting, "movie.avi", 10000, 3000, false, false, true, true },
        UniteCase { "SelfUnitingStubOverBlock", SetKind::SelfUniting, "movie.avi", 1000, 200, false, false, true, true }),
    [](const testing::TestParamInfo<UniteCase>& info) { return std::string(info.param.label); });

TEST_F(UniteTest, NextDiskAndProgressSequences)
{
    // 10000 + 38 bytes of header in blocks of 4000: 4000, 4000, 2038.
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 4000);
    // The list is filled in the order of the calls, so the comparison below also proves the order
    // in which blocks are asked for.
    record();
    std::vector<int> progress;
    engine.OnProgress = [&](TTalvoSplit&, uint16_t percent) { progress.push_back(percent); };
    // Progress is reported once for each buffer copied, so the size fixes the steps. In a full
    // block of 4000 the marks are 1500, 3000 and 4000, which give 37, 75 and 100 percent; in the
    // last one of 2038 they are 1500 and 2038, giving 73 and 100.
    engine.BufferSize = 1500;
    unite(first);
    // The first request has count 0 even though the set was inspected before: the total comes with
    // the header of the block being asked for. The last request is for disk 4 of 3, one past the
    // end, so the list is one longer than the set.
    const std::vector<NeedDiskCall> expected {
        { 1, 0, first },
        { 2, 3, dir / "blocks/m.001" },
        { 3, 3, dir / "blocks/m.002" },
        { 4, 3, dir / "blocks/m.003" },
    };
    EXPECT_EQ(calls, expected);
    // The first block's header counts in its size, not in what is copied: it ends below 100.
    EXPECT_EQ(progress, (std::vector<int> { 37, 75, 99, 37, 75, 100, 73, 100 }));
    EXPECT_EQ(engine.MissingBlock, "") << "the block after the last is asked for, not looked for";
    EXPECT_EQ(engine.UnitedBlocks, 3);
    EXPECT_TRUE(engine.Completed);

    calls.clear();
    const std::string wsp = makeSet(SetKind::WinSplit, "w.avi", 10000, 4000);
    record();
    unite(wsp);
    ASSERT_EQ(calls.size(), 4u);
    // A WinSplit set has its count in the information file, so it is known from the first request
    // on. Its blocks begin at .001, so the one past the end is w.004 where the other kind asked
    // for m.003.
    EXPECT_EQ(calls[0], (NeedDiskCall { 1, 3, dir / "blocks/w.001" }));
    EXPECT_EQ(calls[3], (NeedDiskCall { 4, 3, dir / "blocks/w.004" }));
}

TEST_F(UniteTest, HandlerFindsBlocksInOtherFolders)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    ForceDirs(dir / "disk2");
    for (const char* name : { "m.002", "m.003" })
        std::filesystem::rename(dir / ("blocks/" + std::string(name)), dir / ("disk2/" + std::string(name)));
    // Only disk 3 is redirected. The path is passed by reference, and what the handler writes
    // there is where the engine reads.
    engine.OnNeedDisk = [this](TTalvoSplit&, int32_t disk, int32_t count, std::string& path, bool&) {
        calls.push_back({ disk, count, path });
        if (disk == 3)
            path = dir / "disk2/m.002";
    };
    unite(first);
    // The handler didn't touch disk 4, yet its proposed path is already in disk2: the next name is
    // derived from where the last block was found, not from where the set began.
    EXPECT_EQ(calls.at(3).path, dir / "disk2/m.003");
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data));
}

// Every way a unite can end short of the whole original: the file that had the target's name
// stays as it was, nothing else is left in the target folder, and no block is deleted.
TEST_F(UniteTest, UnfinishedUniteKeepsTheExistingFileAndLeavesNothing)
{
    using Id = TEngineMessage::Id;
    using Prepare = std::function<void(const std::string& first)>;
    // One way to fail. prepare damages the finished set, handler steps in while it is united, and
    // says is empty when the unite has to end without a message.
    struct Case {
        const char* label;
        Prepare prepare;
        TNeedDiskEvent handler;
        std::optional<Id> says;
        const char* blamed;   // the block the message names
    };
    // Returns a preparation that cuts or extends a file to an exact length. Name and size are
    // captured by value because the inner function runs after this call has returned.
    const auto truncate = [this](const char* name, int64_t size) {
        return [this, name, size](const std::string&) { ::truncate((dir / name).c_str(), size); };
    };
    const Prepare none = [](const std::string&) {};
    // 10000 bytes and a 38-byte header make three blocks of 3000 (m.tvo, m.001, m.002) and m.003
    // with 1038. So 2999 and 1037 are each one byte short and 3001 is one too many, the smallest
    // errors a length check can miss.
    const Case cases[] = {
        { "missing middle block", [this](const std::string&) { std::filesystem::remove(dir / "blocks/m.002"); },
          {}, std::nullopt, nullptr },
        { "block refused", none,
          [](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool& cont) { cont = disk != 2; }, std::nullopt, nullptr },
        { "stopped", none,
          [](TTalvoSplit& sender, int32_t disk, int32_t, std::string&, bool&) { sender.Stop = disk == 3; },
          std::nullopt, nullptr },
        { "middle block cut short", truncate("blocks/m.002", 2999), {}, Id::BlockShort, "blocks/m.002" },
        { "last block cut short", truncate("blocks/m.003", 1037), {}, Id::BlockShort, "blocks/m.003" },
        { "first block cut short", truncate("blocks/m.tvo", 2000), {}, Id::BlockShort, "blocks/m.tvo" },
        // 38 bytes: its header and no data, though the second block tells it had room for data.
        { "first block holds its header alone", truncate("blocks/m.tvo", 38), {}, Id::BlockShort, "blocks/m.tvo" },
        { "middle block too long", [this](const std::string&) { WriteFile(dir / "blocks/m.002", std::string(3001, 'x')); },
          {}, Id::BlockLong, "blocks/m.002" },
        { "header records a larger size", [](const std::string& first) {
              std::string bytes = ReadFile(first);
              // The set then claims 10016 bytes. With the header that is 10054, still four blocks,
              // so the last one should hold 1054 but has 1038, and it is the one to be blamed.
              bytes[9] = char(0x20);   // low byte of the size: 10000 = 0x2710 becomes 0x2720
              WriteFile(first, bytes);
          }, {}, Id::BlockShort, "blocks/m.003" },
        { "not a set", [](const std::string& first) { WriteFile(first, std::string(3000, 'x')); }, {},
          Id::UnknownSignature, nullptr },
    };
    for (const auto& c : cases) {
        // The preparations damage the blocks, so each case starts from a set made anew.
        std::filesystem::remove_all(dir / "blocks");
        const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
        WriteFile(dir / "united/m.avi", "precious");
        c.prepare(first);
        // Taken after prepare, because the first case removes a block itself; only what the unite
        // does may count as a difference.
        const auto blocksBefore = TempDir::names(dir.path() / "blocks");
        messages.clear();
        engine.OnNeedDisk = c.handler;
        // Asks for deletion on purpose. The blocks may go only after a complete unite, so with
        // this on, a failed one that deletes too early shows up in the comparison below.
        engine.DelAfterUnite = true;
        engine.SplitFileName = first;
        // With a target folder the engine takes the name from the set and not from FileName, which
        // keeps the earlier case's value.
        engine.TargetFolder = dir / "united";
        engine.Unite();
        EXPECT_FALSE(engine.Completed) << c.label;
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), "precious")) << c.label;
        // The exact listing also catches a leftover temporary file, which a check of m.avi alone
        // would miss.
        EXPECT_EQ(TempDir::names(dir.path() / "united"), (std::vector<std::string> { "m.avi" })) << c.label;
        EXPECT_EQ(TempDir::names(dir.path() / "blocks"), blocksBefore) << c.label;
        if (c.says) {
            // The message list may be empty when this fails, so unlike in other places the text is
            // guarded before the first element is read.
            ASSERT_EQ(messages.size(), 1u) << c.label << ": " << (messages.empty() ? "" : MessageText(messages[0]));
            EXPECT_EQ(messages[0].id, *c.says) << c.label << ": " << MessageText(messages[0]);
            if (c.blamed) {
                EXPECT_EQ(messages[0].Argument, dir / c.blamed) << c.label;
            }
        } else {
            EXPECT_TRUE(messages.empty()) << c.label;
        }
    }
    // The first case lacked m.002; its name must not survive into the result of the last one,
    // which failed for another reason.
    EXPECT_EQ(engine.MissingBlock, "");
}

TEST_F(UniteTest, ExistingFileIsReplacedOnlyWhenAllowedAndOnlyWhenWhole)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    WriteFile(dir / "united/m.avi", "precious");
    engine.SplitFileName = first;
    engine.TargetFolder = dir / "united";
    // The same set and target are used twice with only this switch changed, so the refusal and the
    // later replacement can be put down to it alone.
    engine.ReplaceExisting = false;
    engine.Unite();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::TargetExists);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), "precious"));

    engine.ReplaceExisting = true;
    engine.Unite();
    EXPECT_TRUE(engine.Completed);
    // Only the folder was given; after the unite FileName tells the full path that was derived
    // from it.
    EXPECT_EQ(engine.FileName, dir / "united/m.avi");
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data));
    struct stat st {};
    ::stat((dir / "united/m.avi").c_str(), &st);
    // umask can only be read by setting it, so it is set to 0 for a moment and put back at once.
    // With the common mask 022 the expected permissions are 0666 & ~022 = 0644; a temporary file's
    // narrower ones must not stay.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "an ordinary new file's permissions once in place";
}

// Two unites of sets with the same name into one folder, or another program writing that name
// meanwhile: whichever comes second is told, and the file already there is kept.
TEST_F(UniteTest, AFileThatAppearsUnderTheTargetNameMeanwhileIsKept)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    // Covers both starting points: no file under the name, where one appears, and an older file,
    // where another takes its place. The second can't be noticed by asking only whether the name
    // exists.
    for (const bool existedBefore : { false, true }) {
        std::filesystem::remove(dir / "united/m.avi");
        if (existedBefore)
            WriteFile(dir / "united/m.avi", "older");
        messages.clear();
        engine.OnNeedDisk = [this](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool&) {
            // Disk 3 is asked for when two blocks have been dealt with, so the change falls in the
            // middle of the unite. The file is written elsewhere and renamed, so the name points
            // to a whole new file at once.
            if (disk == 3) {
                WriteFile(dir / "other", "the other result");
                std::filesystem::rename(dir / "other", dir / "united/m.avi");
            }
        };
        engine.SplitFileName = first;
        engine.TargetFolder = dir / "united";
        engine.Unite();
        EXPECT_FALSE(engine.Completed) << existedBefore;
        ASSERT_EQ(messages.size(), 1u) << existedBefore;
        EXPECT_EQ(messages[0].id, TEngineMessage::Id::TargetChanged);
        EXPECT_EQ(ReadFile(dir / "united/m.avi"), "the other result");
        EXPECT_EQ(TempDir::names(dir.path() / "united"), (std::vector<std::string> { "m.avi" }));
    }
}

// The header is read once: a first block swapped after an inspection, or during the unite,
// cannot steer the name or the data.
TEST_F(UniteTest, OneHeaderReadDecidesNameAndData)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    const std::string genuine = ReadFile(first);
    TBlockHeaderV11 h;
    h.Size = 3;
    h.ExtLength = 10;
    const THeaderBytes b = Encode(h);
    // A well-formed header whose extension has slashes in it. Appended to the set's name it would
    // lead out of the target folder, so the unite has to refuse it before it creates a file.
    const std::string evil = std::string(b.begin(), b.end()) + "/../x.avi" + "abc";

    // Inspects the genuine block and leaves ".avi" in the engine. The swap follows, and Unite has
    // to judge the header it reads itself, not this earlier result.
    engine.ReadInfo(first);
    ASSERT_EQ(engine.OriginalExt, ".avi");
    WriteFile(first, evil);
    engine.SplitFileName = first;
    engine.TargetFolder = dir / "united";
    engine.Unite();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::UnsafeExtension);
    EXPECT_TRUE(TempDir::names(dir.path() / "united").empty());
    EXPECT_FALSE(EntryExists(dir / "x.avi"));

    // A caller that asked the user about one name gets no other.
    WriteFile(first, genuine);
    // The extension stands right behind the 34 fixed bytes of the header. Replacing four bytes by
    // four keeps the recorded length valid, so the set is sound in itself and only its name
    // differs: m.mkv instead of m.avi.
    WriteFile(dir / "other.tvo", [&] {
        std::string bytes = genuine;
        bytes.replace(34, 4, ".mkv");
        return bytes;
    }());
    std::filesystem::rename(dir / "other.tvo", first);
    messages.clear();
    // Holds the name the user agreed to. The header now gives m.mkv, so the unite ends with
    // SetChanged and writes nothing.
    engine.ExpectedName = "m.avi";
    engine.Unite();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::SetChanged);
    EXPECT_TRUE(TempDir::names(dir.path() / "united").empty());
    // Left in place, the expectation would also apply to the unite below; an empty one makes no
    // demand.
    engine.ExpectedName.clear();

    // Swapped between the header and the data: the open first block is the one copied.
    WriteFile(first, genuine);
    WriteFile(dir / "evil.tvo", evil);
    messages.clear();
    // Renaming gives the path another file but leaves an already open one as it is. The genuine
    // data can only come out if the engine keeps the first block open from the header on and
    // doesn't open the path again.
    engine.OnNeedDisk = [&](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool&) {
        if (disk == 1)
            std::filesystem::rename(dir / "evil.tvo", first);
    };
    engine.Unite();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data));
}

TEST_F(UniteTest, StrayFileAfterTheLastBlockIsNotPartOfTheSet)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    WriteFile(dir / "blocks/m.004", "stray");
    // Deletion is switched on to see where the set ends for the engine: the four real blocks go,
    // and m.004, which the recorded size has no room for, stays.
    engine.DelAfterUnite = true;
    unite(first);
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data));
    EXPECT_EQ(TempDir::names(dir.path() / "blocks"), (std::vector<std::string> { "m.004" }));
}

// The header alone, then 70,000 one-byte blocks: the header keeps 70,001 mod 65,536 = 4,465 of
// the count, and the block d.5000 lies past that.
TEST_F(UniteTest, TargetThatIsABlockPastTheSixteenBitCountIsRefused)
{
    // The source's own extension looks like a block number. In the blocks folder its rebuilt name
    // d.5000 is also the name of the set's 5000th data block.
    WriteFile(dir / "d.5000", PatternBytes(70000, 3));
    ForceDirs(dir / "blocks");
    ForceDirs(dir / "united");
    const std::string first = MakeSet(SetKind::Default, dir / "d.5000", dir / "blocks", 1);
    // Proves the real number of blocks on disk, 70,000 after the header, before anything is
    // concluded from it.
    ASSERT_TRUE(FileExists(dir / "blocks/d.70000"));
    ASSERT_FALSE(FileExists(dir / "blocks/d.70001"));
    const std::string block5000 = ReadFile(dir / "blocks/d.5000");
    engine.SplitFileName = first;
    // Uniting beside the blocks would put the result over d.5000. A check that goes by the
    // recorded 4,465 would stop before that block and let it be overwritten.
    engine.TargetFolder = dir / "blocks";
    engine.Unite();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::TargetIsBlock);
    EXPECT_EQ(ReadFile(dir / "blocks/d.5000"), block5000);

    // The same set into another folder comes out whole, so the shortened count limits neither the
    // copying nor the length of the result.
    messages.clear();
    engine.TargetFolder = dir / "united";
    engine.Unite();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/d.5000"), PatternBytes(70000, 3)));
}

TEST_F(UniteTest, SelfUnitingFirstBlockIsFoundByItsContent)
{
    // Any linked program serves as the stub: the header follows where its image ends.
    const std::string stub = dir / "stub.elf";
    // The running test program is an ELF file that is sure to be at hand, and its real image end
    // can be computed, unlike that of the pattern stub in makeSet.
    WriteFile(stub, ReadFile("/proc/self/exe"));
    WriteFile(dir / "s.avi", PatternBytes(5000, 4));
    ForceDirs(dir / "blocks");
    ForceDirs(dir / "united");
    const std::string first = MakeSet(SetKind::SelfUniting, dir / "s.avi", dir / "blocks", 1 << 20, "note", stub);
    ::chmod(first.c_str(), 0644);
    // No size is given, so the engine has to work out for itself where the program ends and find
    // the header there.
    engine.StubSize = 0;
    engine.ReadInfo(first);
    // The stub is copied whole in front, so the offset equals its file size.
    EXPECT_EQ(engine.HeaderOffset, static_cast<int64_t>(ReadFile(stub).size()));
    EXPECT_EQ(engine.OriginalExt, ".avi");
    EXPECT_EQ(engine.Comment, "note");
    engine.SplitFileName = first;
    engine.TargetFolder = dir / "united";
    engine.Unite();
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/s.avi"), PatternBytes(5000, 4)));
}

TEST_F(UniteTest, NonRegularFirstBlockIsRefusedWithoutWaiting)
{
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so an engine that simply opened it would hang the test instead of failing it.
    const std::string fifo = dir / "pipe.tvo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(engine.ReadInfo(fifo), EFileError);
    EXPECT_THROW(TFile::OpenRead(fifo), EFileError);
    EXPECT_EQ(ElfImageSize(fifo), 0);
}

TEST_F(UniteTest, DeleteAfterUniteRemovesBlocksButNotTheInformationFile)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    engine.DelAfterUnite = true;
    unite(first);
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data));
    // The listing has to be empty, so the first block with the header goes as well as the numbered
    // ones.
    EXPECT_TRUE(TempDir::names(dir.path() / "blocks").empty());

    const std::string wsp = makeSet(SetKind::WinSplit, "w.avi", 10000, 3000);
    // DelAfterUnite is still on from the first half. The .wsp file holds no data of the original,
    // and it is the one file that stays.
    unite(wsp);
    EXPECT_EQ(TempDir::names(dir.path() / "blocks"), (std::vector<std::string> { "w.wsp" }));
}

TEST_F(UniteTest, ReadOnlyOriginalComesBackReadOnly)
{
    WriteFile(dir / "ro.txt", "read me only");
    ::chmod((dir / "ro.txt").c_str(), 0444);
    ForceDirs(dir / "blocks");
    ForceDirs(dir / "united");
    // The whole set is one block: 12 bytes of text and 38 of header. The read-only attribute
    // travels in the header and is put on the finished file.
    unite(MakeSet(SetKind::Default, dir / "ro.txt", dir / "blocks", 1000));
    EXPECT_EQ(engine.OriginalAttr, faReadOnly | faArchive);
    struct stat st {};
    ::stat((dir / "united/ro.txt").c_str(), &st);
    // 0222 covers the write bits of owner, group and others; none may be set, whatever the umask
    // was.
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(UniteTest, InspectionResults)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000, "note");
    engine.ReadInfo(first);
    EXPECT_EQ(engine.OriginalSize, 10000);
    // 10000 bytes, 38 of header and extension and 4 of comment are 10042, which takes four blocks
    // of 3000.
    EXPECT_EQ(engine.BlockCount, 4);
    EXPECT_EQ(engine.OriginalAttr, faArchive);
    // Compared in packed form, since inspection gives the time as the header stores it, in steps
    // of two seconds.
    EXPECT_EQ(engine.OriginalModified, PackDosDateTime(1600000001));
    EXPECT_EQ(engine.Comment, "note");
    EXPECT_TRUE(engine.NativeSet);

    struct Wsp { const char* name; const char* text; const char* ext; int64_t blocks; int64_t size; };
    // An information file has three lines: extension, count, size. A count that is no number reads
    // as 1 and a size as 0, an empty extension becomes a lone dot, and the suffix may be in
    // capitals. Bare line feeds and a missing last line end are accepted too.
    const Wsp cases[] = {
        { "a.WSP", "avi\r\n3\r\n9000\r\n", ".avi", 3, 9000 },
        { "b.wsp", "iso\r\nabc\r\n\r\n", ".iso", 1, 0 },
        { "c.wsp", "\r\n", ".", 1, 0 },
        { "d.wsp", "txt\n5\n6000000000", ".txt", 5, 6000000000 },
        // Numbers of up to 18 digits; one more could pass what 64 bits hold, and is no number.
        { "e.wsp", "bin\n999999999999999999\n999999999999999999\n", ".bin", 999999999999999999, 999999999999999999 },
        { "f.wsp", "bin\n9999999999999999999\n9999999999999999999\n", ".bin", 1, 0 },
        { "g.wsp", "bin\n1000000000000000000\n1000000000000000000\n", ".bin", 1, 0 },
    };
    for (const auto& c : cases) {
        WriteFile(dir / c.name, c.text);
        engine.ReadInfo(dir / c.name);
        EXPECT_TRUE(engine.WinSplit) << c.name;
        EXPECT_FALSE(engine.NativeSet);
        EXPECT_EQ(engine.OriginalExt, c.ext) << c.name;
        EXPECT_EQ(engine.BlockCount, c.blocks) << c.name;
        EXPECT_EQ(engine.OriginalSize, c.size) << c.name;
    }

    // A self-uniting block read from its start, and an ordinary one read behind a stub size.
    const std::string sub = makeSet(SetKind::SelfUniting, "s.avi", 1000, 3000);
    // Without the stub size the pattern bytes are read as if they were the header. That is no
    // error for ReadInfo; it leaves the fields empty, and a caller has to look at NativeSet.
    engine.StubSize = 0;
    engine.ReadInfo(sub);
    EXPECT_EQ(engine.BlockCount, 0);
    EXPECT_FALSE(engine.NativeSet);
    engine.StubSize = 333;
    engine.ReadInfo(sub);
    EXPECT_EQ(engine.OriginalExt, ".avi");
    // Still with a stub size of 333, so an ordinary block is read at the wrong place. The values
    // found in the self-uniting block just before must be gone.
    engine.ReadInfo(first);
    EXPECT_EQ(engine.OriginalExt, "");
    EXPECT_EQ(engine.OriginalSize, 0);

    engine.StubSize = 0;
    EXPECT_THROW(engine.ReadInfo(dir / "nothing.tvo"), EFileError);
    WriteFile(dir / "empty.wsp", "");
    // An information file without even a first line is an error, whereas one empty line, as in
    // c.wsp above, is accepted.
    EXPECT_THROW(engine.ReadInfo(dir / "empty.wsp"), EFileError);
}

TEST_F(UniteTest, RefusalsLeaveEveryFileAsItWas)
{
    const std::string first = makeSet(SetKind::Default, "m.avi", 10000, 3000);
    // w.001 ... w.004: its block after the last is w.005.
    const std::string wsp = makeSet(SetKind::WinSplit, "w.avi", 10000, 3000);
    ForceDirs(dir / "united");
    WriteFile(dir / "united/keep.avi", "precious");

    // A header whose extension climbs out of the target folder.
    WriteFile(dir / "evil.tvo", [] {
        TBlockHeaderV11 h;
        h.Size = 3;
        h.ExtLength = 10;
        const THeaderBytes b = Encode(h);
        return std::string(b.begin(), b.end()) + "/../x.avi" + "abc";
    }());
    // Sizes and counts no set has: a header's size past 31 bits, an information file's below 0.
    WriteFile(dir / "huge.tvo", [] {
        // As an unsigned number these 32 bits say 2147483648, one more than 31 bits can hold; read
        // as signed they are negative. Either way it is no size a set can have.
        TBlockHeaderV11 h;
        h.Size = INT32_MIN;
        h.ExtLength = 4;
        h.BlockCount = 1;
        const THeaderBytes b = Encode(h);
        return std::string(b.begin(), b.end()) + ".avi" + "abc";
    }());
    // The minus sign is read as part of the number and makes the set damaged. It isn't treated
    // like text that is no number, which would fall back to a default.
    WriteFile(dir / "minus.wsp", "avi\r\n1\r\n-1\r\n");
    WriteFile(dir / "minus.001", "abc");
    WriteFile(dir / "fewer.wsp", "avi\r\n-1\r\n3\r\n");
    WriteFile(dir / "fewer.001", "abc");
    // A first block's name on raw data, no header.
    const std::string dos = dir / "raw.tvo";
    WriteFile(dos, PatternBytes(3000, 2));

    struct Case { const char* label; std::string first; std::string target; TEngineMessage::Id says; };
    // Targets are compared as files, not as text: one of them is spelled with "blocks/../blocks"
    // and has to be recognised all the same. The name after the last block is refused as well,
    // though no such file exists: m.004 for the first set, w.005 for the WinSplit one.
    const Case cases[] = {
        { "escaping extension", dir / "evil.tvo", dir / "united/keep.avi", TEngineMessage::Id::UnsafeExtension },
        { "no signature", dos, dir / "united/keep.avi", TEngineMessage::Id::UnknownSignature },
        { "header size past 31 bits", dir / "huge.tvo", dir / "united/keep.avi", TEngineMessage::Id::SetDamaged },
        { "size below 0", dir / "minus.wsp", dir / "united/keep.avi", TEngineMessage::Id::SetDamaged },
        { "count below 0", dir / "fewer.wsp", dir / "united/keep.avi", TEngineMessage::Id::SetDamaged },
        { "target is the first block", first, first, TEngineMessage::Id::TargetIsBlock },
        { "target is a later block", first, dir / "blocks/m.002", TEngineMessage::Id::TargetIsBlock },
        { "target is the block after the last", first, dir / "blocks/../blocks/m.004", TEngineMessage::Id::TargetIsBlock },
        { "target is the WinSplit block after the last", wsp, dir / "blocks/w.005", TEngineMessage::Id::TargetIsBlock },
        { "missing first", dir / "none.tvo", dir / "united/keep.avi", TEngineMessage::Id::InputFileMissing },
    };
    const auto before = TempDir::names(dir.path() / "blocks");
    // TargetFolder is never set in this test, so FileName is taken as it stands and can point at a
    // block.
    for (const auto& c : cases) {
        messages.clear();
        engine.SplitFileName = c.first;
        engine.FileName = c.target;
        engine.Unite();
        ASSERT_EQ(messages.size(), 1u) << c.label;
        EXPECT_EQ(messages[0].id, c.says) << c.label;
        EXPECT_EQ(MessageCaption(messages[0]), "Error");
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/keep.avi"), "precious")) << c.label;
        EXPECT_EQ(TempDir::names(dir.path() / "blocks"), before) << c.label;
        EXPECT_EQ(TempDir::names(dir.path() / "united"), (std::vector<std::string> { "keep.avi" })) << c.label;
    }
    // In one case the target was this very block; its full 3000 bytes show that it was not opened
    // for writing and emptied.
    EXPECT_EQ(ReadFile(first).size(), 3000u);
}

TEST_F(UniteTest, MalformedFirstBlocksNeverCrash)
{
    // Takes the recorded lengths apart from the bytes that follow, so a header can promise more
    // than the file has. The times with all bits set stand for no real date: in the DOS layout
    // they give month 15, hour 31 and minute 63.
    const auto header = [](uint8_t extLength, uint16_t commentLength, const std::string& tail) {
        TBlockHeaderV11 h;
        h.Size = 100;
        h.ExtLength = extLength;
        h.CommentLength = commentLength;
        h.Created = h.Accessed = h.Modified = 0xFFFFFFFF;
        const THeaderBytes b = Encode(h);
        return std::string(b.begin(), b.end()) + tail;
    };
    struct Case { const char* label; std::string bytes; };
    // Each file ends before something its header needs: 20 or 8 bytes of the 34-byte record, 4
    // bytes where 200 of extension are promised, a few where 65535 of comment are.
    const Case cases[] = {
        { "record cut short", header(0, 0, "").substr(0, 20) },
        { "extension past the end", header(200, 0, ".avi") },
        { "comment past the end", header(4, 65535, ".avi hello") },
        { "signature alone", header(0, 0, "").substr(0, 8) },
        { "nothing", "" },
    };
    for (const auto& c : cases) {
        WriteFile(dir / "bad.tvo", c.bytes);
        engine.ReadInfo(dir / "bad.tvo");
        // ReadInfo has to return normally here with its fields emptied. Nothing from the damaged
        // header may get through, not even the recorded size of 100.
        EXPECT_EQ(engine.OriginalSize, 0) << c.label;
        EXPECT_EQ(engine.OriginalExt, "") << c.label;
        EXPECT_FALSE(engine.NativeSet) << c.label;

        messages.clear();
        engine.SplitFileName = dir / "bad.tvo";
        engine.FileName = dir / "out.bin";
        // Two endings are accepted, one message or an EFileError that names the file. What matters
        // is that the user learns which file is bad and that no output appears.
        try {
            engine.Unite();
            EXPECT_EQ(messages.size(), 1u) << c.label;
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find("bad.tvo"), std::string::npos) << error.what();
        }
        EXPECT_FALSE(EntryExists(dir / "out.bin")) << c.label;
    }

    // Nonsense times still unite.
    WriteFile(dir / "odd.tvo", header(0, 0, std::string(100, 'x')));
    engine.SplitFileName = dir / "odd.tvo";
    // FileName still points to out.bin from the loop. The loop left no such file, so what is read
    // below was written by this unite.
    engine.Unite();
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out.bin"), std::string(100, 'x')));
}

namespace {

// data cut into as many equal pieces (the last shorter) as there are extensions, written as
// base + each extension.
void writePieces(const TempDir& dir, const std::string& base, const std::string& data,
                 const std::vector<std::string>& extensions)
{
    // Rounds up so that the pieces cover all the data: 1200 bytes in 11 pieces give 110 each and
    // 100 for the last. The list of extensions must not be empty, as its length is the divisor.
    const size_t piece = (data.size() + extensions.size() - 1) / extensions.size();
    // The start is capped at the data's length because substr throws beyond it. Six bytes in five
    // pieces of 2 would start the last at 8; capped to 6, it becomes an empty file.
    for (size_t i = 0; i < extensions.size(); ++i)
        WriteFile(dir / (base + extensions[i]), data.substr(std::min(data.size(), i * piece), piece));
}

// Gives count extensions starting at from, padded to three digits. Both forms agree up to 9; for
// 10 the decimal one is ".010" and the hexadecimal one ".00a".
std::vector<std::string> numbered(int from, int count, bool hex = false)
{
    std::vector<std::string> extensions;
    for (int n = from; n < from + count; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, hex ? ".%03x" : ".%03d", n);
        extensions.push_back(text);
    }
    return extensions;
}

} // namespace

TEST_F(UniteTest, DosCompatibleSetsAreUnitedFromEitherFirstName)
{
    // name is what the engine must settle on, guessed tells whether it had to fall back on the
    // blocks' own name, and refused is a name it found but would not use. Rows that leave refused
    // out expect it to be empty.
    struct Case { const char* label; bool crc; std::string bat; const char* name; bool guessed; const char* refused = ""; };
    const std::vector<std::string> blocks { "m.dos", "m.001", "m.002", "m.003" };
    // A DOS-compatible set is raw data without a header, so the name has to come from a file
    // beside it. When the batch file's name is a path, is hidden or is not valid text, the engine
    // falls back to "m", marks it as guessed and keeps the rejected name for display.
    const Case cases[] = {
        { "the .crc names it", true, {}, "m.avi", false },
        { "the batch file names it", false, JoinCrLf(BatLines("my & 100% (best).avi", blocks, 4, 10000, 0x20, "x")),
          "my & 100% (best).avi", false },
        { "the batch file names it in code page 850", false,
          JoinCrLf(BatLines("Gr\xC3\xBC\xC3\x9F""e.avi", blocks, 4, 10000, 0x20, "x")), "Gr\xC3\xBC\xC3\x9F""e.avi", false },
        { "nothing names it", false, {}, "m", true },
        { "a batch file that names a path", false, "@echo Uniting file ..\\..\\evil.avi from blocks\r\n", "m", true,
          "..\\..\\evil.avi" },
        { "a batch file that names a hidden file", false, "@echo Uniting file .profile from blocks\r\n", "m", true,
          ".profile" },
        { "a batch file that names no UTF-8", false, "@echo Uniting file caf\xE9.avi from blocks\r\n", "m", true,
          "caf\xE9.avi" },
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir / "blocks");
        std::filesystem::remove_all(dir / "united");
        const std::string dos = makeSet(SetKind::DOS, "m.avi", 10000, 3000);
        if (c.crc)
            WriteFile(dir / "blocks/m.crc", "filename=m.avi\r\nsize=10000\r\n");
        if (!c.bat.empty())
            WriteFile(dir / "blocks/m.bat", c.bat);
        // Both m.dos and m.001 have to lead to the same set, with the same name, size and count; a
        // unite that began at m.001 would lose the first 3000 bytes.
        for (const std::string& selected : { dos, dir / "blocks/m.001" }) {
            engine.ReadInfo(selected);
            EXPECT_TRUE(engine.ForeignSet && engine.DOSCompatible) << c.label;
            EXPECT_EQ(engine.OriginalName, c.name) << c.label;
            EXPECT_EQ(engine.NameGuessed, c.guessed) << c.label;
            EXPECT_EQ(engine.RefusedName, c.refused) << c.label;
            EXPECT_EQ(engine.OriginalSize, 10000) << c.label;
            EXPECT_EQ(engine.BlockCount, 4) << c.label;

            messages.clear();
            // The second selection creates the same file name again, so the first result is
            // removed and can't be mistaken for the second.
            std::filesystem::remove_all(dir / "united");
            ForceDirs(dir / "united");
            engine.SplitFileName = selected;
            engine.TargetFolder = dir / "united";
            engine.Unite();
            EXPECT_TRUE(engine.Completed) << c.label << " " << selected;
            EXPECT_TRUE(SameBytes(ReadFile(dir / ("united/" + std::string(c.name))), data)) << c.label;
            EXPECT_TRUE(messages.empty()) << c.label << ": " << MessageText(messages.at(0));
        }
    }

    // Under a name of the user's own, as the window offers for a guessed name.
    engine.TargetFolder.clear();
    // The target folder was cleared just before. Had it stayed, the name would again be taken from
    // the set and this one ignored.
    engine.FileName = dir / "united/chosen.bin";
    engine.SplitFileName = dir / "blocks/m.001";
    engine.Unite();
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/chosen.bin"), data));
    // Inspecting another set afterwards leaves nothing of the DOS-compatible one behind.
    engine.ReadInfo(makeSet(SetKind::Default, "t.avi", 100, 3000));
    // These flags were all true a moment ago for the batch file case, so a value that inspection
    // forgets to reset shows here.
    EXPECT_FALSE(engine.DOSCompatible || engine.ForeignSet || engine.NameGuessed);
}

// What the files beside a set of raw pieces record is held against the pieces before anything
// is written: the size a batch file gives, a piece the .sfv lists that is not there; and the
// set's own checksum files are never the file a unite creates.
TEST_F(UniteTest, RawSetsAreHeldToWhatTheirFilesRecord)
{
    // change alters the set after it is complete. missing is the path MissingBlock has to give; it
    // stays empty when only the total size is wrong, since no single block can then be named.
    struct Case { const char* label; std::function<void()> change; std::string target; bool completed; std::string missing; };
    const std::vector<std::string> blocks { "m.dos", "m.001", "m.002", "m.003" };
    const std::string bat = JoinCrLf(BatLines("m.avi", blocks, 4, 10000, 0x20, "x"));
    // The shortest batch file with a name and a size. The size is passed as text so that it can
    // have more digits than a number would hold.
    auto batchSaying = [](const std::string& size) {
        return "@echo Uniting file m.avi from blocks\r\n@echo Size of file: " + size + " bytes\r\n";
    };
    // The pieces add up to 10000. Without the last one they give 9000, with a copy of m.001 as
    // m.004 they give 13000, and both differ from the recorded size. A size of 19 digits isn't
    // used at all, so the set unites as if none had been recorded.
    const Case cases[] = {
        { "as the batch file records", [] {}, "m.avi", true, {} },
        { "last block gone", [this] { std::filesystem::remove(dir / "blocks/m.003"); }, "m.avi", false, {} },
        { "an older set's block beyond the last",
          [this] { std::filesystem::copy_file(dir / "blocks/m.001", dir / "blocks/m.004"); }, "m.avi", false, {} },
        { "the .sfv lists a piece that is not there",
          [this] { WriteFile(dir / "blocks/m.sfv", "m.dos 00000000\r\nm.004 00000000\r\n"); }, "m.avi", false,
          dir / "blocks/m.004" },
        // A size of up to 18 digits is held against the pieces; one of 19 is no size.
        { "a size of 18 digits", [=, this] { WriteFile(dir / "blocks/m.bat", batchSaying("100000000000000000")); },
          "m.avi", false, {} },
        { "a size of 19 digits", [=, this] { WriteFile(dir / "blocks/m.bat", batchSaying("9999999999999999999")); },
          "m.avi", true, {} },
        { "a size of 19 digits that 64 bits hold",
          [=, this] { WriteFile(dir / "blocks/m.bat", batchSaying("1000000000000000000")); }, "m.avi", true, {} },
        // A size the .crc records comes before the batch file's, the name the other way round.
        { "the .crc's size before the batch file's",
          [=, this] {
              // The two sizes contradict each other and only 10000 fits the pieces. The unite can
              // complete only if the .crc's value is the one that counts.
              WriteFile(dir / "blocks/m.crc", "size=10000\r\n");
              WriteFile(dir / "blocks/m.bat", batchSaying("9999"));
          },
          "m.avi", true, {} },
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir / "blocks");
        std::filesystem::remove_all(dir / "united");
        const std::string dos = makeSet(SetKind::DOS, "m.avi", 10000, 3000);
        // Written before change runs, so that a case can put its own batch file in its place.
        WriteFile(dir / "blocks/m.bat", bat);
        c.change();
        messages.clear();
        engine.SplitFileName = dos;
        engine.TargetFolder = dir / "united";
        engine.Unite();
        EXPECT_EQ(engine.Completed, c.completed) << c.label;
        EXPECT_EQ(engine.MissingBlock, c.missing) << c.label;
        if (c.completed)
            EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data)) << c.label;
        else
            EXPECT_EQ(TempDir::names(dir.path() / "united"), std::vector<std::string>()) << c.label;
    }

    // A .crc naming the set's own .sfv or itself: never replaced, even when replacing is allowed.
    for (const char* named : { "p.jpg.sfv", "p.jpg.crc" }) {
        std::filesystem::remove_all(dir / "pieces");
        ForceDirs(dir / "pieces");
        writePieces(dir, "pieces/p.jpg", PatternBytes(900), numbered(1, 3));
        // The set's own checksum file, which the first round's .crc gives as the name of the
        // original. The recorded size of 900 is correct, so the name is the only thing wrong with
        // the set.
        WriteFile(dir / "pieces/p.jpg.sfv", "; nothing listed\r\n");
        WriteFile(dir / "pieces/p.jpg.crc", "filename=" + std::string(named) + "\r\nsize=900\r\n");
        messages.clear();
        engine.SplitFileName = dir / "pieces/p.jpg.001";
        // Uniting into the pieces' own folder is what makes the recorded name collide with the
        // .sfv or .crc. Replacing is allowed, so the ordinary check for existing files would not
        // stop it.
        engine.TargetFolder = dir / "pieces";
        engine.ReplaceExisting = true;
        engine.Unite();
        EXPECT_FALSE(engine.Completed) << named;
        ASSERT_EQ(messages.size(), 1u) << named;
        EXPECT_EQ(messages[0].id, TEngineMessage::Id::TargetIsBlock) << named;
        EXPECT_EQ(ReadFile(dir / "pieces/p.jpg.sfv"), "; nothing listed\r\n");
    }
}

TEST_F(UniteTest, FilesThatStartNoSetSayWhatToSelect)
{
    // Four sets with different base names share one folder, so the advice has to find the first
    // file that belongs to the selected block and not just some first block.
    makeSet(SetKind::Default, "m.avi", 10000, 3000);
    makeSet(SetKind::WinSplit, "w.avi", 10000, 3000);
    makeSet(SetKind::DOS, "d.avi", 10000, 3000);
    writePieces(dir, "blocks/a.mkv", PatternBytes(900), numbered(1, 3));
    WriteFile(dir / "blocks/notes.txt", "text");
    WriteFile(dir / "blocks/lone.002", "text");
    WriteFile(dir / "blocks/raw.tvo", std::string(100, 'x'));
    WriteFile(dir / "blocks/tool.exe", std::string(100, 'x'));
    struct Case { const char* file; const char* says; };
    // The advice depends on what lies beside the file: m.001 is sent to m.tvo, but a.mkv.002 to
    // a.mkv.001, since that set has no other first file. raw.tvo and tool.exe have the right
    // endings but no header, and are told so.
    const Case cases[] = {
        { "m.002", "'m.002' is not the first block of a set; select 'm.tvo'." },
        { "m.001", "'m.001' is not the first block of a set; select 'm.tvo'." },
        { "w.002", "'w.002' is not the first block of a set; select 'w.wsp'." },
        { "d.002", "'d.002' is not the first block of a set; select 'd.dos'." },
        { "a.mkv.002", "'a.mkv.002' is not the first block of a set; select 'a.mkv.001'." },
        { "lone.002", "'lone.002' is not the first block of any set Talvo split knows, and no first block of its "
                      "set is beside it." },
        { "notes.txt", "'notes.txt' is not the first block of any set Talvo split knows. Select a set's first block "
                       "(.tvo, .exe, .dos), its information file (.wsp) or the first piece of another program's set "
                       "(.001)." },
        { "raw.tvo", "'raw.tvo' has no Talvo split header: it is damaged, or it is not the first block of a set." },
        { "tool.exe", "'tool.exe' is not a self-uniting first block: no Talvo split header follows its program." },
    };
    for (const auto& c : cases) {
        messages.clear();
        engine.SplitFileName = dir / ("blocks/" + std::string(c.file));
        engine.TargetFolder.clear();
        engine.FileName = dir / "united/out";
        engine.Unite();
        ASSERT_EQ(messages.size(), 1u) << c.file;
        // One id covers all these cases, so only the text compared next tells them apart.
        EXPECT_EQ(messages[0].id, TEngineMessage::Id::UnknownSignature) << c.file;
        EXPECT_EQ(MessageText(messages[0]), c.says);
        EXPECT_TRUE(TempDir::names(dir.path() / "united").empty()) << c.file;
    }
}

TEST_F(UniteTest, PiecesNumberedFromZeroAreOneSetWhicheverIsSelected)
{
    const std::string whole = PatternBytes(3000, 7);
    ForceDirs(dir / "united");
    // GNU split -d -a 3: x.bin.000, x.bin.001, ...
    writePieces(dir, "x.bin", whole, numbered(0, 3));
    for (const char* selected : { "x.bin.000", "x.bin.001" }) {
        // x.bin.001 passes as a start even though x.bin.000 is there. The engine goes back to .000
        // by itself, which the count of 3 and the size of 3000 confirm below.
        EXPECT_TRUE(TTalvoSplit::IsForeignFirstPiece(dir / selected)) << selected;
        engine.ReadInfo(dir / selected);
        EXPECT_EQ(engine.BlockCount, 3) << selected;
        EXPECT_EQ(engine.OriginalSize, 3000) << selected;
        std::filesystem::remove_all(dir / "united/x.bin");
        engine.SplitFileName = dir / selected;
        engine.TargetFolder = dir / "united";
        engine.Unite();
        EXPECT_TRUE(engine.Completed) << selected;
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/x.bin"), whole)) << selected;
    }
    // A hole after ".000" is a hole, not the end.
    std::filesystem::remove(dir / "x.bin.001");
    std::filesystem::remove_all(dir / "united/x.bin");
    // The set now has .000 and .002. Stopping at the gap as if it were the end would give a file
    // of the first 1000 bytes that looks complete.
    engine.SplitFileName = dir / "x.bin.000";
    engine.Unite();
    EXPECT_FALSE(engine.Completed);
    EXPECT_EQ(engine.MissingBlock, dir / "x.bin.001");
}

TEST_F(UniteTest, PiecesNumberedInHexadecimalAreRefused)
{
    ForceDirs(dir / "united");
    const std::string whole = PatternBytes(1200, 3);
    struct Case { const char* label; int count; bool unites; };
    // split -x: .000 to .009 read alike in both bases; from the eleventh piece on they differ.
    const Case cases[] = { { "ten pieces", 10, true }, { "eleven pieces", 11, false }, { "twelve", 12, false } };
    for (const auto& c : cases) {
        // Removes the pieces of the case before. They were cut to another length and would mix
        // with the new ones.
        for (const auto& name : TempDir::names(dir.path()))
            if (name != "united")
                std::filesystem::remove(dir / name);
        std::filesystem::remove_all(dir / "united/h.bin");
        writePieces(dir, "h.bin", whole, numbered(0, c.count, true));
        for (const char* selected : { "h.bin.000", "h.bin.001" }) {
            messages.clear();
            engine.SplitFileName = dir / selected;
            engine.TargetFolder = dir / "united";
            engine.Unite();
            EXPECT_EQ(engine.Completed, c.unites) << c.label;
            if (c.unites) {
                EXPECT_TRUE(SameBytes(ReadFile(dir / "united/h.bin"), whole)) << c.label;
                // The second selection writes the same file, so the folder has to be empty again
                // for it.
                std::filesystem::remove(dir / "united/h.bin");
                continue;
            }
            ASSERT_EQ(messages.size(), 1u) << c.label;
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::PiecesNotDecimal);
            // Inspection says why too, so a window can tell the user instead of offering a split.
            EXPECT_THROW(engine.ReadInfo(dir / selected), EFileError) << c.label;
            // Begins with the base path because "/" binds more tightly than "+". The piece named
            // is .00a, the first one whose number can't be decimal.
            EXPECT_EQ(MessageText(messages[0]), "The pieces of '" + dir / "h.bin" + "' are numbered in hexadecimal ('h.bin.00a'); "
                      "Talvo split unites pieces numbered in decimal only. Join them in their order with cat. "
                      "Nothing was united.");
            EXPECT_TRUE(TempDir::names(dir.path() / "united").empty()) << c.label;
        }
    }
}

TEST_F(UniteTest, AnythingButAFileAtABlocksNameIsAnErrorNamingIt)
{
    // make puts something other than a file at the given path, and reason is the wording the
    // message must contain for it.
    struct Entry { const char* label; std::function<void(const std::string&)> make; const char* reason; };
    // The dangling link is the hard one: the entry exists, but asking for the file behind it says
    // there is none. It must be reported as what it is and not as a missing block.
    const Entry entries[] = {
        { "folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, "it is a folder" },
        { "pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "it is not a regular file" },
        { "dangling link", [](const std::string& p) { ::symlink("nowhere", p.c_str()); }, "it is a link to nothing" },
    };
    struct Set { SetKind kind; const char* replaced; bool throughReport; };
    // Sets that know their count tell it in Verify's report; sets that run up to the first
    // missing piece cannot be read at all.
    const Set sets[] = {
        { SetKind::Default, "m.002", true },
        { SetKind::WinSplit, "m.002", true },
        { SetKind::DOS, "m.001", false },
        { SetKind::DOS, "m.003", false },
    };
    // Each kind of entry is tried at each place, twelve combinations in all, with the folders
    // built anew so that no pipe or link stays behind.
    for (const auto& e : entries) {
        for (const auto& s : sets) {
            const std::string label = std::string(e.label) + " at " + s.replaced + " of " + FirstBlockExt(s.kind);
            std::filesystem::remove_all(dir / "blocks");
            std::filesystem::remove_all(dir / "united");
            ForceDirs(dir / "blocks");
            WriteFile(dir / "m.avi", PatternBytes(10000, 11));
            const std::string first = MakeSet(s.kind, dir / "m.avi", dir / "blocks", 3000, {}, {}, true);
            ForceDirs(dir / "united");
            const std::string block = dir / ("blocks/" + std::string(s.replaced));
            std::filesystem::remove(block);
            e.make(block);
            const std::string said = "cannot be read: " + std::string(e.reason);

            messages.clear();
            engine.SplitFileName = first;
            engine.TargetFolder = dir / "united";
            engine.Unite();
            EXPECT_FALSE(engine.Completed) << label;
            // Something does stand under that name, so the block is not missing; sending the user
            // to look for it would mislead.
            EXPECT_TRUE(engine.MissingBlock.empty()) << label;
            ASSERT_EQ(messages.size(), 1u) << label;
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::BlockNotAFile) << label;
            EXPECT_NE(MessageText(messages[0]).find("'" + block + "' " + said), std::string::npos) << label << ": " << MessageText(messages[0]);
            EXPECT_TRUE(TempDir::names(dir.path() / "united").empty()) << label;

            messages.clear();
            // Works on the same SplitFileName that the unite just used. The messages were cleared
            // before, so those counted below come from Verify alone.
            engine.Verify();
            EXPECT_NE(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified) << label;
            if (s.throughReport) {
                ASSERT_FALSE(engine.VerifyReport.empty()) << label;
                // rfind with position 0 can match only at the very start, so this asks whether the
                // last line of the report begins with the text; the rest of the line is free.
                EXPECT_EQ(engine.VerifyReport.back().rfind("Block '" + std::string(s.replaced) + "' " + said, 0), 0u)
                    << label << ": " << engine.VerifyReport.back();
            } else {
                ASSERT_EQ(messages.size(), 1u) << label;
                EXPECT_EQ(messages[0].id, TEngineMessage::Id::BlockNotAFile) << label;
            }
        }
    }
}

TEST_F(UniteTest, UniteToADescriptorLooksOnlyAtTheBlocksThereAre)
{
    // An information file may claim any count; the blocks on disk are what is looked at.
    const std::string wsp = makeSet(SetKind::WinSplit, "w.avi", 10000, 3000);
    // A loop up to the claimed count would practically never end, so the test also proves that the
    // engine goes by the blocks it finds.
    WriteFile(wsp, "avi\r\n999999999999999\r\n10000\r\n");
    const std::string out = dir / "out.bin";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // No file name or folder is given here; the caller opens the descriptor and closes it again
    // after the unite.
    engine.SplitFileName = wsp;
    engine.TargetDescriptor = fd;
    engine.Unite();
    ::close(fd);
    EXPECT_FALSE(engine.Completed);
    ASSERT_EQ(messages.size(), 1u);
    // What has been written to a descriptor can't be taken back as a temporary file can, so the
    // wrong count has to be noticed before the first byte goes out.
    EXPECT_EQ(ReadFile(out), "");

    // Told the count it has, the same set comes out whole.
    WriteFile(wsp, "avi\r\n4\r\n10000\r\n");
    const int again = ::open(out.c_str(), O_WRONLY | O_TRUNC);
    // The earlier descriptor is closed, so the engine has to be given the newly opened one before
    // it writes again.
    engine.TargetDescriptor = again;
    engine.Unite();
    ::close(again);
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(out), data));
}

TEST_F(UniteTest, WhichFilesAUniteStartsFrom)
{
    makeSet(SetKind::Default, "m.avi", 10000, 3000);
    makeSet(SetKind::WinSplit, "w.avi", 10000, 3000);
    makeSet(SetKind::DOS, "d.avi", 10000, 3000);
    // Numbered from .000 to .002, so .001 is the second piece here and is still accepted as a way
    // into the set.
    writePieces(dir, "blocks/a.mkv", PatternBytes(900), numbered(0, 3));
    WriteFile(dir / "blocks/lone.001", "x");
    WriteFile(dir / "blocks/notes.txt", "x");
    WriteFile(dir / "stub.elf", ReadFile("/proc/self/exe"));
    WriteFile(dir / "s.avi", PatternBytes(500, 4));
    // The rename below takes away the set's usual name and ending. Only the program image with the
    // header behind it can then show that the file starts a set.
    const std::string linuxSet = MakeSet(SetKind::SelfUniting, dir / "s.avi", dir / "blocks", 1 << 20, {}, dir / "stub.elf");
    std::filesystem::rename(linuxSet, dir / "blocks/renamed.bin");
    ForceDirs(dir / "blocks/folder.tvo");
    struct Case { const char* file; bool starts; };
    // The same ending can go either way: d.001 and a.mkv.001 start a set, but m.001 and w.001
    // belong to sets that start from another file, and lone.001 has no second piece. A folder
    // called folder.tvo and a name that doesn't exist answer false without an exception.
    const Case cases[] = {
        { "m.tvo", true }, { "w.wsp", true }, { "d.dos", true }, { "d.001", true }, { "a.mkv.000", true },
        { "a.mkv.001", true }, { "renamed.bin", true },
        { "m.001", false }, { "w.001", false }, { "d.002", false }, { "a.mkv.002", false }, { "lone.001", false },
        { "notes.txt", false }, { "folder.tvo", false }, { "none.tvo", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTalvoSplit::IsSetToUnite(dir / ("blocks/" + std::string(c.file))), c.starts) << c.file;
}
