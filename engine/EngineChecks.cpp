// The checksum files beside a set: what a unite checks its blocks against, and Verify.
#include "Engine.h"
#include "EngineShared.h"

#include "Checksum.h"
#include "ChecksumFiles.h"
#include "MessageTable.h"
#include "SplitHlp.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

using namespace engine_shared;

// Checks a split set against the .crc and .sfv files beside it, both while blocks are united and
// in a verify that writes no file. loadChecks fills a TChecks with what those files record. A
// unite then feeds it block by block through blockStart, data and blockEnd; checkResult turns the
// sums into a verdict, and reportDamage shows the text it left. Verify walks the blocks itself
// over the same TChecks and fills VerifyReport. Two sums are kept apart: one per block file,
// header included, for the .sfv, and one over the data alone, for the .crc.
int64_t engine_shared::copyWithCrc(TFile& src, TFile* dst, int64_t count, std::vector<char>& buffer, uint32_t& crc)
{
    constexpr int64_t kChunk = 1 << 20;
    // At least one byte, so the buffer is never empty when the loop divides the work by its size.
    // A count of 2.5 MiB with an empty buffer is read as 1, 1 and 0.5 MiB; a larger buffer from
    // the caller is kept and read into in full.
    const auto wanted = static_cast<size_t>(std::clamp<int64_t>(count, 1, kChunk));
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    int64_t done = 0;
    while (done < count) {
        const int64_t want = std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size()));
        const int64_t got = src.read(buffer.data(), want);
        // Continues from the caller's value, so successive calls over adjoining ranges give one
        // CRC; the caller sets it to 0 to begin.
        crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(got));
        if (dst)
            dst->writeAll(buffer.data(), got);
        done += got;
        // A short read is taken as the end of the file. The caller learns of it only from a result
        // below count.
        if (got < want)
            break;
    }
    return done;
}

namespace {

// The CRC of the first count bytes of a file, read without moving its position.
uint32_t crcOfStart(TFile& file, int64_t count, std::vector<char>& buffer)
{
    // Callers go on reading the data from where the header ends, so the position has to come back.
    const int64_t position = file.position();
    file.seek(0);
    uint32_t crc = 0;
    copyWithCrc(file, nullptr, count, buffer, crc);
    file.seek(position);
    return crc;
}

} // namespace

// The checksum files found beside a set, and what a unite or verify learned against them.
struct TTalvoSplit::TChecks final : TUniteChecks {
    bool hasCrc = false;
    TCrcFile crc;
    std::string crcPath;
    bool hasSfv = false;
    // Keyed by the name found on the disk, which can differ in letter case from the one written in
    // the .sfv.
    std::map<std::string, uint32_t> sfv;
    std::string sfvPath;
    // CRC of the original's data over all blocks so far, without headers. It depends on the blocks
    // arriving in set order.
    uint32_t dataCrc = 0;
    std::string damaged;              // the first block whose CRC did not match
    std::set<std::string> seen;       // names of the blocks read
    std::vector<std::string> order;   // the same, in set order
    FileIdentity crcId;
    FileIdentity sfvId;
    // Set by checkResult when it finds damage, and read by reportDamage afterwards.
    TMessageArgument damageText;      // what a damaged unite tells
    bool active() const { return hasCrc || hasSfv; }

    // The block being united: the CRC of its bytes ahead of the data, and of its data so far.
    uint32_t blockHeadCrc = 0;
    uint32_t blockDataCrc = 0;
    int64_t blockCopied = 0;
    std::vector<char> buffer;

