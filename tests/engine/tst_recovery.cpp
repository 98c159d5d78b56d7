// Recovery data (PAR2) through the engine: written by a split, used by unite, verify and
// repair to rebuild lost or damaged blocks, refused whole when what it says cannot be true.
#include "Engine.h"
#include "MessageTable.h"
#include "Gf16.h"
#include "Par2Format.h"
#include "Recovery.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a folder holds: each entry's bytes and the file itself.
struct Entry {
    std::string bytes;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot(const std::string& folder)
{
    Snapshot result;
    for (const std::string& name : TempDir::names(folder)) {
        struct stat info {};
        const std::string path = AddBackslash(folder) + name;
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        result[name] = { S_ISREG(info.st_mode) ? ReadFile(path) : std::string("<not a file>"), info.st_dev, info.st_ino };
    }
    return result;
}

std::vector<std::string> namesOf(const Snapshot& s)
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : s)
        names.push_back(name);
    return names;
}

// One packet of a recovery file as the tests take it apart and put it together again: the
// packet's checksum is always made afresh, so the reader takes what a test changed as sound.
struct Packet {
    std::string setId;   // 16 bytes
    std::string type;    // 16 bytes
    std::string body;
};

std::string typeName(const char* name)
{
    std::string type("PAR 2.0\0", 8);
    type += name;
    type.resize(16, '\0');
    return type;
}
const std::string kMain = typeName("Main");
const std::string kFileDesc = typeName("FileDesc");
const std::string kIfsc = typeName("IFSC");
const std::string kRecvSlic = typeName("RecvSlic");

uint64_t getU64(const std::string& bytes, size_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

void putU64(std::string& bytes, size_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + size_t(i)] = static_cast<char>(value >> (8 * i));
}

void putU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<char>(value >> (8 * i));
}

std::vector<Packet> packetsOf(const std::string& file)
{
    std::vector<Packet> packets;
    for (size_t at = 0; at + 64 <= file.size();) {
        EXPECT_EQ(file.compare(at, 8, std::string("PAR2\0PKT", 8)), 0) << "at " << at;
        const size_t length = size_t(getU64(file, at + 8));
        packets.push_back({ file.substr(at + 32, 16), file.substr(at + 48, 16), file.substr(at + 64, length - 64) });
        at += length;
    }
    return packets;
}

std::string packetBytes(const Packet& p)
{
    const std::string tail = p.setId + p.type + p.body;
    std::string bytes("PAR2\0PKT", 8);
    bytes.resize(16);
    putU64(bytes, 8, 64 + p.body.size());
    const TMd5Digest md5 = TMd5::Of(tail.data(), tail.size());
    bytes.append(reinterpret_cast<const char*>(md5.data()), md5.size());
    return bytes + tail;
}

std::string fileOf(const std::vector<Packet>& packets)
{
    std::string bytes;
    for (const Packet& p : packets)
        bytes += packetBytes(p);
    return bytes;
}

std::string digestBytes(const TMd5Digest& d)
{
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// Every .par2 file in folder.
std::vector<std::string> recoveryFilesIn(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const std::string& name : TempDir::names(folder))
        if (ExtractFileExt(name) == ".par2")
            paths.push_back(AddBackslash(folder) + name);
    return paths;
}

void flipByte(const std::string& path, int64_t at)
{
    std::string bytes = ReadFile(path);
    ASSERT_LT(at, int64_t(bytes.size())) << path;
    bytes[size_t(at)] = static_cast<char>(bytes[size_t(at)] ^ 0x5A);
    WriteFile(path, bytes);
}

class RecoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ForceDirs(dir / "set");
        ForceDirs(dir / "out");
        ForceDirs(dir / "tmp");
        // Rebuilt blocks go beside the file to create; the system's temporary folder, here one
        // of the test's own, only when that is impossible.
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        engine.MessageSink = [this](const TEngineMessage& m) { messages.push_back(m); };
    }
    void TearDown() override
    {
        if (savedTmp)
            ::setenv("TMPDIR", savedTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Splits size bytes into dir/set in blocks of blockSize with recovery data of percent;
    // gives the path a unite starts from.
    std::string split(int64_t size, int64_t blockSize, int percent, bool winSplit = false, uint32_t seed = 7,
                      const std::string& firstName = "orig.tvo")
    {
        original = PatternBytes(size, seed);
        WriteFile(dir / "orig.dat", original);
        TTalvoSplit s;
        s.FileName = dir / "orig.dat";
        s.SplitFileName = dir / ("set/" + (winSplit ? ChangeExt(firstName, ".001") : firstName));
        s.Size = blockSize;
        s.WinSplit = winSplit;
        s.RecoveryPercent = percent;
        s.FlushBlocks = TTalvoSplit::TFlushBlocks::Never;
        std::string info;
        s.OnNeedDisk = [&](TTalvoSplit& sender, int32_t, int32_t, std::string& path, bool& cont) {
            if (sender.NeedDiskRequest == TDiskRequest::InformationFile)
                info = path;
            cont = true;
        };
        s.MessageSink = [](const TEngineMessage& m) { ADD_FAILURE() << MessageText(m); };
        s.Split();
        blocksMayBeLost = s.RecoveryBlocksMayBeLost;
        removedStale = s.RemovedStaleFiles;
        return winSplit ? info : s.SplitFileName;
    }

    // An engine to split size bytes of orig.dat into set/orig.tvo, in blocks of 10,000 bytes
    // with recovery data of 50 %.
    void prepareSplit(TTalvoSplit& s, int64_t size)
    {
        WriteFile(dir / "orig.dat", PatternBytes(size, 3));
        s.FileName = dir / "orig.dat";
        s.SplitFileName = dir / "set/orig.tvo";
        s.Size = 10000;
        s.RecoveryPercent = 50;
        s.FlushBlocks = TTalvoSplit::TFlushBlocks::Never;
    }

    // The recovery set written beside the set's blocks.
    par2::TRecoverySet recoverySet(const std::string& protectedName = "orig.001")
    {
        par2::TRecoverySet set;
        bool found = false;
        std::string error;
        EXPECT_TRUE(FindRecoverySet(dir / "set/", "orig", protectedName, set, found, error)) << error;
        EXPECT_TRUE(found);
        return set;
    }

    int64_t slicesOf(const par2::TRecoverySet& set, const std::string& name)
    {
        for (const auto& [id, file] : set.files)
            if (file.name == name)
                return par2::SliceCountOf(file.length, set.sliceSize);
        ADD_FAILURE() << name << " is not in the recovery set";
        return 0;
    }

    void unite(const std::string& first)
    {
        messages.clear();
        engine.SplitFileName = first;
        engine.TargetFolder = AddBackslash(dir / "out");
        engine.Unite();
    }

    TempDir dir;
    std::optional<std::string> savedTmp;
    TTalvoSplit engine;
    std::vector<TEngineMessage> messages;
    std::string original;
    int64_t blocksMayBeLost = -1;
    std::vector<std::string> removedStale;
};

// A loss done to a set: blocks removed, and blocks damaged in one byte of the given slices.
struct Loss {
    const char* label;
    bool winSplit;
    std::vector<std::string> removed;
    std::vector<std::pair<std::string, int64_t>> damaged;   // block, slice
    std::vector<std::pair<std::string, int>> resized;       // block, bytes it gains (or loses)
};

const Loss kLosses[] = {
    { "a middle block missing", false, { "orig.007" }, {}, {} },
    { "the first block, with the header, missing", false, { "orig.tvo" }, {}, {} },
    { "the last block, shorter than the others, missing", false, { "orig.019" }, {}, {} },
    { "damage in two blocks, one cut short", false, {}, { { "orig.003", 0 }, { "orig.011", 4 } }, { { "orig.015", -1 } } },
    { "a block grown by bytes at its end", false, {}, {}, { { "orig.012", 5 } } },
    { "the first block missing, two damaged", false, { "orig.tvo" }, { { "orig.009", 2 }, { "orig.002", 4 } }, {} },
    { "WinSplit: the information file and a block missing", true, { "orig.wsp", "orig.004" }, {}, {} },
    { "WinSplit: the first block damaged", true, {}, { { "orig.001", 1 } }, {} },
};

} // namespace

