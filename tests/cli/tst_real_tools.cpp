// Our sets checked against the system's own split, cat and cmp rather than our own code.
#include "Engine.h"
#include "RunProgram.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct Sizes {
    int64_t size;
    int64_t block;
};

const Sizes kSizes[] = { { 0, 300 }, { 1, 1000 }, { 900, 300 }, { 1000, 300 }, { 100000, 4096 }, { 70000, 65536 } };

class RealTools : public testing::Test {
protected:
    std::string source(int64_t size)
    {
        const std::string path = dir / "orig.dat";
        WriteFile(path, PatternBytes(size, static_cast<uint32_t>(size)));
        return path;
    }
    // The blocks of a raw set in their order.
    std::vector<std::string> rawBlocks(SetKind kind, const std::string& folder, int64_t count)
    {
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
            TempDir ours, theirs;
            const std::string src = source(s.size);
            MakeSet(kind, src, ours.path().string(), s.block);
            ASSERT_EQ(runTool({ "split", "-b", std::to_string(s.block), "-a", "4", "-d", src, theirs / "x." }, scratch).status, 0);
            const auto pieces = theirs.names();
            const auto blocks = rawBlocks(kind, ours.path().string(), static_cast<int64_t>(pieces.size()));
            EXPECT_EQ(ours.names().size() - (kind == SetKind::WinSplit ? 1 : 0), pieces.size()) << s.size << "/" << s.block;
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
            WriteFile(dir / "stub", PatternBytes(1234));
            const std::string first = MakeSet(kind, src, blocks.path().string(), s.block, "round trip", dir / "stub");
            if (kind == SetKind::SelfUniting) {
                TTalvoSplit engine;
                engine.StubSize = 1234;
                engine.SplitFileName = first;
                engine.FileName = united / "orig.dat";
                engine.Unite();
            } else {
                const RunResult r = runTalvosplit({ "/unite", first, united.path().string() }, scratch);
                ASSERT_EQ(r.status, 0) << r.err;
            }
            EXPECT_TRUE(same(src, united / "orig.dat"));

            if (kind == SetKind::WinSplit) {
                std::vector<std::string> cat { "cat", "/dev/null" };
                for (const auto& name : rawBlocks(kind, blocks.path().string(), BlocksRaw(s.size, s.block)))
                    cat.push_back(name);
                ASSERT_EQ(runTool(cat, scratch, dir / "cat.out").status, 0);
                EXPECT_TRUE(same(dir / "cat.out", united / "orig.dat"));
            }
        }
    }
}
