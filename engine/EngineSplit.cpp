// TTalvoSplit::Split: a file into a block set, with its information, checksum and batch files.
#include "Engine.h"
#include "Par2Format.h"
#include "EngineShared.h"

#include "Checksum.h"
#include "ChecksumFiles.h"
#include "PeImage.h"
#include "ProjectInfo.h"
#include "Recovery.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <vector>

using namespace engine_shared;


TTalvoSplit::TSetKind TTalvoSplit::splitKind() const
{
    if (DOSCompatible)
        return TSetKind::DOS;
    if (WinSplit)
        return TSetKind::WinSplit;
    if (Version10)
        return TSetKind::Version10;
    if (MakeSUB)
        return TSetKind::SelfUniting;
    return TSetKind::Default;
}

namespace {

// A regular file under its own name, not a link to one.
bool isPlainFile(const std::string& path)
{
    return FileExists(path) && EntryIdentityOf(path) == IdentityOf(path);
}

// The number of a block extension in the set's numbering (".001" ... ".999", ".1000" ...),
// or -1 for any other extension.
int64_t blockNumberOf(const std::string& ext)
{
    const int64_t number = extensionNumber(ext);
    return number >= 1 && BlockExt(number) == ext ? number : -1;
}

// Whether path starts with a block header: at its start, or with behindStub behind the stub
// program that heads a self-uniting first block.
bool holdsSetHeader(const std::string& path, bool behindStub)
{
    try {
        TFile file = TFile::OpenRead(path);
        uint8_t bytes[kSignatureSize] {};
        if (behindStub) {
            if (file.read(bytes, 4) < 4)
                return false;
            const bool elf = std::memcmp(bytes, "\x7f" "ELF", 4) == 0;
            const bool pe = std::memcmp(bytes, "MZ", 2) == 0;
            const int32_t image = elf ? ElfImageSizeOfOpenFile(file) : pe ? PeImageSizeOfFile(file) : 0;
            if (image <= 0)
                return false;
            file.seek(image);
        }
        if (file.read(bytes, kSignatureSize) < kSignatureSize)
            return false;
        return std::equal(kSignatureV11.begin(), kSignatureV11.end(), bytes)
            || (!behindStub && std::equal(kSignatureV10.begin(), kSignatureV10.end(), bytes));
    } catch (const EFileError&) {
        return false;
    }
}

// Whether path reads as the checksum, information or batch file of a set.
bool isSetTextFile(const std::string& path, const std::string& ext)
{
    try {
        std::string text;
        std::string error;
        if (ext == ".crc") {
            TCrcFile crc;
            return ReadCrcFile(path, crc, error);
        }
        if (ext == ".sfv") {
            std::vector<TSfvEntry> entries;
            return ReadSmallFile(path, kSfvFileLimit, text) && ParseSfvFile(text, entries, error) && !entries.empty();
        }
        if (ext == ".wsp") {
            // Three short lines: the extension, the block count and the size.
            if (!ReadSmallFile(path, 64 * 1024, text))
                return false;
            std::vector<std::string> lines;
            size_t at = 0;
            while (at < text.size() && lines.size() < 3) {
                const size_t end = std::min(text.find('\n', at), text.size());
                lines.push_back(TrimText(text.substr(at, end - at)));
                at = end + 1;
            }
            auto number = [](const std::string& line) {
                return !line.empty() && line.size() <= 18 && line.find_first_not_of("0123456789") == std::string::npos;
            };
            return lines.size() == 3 && number(lines[1]) && number(lines[2]);
        }
        if (ext == ".bat") {
            if (!ReadSmallFile(path, 16 * 1024 * 1024, text))
                return false;
            std::string lower = text;
            for (auto& ch : lower)
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
            return lower.find("copy /b") != std::string::npos;
        }
    } catch (const EFileError&) {
    }
    return false;
}

bool holdsRecoveryPackets(const std::string& path)
{
    try {
        TFile file = TFile::OpenRead(path);
        char head[8] = {};
        return file.read(head, 8) == 8 && std::memcmp(head, "PAR2\0PKT", 8) == 0;
    } catch (const EFileError&) {
        return false;
    }
}

// Whether the recovery file at path describes a file of the set of base ("base.tvo",
// "base.001" ...): recovery data of other files that merely share the name is not the set's.
bool describesFileOf(const std::string& path, const std::string& base)
{
    try {
        for (const auto& set : par2::ReadRecoveryFiles({ path }))
            for (const auto& [id, file] : set.files)
                if (file.described && ChangeExt(file.name, "") == base) {
                    const std::string ext = ExtractFileExt(file.name);
                    if (isFirstFileExtension(ext) || extensionNumber(ext) >= 0)
                        return true;
                }
    } catch (const EFileError&) {
    }
    return false;
}

} // namespace