// 20 blocks of 10000 bytes with recovery data of 10 %: 100 slices, 10 recovery slices.
TEST_F(RecoveryTest, LostAndDamagedBlocksAreRebuiltByUniteVerifyAndRepair)
{
    for (const Loss& loss : kLosses) {
        SCOPED_TRACE(loss.label);
        std::filesystem::remove_all(dir / "set");
        ForceDirs(dir / "set");
        const std::string first = split(200000 - (loss.winSplit ? 0 : 60), 10000, 10, loss.winSplit);
        EXPECT_EQ(blocksMayBeLost, 2);
        const Snapshot pristine = snapshot(dir / "set");
        const par2::TRecoverySet set = recoverySet();
        for (const auto& name : loss.removed)
            std::filesystem::remove(dir / ("set/" + name));
        for (const auto& [name, slice] : loss.damaged)
            flipByte(dir / ("set/" + name), slice * int64_t(set.sliceSize) + 17);
        for (const auto& [name, delta] : loss.resized)
            std::filesystem::resize_file(dir / ("set/" + name), std::filesystem::file_size(dir / ("set/" + name)) + delta);
        const Snapshot before = snapshot(dir / "set");
        const size_t lost = loss.removed.size() + loss.damaged.size() + loss.resized.size();

        unite(first);
        EXPECT_TRUE(engine.Completed);
        EXPECT_TRUE(messages.empty()) << MessageText(messages.front());
        EXPECT_EQ(TempDir::names(dir / "out"), std::vector<std::string> { "orig.dat" });
        EXPECT_TRUE(SameBytes(ReadFile(dir / "out/orig.dat"), original));
        EXPECT_EQ(engine.RecoveryReport.size(), lost);
        for (const auto& name : loss.removed)
            EXPECT_NE(std::find(engine.RecoveryReport.begin(), engine.RecoveryReport.end(),
                                "Block '" + name + "' was missing and was rebuilt from the recovery data."),
                      engine.RecoveryReport.end()) << name;
        // The set's own files stay the very files they were, the damaged ones too.
        EXPECT_TRUE(snapshot(dir / "set") == before);
        EXPECT_TRUE(TempDir::names(dir / "tmp").empty());

        TTalvoSplit verify;
        verify.MessageSink = [](const TEngineMessage& m) { ADD_FAILURE() << MessageText(m); };
        verify.SplitFileName = first;
        verify.Verify();
        EXPECT_TRUE(verify.Repairable);
        EXPECT_EQ(verify.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Damaged);
        EXPECT_EQ(verify.VerifyReport.size(), lost);
        ASSERT_EQ(verify.RecoveryReport.size(), 1u);
        EXPECT_NE(verify.RecoveryReport[0].find("; repairable: "), std::string::npos) << verify.RecoveryReport[0];
        EXPECT_NE(verify.RecoveryReport[0].find(" the recovery data holds "), std::string::npos)
            << verify.RecoveryReport[0];
        EXPECT_TRUE(snapshot(dir / "set") == before);

        TTalvoSplit repair;
        repair.MessageSink = [](const TEngineMessage& m) { ADD_FAILURE() << MessageText(m); };
        repair.SplitFileName = first;
        repair.Repair();
        EXPECT_TRUE(repair.Repaired);
        EXPECT_EQ(repair.RecoveryReport.size(), lost);
        const Snapshot after = snapshot(dir / "set");
        ASSERT_EQ(namesOf(after), namesOf(pristine));
        for (const auto& [name, entry] : pristine) {
            EXPECT_TRUE(SameBytes(after.at(name).bytes, entry.bytes)) << name;
            // What was whole is left as it was, not written again.
            if (before.count(name) && before.at(name).bytes == entry.bytes) {
                EXPECT_EQ(after.at(name).inode, before.at(name).inode) << name;
            }
        }
        EXPECT_TRUE(TempDir::names(dir / "tmp").empty());
    }
}

// A set whose own name ends in ".vol" is no volume of another set: /repair finds its recovery
// data from its index as from its volumes.
TEST_F(RecoveryTest, ASetNamedLikeAVolumeIsRepairedFromAnyOfItsRecoveryFiles)
{
    split(100000, 10000, 20, false, 7, "disk.vol.tvo");
    const std::string block = dir / "set/disk.vol.004";
    const std::string genuine = ReadFile(block);
    const std::vector<std::string> recoveryFiles = recoveryFilesIn(dir / "set");
    ASSERT_GT(recoveryFiles.size(), 1u);
    for (const std::string& selected : recoveryFiles) {
        std::filesystem::remove(block);
        TTalvoSplit repair;
        repair.MessageSink = [&](const TEngineMessage& m) { ADD_FAILURE() << selected << ": " << MessageText(m); };
        repair.SplitFileName = selected;
        repair.Repair();
        EXPECT_TRUE(repair.Repaired) << selected;
        EXPECT_TRUE(SameBytes(ReadFile(block), genuine)) << selected;
    }
}

