// What recovery files record of their files, against MD5 taken file by file (files of
// many lengths hashed together), and which recovery set is taken for a set of files.
#include "Checksum.h"
#include "Gf16.h"
#include "Md5.h"
#include "Md5Lanes.h"
#include "Par2Format.h"
#include "Recovery.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Writes the recovery files "stem.par2" and its volumes for inputs as plan says.
void writeRecovery(const std::string& stem, const std::vector<std::string>& inputs, const TRecoveryPlan& plan,
                   int64_t memory = 0)
{
    std::vector<std::string> paths { stem + ".par2" };
    for (const auto& [first, count] : RecoveryVolumes(plan.RecoverySlices))
        paths.push_back(RecoveryVolumeName(stem, first, count, plan.RecoverySlices));
    std::vector<TFile> files;
    std::vector<TFile*> outputs;
    for (const auto& path : paths)
        files.push_back(TFile::CreateTemporaryFor(path));
    for (auto& file : files)
        outputs.push_back(&file);
    WriteRecoveryFiles(inputs, plan, "test", outputs, {}, memory);
    for (size_t i = 0; i < files.size(); ++i)
        PutInPlace(files[i], paths[i], false);
}

// The same with slices of sliceSize and two recovery slices.
void writeRecovery(const std::string& stem, const std::vector<std::string>& inputs, uint64_t sliceSize)
{
    TRecoveryPlan plan;
    plan.SliceSize = sliceSize;
    for (const auto& input : inputs)
        plan.InputSlices += par2::SliceCountOf(uint64_t(ReadFile(input).size()), sliceSize);
    plan.RecoverySlices = 2;
    writeRecovery(stem, inputs, plan);
}

} // namespace

TEST(RecoveryChecksums, FilesOfEveryLengthInOneBatchMatchTheirMd5)
{
    // At and around the 16 KiB head, the 64-byte block and the hashing step (256 KiB after
    // the head), and lengths whose tails need one or two padding blocks; then files that end
    // within one step at different blocks while a longer one goes on.
    const std::vector<std::vector<int64_t>> tables = {
        { 1, 55, 56, 63, 64, 65, 16383, 16384, 16385, 100000, 100060, 16384 + 262144, 16384 + 262144 + 60,
          16384 + 262144 + 64, 600000, 600060 },
        { 100000, 100060, 200000, 600000 },
    };
    for (const auto& lengths : tables) {
        SCOPED_TRACE(lengths.size());
        TempDir dir;
        std::vector<std::string> inputs;
        std::vector<int64_t> sizes;
        uint32_t seed = 1;
        for (int64_t length : lengths) {
            const std::string path = dir / ("f" + std::to_string(length));
            WriteFile(path, PatternBytes(length, seed++));
            inputs.push_back(path);
            sizes.push_back(length);
        }
        TRecoveryPlan plan;
        std::string error;
        ASSERT_TRUE(PlanRecovery(sizes, 10, plan, error)) << error;
        // More files than one batch when the kernel is narrow, fewer when it is wide: both ways
        // lanes sit idle or run on.
        ASSERT_GT(md5lanes::Batch(), 0u);
        writeRecovery(dir / "f", inputs, plan);

        const auto sets = par2::ReadRecoveryFiles({ dir / "f.par2" });
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_TRUE(par2::CheckRecoverySet(sets[0], error)) << error;
        std::map<std::string, const par2::TFileEntry*> byName;
        for (const auto& [id, entry] : sets[0].files)
            byName[entry.name] = &entry;
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(inputs[i]);
            const std::string bytes = ReadFile(inputs[i]);
            const par2::TFileEntry* entry = byName["f" + std::to_string(lengths[i])];
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->length, uint64_t(bytes.size()));
            EXPECT_EQ(entry->hash, TMd5::Of(bytes.data(), bytes.size()));
            EXPECT_EQ(entry->hash16k, TMd5::Of(bytes.data(), std::min<size_t>(bytes.size(), 16384)));
            for (size_t j = 0; j < entry->slices.size(); ++j) {
                std::string slice = bytes.substr(j * plan.SliceSize, plan.SliceSize);
                slice.resize(plan.SliceSize, '\0');
                EXPECT_EQ(entry->slices[j].md5, TMd5::Of(slice.data(), slice.size())) << "slice " << j;
            }
        }
    }
}