bool TTalvoSplit::oldSetAt(const std::string& first) const
{
    // A set is known by its first block: one with a header, a DOS-compatible one, or an
    // information file. Numbered files alone are anyone's, and so are checksum and batch files
    // (downloaded with the file they name, say).
    const std::string folder = ExtractFilePath(first);
    const std::string base = ChangeExt(ExtractFileName(first), "");
    for (const std::string& name : FolderEntryNames(folder)) {
        if (ChangeExt(name, "") != base)
            continue;
        const std::string path = folder + name;
        const std::string ext = ExtractFileExt(name);
        if (!isPlainFile(path))
            continue;
        if ((ext == ".tvo" || ext == ".exe") && holdsSetHeader(path, ext == ".exe"))
            return true;
        if (ext == ".dos" || (ext == ".wsp" && isSetTextFile(path, ext)))
            return true;
    }
    return false;
}

bool TTalvoSplit::accountedFor(const std::string& path, bool oldSet) const
{
    const std::string name = ExtractFileName(path);
    const std::string base = ChangeExt(ExtractFileName(SplitFileName), "");
    const std::string ext = ExtractFileExt(name);
    if (IsRecoveryFileOf(name, base))
        return isPlainFile(path) && holdsRecoveryPackets(path) && describesFileOf(path, base);
    if (ChangeExt(name, "") != base || !isPlainFile(path))
        return false;
    if (ext == ".tvo" || ext == ".exe")
        return holdsSetHeader(path, ext == ".exe");
    if (ext == ".wsp" || ext == ".crc" || ext == ".sfv" || ext == ".bat")
        return isSetTextFile(path, ext);
    return oldSet && (ext == ".dos" || blockNumberOf(ext) >= 1);
}

std::vector<std::string> TTalvoSplit::FilesNotOfASet(int64_t blockCount) const
{
    const bool oldSet = oldSetAt(SplitFileName);
    const std::string folder = ExtractFilePath(SplitFileName);
    std::vector<std::string> others;
    for (const std::string& file : replacedFiles(SplitFileName, blockCount, false, oldSet)) {
        const std::string path = file.find('/') == std::string::npos ? folder + file : file;
        if (EntryExists(path) && !accountedFor(path, oldSet))
            others.push_back(path);
    }
    // The recovery index the split will write; its volumes are checked as they are written.
    const std::string index = ChangeExt(SplitFileName, ".par2");
    if (RecoveryPercent > 0 && EntryExists(index) && !accountedFor(index, oldSet)
        && std::find(others.begin(), others.end(), index) == others.end())
        others.push_back(index);
    return others;
}

