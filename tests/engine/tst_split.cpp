#include "ChecksumFiles.h"
#include "Engine.h"
#include "MessageTable.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { Default, DOS, Version10, WinSplit, SelfUniting };

const char* firstExt(Kind kind)
{
    switch (kind) {
    case Kind::DOS: return ".dos";
    case Kind::WinSplit: return ".001";
    case Kind::SelfUniting: return ".exe";
    default: return ".tvo";
    }
}

struct NeedDiskCall {
    TDiskRequest request;
    int32_t disk;
    int32_t count;
    std::string path;
    bool cont;
    bool operator==(const NeedDiskCall&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NeedDiskCall& c)
{
    return out << "(" << int(c.request) << ", " << c.disk << ", " << c.count << ", " << c.path << ", " << c.cont << ")";
}

class SplitTest : public testing::Test {
protected:
    // Splits source (made of the given bytes) of the given kind; every next-disk request is
    // accepted unless a test installs its own handler.
    void configure(Kind kind, const std::string& name, int64_t blockSize)
    {
        engine.FileName = dir / name;
        engine.SplitFileName = ChangeExt(dir / ("out/" + name), firstExt(kind));
        engine.Size = blockSize;
        engine.DOSCompatible = kind == Kind::DOS;
        engine.WinSplit = kind == Kind::WinSplit;
        engine.Version10 = kind == Kind::Version10;
        engine.MakeSUB = kind == Kind::SelfUniting;
        engine.OnNeedDisk = [this](TTalvoSplit& sender, int32_t disk, int32_t count, std::string& path, bool& cont) {
            calls.push_back({ sender.NeedDiskRequest, disk, count, path, cont });
            cont = true;
        };
        engine.MessageSink = [this](const TEngineMessage& m) { messages.push_back(m); };
        ForceDirs(dir / "out");
    }

    std::string out(const std::string& name) const { return dir / ("out/" + name); }

    TempDir dir;
    TTalvoSplit engine;
    std::vector<NeedDiskCall> calls;
    std::vector<TEngineMessage> messages;
};

// The blocks a set must consist of: the prefix (stub and header) and the data laid end to end
// and cut every B bytes; a prefix of B bytes or more fills the first block alone, and a set of
// nothing at all is one empty block.
std::vector<std::string> expectedBlocks(const std::string& prefix, const std::string& data, int64_t B)
{
    if (prefix.empty() && data.empty())
        return { std::string() };
    std::vector<std::string> blocks;
    std::string stream = prefix + data;
    size_t at = 0;
    if (static_cast<int64_t>(prefix.size()) >= B) {
        blocks.push_back(prefix);
        at = prefix.size();
    }
    for (; at < stream.size(); at += static_cast<size_t>(B))
        blocks.push_back(stream.substr(at, static_cast<size_t>(B)));
    return blocks;
}

std::string blockName(const std::string& base, Kind kind, int64_t k)
{
    if (kind == Kind::WinSplit)
        return base + BlockExt(k);
    return k == 1 ? base + firstExt(kind) : base + BlockExt(k - 1);
}

} // namespace

struct SetCase {
    const char* label;
    Kind kind;
    const char* name;
    int64_t S;
    int64_t B;
    const char* comment;
    int64_t stubLength;
    int64_t N;   // worked out by hand
};

void PrintTo(const SetCase& c, std::ostream* out)
{
    *out << c.label;
}

class SplitSets : public SplitTest, public testing::WithParamInterface<SetCase> {};