    void blockStart(TFile& block, int64_t headerBytes) override
    {
        // The header counts in the block file's CRC but not in the original's, so it is summed by
        // itself and joined on in blockEnd.
        blockHeadCrc = headerBytes > 0 ? crcOfStart(block, headerBytes, buffer) : 0;
        blockDataCrc = 0;
        blockCopied = 0;
    }
    void data(const char* bytes, int64_t count) override
    {
        blockDataCrc = Crc32Update(blockDataCrc, bytes, static_cast<size_t>(count));
        blockCopied += count;
    }
    void blockEnd(const std::string& path, bool whole) override
    {
        // Crc32Combine gives the CRC of two runs of bytes from their own CRCs and the length of
        // the second, so the data is summed once and serves both the block and the original.
        const uint32_t blockCrc = Crc32Combine(blockHeadCrc, blockDataCrc, uint64_t(blockCopied));
        dataCrc = Crc32Combine(dataCrc, blockDataCrc, uint64_t(blockCopied));
        const std::string name = ExtractFileName(path);
        seen.insert(name);
        order.push_back(name);
        const auto listed = sfv.find(name);
        // Only the first mismatch is kept. A block the caller does not report as whole is not
        // compared, since the .sfv's CRC is over the complete file.
        if (listed != sfv.end() && listed->second != blockCrc && damaged.empty() && whole)
            damaged = path;
    }
    std::string listedButMissing() const override
    {
        // The names in a .sfv are taken relative to the folder of the .sfv itself. The result is
        // the first missing one in the map's order, or empty when none is missing.
        const std::string folder = ExtractFilePath(sfvPath);
        for (const auto& listed : sfv)
            if (!EntryExists(folder + listed.first))
                return folder + listed.first;
        return {};
    }
    bool verdict(TTalvoSplit& engine, bool existed) override { return engine.checkResult(*this, existed); }
    void reportDamage(TTalvoSplit& engine) const override { engine.reportDamage(*this); }
    std::vector<std::pair<std::string, FileIdentity>> files() const override
    {
        std::vector<std::pair<std::string, FileIdentity>> result;
        if (hasCrc)
            result.emplace_back(crcPath, crcId);
        if (hasSfv)
            result.emplace_back(sfvPath, sfvId);
        return result;
    }
};

// What the whole engine does in a unite beyond copying blocks.
class TWholeUniteExtras final : public TUniteExtras {
public:
    bool rebuild(TTalvoSplit& engine, std::string& shadowFolder) const override
    {
        return engine.rebuildForUnite(shadowFolder);
    }
    void removeShadowFolder(const std::string& folder) const override { TTalvoSplit::removeShadowFolder(folder); }
    std::unique_ptr<TUniteChecks> loadChecks(TTalvoSplit& engine, const std::string& setPath,
                                             bool& refused) const override
    {
        auto checks = std::make_unique<TTalvoSplit::TChecks>();
        // A null result has two meanings that refused tells apart: true means a checksum file
        // could not be used and a message was shown, false means there is nothing to check
        // against.
        refused = !engine.loadChecks(*checks, setPath);
        if (refused || !checks->active())
            return nullptr;
        return checks;
    }
};

TTalvoSplit::TTalvoSplit()
{
    // One object without state serves every engine, and being static it outlives them all.
    static const TWholeUniteExtras extras;
    m_extras = &extras;
}


namespace {

// A .sfv of another name beside the set ("data.sfv" or "other.sfv" over "data.bin.001", ...)
// that lists the set's first file, looked for among the first kMaxSfvFilesLookedAt there; the
// set's own name when there is none.
constexpr size_t kMaxSfvFilesLookedAt = 64;

std::string sfvListing(const std::string& setPath)
{
    const std::string own = ChangeExt(setPath, ".sfv");
    const std::string folder = ExtractFilePath(setPath);
    const std::string first = ExtractFileName(setPath);
    std::vector<std::string> names;
    for (const std::string& name : FolderEntryNames(folder.empty() ? std::string(".") : folder))
        if (endsWithAnyCase(name, ".sfv"))
            names.push_back(name);
    // Sorted before the cut, so which files are looked at does not depend on the order the folder
    // lists them in.
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxSfvFilesLookedAt)
        names.resize(kMaxSfvFilesLookedAt);
    for (const std::string& name : names) {
        std::string text;
        std::string error;
        std::vector<TSfvEntry> entries;
        try {
            if (!FileExists(folder + name) || !ReadSmallFile(folder + name, kSfvFileLimit, text)
                || !ParseSfvFile(text, entries, error))
                continue;
        } catch (const EFileError&) {
            // A candidate that cannot be read or parsed is passed over without a message: it may
            // have nothing to do with this set.
            continue;
        }
        for (const auto& entry : entries)
            if (AsciiLower(entry.Name) == AsciiLower(first))
                return folder + name;
    }
    // This path need not exist; loadChecks tests for the file before it reads it.
    return own;
}

} // namespace