std::vector<std::string> TTalvoSplit::replacedFiles(const std::string& first, int64_t blockCount, bool staleOnly,
                                                    bool oldSet) const
{
    const TSetKind kind = splitKind();
    const std::string folder = ExtractFilePath(first);
    const std::string firstName = ExtractFileName(first);
    const std::string base = ChangeExt(firstName, "");
    const int64_t offset = kind == TSetKind::WinSplit ? 1 : 0;
    const int64_t lastNumber = std::max<int64_t>(blockCount - 1 + offset, 0);
    const FileIdentity source = SourceDescriptor >= 0 ? FileIdentity {} : IdentityOf(FileName);
    const FileIdentity stub = kind == TSetKind::SelfUniting ? IdentityOf(StubFileName) : FileIdentity {};

    std::vector<std::string> files;
    std::map<int64_t, std::string> numbered;   // blocks the new set writes again
    std::map<int64_t, std::string> later;      // numbered blocks past the new set's last one
    // Only an older set that reached the new set's last block can have left blocks past it: a
    // lone file that merely carries a later number is no block of anyone's.
    bool lastTaken = lastNumber < 1 + offset && EntryExists(first);
    for (const std::string& name : FolderEntryNames(folder)) {
        const bool recoveryFile = IsRecoveryFileOf(name, base);
        if (ChangeExt(name, "") != base && !recoveryFile)
            continue;
        const std::string path = folder + name;
        const FileIdentity id = EntryIdentityOf(path);
        if (!id.valid || id == source || id == stub)
            continue;
        const std::string ext = ExtractFileExt(name);
        const int64_t number = name == firstName ? -1 : blockNumberOf(ext);
        bool written = false;
        bool stale = false;
        if (name == firstName) {
            written = true;
        } else if (recoveryFile) {
            // Recovery data of an older set would rebuild the new one into the old: it goes
            // with the set, and is written again when the new set has its own. Recovery data of
            // other files that share the name is left alone.
            stale = (oldSet || RecoveryPercent > 0) && isPlainFile(path) && holdsRecoveryPackets(path)
                && describesFileOf(path, base);
        } else if (number >= 1) {
            if (number == lastNumber)
                lastTaken = true;
            if (number > lastNumber) {
                if (isPlainFile(path))
                    later[number] = path;
                continue;
            }
            if (number >= 1 + offset && !staleOnly)
                numbered[number] = path;
            continue;
        } else if (ext == ".wsp" || ext == ".crc" || ext == ".sfv" || ext == ".bat") {
            written = ext == ".wsp" ? kind == TSetKind::WinSplit : ext == ".bat" ? MakeBAT : WriteChecksums;
            stale = !written && oldSet && isPlainFile(path) && isSetTextFile(path, ext);
        } else if (ext == ".tvo" || ext == ".exe") {
            stale = isPlainFile(path) && holdsSetHeader(path, ext == ".exe");
        }
        if ((written && !staleOnly) || stale)
            files.push_back(path);
    }
    // In the order of the set: the numbered blocks, then the others by name. Of the blocks
    // past the new set's end only those that carry on its numbering without a gap: a unite
    // would take them for its blocks.
    std::sort(files.begin(), files.end());
    std::vector<std::string> ordered;
    for (const auto& [number, path] : numbered)
        ordered.push_back(path);
    for (int64_t n = lastNumber + 1; oldSet && lastTaken && later.count(n); ++n)
        ordered.push_back(later[n]);
    ordered.insert(ordered.end(), files.begin(), files.end());
    return ordered;
}

std::vector<std::string> TTalvoSplit::FilesASplitReplaces(int64_t blockCount) const
{
    return replacedFiles(SplitFileName, blockCount, false, oldSetAt(SplitFileName));
}

void TTalvoSplit::removeStaleFiles(const std::vector<std::string>& stale)
{
    for (const std::string& path : stale) {
        EraseFile(path);
        RemovedStaleFiles.push_back(path);
    }
}

void TTalvoSplit::takeBackWritten()
{
    for (const TWrittenFile& file : m_written) {
        int64_t size = 0;
        // A name that no longer leads to the file written (a disk swapped for another, a folder
        // moved) is left alone.
        if (EntryIdentityOf(file.path) == file.identity
            && (file.size < 0 || (StatSize(file.path, size) && size == file.size))) {
            try {
                EraseFile(file.path);
                RemovedFiles.push_back(file.path);
                continue;
            } catch (const EFileError&) {
            }
        }
        LeftFiles.push_back(file.path);
    }
    m_written.clear();
    // Once the split has begun to write over an older set of the same name, what is left of
    // that set is no set any more: it goes too, where it is still the file it was.
    for (const auto& [path, identity] : m_replacing) {
        if (!(EntryIdentityOf(path) == identity))
            continue;
        try {
            EraseFile(path);
            RemovedStaleFiles.push_back(path);
        } catch (const EFileError&) {
        }
    }
    m_replacing.clear();
}

void TTalvoSplit::finishWrite(TFile& file, int64_t writtenBack, int64_t size)
{
    if (FlushBlocks == TFlushBlocks::EachBlock)
        file.flushData();
    else if (FlushBlocks == TFlushBlocks::AtEnd && size > writtenBack)
        file.startWriteBack(writtenBack, size - writtenBack);
}

void TTalvoSplit::flushWritten()
{
    if (FlushBlocks != TFlushBlocks::AtEnd)
        return;
    // The first flush commits what the file system holds of all of them; the others then
    // report only their own late write errors.
    for (const TWrittenFile& written : m_written) {
        TFile file = TFile::OpenRead(written.path);
        if (!(file.identity() == written.identity))
            throw EFileError(EFileError::Kind::Write, written.path, "Another file took its place while it was written.");
        file.flushData();
        file.close();
    }
}