// Exactly as many slices lost as there are recovery slices, then one more: the first is
// rebuilt, the second refused with nothing written and the shortfall told.
TEST_F(RecoveryTest, AtCapacityRebuildsAndOnePastWritesNothing)
{
    for (int past : { 0, 1 }) {
        SCOPED_TRACE(past ? "one slice past" : "at capacity");
        std::filesystem::remove_all(dir / "set");
        ForceDirs(dir / "set");
        const std::string first = split(199940, 10000, 10);
        const Snapshot pristine = snapshot(dir / "set");
        const par2::TRecoverySet set = recoverySet();
        const int64_t capacity = int64_t(set.recovery.size());
        // A block and a half lost, the rest in single slices of other blocks.
        int64_t lost = slicesOf(set, "orig.004");
        std::filesystem::remove(dir / "set/orig.004");
        for (int64_t block = 10; lost < capacity + past; ++block, ++lost)
            flipByte(dir / ("set/" + std::string("orig.0") + std::to_string(block)), int64_t(set.sliceSize) * 2 + 3);
        const Snapshot before = snapshot(dir / "set");

        unite(first);
        if (!past) {
            EXPECT_TRUE(engine.Completed);
            EXPECT_TRUE(SameBytes(ReadFile(dir / "out/orig.dat"), original));
            std::filesystem::remove(dir / "out/orig.dat");
        } else {
            EXPECT_FALSE(engine.Completed);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::RecoveryShort);
            EXPECT_NE(MessageText(messages[0]).find("holds " + std::to_string(capacity) + " recovery slices where "
                                            + std::to_string(capacity + 1) + " are needed (1 more would be needed)"),
                      std::string::npos) << MessageText(messages[0]);
            EXPECT_NE(MessageText(messages[0]).find("nothing was united"), std::string::npos) << MessageText(messages[0]);
            EXPECT_TRUE(TempDir::names(dir / "out").empty());
        }
        EXPECT_TRUE(TempDir::names(dir / "tmp").empty());
        EXPECT_TRUE(snapshot(dir / "set") == before);

        TTalvoSplit verify;
        verify.MessageSink = [](const TEngineMessage& m) { ADD_FAILURE() << MessageText(m); };
        verify.SplitFileName = first;
        verify.Verify();
        EXPECT_EQ(verify.Repairable, !past);
        ASSERT_EQ(verify.RecoveryReport.size(), 1u);
        EXPECT_NE(verify.RecoveryReport[0].find(past ? "; not repairable: " : "; repairable: "), std::string::npos)
            << verify.RecoveryReport[0];

        TTalvoSplit repair;
        std::vector<TEngineMessage> said;
        repair.MessageSink = [&](const TEngineMessage& m) { said.push_back(m); };
        repair.SplitFileName = first;
        repair.Repair();
        EXPECT_EQ(repair.Repaired, !past);
        if (past) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].id, TEngineMessage::Id::RecoveryShort);
            EXPECT_NE(MessageText(said[0]).find("(1 more would be needed)"), std::string::npos) << MessageText(said[0]);
            EXPECT_TRUE(snapshot(dir / "set") == before);
        } else {
            EXPECT_TRUE(said.empty());
            const Snapshot after = snapshot(dir / "set");
            ASSERT_EQ(namesOf(after), namesOf(pristine));
            for (const auto& [name, entry] : pristine)
                EXPECT_TRUE(SameBytes(after.at(name).bytes, entry.bytes)) << name;
        }
    }
}

// A folder where a lost block belongs cannot take the rebuilt block: unite and repair name it
// and leave the set as it was.
TEST_F(RecoveryTest, AFolderAtALostBlocksNameIsNamedAndNothingIsWritten)
{
    const std::string first = split(199940, 10000, 10);
    std::filesystem::remove(dir / "set/orig.007");
    ForceDirs(dir / "set/orig.007");
    const Snapshot before = snapshot(dir / "set");

    unite(first);
    EXPECT_FALSE(engine.Completed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::BlockNotAFile);
    EXPECT_EQ(messages[0].Argument, dir / "set/orig.007");
    EXPECT_TRUE(TempDir::names(dir / "out").empty());

    TTalvoSplit repair;
    std::vector<TEngineMessage> said;
    repair.MessageSink = [&](const TEngineMessage& m) { said.push_back(m); };
    repair.SplitFileName = first;
    repair.Repair();
    EXPECT_FALSE(repair.Repaired);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, TEngineMessage::Id::BlockNotAFile);
    EXPECT_EQ(said[0].Argument, dir / "set/orig.007");
    EXPECT_TRUE(snapshot(dir / "set") == before);
    EXPECT_TRUE(TempDir::names(dir / "tmp").empty());
}

// Recovery files of an older set of the same name would name blocks of the old set: a new
// split takes them away, and with recovery data of its own leaves only its own.
TEST_F(RecoveryTest, ANewSplitRemovesTheOlderSetsRecoveryFiles)
{
    for (int percent : { 0, 30 }) {
        SCOPED_TRACE(percent);
        std::filesystem::remove_all(dir / "set");
        ForceDirs(dir / "set");
        split(150000, 10000, 50);
        // Not of the set: another name, and a .par2 that is no recovery file of ours.
        WriteFile(dir / "set/orig.tvo.par2", "keep");
        WriteFile(dir / "set/other.par2", "keep");
        const std::vector<std::string> old = recoveryFilesIn(dir / "set");
        ASSERT_GT(old.size(), 4u);

        const std::string first = split(40000, 10000, percent, false, 99);
        std::vector<std::string> expected { "orig.par2" };
        if (percent) {
            TRecoveryPlan plan;
            std::string error;
            ASSERT_TRUE(PlanRecovery({ 10000, 10000, 10000, 10000, 38 }, percent, plan, error)) << error;
            for (const auto& [start, count] : RecoveryVolumes(plan.RecoverySlices))
                expected.push_back(RecoveryVolumeName("orig", start, count, plan.RecoverySlices));
        } else {
            expected.clear();
        }
        expected.push_back("orig.tvo.par2");
        expected.push_back("other.par2");
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> left;
        for (const auto& path : recoveryFilesIn(dir / "set"))
            left.push_back(ExtractFileName(path));
        EXPECT_EQ(left, expected);
        for (const auto& path : old) {
            if (ExtractFileName(path).rfind("orig.vol", 0) == 0 && !FileExists(path)) {
                EXPECT_NE(std::find(removedStale.begin(), removedStale.end(), path), removedStale.end()) << path;
            }
        }
        if (percent) {
            const auto sets = par2::ReadRecoveryFiles(recoveryFilesIn(dir / "set"));
            ASSERT_EQ(sets.size(), 1u);
            std::string error;
            EXPECT_TRUE(par2::CheckRecoverySet(sets[0], error)) << error;
            EXPECT_EQ(sets[0].recoveryIds.size(), 5u);
            // And it works: a lost block of the new set comes back.
            std::filesystem::remove(dir / "set/orig.002");
            unite(first);
            ASSERT_TRUE(engine.Completed) << MessageText(messages.front());
            EXPECT_TRUE(SameBytes(ReadFile(dir / "out/orig.dat"), original));
            std::filesystem::remove(dir / "out/orig.dat");
        }
    }
}