TEST_P(SplitSets, BlocksHoldHeaderAndDataByteForByte)
{
    const SetCase& c = GetParam();
    const std::string data = PatternBytes(c.S, 7);
    WriteFile(dir / c.name, data);
    configure(c.kind, c.name, c.B);
    engine.Comment = c.comment;
    std::string stub;
    if (c.kind == Kind::SelfUniting) {
        stub = PatternBytes(c.stubLength, 99);
        WriteFile(dir / "talvostub.exe", stub);
        engine.StubFileName = dir / "talvostub.exe";
        engine.StubSize = c.stubLength;
    }
    // The engine records the times before it reads the source; its read moves the access
    // time, which may cross a 2-second boundary of the packed time.
    uint32_t created = 0, accessed = 0, modified = 0;
    ASSERT_TRUE(GetFileTimes(dir / c.name, created, accessed, modified));

    engine.Split();
    ASSERT_TRUE(messages.empty()) << MessageText(messages[0]);

    const std::string ext = ExtractFileExt(c.name);
    std::string prefix;
    if (c.kind == Kind::Default || c.kind == Kind::SelfUniting) {
        TBlockHeaderV11 h;
        h.Size = static_cast<int32_t>(c.S);
        h.Attributes = faArchive;
        h.Created = created;
        h.Accessed = accessed;
        h.Modified = modified;
        h.ExtLength = static_cast<uint8_t>(ext.size());
        h.BlockCount = static_cast<uint16_t>(c.N);
        h.CommentLength = static_cast<uint16_t>(std::strlen(c.comment));
        const THeaderBytes bytes = Encode(h);
        prefix = stub + std::string(bytes.begin(), bytes.end()) + ext + c.comment;
    } else if (c.kind == Kind::Version10) {
        TBlockHeaderV10 h;
        h.Size = static_cast<int32_t>(c.S);
        h.setExtension(ext);
        h.BlockCount = static_cast<uint16_t>(c.N);
        const THeaderBytes bytes = Encode(h);
        prefix.assign(bytes.begin(), bytes.end());
    }
    const auto blocks = expectedBlocks(prefix, data, c.B);
    ASSERT_EQ(static_cast<int64_t>(blocks.size()), c.N);

    const std::string base = ChangeExt(c.name, "");
    std::vector<std::string> names;
    for (int64_t k = 1; k <= c.N; ++k) {
        names.push_back(blockName(base, c.kind, k));
        EXPECT_TRUE(SameBytes(ReadFile(out(names.back())), blocks[k - 1])) << names.back();
    }
    if (c.kind == Kind::WinSplit)
        names.push_back(base + ".wsp");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(TempDir::names(dir.path() / "out"), names);
    EXPECT_EQ(engine.OriginalExt, ext);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, SplitSets,
    testing::Values(
        SetCase { "Default", Kind::Default, "movie.bin", 1000, 500, "", 0, 3 },
        SetCase { "DefaultWithComment", Kind::Default, "movie.bin", 1000, 400, "a comment", 0, 3 },
        SetCase { "NoExtension", Kind::Default, "movie", 1000, 500, "", 0, 3 },
        SetCase { "ExactMultiple", Kind::Default, "movie.bin", 962, 500, "", 0, 2 },
        SetCase { "EmptyOriginal", Kind::Default, "empty.bin", 0, 500, "", 0, 1 },
        // The header alone in the first block, then the data in full blocks: no empty block.
        SetCase { "HeaderLargerThanBlock", Kind::Default, "movie.bin", 100, 20, "hello", 0, 6 },
        SetCase { "OneBlock", Kind::Default, "small.txt", 10, 500, "", 0, 1 },
        SetCase { "Version10", Kind::Version10, "movie.bin", 1000, 300, "ignored", 0, 4 },
        SetCase { "Version10LongExt", Kind::Version10, "m.abcdefghijklmnopqrstuvwxyz", 1000, 300, "", 0, 4 },
        SetCase { "DOS", Kind::DOS, "movie.bin", 1000, 300, "", 0, 4 },
        SetCase { "DOSEmpty", Kind::DOS, "empty.bin", 0, 300, "", 0, 1 },   // one empty block, so the set can be found
        SetCase { "WinSplit", Kind::WinSplit, "movie.bin", 1000, 300, "", 0, 4 },
        SetCase { "WinSplitEmpty", Kind::WinSplit, "empty.bin", 0, 300, "", 0, 1 },
        SetCase { "SelfUniting", Kind::SelfUniting, "movie.bin", 1000, 1024, "hi", 700, 2 },
        SetCase { "SelfUnitingStubOverBlock", Kind::SelfUniting, "movie.bin", 1000, 512, "hi", 700, 3 }),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.label); });

TEST_F(SplitTest, ThousandthBlockNumbersAreWrittenInFull)
{
    // Default: 39965 + 36 bytes of header in blocks of 40 make 1001 blocks.
    WriteFile(dir / "d.b", PatternBytes(39965));
    configure(Kind::Default, "d.b", 40);
    engine.Split();
    EXPECT_EQ(FileSizeOf(out("d.999")), 40);
    EXPECT_EQ(FileSizeOf(out("d.1000")), 1);
    EXPECT_FALSE(FileExists(out("d.1001")));
    EXPECT_EQ(calls.back().disk, 1001);

    WriteFile(dir / "w.b", PatternBytes(10000));
    configure(Kind::WinSplit, "w.b", 10);
    engine.Split();
    EXPECT_EQ(FileSizeOf(out("w.1000")), 10);
    EXPECT_FALSE(FileExists(out("w.1001")));
    EXPECT_TRUE(SameBytes(ReadFile(out("w.wsp")), "b\r\n1000\r\n10000\r\n"));
}

// Each file a split writes is asked for with its kind of request; the numbers that come with
// it are those the handlers of old sets read (0 and 4 for the files after the blocks,
// 2147483647 for the batch file).
TEST_F(SplitTest, NextDiskRequestsInOrder)
{
    WriteFile(dir / "m.avi", PatternBytes(1000));
    configure(Kind::WinSplit, "m.avi", 300);
    engine.MakeBAT = true;
    engine.WriteChecksums = true;
    engine.RecoveryPercent = 1;
    engine.Split();
    using R = TDiskRequest;
    const std::vector<NeedDiskCall> expected {
        { R::Block, 1, 4, out("m.001"), true },
        { R::Block, 2, 4, out("m.002"), true },
        { R::Block, 3, 4, out("m.003"), true },
        { R::Block, 4, 4, out("m.004"), true },
        { R::InformationFile, 0, 4, out("m.wsp"), false },
        { R::RecoveryFile, 0, 4, out("m.par2"), true },
        { R::RecoveryFile, 0, 4, out("m.vol00+01.par2"), true },
        { R::ChecksumFile, 0, 4, out("m.crc"), true },
        { R::ChecksumFile, 0, 4, out("m.sfv"), true },
        { R::BatchFile, 2147483647, 4, out("m.bat"), false },
    };
    EXPECT_EQ(calls, expected);
    const std::string bat = ReadFile(out("m.bat"));
    EXPECT_NE(bat.find("@copy /b m.001+m.002+m.003+m.004 m.avi\r\n"), std::string::npos) << bat;
}

TEST_F(SplitTest, RefusedBlockEndsTheSetWithoutInformationFiles)
{
    const std::string data = PatternBytes(1000);
    WriteFile(dir / "m.avi", data);
    configure(Kind::WinSplit, "m.avi", 300);
    engine.MakeBAT = true;
    engine.OnNeedDisk = [](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool& cont) { cont = disk != 3; };
    engine.Split();
    // The two blocks written are no usable set: they are taken back.
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
    EXPECT_EQ(engine.RemovedFiles, (std::vector<std::string> { out("m.001"), out("m.002") }));
    EXPECT_TRUE(engine.LeftFiles.empty());
}