void TTalvoSplit::clearPlaceFor(const std::string& path, bool setFile)
{
    if (!EntryExists(path))
        return;
    const FileIdentity existing = EntryIdentityOf(path);
    if (existing == m_sourceId || existing == m_stubId)
        throw EFileError(EFileError::Kind::Refused, path,
                         setFile ? "It is the file being split; choose another folder for the set."
                                 : "It is the file being split; choose another folder for the blocks.");
    if (setFile) {
        for (const TWrittenFile& file : m_written)
            if (existing == file.identity)
                throw EFileError(EFileError::Kind::Refused, path, "It is a block of the set being written.");
    }
    if (!ReplaceOthers && !accountedFor(path, m_oldSet))
        throw EFileError(EFileError::Kind::Refused, path, kNotOfASet);
    EraseFile(path);
}

bool TTalvoSplit::othersRefused(const std::string& first, int64_t blockCount)
{
    m_oldSet = oldSetAt(first);
    if (ReplaceOthers)
        return false;
    const std::string saved = SplitFileName;
    SplitFileName = first;
    const std::vector<std::string> others = FilesNotOfASet(blockCount);
    SplitFileName = saved;
    if (others.empty())
        return false;
    throw EFileError(EFileError::Kind::Refused, others.front(),
                     others.size() == 1 ? std::string(kNotOfASet)
                                        : std::string(kNotOfASet) + " " + std::to_string(others.size() - 1)
                             + (others.size() == 2 ? " other file at the set's names is not either."
                                                   : " other files at the set's names are not either."));
}

void TTalvoSplit::writeTextFile(const std::string& path, const std::string& text)
{
    clearPlaceFor(path, true);
    TFile file = TFile::CreateNew(path);
    m_written.push_back({ path, file.identity(), -1 });
    file.writeAll(text.data(), static_cast<int64_t>(text.size()));
    finishWrite(file, 0, static_cast<int64_t>(text.size()));
    file.close();
    m_written.back().size = static_cast<int64_t>(text.size());
}

namespace {

// Takes back what a split wrote unless the split was done, however it ends.
class TTakeBack {
public:
    explicit TTakeBack(std::function<void()> takeBack) : m_takeBack(std::move(takeBack)) {}
    ~TTakeBack()
    {
        if (m_takeBack)
            m_takeBack();
    }
    TTakeBack(const TTakeBack&) = delete;
    TTakeBack& operator=(const TTakeBack&) = delete;
    void done() { m_takeBack = nullptr; }

private:
    std::function<void()> m_takeBack;
};

// The write-back of a block is started every this many bytes, so the disk writes while the
// copy goes on and the flush at the block's end finds little left.
constexpr int64_t kWriteBackStep = 8 << 20;

} // namespace

// What the set's own files will say is read back by the rule every reader of a set follows
// (IsPlainFileName), so a split that would write what that rule refuses writes nothing: the
// extension in the header or the information file, the original's name in the .crc, the
// blocks' names in the .sfv, the batch file and the recovery files. A set that lists no names
// takes any name the file system does.
bool TTalvoSplit::namesArePlain()
{
    const TSetKind kind = splitKind();
    const bool recordsExtension = kind != TSetKind::DOS;   // in the header or the information file
    const std::string original = ExtractFileName(FileName);
    const std::string setName = ExtractFileName(SplitFileName);
    std::string refused;
    if (recordsExtension && !HasOnlyNameCharacters(ExtractFileExt(original)))
        refused = original;
    else if (WriteChecksums && !IsPlainFileName(original))
        refused = original;
    else if ((WriteChecksums || MakeBAT || RecoveryPercent > 0) && !IsPlainFileName(setName))
        refused = setName;
    else
        return true;
    showMessage(TEngineMessage::Id::NameNotPlain, { WithControlsEscaped(refused) }, TMessageIcon::Error, FileName);
    return false;
}

