// Feeds arbitrary bytes to the readers of outside input, from memory: the first-block header
// (at offset 0 and behind a small stub size), the information file, the batch file, the
// checksum files and recovery files. Where the readers take the bytes for a set the engine
// goes on with, the bytes are written to files and the set is united and verified from them;
// bytes every reader refuses end at the readers, as a unite of them would. Any crash,
// sanitizer report or broken promise below is a finding.
#include "ChecksumFiles.h"
#include "Engine.h"
#include "Par2Format.h"
#include "Recovery.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace {

std::string scratchFolder()
{
    static const std::string folder = [] {
        // In memory where the system offers it: unites and repairs flush what they write.
        char pattern[] = "/dev/shm/talvo-fuzz-XXXXXX";
        char fallback[] = "/tmp/talvo-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            made = ::mkdtemp(fallback);
        if (!made)
            std::abort();
        static std::string folder = made;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/";
    }();
    return folder;
}

void writeInput(const std::string& path, std::string_view bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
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

// Unites the set of first (a first block or an information file) into target. An extension
// that could leave the folder is refused before anything is created.
void uniteFrom(TTalvoSplit& engine, const std::string& first, const std::string& target)
{
    std::remove(target.c_str());
    engine.SplitFileName = first;
    engine.FileName = target;
    try {
        engine.Unite();
    } catch (const EFileError&) {
    }
    if (!TTalvoSplit::IsSafeExtension(engine.OriginalExt) && FileExists(target))
        std::abort();
    std::remove(first.c_str());
}

// Rebuilds keep to sets this small, so that an input runs in milliseconds.
constexpr uint64_t kMaxRebuiltBytes = 64 * 1024;

// The same bytes as a recovery file: what CheckRecoverySet accepts is safe to use. A set is
// checked in an empty folder, so every file it protects is missing; where the recovery data
// is enough, the files are rebuilt and must come back as the set describes them. Gives
// whether the bytes hold any recovery set at all; describesOwn, whether one describes a file of
// the own set's name.
bool readAsRecoveryFile(const std::string& folder, std::string_view bytes, bool& describesOwn)
{
    describesOwn = false;
    // The recovery slices name the file they stand in; it is written only for a rebuild.
    const std::string path = folder + "in.par2";
    const std::string empty = folder + "empty/";
    std::vector<par2::TRecoverySet> sets;
    try {
        sets = par2::ParseRecoveryFile(bytes, path);
    } catch (const EFileError&) {
        std::abort();   // a file this small holds too few packets to be refused
    }
    for (const auto& set : sets) {
        for (const auto& [id, file] : set.files)
            describesOwn = describesOwn || file.name.rfind("own.", 0) == 0;
        for (const auto& slice : set.recovery)
            if (slice.path != path || slice.dataOffset < 0 || uint64_t(slice.dataOffset) > bytes.size()
                || uint64_t(slice.dataLength) > bytes.size() - uint64_t(slice.dataOffset))
                std::abort();   // a recovery slice lies inside its file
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
        writeInput(path, bytes);
        std::filesystem::remove_all(empty);
        std::filesystem::create_directories(empty);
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
    std::remove(path.c_str());
    return !sets.empty();
}

// A set of our own of three blocks with its checksum files, beside files of the user's that
// are no part of it, made once with fixed bytes and times (so a seed's recovery data can describe
// it). Each input that reads as recovery data is tried as this set's .par2: a rebuild may write
// the set's own blocks only, nothing else in the folder or beside it, and a unite that calls
// its result whole and verified must have given the original.
struct TOwnSet {
    std::string folder;      // the pristine set
    std::string original;    // the original's bytes
    std::map<std::string, std::string> files;
};

const TOwnSet& ownSet()
{
    static const TOwnSet set = [] {
        TOwnSet made;
        made.folder = scratchFolder() + "pristine/";
        std::filesystem::create_directories(made.folder);
        for (size_t i = 0; i < 2500; ++i)
            made.original += static_cast<char>((i * 131 + i / 7) & 0xFF);
        const std::string source = scratchFolder() + "own.bin";
        writeInput(source, made.original);
        {
            TFile file = TFile::OpenRead(source);
            const timespec when { 1720000000, 0 };   // a summer date
            SetFileTimes(file, when, when, when);
        }
        TTalvoSplit engine;
        engine.MessageSink = [](const TEngineMessage&) { std::abort(); };
        engine.FileName = source;
        engine.SplitFileName = made.folder + "own.tvo";
        engine.Size = 1000;
        engine.WriteChecksums = true;
        engine.FlushBlocks = TTalvoSplit::TFlushBlocks::Never;
        engine.Split();
        std::remove(source.c_str());
        writeInput(made.folder + "Makefile", "the user's Makefile\n");
        writeInput(made.folder + "own.txt", "the user's notes\n");
        for (const auto& entry : std::filesystem::directory_iterator(made.folder))
            made.files[entry.path().filename().string()] = [&] {
                TFile file = TFile::OpenRead(entry.path().string());
                std::string bytes(size_t(file.size()), '\0');
                file.read(bytes.data(), file.size());
                return bytes;
            }();
        // TALVO_FUZZ_OWN_SET=folder: copies the set there and ends, to make seeds of it.
        if (const char* show = std::getenv("TALVO_FUZZ_OWN_SET")) {
            for (const auto& [name, bytes] : made.files)
                writeInput(std::string(show) + "/" + name, bytes);
            std::exit(0);
        }
        return made;
    }();
    return set;
}

std::map<std::string, std::string> filesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            files[entry.path().filename().string()] = "(not a file)";
            continue;
        }
        TFile file = TFile::OpenRead(entry.path().string());
        std::string bytes(size_t(file.size()), '\0');
        file.read(bytes.data(), file.size());
        files[entry.path().filename().string()] = bytes;
    }
    return files;
}