TEST(RecoveryPlan, LimitsOfFilesAndPercent)
{
    TRecoveryPlan plan;
    std::string error;
    EXPECT_TRUE(PlanRecovery(std::vector<int64_t>(32768, 1), 10, plan, error)) << error;
    EXPECT_EQ(plan.InputSlices, 32768);
    EXPECT_FALSE(PlanRecovery(std::vector<int64_t>(32769, 1), 10, plan, error));
    EXPECT_NE(error.find("at most 32768 blocks; this set has 32769"), std::string::npos) << error;

    const std::vector<int64_t> blocks(20, 10000);
    for (const auto& [percent, accepted] : { std::pair { 0, false }, { 1, true }, { 100, true }, { 101, false }, { -1, false } }) {
        error.clear();
        EXPECT_EQ(PlanRecovery(blocks, percent, plan, error), accepted) << percent;
        EXPECT_EQ(error.empty(), accepted) << percent << ": " << error;
    }
    ASSERT_TRUE(PlanRecovery(blocks, 1, plan, error));
    EXPECT_EQ(plan.RecoverySlices, 1);
    // A share that is no whole number of slices is rounded up: 7 blocks of 100 slices at 10 %.
    ASSERT_TRUE(PlanRecovery(std::vector<int64_t>(7, 10000), 10, plan, error));
    EXPECT_EQ(plan.InputSlices, 105);
    EXPECT_EQ(plan.RecoverySlices, 11);
    ASSERT_TRUE(PlanRecovery(blocks, 100, plan, error));
    EXPECT_EQ(plan.RecoverySlices, plan.InputSlices);
    EXPECT_EQ(plan.BlocksMayBeLost, 20);
    ASSERT_TRUE(PlanRecovery(blocks, 10, plan, error));
    EXPECT_EQ(plan.BlocksMayBeLost, 2);
    EXPECT_EQ(TTalvoSplit::RecoveryBlocksFor(20, 10000, 200000, 10), 2);
    // Empty files need no slice; a set of them alone has nothing to protect.
    EXPECT_FALSE(PlanRecovery({ 0, 0 }, 10, plan, error));
}

// Slices are a multiple of 4 bytes, cover every file and stay within the code's slices.
TEST(RecoveryPlan, SlicesFitEveryShapeOfSet)
{
    struct Shape {
        int64_t files;
        int64_t block;
        int64_t last;
    };
    for (const Shape& shape : { Shape { 1, 1, 1 }, { 1, 3, 3 }, { 3, 7, 5 }, { 20, 10000, 9978 }, { 7, 1000003, 17 },
                                { 1000, 4099, 4099 }, { 32768, 5, 1 }, { 2, int64_t(3) << 30, 1 } }) {
        SCOPED_TRACE(testing::Message() << shape.files << " x " << shape.block << ", last " << shape.last);
        std::vector<int64_t> sizes(size_t(shape.files), shape.block);
        sizes.back() = shape.last;
        TRecoveryPlan plan;
        std::string error;
        ASSERT_TRUE(PlanRecovery(sizes, 10, plan, error)) << error;
        EXPECT_EQ(plan.SliceSize % 4, 0u);
        EXPECT_GE(plan.SliceSize, 4u);
        int64_t slices = 0;
        for (int64_t size : sizes)
            slices += par2::SliceCountOf(uint64_t(size), plan.SliceSize);
        EXPECT_EQ(plan.InputSlices, slices);
        EXPECT_LE(plan.InputSlices, 32768);
        EXPECT_EQ(plan.SlicesPerBlock, par2::SliceCountOf(uint64_t(shape.block), plan.SliceSize));
        EXPECT_EQ(plan.BlocksMayBeLost, plan.RecoverySlices / plan.SlicesPerBlock);
    }
}

TEST(RecoveryNames, VolumesAndTheFilesOfASet)
{
    using Volumes = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(RecoveryVolumes(1), (Volumes { { 0, 1 } }));
    EXPECT_EQ(RecoveryVolumes(10), (Volumes { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 7, 3 } }));
    EXPECT_EQ(RecoveryVolumes(15), (Volumes { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 7, 8 } }));
    EXPECT_EQ(RecoveryVolumeName("a", 7, 3, 10), "a.vol07+03.par2");
    EXPECT_EQ(RecoveryVolumeName("a", 0, 1, 9), "a.vol00+01.par2");
    EXPECT_EQ(RecoveryVolumeName("a", 63, 37, 100), "a.vol063+037.par2");

    const std::pair<const char*, bool> names[] = {
        { "orig.par2", true },           { "ORIG.PAR2", true },           { "orig.vol00+01.par2", true },
        { "orig.vol7-9.par2", true },    { "orig.vol063+037.PAR2", true }, { "orig.vol+01.par2", false },
        { "orig.vol01+.par2", false },   { "orig.vol0a+01.par2", false }, { "orig.vol01+02+03.par2", false },
        { "orig.vol.par2", false },      { "orig.vol01+02.par", false },  { "orig.par2.bak", false },
        { "origa.par2", false },         { "orig.tvo.par2", false },      { "orig", false },
        { "orig.par", false },           { "other.vol00+01.par2", false },
    };
    for (const auto& [name, belongs] : names)
        EXPECT_EQ(IsRecoveryFileOf(name, "orig"), belongs) << name;
}