void TTalvoSplit::Split()
{
    using Id = TEngineMessage::Id;
    Stop = false;
    ProgressBytes = 0;
    RemovedFiles.clear();
    LeftFiles.clear();
    RemovedStaleFiles.clear();
    m_written.clear();
    m_replacing.clear();
    m_sourceId = {};
    m_stubId = {};
    if (SourceDescriptor >= 0) {
        const TSetKind kind = splitKind();
        if (kind != TSetKind::DOS && kind != TSetKind::WinSplit) {
            showMessage(Id::StreamNeedsRawKind, {});
            return;
        }
        if (!canStart({}, TMessageIcon::None, true, true))
            return;
        if (!batchFileCanBeWritten() || !namesArePlain())
            return;
        TTakeBack takeBack([this] { takeBackWritten(); });
        if (splitStream(kind)) {
            takeBack.done();
            m_written.clear();
        }
        return;
    }
    if (!canStart(FileName, TMessageIcon::None, true, true))
        return;
    // A DOS-compatible set records no name; blocks named ".dos", ".001" leave none to find.
    if (splitKind() == TSetKind::DOS && ChangeExt(ExtractFileName(SplitFileName), "").empty()) {
        showMessage(Id::NamelessSet, { FileName, ExtractFileName(SplitFileName) }, TMessageIcon::Error, FileName);
        return;
    }
    if (!batchFileCanBeWritten() || !namesArePlain())
        return;

    OriginalExt = ExtractFileExt(FileName);
    const TSetKind kind = splitKind();
    const bool hasHeader = kind == TSetKind::Default || kind == TSetKind::Version10
        || kind == TSetKind::SelfUniting;
    const bool hasV11 = kind == TSetKind::Default || kind == TSetKind::SelfUniting;

    TFile source = TFile::OpenRead(FileName);
    m_sourceId = source.identity();
    m_stubId = kind == TSetKind::SelfUniting ? IdentityOf(StubFileName) : FileIdentity {};
    const int64_t S = source.size();
    const int64_t e = static_cast<int64_t>(OriginalExt.size());
    const int64_t c = static_cast<int64_t>(Comment.size());

    if (hasHeader && S > kMaxHeaderSize) {
        showMessage(Id::TooLargeForHeader, { FileName }, TMessageIcon::Error, FileName);
        return;
    }
    if (hasV11 && e > 255) {
        showMessage(Id::ExtensionTooLong, { FileName }, TMessageIcon::Error, FileName);
        return;
    }
    if (hasV11 && c > 65535) {
        showMessage(Id::CommentTooLong, {});
        return;
    }

    int64_t H = 0;
    switch (kind) {
    case TSetKind::Default: H = kHeaderRecordSize + e + c; break;
    case TSetKind::SelfUniting: H = StubSize + kHeaderRecordSize + e + c; break;
    case TSetKind::Version10: H = kHeaderRecordSize; break;
    case TSetKind::DOS:
    case TSetKind::WinSplit: H = 0; break;
    }
    // An empty file still makes a set: one empty first block, which the batch file and a unite
    // can find.
    const int64_t N = std::max<int64_t>(BlockCountFor(S, H, Size), 1);
    const int64_t lastBlock = std::max<int64_t>(LastBlockSizeFor(S, H, Size), 1);
    if (N >= 2147483647) {
        showMessage(Id::TooManyBlocks, {});
        return;
    }

    const bool checksums = WriteChecksums;
    // The set files go beside the blocks: one that would replace the source or the stub is
    // refused before any block is written.
    for (const char* ext : { ".wsp", ".crc", ".sfv", ".bat" }) {
        const bool written = ext[1] == 'w' ? kind == TSetKind::WinSplit : ext[1] == 'b' ? MakeBAT : checksums;
        const std::string path = ChangeExt(SplitFileName, ext);
        const FileIdentity existing = EntryIdentityOf(path);
        if (written && (existing == m_sourceId || existing == m_stubId))
            throw EFileError(EFileError::Kind::Refused, path,
                             "It is the file being split; choose another folder for the set.");
    }

    if (kind == TSetKind::Version10) {
        m_headerV10.Size = static_cast<int32_t>(S);
        m_headerV10.setExtension(OriginalExt);
        m_headerV10.BlockCount = static_cast<uint16_t>(N);
    }
    m_headerV11.SetMarker = 1;
    m_headerV11.Size = static_cast<int32_t>(std::min<int64_t>(S, kMaxHeaderSize));
    m_headerV11.Attributes = FileAttributesOf(FileName);
    GetFileTimes(FileName, m_headerV11.Created, m_headerV11.Accessed, m_headerV11.Modified);
    m_headerV11.ExtLength = static_cast<uint8_t>(e);
    m_headerV11.BlockCount = static_cast<uint16_t>(N);
    m_headerV11.CommentLength = static_cast<uint16_t>(c);

    // Without a progress handler nobody can look between buffers, so each block moves in
    // few kernel copies; the working buffer is only needed where the kernel cannot copy.
    std::vector<char> buffer;
    const int32_t numOfDisks = static_cast<int32_t>(N & 0xFFFF);

    TTakeBack takeBack([this] { takeBackWritten(); });
    std::string path = SplitFileName;
    std::string firstWritten = SplitFileName;
    int64_t consumed = 0;
    uint32_t dataCrc = 0;
    std::vector<TSfvEntry> blockCrcs;
    bool Continue = true;
    for (int64_t k = 1; k <= N; ++k) {
        NeedDiskRequest = TDiskRequest::Block;
        if (OnNeedDisk)
            OnNeedDisk(*this, static_cast<int32_t>(k), numOfDisks, path, Continue);
        if (Stop || !Continue)
            return;

        std::vector<std::string> stale;
        if (k == 1) {
            othersRefused(path, N);
            const bool oldSet = m_oldSet;
            stale = replacedFiles(path, N, true, oldSet);
            m_replacing.clear();
            for (const std::string& file : replacedFiles(path, N, false, oldSet))
                if (file != path && std::find(stale.begin(), stale.end(), file) == stale.end())
                    m_replacing.emplace_back(file, EntryIdentityOf(file));
        }
        clearPlaceFor(path, false);
        const bool firstWithStub = k == 1 && kind == TSetKind::SelfUniting;
        TFile block = TFile::CreateNew(path, firstWithStub);
        m_written.push_back({ path, block.identity(), -1 });
        // The older set's files go once the new set has begun to take their place.
        removeStaleFiles(stale);
        uint32_t blockCrc = 0;
        auto put = [&](const void* bytes, int64_t count) {
            block.writeAll(bytes, count);
            if (checksums)
                blockCrc = Crc32Update(blockCrc, bytes, static_cast<size_t>(count));
        };

        int64_t used = 0;
        if (k == 1 && hasHeader) {
            if (kind == TSetKind::Version10) {
                const THeaderBytes bytes = Encode(m_headerV10);
                put(bytes.data(), kHeaderRecordSize);
                used = kHeaderRecordSize;
            } else {
                if (firstWithStub) {
                    TFile stub = TFile::OpenRead(StubFileName);
                    used = checksums ? copyWithCrc(stub, &block, INT64_MAX, buffer, blockCrc)
                                     : CopyBytes(stub, block, INT64_MAX, buffer);
                    stub.close();
                }
                const THeaderBytes bytes = Encode(m_headerV11);
                put(bytes.data(), kHeaderRecordSize);
                put(OriginalExt.data(), e);
                put(Comment.data(), c);
                used += kHeaderRecordSize + e + c;
            }
        }

        const int64_t blockSize = k == N ? lastBlock : Size;
        // Each byte passes the CRC code once; the block's and the file's CRCs are combined.
        uint32_t blockDataCrc = 0;
        int64_t blockData = 0;
        int64_t writtenBack = 0;
        while (used < Size && consumed < S) {
            if (Stop)
                break;
            int64_t want = std::min({ Size - used, S - consumed, kWriteBackStep });
            if (OnProgress)
                want = std::min<int64_t>(want, BufferSize);
            const int64_t got = checksums ? copyWithCrc(source, &block, want, buffer, blockDataCrc)
                                          : CopyBytes(source, block, want, buffer);
            blockData += got;
            used += got;
            consumed += got;
            if (got < want)
                throw EFileError(EFileError::Kind::Read, FileName,
                                 "The file became shorter while it was split: " + std::to_string(consumed)
                                     + " of " + std::to_string(S) + " bytes could be read.");
            if (FlushBlocks != TFlushBlocks::Never && used - writtenBack >= kWriteBackStep) {
                block.startWriteBack(writtenBack, used - writtenBack);
                writtenBack = used;
            }
            ProgressBytes = consumed;
            if (OnProgress)
                OnProgress(*this, static_cast<uint16_t>(used * 100 / blockSize));
        }
        // The block is on the disk before the next one is asked for, or the medium may go. A
        // stopped split ends at that request and is taken back whole.
        if (!Stop)
            finishWrite(block, writtenBack, used);
        block.close();
        m_written.back().size = used;
        if (k == 1)
            firstWritten = path;
        if (checksums) {
            blockCrcs.push_back({ ExtractFileName(path), Crc32Combine(blockCrc, blockDataCrc, uint64_t(blockData)) });
            dataCrc = Crc32Combine(dataCrc, blockDataCrc, uint64_t(blockData));
        }
        path = BlockPathOf(path, k + 1, kind == TSetKind::WinSplit);
    }

    if (Stop)
        return;
    // A file that grew, or one whose size the system does not know (such as those under
    // /proc, which report 0), would leave a set without its tail.
    char probe = 0;
    if (source.read(&probe, 1) != 0)
        throw EFileError(EFileError::Kind::Read, FileName,
                         "The file grew while it was split, or its size (" + std::to_string(S)
                             + " bytes) is not what it holds; the set is incomplete.");

    writeSetFiles(kind, N, S, FileAttributesOf(FileName), path, firstWritten, checksums, dataCrc, blockCrcs);
    if (Stop)
        return;
    flushWritten();
    takeBack.done();
    m_written.clear();
}