TEST_F(SplitTest, MovedBlockCarriesItsSuccessors)
{
    WriteFile(dir / "m.avi", PatternBytes(1000));
    configure(Kind::WinSplit, "m.avi", 300);
    ForceDirs(dir / "disk2");
    engine.OnNeedDisk = [this](TTalvoSplit& sender, int32_t disk, int32_t count, std::string& path, bool& cont) {
        calls.push_back({ sender.NeedDiskRequest, disk, count, path, cont });
        if (disk == 2)
            path = dir / "disk2/m.002";
        cont = true;
    };
    engine.Split();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].path, dir / "disk2/m.003");
    EXPECT_EQ(calls[4].path, dir / "disk2/m.wsp");
    EXPECT_EQ(TempDir::names(dir.path() / "out"), (std::vector<std::string> { "m.001" }));
    EXPECT_EQ(TempDir::names(dir.path() / "disk2"),
              (std::vector<std::string> { "m.002", "m.003", "m.004", "m.wsp" }));
}

TEST_F(SplitTest, WithoutHandlerNoInformationOrBatchFile)
{
    WriteFile(dir / "m.avi", PatternBytes(1000));
    configure(Kind::WinSplit, "m.avi", 300);
    engine.MakeBAT = true;
    engine.OnNeedDisk = nullptr;
    engine.Split();
    EXPECT_EQ(TempDir::names(dir.path() / "out"),
              (std::vector<std::string> { "m.001", "m.002", "m.003", "m.004" }));
}

TEST_F(SplitTest, ProgressPerBufferOfTheCurrentBlock)
{
    // 962 + 38 bytes of header: two full blocks of 500, read 200 bytes at a time.
    WriteFile(dir / "m.bin", PatternBytes(962));
    configure(Kind::Default, "m.bin", 500);
    engine.BufferSize = 200;
    std::vector<int> progress;
    engine.OnProgress = [&](TTalvoSplit&, uint16_t percent) { progress.push_back(percent); };
    engine.Split();
    EXPECT_EQ(progress, (std::vector<int> { 47, 87, 100, 40, 80, 100 }));
}

TEST_F(SplitTest, StopEndsAtTheNextRequest)
{
    WriteFile(dir / "m.bin", PatternBytes(962));
    configure(Kind::Default, "m.bin", 500);
    engine.BufferSize = 200;
    engine.OnProgress = [](TTalvoSplit& sender, uint16_t) { sender.Stop = true; };
    engine.Split();
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
    EXPECT_EQ(engine.RemovedFiles, (std::vector<std::string> { out("m.tvo") }));
    ASSERT_EQ(calls.size(), 2u) << "the request for block 2 still comes";
    EXPECT_EQ(calls[1].disk, 2);
}

TEST_F(SplitTest, ExistingBlockIsReplaced)
{
    WriteFile(dir / "m.bin", PatternBytes(100));
    configure(Kind::DOS, "m.bin", 60);
    WriteFile(out("m.001"), std::string(5000, 'z'));
    ::symlink((dir / "m.bin").c_str(), out("m.dos").c_str());
    // No older set accounts for them: refused, naming the first, and nothing is touched ...
    EXPECT_EQ(engine.FilesNotOfASet(2), (std::vector<std::string> { out("m.001"), out("m.dos") }));
    try {
        engine.Split();
        ADD_FAILURE() << "a split over files of no set went ahead";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.path(), out("m.001"));
    }
    EXPECT_EQ(ReadFile(out("m.001")), std::string(5000, 'z'));
    EXPECT_TRUE(engine.RemovedFiles.empty() && engine.RemovedStaleFiles.empty());
    // ... unless asked.
    engine.ReplaceOthers = true;
    engine.Split();
    EXPECT_TRUE(SameBytes(ReadFile(out("m.001")), PatternBytes(100).substr(60)));
    EXPECT_TRUE(SameBytes(ReadFile(dir / "m.bin"), PatternBytes(100))) << "a link at a block's path is replaced, not followed";
}

TEST_F(SplitTest, SourceIsNeverOverwrittenByItsOwnBlocks)
{
    // Splitting x.tvo into its own folder would name the first block after the source.
    const std::string data = PatternBytes(1000);
    WriteFile(dir / "x.tvo", data);
    configure(Kind::Default, "x.tvo", 300);
    engine.SplitFileName = dir / "x.tvo";
    EXPECT_THROW(engine.Split(), EFileError);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "x.tvo"), data));
}

// The checksum, information and batch files get the same check as the blocks: splitting
// x.crc with checksums into its own folder would replace the source with its checksum.
TEST_F(SplitTest, SetFilesNeverReplaceTheSource)
{
    struct Case { const char* source; Kind kind; bool checksums; bool batch; };
    const Case cases[] = {
        { "x.crc", Kind::Default, true, false },
        { "y.sfv", Kind::DOS, true, false },
        { "z.bat", Kind::DOS, false, true },
        { "w.wsp", Kind::WinSplit, false, false },
    };
    const std::string data = PatternBytes(1000, 5);
    for (const auto& c : cases) {
        WriteFile(dir / c.source, data);
        configure(c.kind, c.source, 300);
        engine.SplitFileName = ChangeExt(dir / c.source, firstExt(c.kind));
        engine.WriteChecksums = c.checksums;
        engine.MakeBAT = c.batch;
        messages.clear();
        try {
            engine.Split();
            // A batch file named like the source is refused by the name before anything is written.
            if (!c.batch || messages.empty() || messages[0].id != TEngineMessage::Id::UnsafeBatchName)
                ADD_FAILURE() << c.source << ": no error";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.kind(), EFileError::Kind::Refused) << c.source;
            EXPECT_EQ(error.path(), dir / c.source) << c.source;
        }
        EXPECT_TRUE(SameBytes(ReadFile(dir / c.source), data)) << c.source;
        EXPECT_EQ(TempDir::names(dir.path()), (std::vector<std::string> { "out", c.source })) << c.source;
        RemoveEntry(dir / c.source);
    }

    // A handler that sends the checksum file onto the source: refused when it is written, and
    // the blocks already written are taken back.
    WriteFile(dir / "m.bin", data);
    configure(Kind::Default, "m.bin", 300);
    engine.WriteChecksums = true;
    engine.OnNeedDisk = [this](TTalvoSplit& sender, int32_t, int32_t, std::string& path, bool& cont) {
        if (sender.NeedDiskRequest == TDiskRequest::ChecksumFile && ExtractFileExt(path) == ".crc")
            path = dir / "m.bin";
        cont = true;
    };
    EXPECT_THROW(engine.Split(), EFileError);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "m.bin"), data));
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
    EXPECT_EQ(engine.RemovedFiles.size(), 4u);
}