namespace {

// A change to a set's recovery files that no writer makes, and what CheckRecoverySet says.
struct Crafted {
    const char* label;
    std::function<void(std::vector<Packet>&)> change;
    const char* reason;
};

Packet* firstOf(std::vector<Packet>& packets, const std::string& type)
{
    for (Packet& p : packets)
        if (p.type == type)
            return &p;
    return nullptr;
}

// The description of the file named name.
Packet* descriptionOf(std::vector<Packet>& packets, const std::string& name)
{
    for (Packet& p : packets) {
        if (p.type != kFileDesc)
            continue;
        std::string named = p.body.substr(56);
        named.erase(named.find_last_not_of('\0') + 1);
        if (named == name)
            return &p;
    }
    return nullptr;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Renames a file of the set, with the file id that goes with the new name everywhere, so
// that only the name itself is wrong.
void renameFile(std::vector<Packet>& packets, const std::string& from, const std::string& to)
{
    Packet* desc = descriptionOf(packets, from);
    if (!desc)
        return;
    TMd5Digest hash16k;
    std::memcpy(hash16k.data(), desc->body.data() + 32, 16);
    const std::string oldId = desc->body.substr(0, 16);
    const std::string newId = digestBytes(par2::FileIdOf(hash16k, getU64(desc->body, 48), to));
    desc->body.resize(56);
    desc->body += to;
    desc->body.resize((desc->body.size() + 3) / 4 * 4, '\0');
    for (Packet& p : packets)
        replaceAll(p.body, oldId, newId);
}

void setSliceSize(std::vector<Packet>& packets, uint64_t size)
{
    if (Packet* main = firstOf(packets, kMain))
        putU64(main->body, 0, size);
}

const Crafted kCrafted[] = {
    { "slice size 0", [](auto& p) { setSliceSize(p, 0); }, "the slice size 0 is not a positive multiple of 4" },
    { "slice size not a multiple of 4", [](auto& p) { setSliceSize(p, 2002); },
      "the slice size 2002 is not a positive multiple of 4" },
    { "slice size 2^33", [](auto& p) { setSliceSize(p, uint64_t(1) << 33); },
      "the slice size 8589934592 is not a positive multiple of 4" },
    { "more files than the main packet holds ids for",
      [](auto& p) {
          if (Packet* main = firstOf(p, kMain))
              putU32(main->body, 8, uint32_t((main->body.size() - 12) / 16 + 1));
      },
      "lists 21 files in a main packet that has room for 20" },
    { "a file id that does not match the name, size and first 16 KiB",
      [](auto& p) {
          if (Packet* desc = descriptionOf(p, "orig.005"))
              desc->body[40] = static_cast<char>(desc->body[40] ^ 1);
      },
      "the file id of 'orig.005' does not match" },
    { "a name with a slash", [](auto& p) { renameFile(p, "orig.005", "sub/orig.005"); },
      "the name 'sub/orig.005' would not stay in the folder" },
    { "a name of ..", [](auto& p) { renameFile(p, "orig.005", ".."); }, "the name '..' would not stay in the folder" },
    // A description of 56 bytes is whole, with an empty name; one of 52 is cut short.
    { "a description without a name", [](auto& p) { renameFile(p, "orig.005", ""); }, "the name ''" },
    { "a description cut before its name",
      [](auto& p) {
          if (Packet* desc = descriptionOf(p, "orig.005"))
              desc->body.resize(52);
      },
      "holds a file description too short to be one" },
    { "a name that leaves the folder", [](auto& p) { renameFile(p, "orig.005", "../orig.005"); },
      "the name '../orig.005' would not stay in the folder" },
    { "two different main packets",
      [](auto& p) {
          Packet second = *firstOf(p, kMain);
          putU64(second.body, 0, getU64(second.body, 0) + 4);
          p.push_back(second);
      },
      "holds two different main packets for one recovery set" },
    { "slice checksums of one slice too few",
      [](auto& p) {
          for (Packet& ifsc : p)
              if (ifsc.type == kIfsc && ifsc.body.size() > 16 + 20)
                  ifsc.body.resize(ifsc.body.size() - 20);
      },
      "are missing, damaged or of the wrong count" },
    { "slices of 4 bytes: more than 32768 in all",
      [](auto& p) {
          setSliceSize(p, 4);
          std::map<std::string, uint64_t> lengths;
          for (const Packet& desc : p)
              if (desc.type == kFileDesc)
                  lengths[desc.body.substr(0, 16)] = getU64(desc.body, 48);
          for (Packet& ifsc : p)
              if (ifsc.type == kIfsc)
                  ifsc.body.resize(16 + 20 * size_t((lengths.at(ifsc.body.substr(0, 16)) + 3) / 4));
      },
      "it divides its files into more than 32768 slices" },
    { "a main packet 4 bytes longer than its ids",
      [](auto& p) {
          if (Packet* main = firstOf(p, kMain))
              main->body += std::string(4, '\0');
      },
      "holds a main packet of a length no main packet has" },
    { "a recovery slice of another length than the slices",
      [](auto& p) {
          if (Packet* slice = firstOf(p, kRecvSlic))
              slice->body.resize(slice->body.size() - 4);
      },
      "a recovery slice holds 1996 bytes where the slices hold 2000" },
};

} // namespace

// Recovery files whose packets are sound but say what no set can be: CheckRecoverySet says
// why, and a unite refuses the set whole, with one message and nothing written, rather than
// rebuild from them or ignore them.
TEST_F(RecoveryTest, CraftedRecoveryFilesAreRefusedWithTheirReason)
{
    for (const Crafted& crafted : kCrafted) {
        SCOPED_TRACE(crafted.label);
        std::filesystem::remove_all(dir / "set");
        ForceDirs(dir / "set");
        const std::string first = split(199940, 10000, 10);
        ASSERT_EQ(recoverySet().sliceSize, 2000u);
        for (const std::string& path : recoveryFilesIn(dir / "set")) {
            auto packets = packetsOf(ReadFile(path));
            crafted.change(packets);
            WriteFile(path, fileOf(packets));
        }
        const auto sets = par2::ReadRecoveryFiles(recoveryFilesIn(dir / "set"));
        ASSERT_EQ(sets.size(), 1u);
        std::string error;
        EXPECT_FALSE(par2::CheckRecoverySet(sets[0], error));
        EXPECT_NE(error.find(crafted.reason), std::string::npos) << error;

        const Snapshot before = snapshot(dir / "set");
        unite(first);
        EXPECT_FALSE(engine.Completed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, TEngineMessage::Id::RecoveryUnusable);
        EXPECT_NE(MessageText(messages[0]).find(crafted.reason), std::string::npos) << MessageText(messages[0]);
        EXPECT_TRUE(TempDir::names(dir / "out").empty());
        EXPECT_TRUE(TempDir::names(dir / "tmp").empty());
        EXPECT_TRUE(snapshot(dir / "set") == before);
    }
}

// More input slices than the code has constants for: at the limit and one past.
TEST(RecoveryFormat, SetsOfMoreThan32768SlicesAreRefused)
{
    TempDir dir;
    for (const int64_t slices : { int64_t(32768), int64_t(32769) }) {
        par2::TFileEntry file;
        file.name = "big.001";
        file.length = uint64_t(slices) * 4 - 1;
        file.id = par2::FileIdOf(file.hash16k, file.length, file.name);
        file.slices.resize(size_t(slices));
        const std::string main = par2::MainBody(4, { file.id });
        const TMd5Digest setId = TMd5::Of(main.data(), main.size());
        WriteFile(dir / "big.par2", par2::Packet(setId, par2::TPacketType::Main, main)
                                        + par2::Packet(setId, par2::TPacketType::FileDesc, par2::FileDescBody(file))
                                        + par2::Packet(setId, par2::TPacketType::Ifsc, par2::IfscBody(file)));
        const auto sets = par2::ReadRecoveryFiles({ dir / "big.par2" });
        ASSERT_EQ(sets.size(), 1u);
        std::string error;
        EXPECT_EQ(par2::CheckRecoverySet(sets[0], error), slices == 32768) << error;
        if (slices > 32768) {
            EXPECT_NE(error.find("more than 32768 slices"), std::string::npos) << error;
        }
    }
}

// What a crafted recovery file may ask for is bounded by what a set can need: files described
// (32,768 at most), recovery slices of one exponent (the first is kept, whatever follows),
// and sets held in memory while reading (each counts against the reader's budget).
TEST(RecoveryFormat, CraftedFilesAreBoundedByWhatASetNeeds)
{
    for (const int64_t files : { int64_t(32768), int64_t(32769) }) {
        par2::TRecoverySet set;
        set.hasMain = true;
        set.sliceSize = 4;
        for (int64_t i = 0; i < files; ++i) {
            par2::TFileEntry file;
            file.name = "z" + std::to_string(i);
            file.id = par2::FileIdOf(file.hash16k, 0, file.name);
            file.described = file.hasSlices = true;
            set.recoveryIds.push_back(file.id);
            set.files[file.id] = file;
        }
        std::sort(set.recoveryIds.begin(), set.recoveryIds.end());
        std::string error;
        EXPECT_EQ(par2::CheckRecoverySet(set, error), files == 32768) << error;
        if (files > 32768) {
            EXPECT_EQ(error, "it describes more than 32768 files, more than any set has");
        }
    }

    TMd5Digest setId;
    setId.fill(0x33);
    std::string sound;
    for (uint32_t i = 0; i < 100000; ++i) {
        std::string body(4, '\0');
        for (int b = 0; b < 4; ++b)
            body[size_t(b)] = static_cast<char>((i % 7) >> (8 * b));
        sound += par2::Packet(setId, par2::TPacketType::RecvSlic, body + std::string(4, '\0'));
    }
    const auto sets = par2::ParseRecoveryFile(sound, "x.par2");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].recovery.size(), 7u);

    auto manySets = [](int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            TMd5Digest id;
            id.fill(0);
            std::memcpy(id.data(), &i, sizeof i);
            bytes += par2::Packet(id, par2::TPacketType::RecvSlic, std::string(8, '\0'));
        }
        return bytes;
    };
    EXPECT_EQ(par2::ParseRecoveryFile(manySets(1000), "x.par2").size(), 1000u);
    EXPECT_THROW(par2::ParseRecoveryFile(manySets(70000), "x.par2"), EFileError);
}