bool TTalvoSplit::splitStream(TSetKind kind)
{
    using Id = TEngineMessage::Id;
    OriginalExt = ExtractFileExt(FileName);
    TFile source = TFile::Duplicate(SourceDescriptor, SourceDescriptor == 0
                                        ? std::string("standard input")
                                        : "descriptor " + std::to_string(SourceDescriptor));
    m_sourceId = source.identity();
    // The data is read ahead in chunks: a block is created only once a byte for it arrived,
    // so the set never ends in an empty block.
    constexpr int64_t kChunk = 1 << 20;
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    int64_t at = 0;
    int64_t held = 0;
    bool ended = false;
    auto fill = [&] {
        at = 0;
        try {
            held = ended ? 0 : source.read(buffer.data(), kChunk);
        } catch (const EFileError& error) {
            // A stop request while the pipe sends nothing: the split is stopped there.
            if (error.errorNumber() != EINTR)
                throw;
            Stop = true;
            held = 0;
        }
        ended = held < kChunk;
    };

    const bool checksums = WriteChecksums;
    uint32_t dataCrc = 0;
    std::vector<TSfvEntry> blockCrcs;
    std::string path = SplitFileName;
    std::string firstWritten = SplitFileName;
    bool oldSet = false;
    int64_t consumed = 0;
    int64_t k = 0;
    bool Continue = true;
    for (;;) {
        if (held == 0)
            fill();
        if (Stop)
            return false;
        // An empty stream still gets its first block, empty, so the set can be found.
        if (held == 0 && k > 0)
            break;
        if (++k >= 2147483647) {
            showMessage(Id::TooManyBlocks, {});
            return false;
        }
        NeedDiskRequest = TDiskRequest::Block;
        if (OnNeedDisk)
            OnNeedDisk(*this, static_cast<int32_t>(k), 0, path, Continue);
        if (Stop || !Continue)
            return false;
        if (k == 1) {
            othersRefused(path, 1);
            oldSet = m_oldSet;
        }
        clearPlaceFor(path, false);
        TFile block = TFile::CreateNew(path);
        m_written.push_back({ path, block.identity(), -1 });
        uint32_t blockCrc = 0;
        int64_t used = 0;
        int64_t writtenBack = 0;
        while (used < Size) {
            if (held == 0)
                fill();
            if (Stop)
                return false;
            if (held == 0)
                break;
            const int64_t part = std::min(held, Size - used);
            block.writeAll(buffer.data() + at, part);
            if (checksums)
                blockCrc = Crc32Update(blockCrc, buffer.data() + at, static_cast<size_t>(part));
            at += part;
            held -= part;
            used += part;
            consumed += part;
            if (FlushBlocks != TFlushBlocks::Never && used - writtenBack >= kWriteBackStep) {
                block.startWriteBack(writtenBack, used - writtenBack);
                writtenBack = used;
            }
            ProgressBytes = consumed;
            if (OnProgress)
                OnProgress(*this, static_cast<uint16_t>(used * 100 / Size));
            if (Stop)
                return false;
        }
        finishWrite(block, writtenBack, used);
        block.close();
        m_written.back().size = used;
        if (k == 1)
            firstWritten = path;
        if (checksums) {
            blockCrcs.push_back({ ExtractFileName(path), blockCrc });
            dataCrc = Crc32Combine(dataCrc, blockCrc, uint64_t(used));
        }
        path = BlockPathOf(path, k + 1, kind == TSetKind::WinSplit);
    }
    // Only now is the set's length known, and with it which blocks of an older set are past it.
    if (k > 0)
        removeStaleFiles(replacedFiles(firstWritten, k, true, oldSet));
    // Nothing is known of a stream's attributes: the batch file sets none.
    writeSetFiles(kind, k, consumed, 0, path, firstWritten, checksums, dataCrc, blockCrcs);
    if (Stop)
        return false;
    flushWritten();
    return true;
}