bool TTalvoSplit::loadChecks(TChecks& checks, const std::string& setPath)
{
    using Id = TEngineMessage::Id;
    checks.crcPath = ChangeExt(setPath, ".crc");
    checks.sfvPath = ChangeExt(setPath, ".sfv");
    if (!EntryExists(checks.sfvPath))
        checks.sfvPath = sfvListing(setPath);
    // Returns false so that each failure below can show its message and leave loadChecks in one
    // statement.
    auto refuse = [&](const std::string& path, const TMessageArgument& reason) {
        showMessage(Id::ChecksumFileBad,
                    { TMessageArgument(TMessagePart::ChecksumFileUnusable,
                                       { path, reason, TMessagePart::TailNothingDone }) },
                    TMessageIcon::Error, path);
        return false;
    };
    std::string text;
    std::string error;
    // A checksum file that is a pipe or a folder is never taken for no checksum file at all.
    for (const std::string& path : { checks.crcPath, checks.sfvPath })
        if (EntryExists(path) && !FileExists(path))
            return refuse(path, notAFileReason(path));
    if (FileExists(checks.crcPath)) {
        if (!ReadCrcFile(checks.crcPath, checks.crc, error))
            return refuse(checks.crcPath, error);
        checks.hasCrc = true;
        checks.crcId = IdentityOf(checks.crcPath);
    }
    if (FileExists(checks.sfvPath)) {
        checks.sfvId = IdentityOf(checks.sfvPath);
        std::vector<TSfvEntry> entries;
        if (!ReadSmallFile(checks.sfvPath, kSfvFileLimit, text))
            return refuse(checks.sfvPath, TMessagePart::ReasonChecksumFileTooLarge);
        if (!ParseSfvFile(text, entries, error))
            return refuse(checks.sfvPath, error);
        // Names written on a system that ignores letter case ("DATA.BIN.001") stand for the
        // file of that name in any case, where exactly one is there.
        const std::string folder = ExtractFilePath(checks.sfvPath);
        // Filled at the first listed name that is not there as written, so a folder where all
        // names match is not listed.
        std::map<std::string, std::vector<std::string>> byLowerName;
        for (const auto& entry : entries)
            if (!EntryExists(folder + entry.Name) && byLowerName.empty())
                for (const std::string& name : FolderEntryNames(folder.empty() ? std::string(".") : folder))
                    byLowerName[AsciiLower(name)].push_back(name);
        for (const auto& entry : entries) {
            const auto other = byLowerName.find(AsciiLower(entry.Name));
            // With "DATA.BIN.001" listed and only "data.bin.001" there, the CRC is stored under
            // "data.bin.001". If "Data.bin.001" stood there too, the choice would be open, so the
            // listed name is kept and counts as missing.
            const bool elsewise = !EntryExists(folder + entry.Name) && other != byLowerName.end()
                && other->second.size() == 1;
            // Of two entries for the same name, the later one replaces the earlier.
            checks.sfv[elsewise ? other->second.front() : entry.Name] = entry.Crc;
        }
        checks.hasSfv = true;
    }
    return true;
}