// A split into a folder that holds an older, longer set of the same name removes what the old
// set would leave beside the new one, and only that.
TEST_F(SplitTest, OlderLongerSetIsReplacedWhole)
{
    const std::string oldData = PatternBytes(3000, 1);
    WriteFile(dir / "m.bin", oldData);
    configure(Kind::Default, "m.bin", 300);
    engine.WriteChecksums = true;
    engine.Split();
    ASSERT_TRUE(FileExists(out("m.010")));
    ASSERT_FALSE(FileExists(out("m.011")));
    // Not part of the old set: another extension, a number out of the set's numbering or
    // past a gap, another name.
    for (const char* name : { "m.txt", "m.000", "m.0012", "m.013", "n.011" })
        WriteFile(out(name), "keep");

    const std::string data = PatternBytes(1000, 2);
    WriteFile(dir / "m.bin", data);
    configure(Kind::DOS, "m.bin", 300);
    engine.WriteChecksums = false;
    std::vector<std::string> expected { out("m.001"), out("m.002"), out("m.003"), out("m.004"), out("m.005"),
                                        out("m.006"), out("m.007"), out("m.008"), out("m.009"), out("m.010"),
                                        out("m.crc"), out("m.sfv"), out("m.tvo") };
    std::vector<std::string> replaced = engine.FilesASplitReplaces(4);
    std::sort(replaced.begin(), replaced.end());
    EXPECT_EQ(replaced, expected);
    engine.Split();
    std::vector<std::string> stale = engine.RemovedStaleFiles;
    std::sort(stale.begin(), stale.end());
    EXPECT_EQ(stale, (std::vector<std::string> { out("m.004"), out("m.005"), out("m.006"), out("m.007"),
                                                 out("m.008"), out("m.009"), out("m.010"), out("m.crc"),
                                                 out("m.sfv"), out("m.tvo") }));
    EXPECT_EQ(TempDir::names(dir.path() / "out"),
              (std::vector<std::string> { "m.000", "m.001", "m.0012", "m.002", "m.003", "m.013", "m.dos", "m.txt",
                                          "n.011" }));
    EXPECT_TRUE(SameBytes(ReadFile(out("m.dos")) + ReadFile(out("m.001")) + ReadFile(out("m.002"))
                              + ReadFile(out("m.003")), data));
}

// Checksum and batch files, and programs, beside the source are the user's own unless a set of
// that name is there: a downloaded m.crc stays when m.bin is split into its folder.
TEST_F(SplitTest, FilesOfNoSetAreKept)
{
    WriteFile(dir / "m.bin", PatternBytes(1000, 2));
    WriteFile(dir / "m.crc", CrcFileText("m.bin", 1000, 0x12345678));
    WriteFile(dir / "m.bat", "@copy /b a+b m.bin\r\n");
    WriteFile(dir / "m.exe", ReadFile("/proc/self/exe").substr(0, 4096));
    configure(Kind::Default, "m.bin", 300);
    engine.SplitFileName = dir / "m.tvo";
    EXPECT_EQ(engine.FilesASplitReplaces(4), std::vector<std::string> {});
    engine.Split();
    EXPECT_TRUE(engine.RemovedStaleFiles.empty());
    EXPECT_EQ(TempDir::names(dir.path()), (std::vector<std::string> { "m.001", "m.002", "m.003", "m.bat", "m.bin",
                                                                      "m.crc", "m.exe", "m.tvo", "out" }));

    // A file that only carries the number after the new set's last block, with no older set
    // reaching that far (no m.002 of a three-block set), is somebody's notes, not a leftover.
    std::filesystem::remove_all(dir / "out");
    configure(Kind::DOS, "m.bin", 400);
    WriteFile(out("m.003"), "my notes");
    EXPECT_EQ(engine.FilesASplitReplaces(3), std::vector<std::string> {});
    engine.Split();
    EXPECT_TRUE(engine.RemovedStaleFiles.empty());
    EXPECT_EQ(ReadFile(out("m.003")), "my notes");

    // Nor when only the first block's name is taken: an older set reached a two-block set's
    // last block only when m.001 is there.
    std::filesystem::remove_all(dir / "out");
    configure(Kind::DOS, "m.bin", 500);
    WriteFile(out("m.dos"), "an older first block");
    WriteFile(out("m.002"), "my notes");
    engine.Split();
    EXPECT_TRUE(engine.RemovedStaleFiles.empty());
    EXPECT_EQ(ReadFile(out("m.002")), "my notes");
}