bool ownBlockName(const std::string& name)
{
    return name == "own.tvo" || name == "own.001" || name == "own.002";
}

void tryAsRecoveryDataOfOwnSet(const std::string& folder, std::string_view bytes, uint8_t lose)
{
    const TOwnSet& own = ownSet();
    const std::string work = folder + "own/";
    const std::string out = folder + "own-out/";
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::filesystem::copy(own.folder, work);
    writeInput(work + "own.par2", bytes);
    // A lost block, a damaged one, or a whole set.
    if (lose % 3 == 1)
        std::remove((work + "own.001").c_str());
    if (lose % 3 == 2)
        writeInput(work + "own.002", "damaged");
    const auto before = filesIn(work);
    auto keptAllButOwnBlocks = [&] {
        const auto now = filesIn(work);
        for (const auto& [name, bytes] : now)
            if (!ownBlockName(name) && (!before.count(name) || before.at(name) != bytes))
                std::abort();   // only the set's own blocks may be written
        for (const auto& [name, bytes] : before)
            if (!now.count(name) && !ownBlockName(name))
                std::abort();
    };

    TTalvoSplit engine;
    engine.MessageSink = [](const TEngineMessage&) {};
    engine.SplitFileName = work + "own.tvo";
    engine.TargetFolder = out;
    try {
        engine.Unite();
    } catch (const EFileError&) {
    }
    if (filesIn(work) != before)
        std::abort();   // a unite leaves the set's folder as it was
    if (engine.Completed && engine.ChecksumVerdict == TTalvoSplit::TChecksumVerdict::Verified
        && filesIn(out) != std::map<std::string, std::string> { { "own.bin", own.original } })
        std::abort();   // verified and whole means the original, and nothing else in the folder
    try {
        engine.SplitFileName = work + "own.par2";
        engine.Repair();
    } catch (const EFileError&) {
    }
    keptAllButOwnBlocks();
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(out);
}

// Recovery data may stand for large files: "\xFE\xED", a count of two bytes (little-endian),
// then a piece repeated that many times, up to kMaxExpanded bytes: many packets, many files.
constexpr size_t kMaxExpanded = size_t(1) << 20;

std::string_view expanded(std::string_view bytes, std::string& storage)
{
    if (bytes.size() < 5 || bytes[0] != '\xFE' || bytes[1] != '\xED')
        return bytes;
    const size_t count = uint8_t(bytes[2]) | size_t(uint8_t(bytes[3])) << 8;
    const std::string_view piece = bytes.substr(4);
    storage.clear();
    for (size_t i = 0; i < count && storage.size() + piece.size() <= kMaxExpanded; ++i)
        storage.append(piece);
    return storage;
}

