// Feeds arbitrary bytes to the readers of outside input: the first-block header (at offset 0
// and behind a small stub size), the information file, the checksum files and recovery
// files, then unites and verifies from them. Any crash, sanitizer report or broken promise
// below is a finding.
#include "ChecksumFiles.h"
#include "Engine.h"
#include "Recovery.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string scratchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/talvo-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        static std::string folder = made;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/";
    }();
    return folder;
}

void writeInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

bool signatureAt(const uint8_t* data, size_t size, size_t offset)
{
    if (offset + kSignatureSize > size)
        return false;
    return std::equal(kSignatureV10.begin(), kSignatureV10.end(), data + offset)
        || std::equal(kSignatureV11.begin(), kSignatureV11.end(), data + offset);
}

void expectCleared(const TTalvoSplit& engine)
{
    if (engine.OriginalSize != 0 || !engine.OriginalExt.empty() || engine.BlockCount != 0 || engine.NativeSet)
        std::abort();
}

// Rebuilds keep to sets this small, so that an input runs in milliseconds.
constexpr uint64_t kMaxRebuiltBytes = 64 * 1024;

// The same bytes as recovery files: what CheckRecoverySet accepts is safe to use. A set is
// checked in an empty folder, so every file it protects is missing; where the recovery data
// is enough, the files are rebuilt and must come back as the set describes them.
void readAsRecoveryFiles(const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "in.par2";
    writeInput(path, data, size);
    const std::string empty = folder + "empty/";
    std::filesystem::remove_all(empty);
    std::filesystem::create_directories(empty);
    std::vector<par2::TRecoverySet> sets;
    try {
        sets = par2::ReadRecoveryFiles({ path });
    } catch (const EFileError&) {
        std::abort();   // the file exists: reading it never raises
    }
    for (const auto& set : sets) {
        std::string error;
        if (!par2::CheckRecoverySet(set, error)) {
            if (error.empty())
                std::abort();   // a refusal always says why
            continue;
        }
        uint64_t slices = 0;
        for (const auto& id : set.recoveryIds) {
            const auto& file = set.files.at(id);
            if (!IsPlainFileName(file.name))
                std::abort();
            slices += uint64_t(par2::SliceCountOf(file.length, set.sliceSize));
        }
        if (set.sliceSize * slices > kMaxRebuiltBytes)
            continue;
        const TRecoveryScan scan = ScanRecoverySet(set, empty, nullptr);
        if (scan.missingFiles != int64_t(scan.files.size()) || scan.missingSlices != int64_t(slices))
            std::abort();   // nothing is there, so everything is missing
        if (!scan.repairable())
            continue;
        std::vector<size_t> order;
        std::vector<TFile> rebuilt;
        std::vector<TFile*> outputs;
        for (size_t f = 0; f < scan.files.size(); ++f) {
            order.push_back(f);
            rebuilt.push_back(TFile::CreateTemporaryFor(empty + "rebuilt." + std::to_string(f)));
        }
        for (auto& file : rebuilt)
            outputs.push_back(&file);
        if (!RebuildFiles(set, scan, order, outputs, nullptr, error)) {
            if (error.empty())
                std::abort();
            continue;
        }
        for (size_t f = 0; f < scan.files.size(); ++f)
            if (uint64_t(rebuilt[f].size()) != scan.files[f].entry->length)
                std::abort();   // a rebuilt file holds exactly what the set records
    }
    std::filesystem::remove_all(empty);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = scratchFolder();
    const std::string block = folder + "in.tvo";
    const std::string info = folder + "in.wsp";
    const std::string target = folder + "out.bin";
    writeInput(block, data, size);
    writeInput(info, data, size);

    TTalvoSplit engine;
    engine.MessageSink = [](const TEngineMessage&) {};
    engine.BufferSize = 64;

    for (int64_t stub : { int64_t(0), int64_t(size ? data[0] % 8 : 0) }) {
        engine.StubSize = stub;
        try {
            engine.ReadInfo(block);
            // At offset 0 an ELF program may carry a header where its image ends.
            const bool elf = stub == 0 && size >= 4 && std::equal(data, data + 4, "\x7f" "ELF");
            if (!signatureAt(data, size, static_cast<size_t>(stub)) && !elf)
                expectCleared(engine);
        } catch (const EFileError&) {
            std::abort();   // the file exists: reading its header never raises
        }

        std::remove(target.c_str());
        engine.SplitFileName = block;
        engine.FileName = target;
        try {
            engine.Unite();
        } catch (const EFileError&) {
        }
        // An extension that could leave the folder is refused before anything is created.
        if (!TTalvoSplit::IsSafeExtension(engine.OriginalExt) && FileExists(target))
            std::abort();
    }

    engine.StubSize = 0;
    try {
        engine.ReadInfo(info);
        if (!engine.WinSplit || engine.OriginalExt.empty() || engine.OriginalExt[0] != '.')
            std::abort();
    } catch (const EFileError&) {
        if (size != 0)
            std::abort();   // only an empty information file has no first line
    }
    std::remove(target.c_str());
    engine.SplitFileName = info;
    engine.FileName = target;
    try {
        engine.Unite();
    } catch (const EFileError&) {
    }

    // The same bytes as checksum files: the parsers never accept a name that leaves the
    // folder, and a foreign set named by them is united inside the target folder only.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TCrcFile crc;
    std::vector<TSfvEntry> entries;
    std::string error;
    if (ParseCrcFile(text, crc, error) && !crc.FileName.empty() && !IsPlainFileName(crc.FileName))
        std::abort();
    if (ParseSfvFile(text, entries, error))
        for (const auto& entry : entries)
            if (!IsPlainFileName(entry.Name))
                std::abort();
    const std::string pieces = folder + "set/";
    std::filesystem::remove_all(pieces);
    std::filesystem::create_directories(pieces + "out");
    writeInput(pieces + "p.001", data, size / 2);
    writeInput(pieces + "p.002", data + size / 2, size - size / 2);
    writeInput(pieces + "p.crc", data, size);
    writeInput(pieces + "p.sfv", data, size);
    // As the set's recovery data too: what it rebuilds is read from a folder of its own in
    // the target folder, which is gone again once the unite ends.
    writeInput(pieces + "p.par2", data, size);
    engine.SplitFileName = pieces + "p.001";
    engine.TargetFolder = pieces + "out";
    try {
        engine.Verify();
        engine.Unite();
    } catch (const EFileError&) {
    }
    engine.TargetFolder.clear();
    for (const auto& entry : std::filesystem::directory_iterator(pieces + "out"))
        if (entry.is_directory())
            std::abort();

    readAsRecoveryFiles(folder, data, size);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "in.tvo" && entry.path().filename() != "in.wsp"
            && entry.path().filename() != "out.bin" && entry.path().filename() != "set"
            && entry.path().filename() != "in.par2")
            std::abort();   // nothing lands beside the target folder
    return 0;
}