// Recovery slices whose bytes were changed and their packets' MD5s made again pass every packet
// check: the rebuilt block is then held against the MD5 the recovery data records for it, and
// a repair that does not match writes nothing.
TEST_F(RecoveryTest, ARebuiltBlockIsHeldToItsRecordedMd5)
{
    const std::string first = split(40000, 10000, 50);
    std::filesystem::remove(dir / "set/orig.002");
    for (const std::string& path : recoveryFilesIn(dir / "set")) {
        std::string bytes = ReadFile(path);
        for (size_t at = bytes.find("PAR2\0PKT"); at != std::string::npos; at = bytes.find(std::string("PAR2\0PKT", 8), at + 8)) {
            uint64_t length = 0;
            std::memcpy(&length, bytes.data() + at + 8, 8);
            if (bytes.compare(at + 48, 16, std::string("PAR 2.0\0RecvSlic", 16)) != 0)
                continue;
            bytes[at + 64 + 4 + 10] ^= 0x01;
            const TMd5Digest md5 = TMd5::Of(bytes.data() + at + 32, size_t(length - 32));
            std::memcpy(bytes.data() + at + 16, md5.data(), 16);
        }
        WriteFile(path, bytes);
    }
    TTalvoSplit repair;
    repair.MessageSink = [this](const TEngineMessage& m) { messages.push_back(m); };
    repair.SplitFileName = first;
    repair.Repair();
    EXPECT_FALSE(repair.Repaired);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(MessageText(messages[0]).find("does not match the checksum the recovery data records"), std::string::npos)
        << MessageText(messages[0]);
    EXPECT_FALSE(EntryExists(dir / "set/orig.002"));
}