void TTalvoSplit::writeSetFiles(TSetKind kind, int64_t N, int64_t S, uint32_t attributes, std::string path,
                                const std::string& firstWritten, bool checksumsWanted, uint32_t dataCrc,
                                const std::vector<TSfvEntry>& blockCrcs)
{
    using Id = TEngineMessage::Id;
    bool Continue = false;
    std::string informationPath;
    // The blocks, as written: what recovery data protects.
    std::vector<std::string> protect;
    for (const TWrittenFile& file : m_written)
        protect.push_back(file.path);
    if (kind == TSetKind::WinSplit) {
        const std::string text = JoinCrLf(WspLines(OriginalExt, N, S));
        Continue = false;
        path = ChangeExt(path, ".wsp");
        NeedDiskRequest = TDiskRequest::InformationFile;
        if (OnNeedDisk)
            OnNeedDisk(*this, 0, 4, path, Continue);
        if (Stop)
            return;
        if (Continue) {
            writeTextFile(path, text);
            protect.push_back(path);
        }
        informationPath = path;
    }
    RecoveryBlocksMayBeLost = -1;
    if (RecoveryPercent > 0) {
        writeRecovery(firstWritten, protect);
        if (Stop)
            return;
    }
    if (checksumsWanted) {
        // Beside the first block, each where the next-disk handler lets it go; without a
        // handler, where the engine names it.
        const std::string original = ExtractFileName(FileName);
        const std::pair<std::string, std::string> files[] = {
            { ChangeExt(firstWritten, ".crc"), CrcFileText(original, S, dataCrc) },
            { ChangeExt(firstWritten, ".sfv"),
              SfvFileText(blockCrcs, { "Talvo split: the blocks of '" + original + "', " + std::to_string(S) + " bytes" }) },
        };
        for (const auto& [proposed, text] : files) {
            std::string at = proposed;
            Continue = true;
            NeedDiskRequest = TDiskRequest::ChecksumFile;
            if (OnNeedDisk)
                OnNeedDisk(*this, 0, 4, at, Continue);
            if (Stop)
                return;
            if (Continue)
                writeTextFile(at, text);
        }
    }
    if (!informationPath.empty())
        path = informationPath;
    if (MakeBAT) {
        const std::string base = ExtractFileName(path);
        std::vector<std::string> names;
        const bool winSplit = kind == TSetKind::WinSplit;
        const std::string first = ChangeExt(base, winSplit ? ".001" : ".dos");
        for (int64_t k = 1; k <= N; ++k)
            names.push_back(BlockPathOf(first, k, winSplit));
        const std::string original = ExtractFileName(FileName);
        const auto lines = BatLines(original, names, N, S, attributes, kProjectHomePage);
        Continue = false;
        path = ChangeExt(path, ".bat");
        NeedDiskRequest = TDiskRequest::BatchFile;
        if (OnNeedDisk)
            OnNeedDisk(*this, 2147483647, 4, path, Continue);
        if (Stop)
            return;
        if (Continue) {
            if (lines.empty())
                showMessage(Id::UnsafeBatchName,
                            { TMessageArgument(TMessagePart::BatchNotWritten,
                                               { path, TMessageArgument(TMessagePart::ReasonBatchNameCharacters,
                                                                        { original }) }) },
                            TMessageIcon::Error, path);
            else
                writeTextFile(path, JoinCrLf(lines));
        }
    }
}



bool TTalvoSplit::batchFileCanBeWritten()
{
    const TSetKind kind = splitKind();
    if (!MakeBAT || (kind != TSetKind::DOS && kind != TSetKind::WinSplit))
        return true;
    const std::string original = ExtractFileName(FileName);
    const std::string ext = AsciiLower(ExtractFileExt(original));
    TMessagePart reason;
    // The batch file writes the original beside the set, under its own name: a name the set
    // uses itself would be written over while cmd still reads it.
    if (ext == ".dos" || ext == ".bat" || ext == ".crc" || ext == ".sfv" || ext == ".wsp" || extensionNumber(ext) >= 0)
        reason = TMessagePart::ReasonBatchNameOfSet;
    else if (BatLines(original, { ExtractFileName(SplitFileName) }, 1, 0, 0, kProjectHomePage).empty())
        reason = TMessagePart::ReasonBatchNameCharacters;
    else
        return true;
    showMessage(TEngineMessage::Id::UnsafeBatchName,
                { TMessageArgument(TMessagePart::BatchCannotBeWritten,
                                   { FileName, TMessageArgument(reason, { original }) }) },
                TMessageIcon::Error, FileName);
    return false;
}