// A split that fails part way takes back the files it wrote and can still reach; a block on a
// disk that was swapped for another is named and left alone.
TEST_F(SplitTest, BrokenOffSplitTakesBackWhatItWrote)
{
    WriteFile(dir / "m.avi", PatternBytes(1000));
    // Block 3's place is taken by a folder that cannot be removed: the split fails there.
    configure(Kind::DOS, "m.avi", 300);
    engine.WriteChecksums = true;
    engine.ReplaceOthers = true;
    ForceDirs(out("m.002"));
    WriteFile(out("m.002/inside"), "x");
    EXPECT_THROW(engine.Split(), EFileError);
    EXPECT_EQ(engine.RemovedFiles, (std::vector<std::string> { out("m.dos"), out("m.001") }));
    EXPECT_EQ(TempDir::names(dir.path() / "out"), (std::vector<std::string> { "m.002" }));
    std::filesystem::remove_all(out("m.002"));

    // Block 2 goes to disk2, which is swapped for another disk holding a file of that name
    // before block 3 is refused.
    ForceDirs(dir / "disk2");
    configure(Kind::DOS, "m.avi", 300);
    engine.OnNeedDisk = [this](TTalvoSplit&, int32_t disk, int32_t, std::string& path, bool& cont) {
        if (disk == 2)
            path = dir / "disk2/m.001";
        if (disk == 3) {
            std::filesystem::rename(dir / "disk2", dir / "away");
            ForceDirs(dir / "disk2");
            WriteFile(dir / "disk2/m.001", PatternBytes(300));
            cont = false;
        }
    };
    engine.Split();
    EXPECT_EQ(engine.RemovedFiles, (std::vector<std::string> { out("m.dos") }));
    EXPECT_EQ(engine.LeftFiles, (std::vector<std::string> { dir / "disk2/m.001" }));
    EXPECT_TRUE(FileExists(dir / "disk2/m.001"));
    EXPECT_TRUE(FileExists(dir / "away/m.001"));
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
}

// A stub longer than the block: the first block holds the stub and header alone, the data
// follows in full blocks, the figures of the block arithmetic are those of the files, and the
// engine verifies and unites the set. A set of an earlier edition, which counted empty blocks
// behind the data, still unites.
TEST_F(SplitTest, StubLargerThanTheBlockMakesAWholeSet)
{
    const std::string data = PatternBytes(300000, 4);
    WriteFile(dir / "m.bin", data);
    const std::string stub = ReadFile("/proc/self/exe");
    ASSERT_GT(stub.size(), 102400u);
    WriteFile(dir / "stub.exe", stub);
    configure(Kind::SelfUniting, "m.bin", 102400);
    engine.StubFileName = dir / "stub.exe";
    engine.StubSize = static_cast<int64_t>(stub.size());
    engine.WriteChecksums = true;
    engine.Split();
    ASSERT_TRUE(messages.empty());
    const int64_t blocks = BlocksV11(300000, 102400, 4, 0, engine.StubSize);
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(FileSizeOf(out("m.exe")), engine.StubSize + 38);
    EXPECT_EQ(FileSizeOf(out("m.001")), 102400);
    EXPECT_EQ(FileSizeOf(out("m.003")), LastBlockV11(300000, 102400, 4, 0, engine.StubSize));
    EXPECT_EQ(TempDir::names(dir.path() / "out"),
              (std::vector<std::string> { "m.001", "m.002", "m.003", "m.crc", "m.exe", "m.sfv" }));

    TTalvoSplit reader;
    std::vector<TEngineMessage> said;
    reader.MessageSink = [&](const TEngineMessage& m) { said.push_back(m); };
    reader.SplitFileName = out("m.exe");
    reader.Verify();
    EXPECT_EQ(reader.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
    reader.ReadInfo(out("m.exe"));
    EXPECT_EQ(reader.BlockCount, blocks);
    ForceDirs(dir / "united");
    reader.FileName = dir / "united/m.bin";
    reader.Unite();
    EXPECT_TRUE(reader.Completed);
    EXPECT_TRUE(said.empty()) << MessageText(said[0]);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.bin"), data));

    // The earlier layout: the header counting (stub + header + data) / block, empty blocks after.
    RemoveEntry(out("m.crc"));
    RemoveEntry(out("m.sfv"));
    RemoveEntry(dir / "united/m.bin");
    const int64_t earlier = (engine.StubSize + 38 + 300000 + 102399) / 102400;
    for (int64_t n = blocks; n < earlier; ++n)
        WriteFile(out("m" + BlockExt(n)), "");
    std::string first = ReadFile(out("m.exe"));
    first[static_cast<size_t>(engine.StubSize) + 30] = static_cast<char>(earlier & 0xFF);
    first[static_cast<size_t>(engine.StubSize) + 31] = static_cast<char>((earlier >> 8) & 0xFF);
    WriteFile(out("m.exe"), first);
    reader.Unite();
    EXPECT_TRUE(reader.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.bin"), data));

    // A data block a byte short or long is still refused.
    struct Case { const char* block; int64_t change; TEngineMessage::Id says; };
    for (const Case& c : { Case { "m.003", -1, TEngineMessage::Id::BlockShort },
                           Case { "m.002", +1, TEngineMessage::Id::BlockLong } }) {
        std::filesystem::remove(dir / "united/m.bin");
        const std::string genuine = ReadFile(out(c.block));
        WriteFile(out(c.block), c.change < 0 ? genuine.substr(1) : genuine + "x");
        said.clear();
        reader.Unite();
        EXPECT_FALSE(reader.Completed) << c.block;
        ASSERT_FALSE(said.empty()) << c.block;
        EXPECT_EQ(said[0].id, c.says) << c.block;
        WriteFile(out(c.block), genuine);
    }
}

TEST_F(SplitTest, RefusalsWriteNothing)
{
    configure(Kind::Default, "missing.bin", 300);
    engine.Split();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(MessageText(messages[0]), "Input file '" + dir / "missing.bin" + "' does not exist.");
    EXPECT_EQ(MessageCaption(messages[0]), "");
    EXPECT_EQ(messages[0].Icon, TMessageIcon::None);

    messages.clear();
    WriteFile(dir / "m.bin", "abc");
    configure(Kind::Default, "m.bin", 0);
    engine.Split();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::BadBlockSize);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
}

// At each limit and one past it: a set with a header records an original of up to 2,147,483,647
// bytes, and no kind makes a set of 2,147,483,647 blocks or more. The originals are sparse, so
// they cost no disk; an accepted split is stopped when it asks for its second block, once the
// first block's header can be read back.
TEST_F(SplitTest, SizeAndBlockCountLimitsHoldAtTheLimitAndRefuseOnePast)
{
    using Id = TEngineMessage::Id;
    struct Case {
        const char* label;
        Kind kind;
        int64_t S, B;
        std::optional<Id> refusal;
    };
    const Case cases[] = {
        { "header, largest original", Kind::Default, 2147483647, 1 << 20, {} },
        { "header, a byte more", Kind::Default, 2147483648, 1 << 20, Id::TooLargeForHeader },
        { "version 1.0, largest original", Kind::Version10, 2147483647, 1 << 20, {} },
        { "version 1.0, a byte more", Kind::Version10, 2147483648, 1 << 20, Id::TooLargeForHeader },
        { "self-uniting, largest original", Kind::SelfUniting, 2147483647, 1 << 20, {} },
        { "self-uniting, a byte more", Kind::SelfUniting, 2147483648, 1 << 20, Id::TooLargeForHeader },
        { "raw kinds hold more", Kind::DOS, 2147483648, 1 << 20, {} },
        // One-byte blocks; a header larger than a block makes a first block of its own.
        { "raw, 2,147,483,646 blocks", Kind::DOS, 2147483646, 1, {} },
        { "raw, 2,147,483,647 blocks", Kind::DOS, 2147483647, 1, Id::TooManyBlocks },
        { "header, 2,147,483,646 blocks", Kind::Default, 2147483645, 1, {} },
        { "header, 2,147,483,647 blocks", Kind::Default, 2147483646, 1, Id::TooManyBlocks },
    };
    const std::string stub = PatternBytes(300, 4);
    WriteFile(dir / "stub.exe", stub);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "big.bin", "");
        ASSERT_EQ(::truncate((dir / "big.bin").c_str(), c.S), 0);
        configure(c.kind, "big.bin", c.B);
        engine.StubFileName = dir / "stub.exe";
        engine.StubSize = static_cast<int64_t>(stub.size());
        messages.clear();
        int64_t recorded = -1;
        const std::string first = engine.SplitFileName;
        engine.OnNeedDisk = [&](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool& cont) {
            cont = disk < 2;
            if (disk == 2 && c.kind != Kind::DOS && c.kind != Kind::WinSplit) {
                TTalvoSplit reader;
                reader.StubSize = c.kind == Kind::SelfUniting ? engine.StubSize : 0;
                reader.ReadInfo(first);
                recorded = reader.OriginalSize;
            }
            calls.push_back({ engine.NeedDiskRequest, disk, 0, {}, cont });
        };
        calls.clear();
        engine.Split();
        if (c.refusal) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, *c.refusal);
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_TRUE(messages.empty()) << MessageText(messages[0]);
            EXPECT_EQ(calls.size(), 2u);
            if (c.kind != Kind::DOS && c.kind != Kind::WinSplit) {
                EXPECT_EQ(recorded, c.S);
            }
        }
        EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
    }
}