// Slices of up to 4 GiB, and packets other than recovery slices of up to 64 MiB: at each limit
// and one past it. A larger packet is damage and skipped; the ones here are main packets of
// zeros, which no set can hold, so a set that took one has a fault. Their bytes are sparse and
// their MD5s were worked out once (hashing 64 MiB here would take longer than all the rest).
TEST(RecoveryFormat, SliceSizesAndPacketsAtTheirLimits)
{
    TempDir dir;
    TMd5Digest setId;
    setId.fill(0x5A);
    struct Case { const char* label; uint64_t sliceSize, zeros; const char* md5; bool sound; };
    const Case cases[] = {
        { "slices of 4 GiB", par2::kMaxSliceSize, 0, nullptr, true },
        { "slices of 4 GiB and 4 bytes", par2::kMaxSliceSize + 4, 0, nullptr, false },
        { "a packet of 64 MiB", 4, uint64_t(par2::kMaxSmallPacket), "738bfe7219da0e616a37ab682e544722", false },
        { "a packet of 64 MiB and 4 bytes", 4, uint64_t(par2::kMaxSmallPacket) + 4, "6bc04678028bfd3cb33bd39beebda8e1",
          true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One file of one slice.
        par2::TFileEntry file;
        file.name = "big.001";
        file.length = 1;
        file.id = par2::FileIdOf(file.hash16k, file.length, file.name);
        file.slices.resize(1);
        std::string text = par2::Packet(setId, par2::TPacketType::Main, par2::MainBody(c.sliceSize, { file.id }))
            + par2::Packet(setId, par2::TPacketType::FileDesc, par2::FileDescBody(file))
            + par2::Packet(setId, par2::TPacketType::Ifsc, par2::IfscBody(file));
        const std::string path = dir / "big.par2";
        if (c.zeros) {
            std::string head = par2::Packet(setId, par2::TPacketType::Main, {});
            const uint64_t length = uint64_t(par2::kHeaderSize) + c.zeros;
            for (int i = 0; i < 8; ++i)
                head[size_t(8 + i)] = static_cast<char>(length >> (8 * i));
            for (int i = 0; i < 16; ++i)
                head[size_t(16 + i)] = static_cast<char>(std::stoi(std::string(c.md5 + 2 * i, 2), nullptr, 16));
            text += head;
        }
        WriteFile(path, text);
        ASSERT_EQ(::truncate(path.c_str(), off_t(text.size() + c.zeros)), 0);
        const auto sets = par2::ReadRecoveryFiles({ path });
        ASSERT_EQ(sets.size(), 1u);
        std::string error;
        EXPECT_EQ(par2::CheckRecoverySet(sets[0], error), c.sound) << error;
    }
}

// A packet whose checksum fails is damage: it is skipped, and the same packet in another file
// of the set stands in for it. A damaged recovery slice is not counted.
TEST_F(RecoveryTest, PacketsWithABadChecksumAreSkipped)
{
    const std::string first = split(199940, 10000, 10);
    const std::string index = dir / "set/orig.par2";
    const std::string volume = dir / "set/orig.vol03+04.par2";
    // A byte in the middle of the index's first file description, and in the first recovery
    // slice of a volume (they come ahead of the volume's copies of the other packets).
    auto packets = packetsOf(ReadFile(index));
    size_t at = 0;
    for (const Packet& p : packets) {
        if (p.type == kFileDesc)
            break;
        at += 64 + p.body.size();
    }
    flipByte(index, int64_t(at) + 64 + 20);
    ASSERT_EQ(packetsOf(ReadFile(volume))[0].type, kRecvSlic);
    flipByte(volume, 64 + 4 + 100);

    const auto alone = par2::ReadRecoveryFiles({ index });
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(alone[0].error.empty()) << alone[0].error;
    std::string error;
    EXPECT_FALSE(par2::CheckRecoverySet(alone[0], error));
    EXPECT_NE(error.find("is missing or damaged"), std::string::npos) << error;

    const auto sets = par2::ReadRecoveryFiles(recoveryFilesIn(dir / "set"));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(par2::CheckRecoverySet(sets[0], error)) << error;
    EXPECT_EQ(sets[0].recovery.size(), 9u);

    std::filesystem::remove(dir / "set/orig.012");
    unite(first);
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/orig.dat"), original));
}

namespace {

// Recovery slices of the given exponents for files that are one slice each, in the order
// of the set: the sum of each input slice times its constant to the exponent.
std::string recoverySlices(const par2::TRecoverySet& set, const std::string& folder, const std::vector<uint32_t>& exponents)
{
    std::vector<Packet> packets;
    for (uint32_t e : exponents) {
        std::string data(set.sliceSize, '\0');
        for (size_t i = 0; i < set.recoveryIds.size(); ++i) {
            std::string input = ReadFile(AddBackslash(folder) + set.files.at(set.recoveryIds[i]).name);
            input.resize(set.sliceSize, '\0');
            gf16::MulAdd(gf16::Coefficient(uint32_t(i), e), input.data(), data.data(), data.size());
        }
        std::string body(4, '\0');
        putU32(body, 0, e);
        packets.push_back({ digestBytes(set.id), kRecvSlic, body + data });
    }
    return fileOf(packets);
}

} // namespace

// Two lost slices whose constants, to the exponents of the first two recovery slices, give
// the same column twice: 2^1 and 2^4 to the power 0 and 21845 (2^(3 * 21845) = 1). The
// rebuild must take another choice of recovery slices; when every choice is singular, it
// says so and writes nothing.
TEST_F(RecoveryTest, ASingularChoiceOfRecoverySlicesGivesWayToAnother)
{
    for (const auto& [third, solvable] : { std::pair { 21846u, true }, { 43690u, false } }) {
        SCOPED_TRACE(third);
        std::filesystem::remove_all(dir / "set");
        ForceDirs(dir / "set");
        std::vector<std::string> inputs;
        for (int k = 1; k <= 3; ++k) {
            inputs.push_back(dir / ("set/s.00" + std::to_string(k)));
            WriteFile(inputs.back(), PatternBytes(64 - k, uint32_t(k)));
        }
        const TRecoveryPlan plan { 64, 3, 1, 1, 0 };
        {
            // The index; the writer's own recovery slice is not wanted.
            TFile index = TFile::CreateTemporaryFor(dir / "set/s.par2");
            TFile unused = TFile::CreateTemporaryFor(dir / "set/s.unused.par2");
            WriteRecoveryFiles(inputs, plan, "test", { &index, &unused }, nullptr);
            PutInPlace(index, dir / "set/s.par2", false);
        }
        par2::TRecoverySet set;
        bool found = false;
        std::string error;
        ASSERT_TRUE(FindRecoverySet(dir / "set/", "s", "s.001", set, found, error)) << error;
        ASSERT_TRUE(found) << testing::PrintToString(dir.names()) << testing::PrintToString(TempDir::names(dir / "set"));
        ASSERT_EQ(set.recoveryIds.size(), 3u);
        WriteFile(dir / "set/s.vol.par2", recoverySlices(set, dir / "set", { 0, 21845, third }));
        const Snapshot pristine = snapshot(dir / "set");
        // The first and the third input slice lost.
        std::filesystem::remove(dir / ("set/" + set.files.at(set.recoveryIds[0]).name));
        std::filesystem::remove(dir / ("set/" + set.files.at(set.recoveryIds[2]).name));
        const Snapshot before = snapshot(dir / "set");

        engine.SplitFileName = dir / "set/s.001";
        engine.Repair();
        EXPECT_EQ(engine.Repaired, solvable);
        if (solvable) {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(snapshot(dir / "set").size() == pristine.size());
            for (const auto& [name, entry] : pristine)
                EXPECT_TRUE(SameBytes(ReadFile(dir / ("set/" + name)), entry.bytes)) << name;
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(MessageText(messages[0]).find("every choice of recovery slices tried gives equations with no single solution"),
                      std::string::npos) << MessageText(messages[0]);
            EXPECT_TRUE(snapshot(dir / "set") == before);
        }
    }
}

// The index file is read too: with volumes that hold nothing but their recovery slices (as
// another program may write them), the index alone tells what they protect.
TEST_F(RecoveryTest, TheIndexDescribesTheSetForVolumesOfSlicesAlone)
{
    const std::string first = split(199940, 10000, 10);
    for (const std::string& path : recoveryFilesIn(dir / "set")) {
        if (ExtractFileName(path) == "orig.par2")
            continue;
        std::vector<Packet> slices;
        for (const Packet& p : packetsOf(ReadFile(path)))
            if (p.type == kRecvSlic)
                slices.push_back(p);
        WriteFile(path, fileOf(slices));
    }
    std::vector<std::string> found;
    for (const auto& path : RecoveryFilesBeside(dir / "set/", "orig"))
        found.push_back(ExtractFileName(path));
    EXPECT_EQ(found, (std::vector<std::string> { "orig.par2", "orig.vol00+01.par2", "orig.vol01+02.par2",
                                                 "orig.vol03+04.par2", "orig.vol07+03.par2" }));
    std::filesystem::remove(dir / "set/orig.tvo");
    unite(first);
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(messages.empty()) << MessageText(messages.front());
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/orig.dat"), original));
}

// Recovery files protect a set whose blocks stand together: blocks sent elsewhere by the
// next-disk handler leave the split done but without recovery data, and say so; a split
// stopped while its recovery data is made leaves none of it behind.
TEST_F(RecoveryTest, RecoveryDataOnlyForASetThatStandsTogether)
{
    ForceDirs(dir / "other");
    TTalvoSplit s;
    prepareSplit(s, 50000);
    s.OnNeedDisk = [&](TTalvoSplit&, int32_t disk, int32_t, std::string& path, bool& cont) {
        if (disk == 3)
            path = dir / ("other/" + ExtractFileName(path));
        cont = true;
    };
    s.MessageSink = [this](const TEngineMessage& m) { messages.push_back(m); };
    s.Split();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, TEngineMessage::Id::RecoveryNotWritten);
    EXPECT_NE(MessageText(messages[0]).find("its blocks are not all in one folder"), std::string::npos) << MessageText(messages[0]);
    EXPECT_EQ(s.RecoveryBlocksMayBeLost, -1);
    EXPECT_TRUE(recoveryFilesIn(dir / "set").empty());
    EXPECT_TRUE(recoveryFilesIn(dir / "other").empty());

    std::filesystem::remove_all(dir / "set");
    ForceDirs(dir / "set");
    messages.clear();
    bool making = false;
    s.OnNeedDisk = [&](TTalvoSplit& sender, int32_t, int32_t, std::string&, bool& cont) {
        making = making || sender.NeedDiskRequest == TDiskRequest::RecoveryFile;
        cont = true;
    };
    s.OnProgress = [&](TTalvoSplit& sender, uint16_t) { sender.Stop = sender.Stop || making; };
    s.Split();
    EXPECT_TRUE(making);
    EXPECT_TRUE(messages.empty()) << MessageText(messages.front());
    for (const std::string& name : TempDir::names(dir / "set"))
        EXPECT_NE(ExtractFileExt(name), ".par2") << name;
    for (const std::string& name : TempDir::names(dir / "set"))
        EXPECT_NE(name[0], '.') << name;
}