void TTalvoSplit::Verify()
{
    using Id = TEngineMessage::Id;
    Stop = false;
    ProgressBytes = 0;
    VerifyReport.clear();
    VerifiedBlocks = 0;
    UncheckedBlocks = 0;
    UncheckedNames.clear();
    // The starting value, which a refusal or a Stop further down leaves as it is.
    ChecksumVerdict = TChecksumVerdict::NoChecksumFile;
    RecoveryReport.clear();
    Repairable = false;
    // Recovery data beside the set checks every file it protects, the first block too.
    bool recovery = false;
    // False means the run is over: recovery data was unusable, the user stopped, or damage was
    // found and is already in the report and verdict. True with recovery set means every file of
    // the set it protects is whole.
    if (!verifyWithRecovery(recovery))
        return;
    if (!canStart(SplitFileName, TMessageIcon::Error, false, false))
        return;
    TFile first;
    // A DOS-compatible set, like other programs' pieces, has no header and no count: its blocks
    // run up to the first missing number, and its checksum files tell the rest.
    THeaderKind kind = THeaderKind::None;
    if (!openSet(first, kind, {}))
        return;
    const bool raw = kind == THeaderKind::None;
    if (ForeignSet && !m_foreignGap.empty())
        VerifyReport.push_back(MessagePartText(TMessagePart::ReportBlockMissing, { ExtractFileName(m_foreignGap) }));
    TChecks checks;
    if (!loadChecks(checks, SplitFileName))
        return;
    // The recovery data has vouched for the blocks, so a missing checksum file is no error here,
    // and the count made by verifyWithRecovery stands.
    if (!checks.active() && recovery) {
        ChecksumVerdict = TChecksumVerdict::Verified;
        return;
    }
    // The walk below counts the blocks again, each once.
    VerifiedBlocks = 0;
    if (!checks.active()) {
        showMessage(Id::NoChecksumFile, { SplitFileName }, TMessageIcon::Error, SplitFileName);
        return;
    }

    auto damagedLine = [](const std::string& name) { return MessagePartText(TMessagePart::BlockDamaged, { name }); };
    auto missingLine = [](const std::string& name) {
        return MessagePartText(TMessagePart::ReportBlockMissing, { name });
    };
    std::vector<char> buffer;
    const int64_t S = OriginalSize;
    std::string path = ForeignSet ? m_rawFirst : raw ? ChangeExt(SplitFileName, ".001") : SplitFileName;
    // Blocks up to the first missing number: pieces of other programs and DOS-compatible sets.
    const bool open = ForeignSet;
    // Bytes of the original the blocks passed so far account for; whole becomes true only when the
    // walk reaches the proper end of the set.
    int64_t written = 0;
    bool whole = false;
    for (int64_t k = 1;; ++k) {
        if (Stop)
            return;
        const bool headerBlock = k == 1 && !raw;
        // The first block is checked even for an empty original, hence k > 1. With 2500 bytes in
        // blocks of 1000, written goes 1000, 2000, 2500 and the walk ends at k = 4.
        if (!raw && written >= S && k > 1) {
            whole = true;
            break;
        }
        if (raw && !open && k > BlockCount) {
            whole = written == S;
            break;
        }
        TFile opened;
        if (!headerBlock) {
            if (!FileExists(path)) {
                if (EntryExists(path)) {
                    // Marked as seen so that the pass over the .sfv below does not report the same
                    // name again.
                    checks.seen.insert(ExtractFileName(path));
                    VerifyReport.push_back(MessagePartText(TMessagePart::ReportBlockUnreadable,
                                                           { ExtractFileName(path), notAFileReason(path) }));
                    break;
                }
                // With no recorded count, a gap after at least one block is the normal end of the
                // set. In the other kinds it is a lost block.
                whole = open && k > 1;
                if (!whole) {
                    checks.seen.insert(ExtractFileName(path));
                    VerifyReport.push_back(missingLine(ExtractFileName(path)));
                }
                break;
            }
            opened = TFile::OpenRead(path);
        }
        TFile& block = headerBlock ? first : opened;
        // openSet leaves the first block positioned after its header, so the position is the
        // header's length.
        const int64_t offset = headerBlock ? block.position() : 0;
        uint32_t blockCrc = headerBlock ? crcOfStart(block, offset, buffer) : 0;
        const int64_t data = block.size() - offset;
        // Bytes past the original's size belong to the block file's CRC but not to the data's.
        // With 500 bytes still due and 600 in the block, counted is 500 and the other 100 go into
        // restCrc.
        const int64_t counted = open ? data : std::min(data, std::max<int64_t>(S - written, 0));
        // Read in steps of the buffer size when someone watches, so Stop is seen within one.
        const int64_t step = OnProgress ? std::max<int64_t>(BufferSize, 1) : std::max<int64_t>(data, 1);
        // The part that counts in the file, and what may follow it, each CRC'd once.
        uint32_t countedCrc = 0;
        uint32_t restCrc = 0;
        int64_t got = 0;
        while (got < data) {
            const int64_t want = std::min(step, data - got);
            // A read stops at the border between the two parts, so no step mixes bytes of both
            // sums.
            const int64_t part = got < counted
                ? copyWithCrc(block, nullptr, std::min(want, counted - got), buffer, countedCrc)
                : copyWithCrc(block, nullptr, want, buffer, restCrc);
            got += part;
            ProgressBytes = written + std::min(got, counted);
            // The percentage is of this block file, header included: 100 bytes of header and 400
            // of 900 data bytes read give 50.
            if (OnProgress)
                OnProgress(*this, static_cast<uint16_t>((offset + got) * 100 / std::max<int64_t>(offset + data, 1)));
            if (Stop)
                return;
            // The file ended before the size it gave; got stays below data and the block is
            // reported as damaged.
            if (part == 0)
                break;
        }
        const int64_t countedRead = std::min(got, counted);
        checks.dataCrc = Crc32Combine(checks.dataCrc, countedCrc, uint64_t(countedRead));
        // Joined in file order: header, counted data, then the rest. Each length is that of the
        // part being added.
        blockCrc = Crc32Combine(Crc32Combine(blockCrc, countedCrc, uint64_t(countedRead)), restCrc,
                                uint64_t(got - countedRead));
        written += counted;
        const std::string name = ExtractFileName(path);
        checks.seen.insert(name);
        checks.order.push_back(name);
        const auto listed = checks.sfv.find(name);
        if (got < data || (listed != checks.sfv.end() && listed->second != blockCrc))
            VerifyReport.push_back(damagedLine(name));
        // The loop does not run for a block without data, so its completion is told here.
        if (OnProgress && data == 0)
            OnProgress(*this, 100);
        // Counts the blocks read, damaged ones included.
        ++VerifiedBlocks;
        path = blockPath(path, k + 1, raw);
    }
    // Files the .sfv lists that the walk did not reach.
    const std::string folder = ExtractFilePath(checks.sfvPath);
    // After a lost block the walk has stopped, so later blocks the .sfv lists are checked here, as
    // are listed files that are no blocks.
    for (const auto& [name, crc] : checks.sfv) {
        if (checks.seen.count(name))
            continue;
        if (!FileExists(folder + name)) {
            VerifyReport.push_back(missingLine(name));
            continue;
        }
        TFile extra = TFile::OpenRead(folder + name);
        uint32_t extraCrc = 0;
        copyWithCrc(extra, nullptr, extra.size(), buffer, extraCrc);
        if (extraCrc != crc)
            VerifyReport.push_back(damagedLine(name));
    }
    // Totals of an incomplete walk would differ from the .crc in any case, and the gap is what
    // matters then.
    if (checks.hasCrc && whole) {
        if (checks.crc.Size >= 0 && checks.crc.Size != written)
            VerifyReport.push_back(MessagePartText(TMessagePart::ReportBlocksHold,
                                                   { written, ExtractFileName(checks.crcPath), checks.crc.Size }));
        else if (checks.crc.HasCrc && checks.crc.Crc != checks.dataCrc && VerifyReport.empty())
            VerifyReport.push_back(
                MessagePartText(TMessagePart::ReportFileDamaged, { ExtractFileName(checks.crcPath) }));
    }
    // An incomplete walk counts as damage even when no line was written, as when the blocks
    // together hold fewer bytes than the set records.
    if (!VerifyReport.empty() || !whole)
        ChecksumVerdict = TChecksumVerdict::Damaged;
    else
        ChecksumVerdict = noteUnchecked(checks) ? TChecksumVerdict::Verified : TChecksumVerdict::PartlyChecked;
}