// The header's extension and comment at their limits and past them. No file name here is longer
// than 255 bytes, so an extension of 255 bytes (a name that is all extension) is the longest
// there is.
TEST_F(SplitTest, HeaderTakesExtensionAndCommentUpToTheirLimits)
{
    struct Case {
        const char* label;
        std::string name;
        size_t commentLength;
        bool refused;
    };
    const Case cases[] = {
        { "extension of 255 bytes", "." + std::string(254, 'x'), 0, false },
        { "comment of 65,535 bytes", "m.bin", 65535, false },
        { "comment of 65,536 bytes", "m.bin", 65536, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(dir / "out");
        WriteFile(dir / c.name, PatternBytes(100, 3));
        configure(Kind::Default, c.name, 1 << 20);
        engine.Comment = std::string(c.commentLength, 'c');
        messages.clear();
        engine.Split();
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::CommentTooLong);
            EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
            continue;
        }
        ASSERT_TRUE(messages.empty()) << MessageText(messages[0]);
        TTalvoSplit reader;
        reader.ReadInfo(engine.SplitFileName);
        EXPECT_EQ(reader.OriginalName, c.name);
        EXPECT_EQ(reader.Comment, engine.Comment);
        EXPECT_EQ(reader.OriginalSize, 100);
    }
}

// A source that is not what its size said when the split began is an error naming the source,
// never a set that quietly lacks data.
TEST_F(SplitTest, SourceThatChangesSizeIsAnError)
{
    struct Case { const char* label; Kind kind; int64_t change; };
    const Case cases[] = {
        { "shrinks", Kind::Default, -5000 },
        { "shrinks, raw", Kind::DOS, -5000 },
        { "grows", Kind::WinSplit, +10 },
        { "grows by one byte", Kind::Default, +1 },
    };
    for (const auto& c : cases) {
        WriteFile(dir / "movie.avi", PatternBytes(10000, 7));
        configure(c.kind, "movie.avi", 3000);
        engine.OnNeedDisk = [&](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool&) {
            if (disk == 2)
                ::truncate((dir / "movie.avi").c_str(), 10000 + c.change);
        };
        try {
            engine.Split();
            ADD_FAILURE() << c.label << ": no error";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.path(), dir / "movie.avi") << c.label;
        }
        // What the failed split wrote is taken back.
        EXPECT_TRUE(TempDir::names(dir.path() / "out").empty()) << c.label;
        EXPECT_FALSE(engine.RemovedFiles.empty()) << c.label;
    }

    // A file whose size the system reports as 0 though it has content.
    if (FileExists("/proc/self/status")) {
        configure(Kind::DOS, "status", 3000);
        engine.FileName = "/proc/self/status";
        EXPECT_THROW(engine.Split(), EFileError);
    }
}