// Recovery data made with little memory (stretches of 128 bytes, so slices of 4,004 bytes end
// within MD5 blocks, and the recovery slices in two passes) is the same as with plenty, and
// both are what the code says: the checksums of every file and slice, and each recovery slice
// the sum of the input slices, in the order of the files' ids, times their constants.
TEST(RecoveryChecksums, RecoveryDataInSmallStretchesAndPassesIsWhatTheCodeSays)
{
    TempDir dir;
    // 4031 ends where its MD5 has 63 bytes waiting after the first slice's 36, 4032 where it has 64.
    const std::vector<int64_t> lengths { 100000, 100061, 16385, 37, 0, 70000, 4031, 4032 };
    std::vector<std::string> inputs;
    std::map<std::string, std::string> contents;
    TRecoveryPlan plan;
    plan.SliceSize = 4004;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        contents[name] = PatternBytes(lengths[i], uint32_t(i + 7));
        WriteFile(dir / name, contents[name]);
        inputs.push_back(dir / name);
        plan.InputSlices += par2::SliceCountOf(uint64_t(lengths[i]), plan.SliceSize);
    }
    plan.RecoverySlices = 7;
    auto filesOf = [&](const std::string& stem) {
        std::map<std::string, std::string> files;
        for (const auto& path : RecoveryFilesBeside(dir.path().string(), stem))
            files[ExtractFileName(path).substr(stem.size())] = ReadFile(path);
        return files;
    };
    writeRecovery(dir / "small", inputs, plan, 16384);
    writeRecovery(dir / "large", inputs, plan);
    EXPECT_EQ(filesOf("small").size(), 4u);
    EXPECT_TRUE(filesOf("small") == filesOf("large"));

    const auto sets = par2::ReadRecoveryFiles(RecoveryFilesBeside(dir.path().string(), "large"));
    ASSERT_EQ(sets.size(), 1u);
    std::string error;
    ASSERT_TRUE(par2::CheckRecoverySet(sets[0], error)) << error;
    ASSERT_EQ(sets[0].recovery.size(), 7u);
    std::vector<std::string> slices;   // in the order of the set, padded with zeros
    for (const TMd5Digest& id : sets[0].recoveryIds) {
        const par2::TFileEntry& entry = sets[0].files.at(id);
        const std::string& bytes = contents.at(entry.name);
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.hash, TMd5::Of(bytes.data(), bytes.size()));
        EXPECT_EQ(entry.hash16k, TMd5::Of(bytes.data(), std::min<size_t>(bytes.size(), 16384)));
        ASSERT_EQ(int64_t(entry.slices.size()), par2::SliceCountOf(bytes.size(), plan.SliceSize));
        for (size_t j = 0; j < entry.slices.size(); ++j) {
            std::string slice = bytes.substr(j * plan.SliceSize, plan.SliceSize);
            slice.resize(plan.SliceSize, '\0');
            EXPECT_EQ(entry.slices[j].md5, TMd5::Of(slice.data(), slice.size())) << "slice " << j;
            EXPECT_EQ(entry.slices[j].crc, Crc32Update(0, slice.data(), slice.size())) << "slice " << j;
            slices.push_back(slice);
        }
    }
    ASSERT_EQ(int64_t(slices.size()), plan.InputSlices);
    auto word = [](const std::string& bytes, size_t w) {
        return uint16_t(uint8_t(bytes[2 * w]) | uint8_t(bytes[2 * w + 1]) << 8);
    };
    for (const par2::TRecoverySlice& recovery : sets[0].recovery) {
        SCOPED_TRACE(recovery.exponent);
        const std::string file = ReadFile(recovery.path);
        ASSERT_EQ(recovery.dataLength, int64_t(plan.SliceSize));
        const std::string data = file.substr(size_t(recovery.dataOffset), plan.SliceSize);
        size_t wrong = 0;
        for (size_t w = 0; w < plan.SliceSize / 2; ++w) {
            uint16_t sum = 0;
            for (size_t i = 0; i < slices.size(); ++i)
                sum ^= gf16::Mul(gf16::Coefficient(uint32_t(i), recovery.exponent), word(slices[i], w));
            wrong += sum != word(data, w);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// A file whose head changes after its id was taken from it gives an error, not recovery data
// that describes two different files.
TEST(RecoveryChecksums, AFileChangedWhileItsRecoveryDataIsMadeIsAnError)
{
    TempDir dir;
    std::vector<std::string> inputs;
    TRecoveryPlan plan;
    plan.SliceSize = 4004;
    for (int i = 0; i < 3; ++i) {
        inputs.push_back(dir / ("f" + std::to_string(i)));
        WriteFile(inputs.back(), PatternBytes(40000, uint32_t(i + 1)));
        plan.InputSlices += par2::SliceCountOf(40000, plan.SliceSize);
    }
    plan.RecoverySlices = 2;
    std::vector<std::string> paths { dir / "f.par2" };
    for (const auto& [first, count] : RecoveryVolumes(plan.RecoverySlices))
        paths.push_back(RecoveryVolumeName(dir / "f", first, count, plan.RecoverySlices));
    std::vector<TFile> files;
    std::vector<TFile*> outputs;
    for (const auto& path : paths)
        files.push_back(TFile::CreateTemporaryFor(path));
    for (auto& file : files)
        outputs.push_back(&file);
    // With 16 KiB of memory the heads are read again in stretches of some hundred bytes, long
    // after the first report.
    bool changed = false;
    const TRecoveryProgress progress = [&](int64_t, int64_t) {
        if (!changed)
            for (const auto& input : inputs) {
                std::string bytes = ReadFile(input);
                bytes[16000] = char(~bytes[16000]);
                WriteFile(input, bytes);
            }
        changed = true;
        return true;
    };
    try {
        WriteRecoveryFiles(inputs, plan, "test", outputs, progress, 16384);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
        EXPECT_NE(std::string(error.what()).find("changed while its recovery data was made"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(changed);
}

TEST(RecoveryChecksums, OfTwoRecoverySetsForTheSameNamesTheOneTheFilesMatchIsTaken)
{
    for (const bool oldFirst : { false, true }) {
        SCOPED_TRACE(oldFirst);
        TempDir dir;
        const std::vector<std::string> pieces { dir / "data.bin.001", dir / "data.bin.002" };
        // Recovery data of older contents under the same names, and of what is there now.
        auto write = [&](uint32_t seed, const std::string& stem) {
            WriteFile(pieces[0], PatternBytes(40000, seed));
            WriteFile(pieces[1], PatternBytes(30000, seed + 1));
            writeRecovery(dir / stem, pieces, 4000);
        };
        write(oldFirst ? 1 : 3, "data.bin.old");
        write(oldFirst ? 3 : 1, "data.bin");
        par2::TRecoverySet set;
        bool found = false;
        std::string error;
        ASSERT_TRUE(FindRecoverySet(dir.path().string(), "data.bin", "data.bin.001", set, found, error)) << error;
        ASSERT_TRUE(found);
        const std::string now = ReadFile(pieces[0]);
        bool matches = false;
        for (const auto& [id, file] : set.files)
            matches = matches || (file.name == "data.bin.001" && file.hash == TMd5::Of(now.data(), now.size()));
        EXPECT_TRUE(matches);
    }
    // Two sets the files match equally (slices of other sizes): neither is guessed.
    TempDir dir;
    const std::vector<std::string> pieces { dir / "data.bin.001", dir / "data.bin.002" };
    WriteFile(pieces[0], PatternBytes(40000, 5));
    WriteFile(pieces[1], PatternBytes(30000, 6));
    writeRecovery(dir / "data.bin", pieces, 4000);
    writeRecovery(dir / "data.bin.b", pieces, 8000);
    par2::TRecoverySet set;
    bool found = false;
    std::string error;
    EXPECT_FALSE(FindRecoverySet(dir.path().string(), "data.bin", "data.bin.001", set, found, error));
    EXPECT_TRUE(found);
    EXPECT_NE(error.find("more than one recovery set"), std::string::npos) << error;
}