// A unite to a descriptor has no target folder: the rebuilt blocks stand in the system's
// temporary folder while it runs, and are gone with their folder when it ends.
TEST_F(RecoveryTest, UniteToADescriptorRebuildsInTheTemporaryFolder)
{
    const std::string first = split(199940, 10000, 10);
    std::filesystem::remove(dir / "set/orig.tvo");
    std::filesystem::remove(dir / "set/orig.008");
    const Snapshot before = snapshot(dir / "set");
    const int fd = ::open((dir / "stream.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    bool usedTemporary = false;
    engine.OnProgress = [&](TTalvoSplit&, uint16_t) { usedTemporary = usedTemporary || !TempDir::names(dir / "tmp").empty(); };
    engine.TargetDescriptor = fd;
    engine.SplitFileName = first;
    engine.Unite();
    ::close(fd);
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(messages.empty()) << MessageText(messages.front());
    EXPECT_TRUE(SameBytes(ReadFile(dir / "stream.out"), original));
    EXPECT_EQ(engine.RecoveryReport.size(), 2u);
    EXPECT_TRUE(usedTemporary);
    EXPECT_TRUE(TempDir::names(dir / "tmp").empty());
    EXPECT_TRUE(TempDir::names(dir / "out").empty());
    EXPECT_TRUE(snapshot(dir / "set") == before);
}

// Where temporary files have names (Windows, FAT and other file systems), recovery files and
// rebuilt blocks not put in place are removed however the work ends: declined, stopped between
// two files or while computing, refused.
TEST_F(RecoveryTest, NamedTemporaryFilesGoWhenTheWorkIsGivenUp)
{
    struct Named {
        Named() { NameTemporaryFilesForTesting(true); }
        ~Named() { NameTemporaryFilesForTesting(false); }
    } named;
    const auto hidden = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const std::string& name : TempDir::names(folder))
            if (name[0] == '.')
                names.push_back(name);
        return names;
    };
    enum class End { Declined, StoppedAtTheNextFile, StoppedComputing };
    for (End end : { End::Declined, End::StoppedAtTheNextFile, End::StoppedComputing }) {
        SCOPED_TRACE(int(end));
        std::filesystem::remove_all(dir / "set");
        ForceDirs(dir / "set");
        TTalvoSplit s;
        prepareSplit(s, 200000);
        int recoveryFiles = 0;
        s.OnNeedDisk = [&](TTalvoSplit& sender, int32_t, int32_t, std::string&, bool& cont) {
            cont = true;
            if (sender.NeedDiskRequest != TDiskRequest::RecoveryFile || ++recoveryFiles < 3)
                return;
            if (end == End::Declined)
                cont = false;
            else if (end == End::StoppedAtTheNextFile)
                sender.Stop = true;
        };
        s.OnProgress = [&](TTalvoSplit& sender, uint16_t) {
            sender.Stop = sender.Stop || (end == End::StoppedComputing && recoveryFiles > 0);
        };
        s.MessageSink = [](const TEngineMessage&) {};
        s.Split();
        EXPECT_GE(recoveryFiles, end == End::StoppedComputing ? 1 : 3);
        EXPECT_TRUE(hidden(dir / "set").empty()) << hidden(dir / "set").front();
        EXPECT_TRUE(recoveryFilesIn(dir / "set").empty());
    }

    // A repair stopped while it computes, and one refused for want of recovery data.
    std::filesystem::remove_all(dir / "set");
    ForceDirs(dir / "set");
    const std::string first = split(200000, 10000, 10);
    std::filesystem::remove(dir / "set/orig.003");
    std::filesystem::remove(dir / "set/orig.009");
    TTalvoSplit stopped;
    stopped.MessageSink = [](const TEngineMessage&) {};
    stopped.OnProgress = [](TTalvoSplit& sender, uint16_t) { sender.Stop = true; };
    stopped.SplitFileName = first;
    stopped.Repair();
    EXPECT_FALSE(stopped.Repaired);
    EXPECT_TRUE(hidden(dir / "set").empty()) << hidden(dir / "set").front();
    std::filesystem::remove(dir / "set/orig.011");
    TTalvoSplit refused;
    refused.MessageSink = [](const TEngineMessage&) {};
    refused.SplitFileName = first;
    refused.Repair();
    EXPECT_FALSE(refused.Repaired);
    EXPECT_TRUE(hidden(dir / "set").empty()) << hidden(dir / "set").front();
}