TEST_F(SplitTest, SelfUnitingFirstBlockCanBeStarted)
{
    WriteFile(dir / "m.bin", PatternBytes(1000));
    WriteFile(dir / "stub", PatternBytes(100));
    configure(Kind::SelfUniting, "m.bin", 600);
    engine.StubFileName = dir / "stub";
    engine.StubSize = 100;
    engine.Split();
    struct stat st {};
    ASSERT_EQ(::stat(out("m.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    ASSERT_EQ(::stat(out("m.001").c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IXUSR);
}

TEST_F(SplitTest, BatchFileOfADosSet)
{
    WriteFile(dir / "movie.avi", std::string(3000000, 'm'));
    ::chmod((dir / "movie.avi").c_str(), 0444);
    configure(Kind::DOS, "movie.avi", 1000000);
    engine.MakeBAT = true;
    engine.Split();
    const std::string bat = ReadFile(out("movie.bat"));
    EXPECT_NE(bat.find("@echo Uniting file movie.avi from blocks\r\n"
                       "@echo Number of blocks: 3\r\n"
                       "@echo Size of file: 3000000 bytes\r\n"
                       "@echo.\r\n"),
              std::string::npos)
        << bat;
    EXPECT_NE(bat.find(":talvojoin\r\n"
                       "@pause\r\n"
                       "@copy /b movie.dos+movie.001+movie.002 movie.avi\r\n"
                       "@attrib +R -H -S +A movie.avi\r\n"),
              std::string::npos)
        << bat;
    EXPECT_EQ(bat.rfind("@cls\r\n", 0), 0u);
}

// A batch file that cannot carry the name, or that would write the original over a file of its
// own set (copy /b data.dos+data.001+data.002 data.002), is refused before any block is written.
TEST_F(SplitTest, BatchFileThatCannotBeWrittenSafelyRefusesTheSplit)
{
    struct Case { std::string name; Kind kind; bool refused; };
    const Case cases[] = {
        { "x\r\ndel y.avi", Kind::DOS, true },
        { "data.002", Kind::DOS, true },
        { "data.dos", Kind::DOS, true },
        { "data.bat", Kind::DOS, true },
        { "data.crc", Kind::WinSplit, true },
        { "data.1000", Kind::DOS, true },
        { "data.avi", Kind::DOS, false },
        { "data.0x2", Kind::DOS, false },
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir / "out");
        WriteFile(dir / c.name, PatternBytes(200));
        configure(c.kind, c.name, 60);
        engine.MakeBAT = true;
        messages.clear();
        engine.Split();
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::UnsafeBatchName) << c.name;
            EXPECT_EQ(TempDir::names(dir.path() / "out"), std::vector<std::string>()) << c.name;
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
            EXPECT_TRUE(FileExists(ChangeExt(out(c.name), ".bat"))) << c.name;
        }
    }
}

// A stream of unknown length (a pipe): blocks are written as the data comes, the set's files
// follow its end, and a kind whose header needs the size up front is refused.
// An empty original, from a file or a stream, gives a raw set of one empty first block that
// verifies and unites again, not checksum and batch files for a block that is not there.
// A split stopped while it writes over an older set of the same name leaves neither set: the
// older one's remaining blocks and checksum files went with what the split wrote.
TEST_F(SplitTest, StoppedSplitOverAnOlderSetLeavesNeither)
{
    WriteFile(dir / "m.avi", PatternBytes(3000));
    configure(Kind::DOS, "m.avi", 300);
    engine.WriteChecksums = true;
    engine.Split();
    ASSERT_EQ(TempDir::names(dir.path() / "out").size(), 12u);   // m.dos, m.001 ... m.009, .crc, .sfv
    WriteFile(out("notes.txt"), "mine");

    configure(Kind::DOS, "m.avi", 300);
    engine.WriteChecksums = true;
    engine.OnNeedDisk = [](TTalvoSplit&, int32_t disk, int32_t, std::string&, bool& cont) { cont = disk < 4; };
    engine.Split();
    EXPECT_EQ(engine.RemovedFiles.size(), 3u);
    EXPECT_EQ(engine.RemovedStaleFiles.size(), 9u);   // m.003 ... m.009, m.crc, m.sfv
    EXPECT_EQ(TempDir::names(dir.path() / "out"), std::vector<std::string> { "notes.txt" });
}

// A dot file split into a DOS-compatible set would give blocks with no name at all.
TEST_F(SplitTest, NamelessDosSetIsRefused)
{
    WriteFile(dir / ".prof", PatternBytes(500));
    configure(Kind::DOS, ".prof", 300);
    ASSERT_EQ(ExtractFileName(engine.SplitFileName), ".dos");
    engine.Split();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::NamelessSet);
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
    // With a header the set names the file itself.
    messages.clear();
    configure(Kind::Default, ".prof", 300);
    engine.Split();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(FileExists(out(".tvo")));
}