// An information file is three lines: bytes with fewer line breaks end at its reader.
bool threeLines(std::string_view text)
{
    return std::count_if(text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }) >= 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(input), inputSize);
    const auto* data = input;
    const size_t size = inputSize;
    // Large inputs (many packets, many files) only as recovery data, whose readers they test.
    std::string storage;
    const std::string_view recoveryBytes = expanded(bytes, storage);
    const std::string folder = scratchFolder();
    ownSet();
    const std::string target = folder + "out.bin";
    bool wroteFiles = false;

    TTalvoSplit engine;
    engine.MessageSink = [](const TEngineMessage&) {};
    engine.BufferSize = 64;

    for (int64_t stub : { int64_t(0), int64_t(size ? data[0] % 8 : 0) }) {
        engine.StubSize = stub;
        const bool found = engine.ReadHeader(bytes);
        // At offset 0 an ELF or PE program may carry a header where its image ends.
        const bool program = stub == 0 && size >= 2
            && (std::equal(data, data + 2, "MZ") || (size >= 4 && std::equal(data, data + 4, "\x7f" "ELF")));
        if ((!signatureAt(data, size, static_cast<size_t>(stub)) && !program) || !found) {
            expectCleared(engine);
            continue;
        }
        // A header found lies inside the block.
        if (engine.HeaderOffset < 0 || uint64_t(engine.HeaderOffset) + kHeaderRecordSize > size)
            std::abort();
        const std::string block = folder + "in.tvo";
        writeInput(block, bytes);
        wroteFiles = true;
        uniteFrom(engine, block, target);
    }

    engine.StubSize = 0;
    TInformationFile info;
    if (!ParseInformationFile(bytes, info)) {
        if (size != 0)
            std::abort();   // only an empty information file has no first line
    } else if (info.extension.empty() || info.extension[0] != '.') {
        std::abort();
    } else if (threeLines(bytes)) {
        const std::string informationFile = folder + "in.wsp";
        writeInput(informationFile, bytes);
        wroteFiles = true;
        uniteFrom(engine, informationFile, target);
    }

    // A batch file names a plain file and a size of bytes, or nothing.
    const TBatchFileFacts facts = ParseBatchFile(bytes);
    if ((!facts.name.empty() && !IsPlainFileName(facts.name)) || facts.size < -1)
        std::abort();

    // The same bytes as checksum files: the parsers never accept a name that leaves the
    // folder, and a foreign set named by them is united inside the target folder only.
    TCrcFile crc;
    std::vector<TSfvEntry> entries;
    std::string error;
    const bool crcRead = ParseCrcFile(bytes, crc, error);
    if (crcRead && !crc.FileName.empty() && !IsPlainFileName(crc.FileName))
        std::abort();
    const bool sfvRead = ParseSfvFile(bytes, entries, error);
    if (sfvRead)
        for (const auto& entry : entries)
            if (!IsPlainFileName(entry.Name))
                std::abort();

    bool describesOwn = false;
    const bool recoveryRead = readAsRecoveryFile(folder, recoveryBytes, describesOwn) && recoveryBytes.size() == size;
    if (describesOwn) {
        wroteFiles = true;
        tryAsRecoveryDataOfOwnSet(folder, recoveryBytes, size ? data[size - 1] : 0);
    }

    // A foreign set beside such files: it is read as far as its checksum files or its recovery
    // data let a unite go.
    if (crcRead || sfvRead || recoveryRead) {
        wroteFiles = true;
        const std::string pieces = folder + "set/";
        std::filesystem::remove_all(pieces);
        std::filesystem::create_directories(pieces + "out");
        writeInput(pieces + "p.001", bytes.substr(0, size / 2));
        writeInput(pieces + "p.002", bytes.substr(size / 2));
        writeInput(pieces + "p.crc", bytes);
        writeInput(pieces + "p.sfv", bytes);
        // As the set's recovery data too: what it rebuilds is read from a folder of its own in
        // the target folder, which is gone again once the unite ends.
        writeInput(pieces + "p.par2", bytes);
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
    }

    if (wroteFiles)
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "out.bin" && entry.path().filename() != "set"
                && entry.path().filename() != "pristine")
                std::abort();   // nothing lands beside the target folder
    return 0;
}