bool TTalvoSplit::noteUnchecked(const TChecks& checks)
{
    UncheckedNames.clear();
    // A CRC of the whole original checks every byte of data, whatever the .sfv lists.
    if (!(checks.hasCrc && checks.crc.HasCrc))
        for (const std::string& name : checks.order)
            if (!checks.sfv.count(name))
                UncheckedNames.push_back(name);
    UncheckedBlocks = static_cast<int64_t>(UncheckedNames.size());
    return UncheckedNames.empty();
}

bool TTalvoSplit::checkResult(TChecks& checks, bool existed)
{
    std::optional<TMessageArgument> what;
    // Tested from the most precise finding to the least, and only the first is told: a damaged
    // block also spoils the CRC of the whole, but its name helps more.
    if (!checks.damaged.empty()) {
        what = TMessageArgument(TMessagePart::BlockDamaged, { ExtractFileName(checks.damaged) });
    } else if (checks.hasCrc && checks.crc.Size >= 0 && checks.crc.Size != OriginalSize) {
        what = TMessageArgument(TMessagePart::SetSizeMismatch, { OriginalSize, checks.crcPath, checks.crc.Size });
    } else if (checks.hasCrc && checks.crc.HasCrc && checks.crc.Crc != checks.dataCrc) {
        what = TMessageArgument(TMessagePart::UnitedFileDamaged, { checks.crcPath });
    } else {
        for (const auto& [name, crc] : checks.sfv) {
            // The .sfv lists a file the unite did not read as a block.
            if (!checks.seen.count(name)) {
                what = TMessageArgument(TMessagePart::SfvListsStranger, { checks.sfvPath, name });
                break;
            }
        }
    }
    if (!what) {
        ChecksumVerdict = noteUnchecked(checks) ? TChecksumVerdict::Verified : TChecksumVerdict::PartlyChecked;
        return true;
    }
    ChecksumVerdict = TChecksumVerdict::Damaged;
    // A descriptor has no file to keep or replace, so it is tested first, before whether a file
    // existed under the target's name.
    const TMessagePart fate = TargetDescriptor >= 0 ? TMessagePart::FateOutputNotOriginal
        : existed                                   ? TMessagePart::FateNotReplaced
                                                    : TMessagePart::FateKeptWithoutTimes;
    checks.damageText = TMessageArgument(TMessagePart::DamageAndFate, { *what, TMessageArgument(fate, { FileName }) });
    // Nothing is shown yet: the text waits in damageText until the caller asks for reportDamage.
    return false;
}

void TTalvoSplit::reportDamage(const TChecks& checks)
{
    showMessage(TEngineMessage::Id::ChecksumMismatch, { checks.damageText }, TMessageIcon::Error,
                checks.damaged.empty() ? FileName : checks.damaged);
}