// A name the readers of a set refuse makes no set where the set's own files would hold it: the
// original's in the .crc, its extension in the header or the information file, the blocks' names
// in the .sfv, the batch file and the recovery files.
TEST_F(SplitTest, NameThatIsNotPlainMakesNoSet)
{
    WriteFile(dir / "a\\b.bin", PatternBytes(500));
    WriteFile(dir / "c.a\\b", PatternBytes(500));
    WriteFile(dir / "plain.bin", PatternBytes(500));
    WriteFile(dir / "c\x1B.bin", PatternBytes(500));
    struct Case { std::string source; std::string setName; Kind kind; bool checksums; bool batch; int recovery; };
    const Case cases[] = {
        { "a\\b.bin", "", Kind::Default, true, false, 0 },
        { "a\\b.bin", "", Kind::DOS, true, false, 0 },
        { "c.a\\b", "", Kind::Default, false, false, 0 },
        { "c.a\\b", "", Kind::Version10, false, false, 0 },
        { "c.a\\b", "", Kind::WinSplit, false, false, 0 },
        { "plain.bin", "x\\y.tvo", Kind::Default, true, false, 0 },
        { "plain.bin", "x\\y.001", Kind::DOS, false, true, 0 },
        { "plain.bin", "x\\y.tvo", Kind::Default, false, false, 10 },
        { "plain.bin", std::string("x") + char(0x1F) + "y.001", Kind::DOS, true, false, 0 },
    };
    for (const auto& c : cases) {
        messages.clear();
        configure(c.kind, c.source, 300);
        if (!c.setName.empty())
            engine.SplitFileName = out(c.setName);
        engine.WriteChecksums = c.checksums;
        engine.MakeBAT = c.batch;
        engine.RecoveryPercent = c.recovery;
        engine.Split();
        ASSERT_EQ(messages.size(), 1u) << c.source;
        EXPECT_EQ(messages[0].id, TEngineMessage::Id::NameNotPlain);
        EXPECT_NE(MessageText(messages[0]).find("Nothing was split."), std::string::npos);
        EXPECT_EQ(MessageText(messages[0]).find(char(0x1F)), std::string::npos);
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(TempDir::names(dir.path() / "out").empty()) << c.source;
    }
    // Sets that list no names take what the file system takes; the names stay as they were.
    for (const std::string source : { "a\\b.bin", "c\x1B.bin", "c.a\\b" }) {
        messages.clear();
        std::filesystem::remove_all(dir / "out");
        configure(source == "c.a\\b" ? Kind::DOS : Kind::Default, source, 300);
        engine.WriteChecksums = false;
        engine.MakeBAT = false;
        engine.RecoveryPercent = 0;
        engine.Split();
        EXPECT_TRUE(messages.empty()) << source;
        EXPECT_EQ(TempDir::names(dir.path() / "out").size(), 2u) << source;
    }
}

TEST_F(SplitTest, EmptyOriginalMakesASetOfOneEmptyBlock)
{
    for (const bool stream : { false, true }) {
        std::filesystem::remove_all(dir / "out");
        messages.clear();
        WriteFile(dir / "e.bin", "");
        configure(Kind::DOS, "e.bin", 300);
        engine.MakeBAT = true;
        engine.WriteChecksums = true;
        int ends[2] = { -1, -1 };
        if (stream) {
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[1]);
            engine.SourceDescriptor = ends[0];
        }
        engine.Split();
        if (stream)
            ::close(ends[0]);
        EXPECT_TRUE(messages.empty()) << stream;
        EXPECT_EQ(TempDir::names(dir.path() / "out"), (std::vector<std::string> { "e.bat", "e.crc", "e.dos", "e.sfv" }))
            << stream;
        EXPECT_EQ(ReadFile(out("e.dos")), "");

        TTalvoSplit reader;
        reader.MessageSink = engine.MessageSink;
        reader.SplitFileName = out("e.dos");
        reader.Verify();
        EXPECT_EQ(reader.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified) << stream;
        ForceDirs(dir / "united");
        std::filesystem::remove(dir / "united/e.bin");
        reader.TargetFolder = dir / "united";
        reader.Unite();
        EXPECT_TRUE(reader.Completed) << stream;
        EXPECT_EQ(ReadFile(dir / "united/e.bin"), "") << stream;
        EXPECT_TRUE(messages.empty()) << stream << ": " << MessageText(messages.at(0));
    }
}

TEST_F(SplitTest, StreamMakesARawSetOfWhatItHeld)
{
    const std::string data = PatternBytes(1000, 21);
    for (Kind kind : { Kind::WinSplit, Kind::Default, Kind::Version10, Kind::SelfUniting }) {
        std::filesystem::remove_all(dir / "out");
        calls.clear();
        messages.clear();
        configure(kind, "m.avi", 300);
        engine.MakeBAT = kind == Kind::WinSplit;
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], data.data(), data.size()), ssize_t(data.size()));
        ::close(ends[1]);
        engine.SourceDescriptor = ends[0];
        engine.Split();
        ::close(ends[0]);
        if (kind != Kind::WinSplit) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::StreamNeedsRawKind);
            EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
            continue;
        }
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(TempDir::names(dir.path() / "out"),
                  (std::vector<std::string> { "m.001", "m.002", "m.003", "m.004", "m.bat", "m.wsp" }));
        EXPECT_TRUE(SameBytes(ReadFile(out("m.001")) + ReadFile(out("m.002")) + ReadFile(out("m.003"))
                                  + ReadFile(out("m.004")),
                              data));
        EXPECT_EQ(ReadFile(out("m.wsp")), "avi\r\n4\r\n1000\r\n");
        EXPECT_NE(ReadFile(out("m.bat")).find("@copy /b m.001+m.002+m.003+m.004 m.avi\r\n"), std::string::npos);
        // The count is not known while the blocks are written.
        ASSERT_EQ(calls.size(), 6u);
        EXPECT_EQ(calls[0], (NeedDiskCall { TDiskRequest::Block, 1, 0, out("m.001"), true }));
        EXPECT_EQ(calls[3], (NeedDiskCall { TDiskRequest::Block, 4, 0, out("m.004"), true }));
        EXPECT_EQ(engine.ProgressBytes, 1000);
    }
}
