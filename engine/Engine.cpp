#include "Engine.h"

#include "Checksum.h"
#include "ChecksumFiles.h"
#include "PeImage.h"
#include "ProjectInfo.h"
#ifndef TALVO_STUB_ENGINE
#include "Recovery.h"
#endif
#include "SplitHlp.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <vector>

std::string PadNumber(int64_t number, int width)
{
    std::string digits = TrimText(std::to_string(number));
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

void EraseFile(const std::string& path)
{
    RemoveEntry(path);
}

std::string BlockExt(int64_t n)
{
    return "." + PadNumber(n, 3);
}

void WriteMessageToStdErr(const TEngineMessage& message)
{
    std::fprintf(stderr, "%s\n", message.Text.c_str());
}

namespace {

// Moves count bytes from src to dst (or only reads them when dst is null), continuing crc over
// them. Returns the bytes moved, fewer only where src ends.
int64_t copyWithCrc(TFile& src, TFile* dst, int64_t count, std::vector<char>& buffer, uint32_t& crc)
{
    constexpr int64_t kChunk = 1 << 20;
    const auto wanted = static_cast<size_t>(std::clamp<int64_t>(count, 1, kChunk));
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    int64_t done = 0;
    while (done < count) {
        const int64_t want = std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size()));
        const int64_t got = src.read(buffer.data(), want);
        crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(got));
        if (dst)
            dst->writeAll(buffer.data(), got);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

// The CRC of the first count bytes of a file, read without moving its position.
uint32_t crcOfStart(TFile& file, int64_t count, std::vector<char>& buffer)
{
    const int64_t position = file.position();
    file.seek(0);
    uint32_t crc = 0;
    copyWithCrc(file, nullptr, count, buffer, crc);
    file.seek(position);
    return crc;
}

} // namespace

// The checksum files found beside a set, and what a unite or verify learned against them.
struct TTalvoSplit::TChecks {
    bool hasCrc = false;
    TCrcFile crc;
    std::string crcPath;
    bool hasSfv = false;
    std::map<std::string, uint32_t> sfv;
    std::string sfvPath;
    uint32_t dataCrc = 0;
    std::string damaged;              // the first block whose CRC did not match
    std::set<std::string> seen;       // names of the blocks read
    std::vector<std::string> order;   // the same, in set order
    FileIdentity crcId;
    FileIdentity sfvId;
    std::string verdictText;          // what a damaged unite tells
    bool active() const { return hasCrc || hasSfv; }
};

TTalvoSplit::TTalvoSplit() = default;

void TTalvoSplit::showMessage(TEngineMessage::Id id, const std::string& caption,
                              const std::string& text, TMessageIcon icon, const std::string& argument)
{
    if (MessageSink)
        MessageSink(TEngineMessage { id, caption, text, icon, argument });
}

#ifndef TALVO_STUB_ENGINE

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
    if (ext.size() < 2 || ext.size() > 19 || ext.find_first_not_of("0123456789", 1) != std::string::npos)
        return -1;
    const int64_t number = std::stoll(ext.substr(1));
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

} // namespace

bool TTalvoSplit::oldSetAt(const std::string& first) const
{
    const std::string folder = ExtractFilePath(first);
    const std::string firstName = ExtractFileName(first);
    const std::string base = ChangeExt(firstName, "");
    for (const std::string& name : FolderEntryNames(folder)) {
        if (ChangeExt(name, "") != base)
            continue;
        const std::string path = folder + name;
        const std::string ext = ExtractFileExt(name);
        if ((name == firstName || blockNumberOf(ext) >= 1) && EntryExists(path))
            return true;
        if ((ext == ".tvo" || ext == ".exe") && isPlainFile(path) && holdsSetHeader(path, ext == ".exe"))
            return true;
    }
    return false;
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
            // with the set, and is written again when the new set has its own.
            stale = (oldSet || RecoveryPercent > 0) && isPlainFile(path) && holdsRecoveryPackets(path);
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
    for (int64_t n = lastNumber + 1; lastTaken && later.count(n); ++n)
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
    EraseFile(path);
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
            showMessage(Id::StreamNeedsRawKind, "Error",
                        "A set with a header records the original's size in its first block, so it cannot be "
                        "written from a stream of unknown length; only DOS-compatible and WinSplit compatible "
                        "sets can.", TMessageIcon::Error);
            return;
        }
        if (Size < 1 || BufferSize < 1) {
            showMessage(Size < 1 ? Id::BadBlockSize : Id::BadBufferSize, "Error",
                        Size < 1 ? "The block size must be 1 byte or more." : "The buffer size must be 1 byte or more.",
                        TMessageIcon::Error);
            return;
        }
        if (!batchFileCanBeWritten())
            return;
        TTakeBack takeBack([this] { takeBackWritten(); });
        if (splitStream(kind)) {
            takeBack.done();
            m_written.clear();
        }
        return;
    }
    if (!FileExists(FileName)) {
        showMessage(Id::InputFileMissing, "", "Input file '" + FileName + "' does not exist.",
                    TMessageIcon::None, FileName);
        return;
    }
    if (Size < 1) {
        showMessage(Id::BadBlockSize, "Error", "The block size must be 1 byte or more.", TMessageIcon::Error);
        return;
    }
    if (BufferSize < 1) {
        showMessage(Id::BadBufferSize, "Error", "The buffer size must be 1 byte or more.", TMessageIcon::Error);
        return;
    }
    // A DOS-compatible set records no name; blocks named ".dos", ".001" leave none to find.
    if (splitKind() == TSetKind::DOS && ChangeExt(ExtractFileName(SplitFileName), "").empty()) {
        showMessage(Id::NamelessSet, "Error",
                    "The blocks of '" + FileName + "' would have no name, only an extension ('"
                        + ExtractFileName(SplitFileName) + "'), and no unite could name the file again; "
                        "rename the file first or choose another kind of set. Nothing was split.",
                    TMessageIcon::Error, FileName);
        return;
    }
    if (!batchFileCanBeWritten())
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
        showMessage(Id::TooLargeForHeader, "Error",
                    "The file '" + FileName + "' is larger than 2,147,483,647 bytes. Only "
                    "DOS-compatible and WinSplit compatible sets can hold it.",
                    TMessageIcon::Error, FileName);
        return;
    }
    if (hasV11 && e > 255) {
        showMessage(Id::ExtensionTooLong, "Error",
                    "The extension of '" + FileName + "' is longer than 255 bytes.", TMessageIcon::Error, FileName);
        return;
    }
    if (hasV11 && c > 65535) {
        showMessage(Id::CommentTooLong, "Error", "The comment is longer than 65,535 bytes.", TMessageIcon::Error);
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
        showMessage(Id::TooManyBlocks, "Error", "The block size is too small: the set would have "
                    "more than 2,147,483,646 blocks.", TMessageIcon::Error);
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
    const int64_t nextNumberOffset = kind == TSetKind::WinSplit ? 1 : 0;

    TTakeBack takeBack([this] { takeBackWritten(); });
    std::string path = SplitFileName;
    std::string firstWritten = SplitFileName;
    int64_t consumed = 0;
    uint32_t dataCrc = 0;
    std::vector<TSfvEntry> blockCrcs;
    bool Continue = true;
    for (int64_t k = 1; k <= N; ++k) {
        if (OnNeedDisk)
            OnNeedDisk(*this, static_cast<int32_t>(k), numOfDisks, path, Continue);
        if (Stop || !Continue)
            return;

        std::vector<std::string> stale;
        if (k == 1) {
            const bool oldSet = oldSetAt(path);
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
        path = ChangeExt(path, BlockExt(k + nextNumberOffset));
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
        held = ended ? 0 : source.read(buffer.data(), kChunk);
        ended = held < kChunk;
    };

    const bool checksums = WriteChecksums;
    uint32_t dataCrc = 0;
    std::vector<TSfvEntry> blockCrcs;
    const int64_t nextNumberOffset = kind == TSetKind::WinSplit ? 1 : 0;
    std::string path = SplitFileName;
    std::string firstWritten = SplitFileName;
    bool oldSet = false;
    int64_t consumed = 0;
    int64_t k = 0;
    bool Continue = true;
    for (;;) {
        if (held == 0)
            fill();
        // An empty stream still gets its first block, empty, so the set can be found.
        if (held == 0 && k > 0)
            break;
        if (++k >= 2147483647) {
            showMessage(Id::TooManyBlocks, "Error", "The block size is too small: the set would have "
                        "more than 2,147,483,646 blocks.", TMessageIcon::Error);
            return false;
        }
        if (OnNeedDisk)
            OnNeedDisk(*this, static_cast<int32_t>(k), 0, path, Continue);
        if (Stop || !Continue)
            return false;
        if (k == 1)
            oldSet = oldSetAt(path);
        clearPlaceFor(path, false);
        TFile block = TFile::CreateNew(path);
        m_written.push_back({ path, block.identity(), -1 });
        uint32_t blockCrc = 0;
        int64_t used = 0;
        int64_t writtenBack = 0;
        while (used < Size) {
            if (held == 0)
                fill();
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
        path = ChangeExt(path, BlockExt(k + nextNumberOffset));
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
        if (kind == TSetKind::WinSplit) {
            for (int64_t n = 1; n <= N; ++n)
                names.push_back(ChangeExt(base, BlockExt(n)));
        } else {
            names.push_back(ChangeExt(base, ".dos"));
            for (int64_t n = 1; n <= N - 1; ++n)
                names.push_back(ChangeExt(base, BlockExt(n)));
        }
        const std::string original = ExtractFileName(FileName);
        const auto lines = BatLines(original, names, N, S, attributes, kProjectHomePage);
        Continue = false;
        path = ChangeExt(path, ".bat");
        if (OnNeedDisk)
            OnNeedDisk(*this, 2147483647, 4, path, Continue);
        if (Stop)
            return;
        if (Continue) {
            if (lines.empty())
                showMessage(Id::UnsafeBatchName, "Error",
                            "The batch file '" + path + "' was not written: the name '" + original
                                + "' holds characters a batch file cannot carry (a quote, a control character, or a letter "
                                  "outside the DOS Latin 1 code page 850).",
                            TMessageIcon::Error, path);
            else
                writeTextFile(path, JoinCrLf(lines));
        }
    }
}

#endif // TALVO_STUB_ENGINE

namespace {

std::string lowerAscii(std::string text)
{
    for (auto& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

#ifndef TALVO_STUB_ENGINE

bool isInformationFile(const std::string& path)
{
    return lowerAscii(ExtractFileExt(path)) == ".wsp";
}

// The number an extension of digits carries (".001" gives 1), or -1 for any other extension.
int64_t extensionNumber(const std::string& ext)
{
    if (ext.size() < 2 || ext.size() > 19 || ext[0] != '.')
        return -1;
    int64_t value = 0;
    for (size_t i = 1; i < ext.size(); ++i) {
        if (ext[i] < '0' || ext[i] > '9')
            return -1;
        value = value * 10 + (ext[i] - '0');
    }
    return value;
}

// The first block of the DOS-compatible set path is part of: path itself when it is a ".dos"
// file, the ".dos" beside a ".001"; empty for any other file.
std::string dosFirstBlockOf(const std::string& path)
{
    if (lowerAscii(ExtractFileExt(path)) == ".dos")
        return path;
    const std::string dos = ChangeExt(path, ".dos");
    if (ExtractFileExt(path) == ".001" && EntryExists(dos))
        return dos;
    return {};
}

bool isValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// What the batch file of a DOS-compatible set announces: the original's name ("Uniting file
// NAME from blocks", empty when there is none) and size ("Size of file: N bytes", -1 when there
// is none). The file is anyone's text: only a plain file name in UTF-8 (or in code page 850, in
// a file that switches to it) and a plain decimal size are taken, from the head of the file.
struct TBatchFileFacts {
    std::string name;
    int64_t size = -1;
};

TBatchFileFacts batchFileFacts(const std::string& path)
{
    TBatchFileFacts facts;
    constexpr int64_t kHead = 64 * 1024;
    std::string text(static_cast<size_t>(kHead), '\0');
    try {
        TFile file = TFile::OpenRead(path);
        text.resize(static_cast<size_t>(file.read(text.data(), kHead)));
    } catch (const EFileError&) {
        return facts;
    }
    const bool codePage850 = text.find("@chcp 850") != std::string::npos;
    const std::string intro = "@echo Uniting file ";
    const std::string outro = " from blocks";
    const std::string sizeIntro = "@echo Size of file: ";
    const std::string sizeOutro = " bytes";
    bool named = false;
    for (const std::string& line : TextLines(text)) {
        if (facts.size < 0 && line.size() > sizeIntro.size() + sizeOutro.size()
            && lowerAscii(line.substr(0, sizeIntro.size())) == lowerAscii(sizeIntro)
            && line.compare(line.size() - sizeOutro.size(), sizeOutro.size(), sizeOutro) == 0) {
            const std::string digits = line.substr(sizeIntro.size(), line.size() - sizeIntro.size() - sizeOutro.size());
            if (!digits.empty() && digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string::npos)
                facts.size = std::stoll(digits);
            continue;
        }
        if (named || line.size() <= intro.size() + outro.size()
            || lowerAscii(line.substr(0, intro.size())) != lowerAscii(intro)
            || line.compare(line.size() - outro.size(), outro.size(), outro) != 0)
            continue;
        named = true;
        // Echo text: a caret escapes the next character, "%%" stands for "%".
        const std::string escaped = line.substr(intro.size(), line.size() - intro.size() - outro.size());
        std::string name;
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '^' && i + 1 < escaped.size())
                ++i;
            else if (escaped[i] == '%' && i + 1 < escaped.size() && escaped[i + 1] == '%')
                ++i;
            name += escaped[i];
        }
        // Our batch files write names outside ASCII in code page 850 once they switch to it.
        if (codePage850)
            name = FromCodePage850(name);
        if (IsPlainFileName(name) && isValidUtf8(name))
            facts.name = name;
    }
    return facts;
}

// What a file that starts no set is, and what to select instead, in one sentence.
std::string notFirstBlockText(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string ext = ExtractFileExt(path);
    const std::string lower = lowerAscii(ext);
    if (lower == ".tvo")
        return "'" + name + "' has no Talvo split header: it is damaged, or it is not the first block of a set.";
    if (lower == ".exe")
        return "'" + name + "' is not a self-uniting first block: no Talvo split header follows its program.";
    if (extensionNumber(ext) >= 0) {
        // A later block or piece: the first file of its set stands beside it.
        const std::string width = std::string(ext.size() - 1, '0');
        const std::string candidates[] = { ChangeExt(path, ".tvo"), ChangeExt(path, ".exe"), ChangeExt(path, ".wsp"),
                                           ChangeExt(path, ".dos"), ChangeExt(path, "." + width),
                                           ChangeExt(path, "." + width.substr(1) + "1") };
        for (size_t i = 0; i < std::size(candidates); ++i) {
            const std::string& first = candidates[i];
            if (first == path || !FileExists(first) || (i >= 4 && !TTalvoSplit::IsForeignFirstPiece(first)))
                continue;
            return "'" + name + "' is not the first block of a set; select '" + ExtractFileName(first) + "'.";
        }
        return "'" + name + "' is not the first block of any set Talvo split knows, and no first block of its set "
            "is beside it.";
    }
    return "'" + name + "' is not the first block of any set Talvo split knows. Select a set's first block (.tvo, "
        ".exe, .dos), its information file (.wsp) or the first piece of another program's set (.001).";
}
#endif

// Why an entry that exists is no file a set can be read from, as the end of a sentence.
std::string notAFileReason(const std::string& path)
{
    if (FolderExists(path))
        return "it is a folder";
    if (!IdentityOf(path).valid)
        return "it is a link to nothing";
    return "it is not a regular file (a pipe, socket or device)";
}

// A line of an information file as a number, or def when it is not one.
int64_t lineNumber(const std::vector<std::string>& lines, size_t index, int64_t def)
{
    if (index >= lines.size())
        return def;
    const std::string text = TrimText(lines[index]);
    if (text.empty())
        return def;
    size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size() || text.size() - at > 18)
        return def;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return def;
        value = value * 10 + (text[at] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// The folder of a path as the file system resolves it, so two spellings compare equal.
std::string canonicalFolder(const std::string& path)
{
    const std::string folder = ExtractFilePath(path);
    const std::string resolved = ResolvedFolder(folder);
    return resolved.empty() ? folder : resolved;
}

// Information files are three short lines; nothing beyond this is read.
constexpr int64_t kInformationFileLimit = 64 * 1024;

} // namespace

bool TTalvoSplit::IsSafeExtension(const std::string& extension)
{
    for (unsigned char ch : extension)
        if (ch < 0x20 || ch == 0x7F || ch == '\\' || std::strchr(kPathDelimiters, ch))
            return false;
    return true;
}

void TTalvoSplit::clearResults()
{
    OriginalSize = 0;
    OriginalExt.clear();
    BlockCount = 0;
    Comment.clear();
    OriginalAttr = 0;
    NativeSet = false;
    Version10 = false;
    OriginalName.clear();
    NameGuessed = false;
    HeaderOffset = 0;
    // Inspection tells whether a set is DOS-compatible; a split takes it as a setting again.
    DOSCompatible = false;
#ifndef TALVO_STUB_ENGINE
    WinSplit = false;
    ForeignSet = false;
    m_pieceWidth = 3;
    m_firstNumber = 1;
    m_rawFirst.clear();
#endif
}

TTalvoSplit::THeaderKind TTalvoSplit::readHeader(TFile& block)
{
    auto cutShort = [&] {
        return EFileError(EFileError::Kind::Read, block.path(), "The header of the first block is cut short.");
    };
    HeaderOffset = std::max<int64_t>(StubSize, 0);
    if (StubSize > 0)
        block.seek(StubSize);
    uint8_t bytes[kHeaderRecordSize];
    if (block.read(bytes, kSignatureSize) < kSignatureSize)
        return THeaderKind::None;
    bool v10 = std::equal(kSignatureV10.begin(), kSignatureV10.end(), bytes);
    bool v11 = !v10 && std::equal(kSignatureV11.begin(), kSignatureV11.end(), bytes);
    const bool elf = std::memcmp(bytes, "\x7f" "ELF", 4) == 0;
    const bool pe = std::memcmp(bytes, "MZ", 2) == 0;
    if (!v10 && !v11 && StubSize <= 0 && (elf || pe)) {
        // A self-uniting first block, for Linux or for Windows, whatever its permissions: the
        // header stands where the stub program's image ends.
        const int32_t image = elf ? ElfImageSizeOfOpenFile(block) : PeImageSizeOfFile(block);
        if (image > 0) {
            block.seek(image);
            if (block.read(bytes, kSignatureSize) == kSignatureSize
                && std::equal(kSignatureV11.begin(), kSignatureV11.end(), bytes)) {
                v11 = true;
                HeaderOffset = image;
            }
        }
    }
    if (!v10 && !v11)
        return THeaderKind::None;
    if (block.read(bytes + kSignatureSize, kHeaderRecordSize - kSignatureSize) < kHeaderRecordSize - kSignatureSize)
        throw cutShort();
    if (v10) {
        m_headerV10 = DecodeV10(bytes + kSignatureSize);
        Version10 = true;
        NativeSet = false;
        OriginalSize = m_headerV10.Size;
        OriginalExt = m_headerV10.extension();
        BlockCount = m_headerV10.BlockCount;
        return THeaderKind::Version10;
    }
    m_headerV11 = DecodeV11(bytes + kSignatureSize);
    std::string extension(m_headerV11.ExtLength, '\0');
    std::string comment(m_headerV11.CommentLength, '\0');
    if (block.read(extension.data(), m_headerV11.ExtLength) < m_headerV11.ExtLength
        || block.read(comment.data(), m_headerV11.CommentLength) < m_headerV11.CommentLength)
        throw cutShort();
    Version10 = false;
    NativeSet = m_headerV11.SetMarker == 1;
    OriginalSize = m_headerV11.Size;
    BlockCount = m_headerV11.BlockCount;
    OriginalAttr = m_headerV11.Attributes;
    OriginalCreated = m_headerV11.Created;
    OriginalAccessed = m_headerV11.Accessed;
    OriginalModified = m_headerV11.Modified;
    OriginalExt = std::move(extension);
    Comment = std::move(comment);
    return THeaderKind::Version11;
}

#ifndef TALVO_STUB_ENGINE
void TTalvoSplit::readInformationFile(const std::string& path)
{
    WinSplit = true;
    TFile file = TFile::OpenRead(path);
    std::string text(static_cast<size_t>(kInformationFileLimit), '\0');
    text.resize(static_cast<size_t>(file.read(text.data(), kInformationFileLimit)));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size() && lines.size() < 3) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    if (lines.empty())
        throw EFileError(EFileError::Kind::Read, path, "The information file has no first line.");
    OriginalExt = "." + lines[0];
    BlockCount = lineNumber(lines, 1, 1);
    OriginalSize = lineNumber(lines, 2, 0);
    NativeSet = false;
}
#endif

void TTalvoSplit::ReadInfo(const std::string& path)
{
    clearResults();
#ifndef TALVO_STUB_ENGINE
    if (isInformationFile(path)) {
        readInformationFile(path);
        OriginalName = ChangeExt(ExtractFileName(path), OriginalExt);
        return;
    }
    if (IsForeignFirstPiece(path) || !dosFirstBlockOf(path).empty()) {
        // Such a set that cannot be united as it stands says why, as a file that cannot be
        // read does.
        std::string error;
        TEngineMessage::Id id {};
        if (!readForeignSet(path, error, id)) {
            clearResults();
            throw EFileError(EFileError::Kind::Refused, path, error);
        }
        return;
    }
#endif
    TFile block = TFile::OpenRead(path);
    try {
        if (readHeader(block) != THeaderKind::None)
            OriginalName = ChangeExt(ExtractFileName(path), OriginalExt);
    } catch (const EFileError&) {
        clearResults();
    }
}

#ifndef TALVO_STUB_ENGINE

bool TTalvoSplit::batchFileCanBeWritten()
{
    const TSetKind kind = splitKind();
    if (!MakeBAT || (kind != TSetKind::DOS && kind != TSetKind::WinSplit))
        return true;
    const std::string original = ExtractFileName(FileName);
    const std::string ext = lowerAscii(ExtractFileExt(original));
    std::string reason;
    // The batch file writes the original beside the set, under its own name: a name the set
    // uses itself would be written over while cmd still reads it.
    if (ext == ".dos" || ext == ".bat" || ext == ".crc" || ext == ".sfv" || ext == ".wsp" || extensionNumber(ext) >= 0)
        reason = "the name '" + original + "' is also the name of a file of its own set, which the batch file "
                 "would write over";
    else if (BatLines(original, { ExtractFileName(SplitFileName) }, 1, 0, 0, kProjectHomePage).empty())
        reason = "the name '" + original + "' holds characters a batch file cannot carry (a quote, a control "
                 "character, or a letter outside the DOS Latin 1 code page 850)";
    if (reason.empty())
        return true;
    showMessage(TEngineMessage::Id::UnsafeBatchName, "Error",
                "The batch file of '" + FileName + "' cannot be written: " + reason
                    + ". Split without the batch file, or rename the file first; nothing was split.",
                TMessageIcon::Error, FileName);
    return false;
}

bool TTalvoSplit::IsForeignFirstPiece(const std::string& path)
{
    const std::string ext = ExtractFileExt(path);
    if (ext.size() < 4 || ext.size() > 10)
        return false;
    // ".000" or ".001" (any width from three digits): GNU split numbers from 0 or from 1.
    if (extensionNumber(ext) < 0 || extensionNumber(ext) > 1)
        return false;
    // A set of our own kinds keeps its own rules.
    for (const char* own : { ".tvo", ".exe", ".dos", ".wsp" })
        if (EntryExists(ChangeExt(path, own)))
            return false;
    // A ".crc" that is no file is still the set's: reading the set tells what is wrong with it.
    if (EntryExists(ChangeExt(path, ".crc")))
        return true;
    // "name.ext.001": the pieces of name.ext. A lone "name.001" stays a file of its own.
    const std::string base = ChangeExt(ExtractFileName(path), "");
    const std::string baseExt = ExtractFileExt(base);
    return baseExt.size() > 1 && baseExt.size() < base.size();
}

bool TTalvoSplit::IsSetToUnite(const std::string& path)
{
    if (!FileExists(path))
        return false;
    const std::string lower = lowerAscii(ExtractFileExt(path));
    if (lower == ".tvo" || lower == ".wsp" || !dosFirstBlockOf(path).empty() || IsForeignFirstPiece(path))
        return true;
    // A first block under another name, a self-uniting one (Linux or Windows) above all: its
    // header tells.
    try {
        TFile file = TFile::OpenRead(path);
        TTalvoSplit probe;
        return probe.readHeader(file) != THeaderKind::None;
    } catch (const EFileError&) {
        return false;
    }
}

bool TTalvoSplit::readForeignSet(const std::string& path, std::string& error, TEngineMessage::Id& errorId)
{
    using Id = TEngineMessage::Id;
    ForeignSet = true;
    NativeSet = false;
    const std::string dosFirst = dosFirstBlockOf(path);
    DOSCompatible = !dosFirst.empty();
    std::string first = dosFirst;
    if (DOSCompatible) {
        // name.dos, name.001, ...: the order the batch file joins them in.
        m_pieceWidth = 3;
        m_firstNumber = 0;
    } else {
        // Selecting ".001" or ".000" unites the same set: from ".000" when there is one.
        const std::string ext = ExtractFileExt(path);
        m_pieceWidth = static_cast<int>(ext.size()) - 1;
        const std::string zero = ChangeExt(path, "." + std::string(size_t(m_pieceWidth), '0'));
        first = EntryExists(zero) ? zero : path;
        m_firstNumber = extensionNumber(ExtractFileExt(first));
    }
    m_rawFirst = first;
    const std::string stem = ChangeExt(ExtractFileName(first), "");
    const std::string folder = ExtractFilePath(first);
    const std::vector<std::string> siblings = FolderEntryNames(folder);

    if (!DOSCompatible) {
        // split -x numbers in hexadecimal: read in decimal, such a set would come back short or
        // out of order. The message names the lowest such piece.
        std::string hexPiece;
        for (const std::string& name : siblings) {
            const std::string ext = ExtractFileExt(name);
            if (ChangeExt(name, "") != stem || ext.size() != size_t(m_pieceWidth) + 1
                || ext.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos
                || ext.find_first_of("abcdefABCDEF") == std::string::npos)
                continue;
            if (hexPiece.empty() || lowerAscii(name) < lowerAscii(hexPiece))
                hexPiece = name;
        }
        if (!hexPiece.empty()) {
            errorId = Id::PiecesNotDecimal;
            error = "The pieces of '" + folder + stem + "' are numbered in hexadecimal ('" + hexPiece
                + "'); Talvo split unites pieces numbered in decimal only. Join them in their order with cat.";
            return false;
        }
    }

    int64_t total = 0;
    int64_t count = 0;
    for (std::string piece = first;; piece = nextBlockPath(first, m_firstNumber + count)) {
        if (!FileExists(piece)) {
            if (EntryExists(piece)) {
                errorId = Id::BlockNotAFile;
                error = "The block '" + piece + "' cannot be read: " + notAFileReason(piece) + ".";
                return false;
            }
            break;
        }
        total += FileSizeOf(piece);
        ++count;
    }
    // A piece numbered past the first missing one means the set has a hole, not an end.
    m_foreignGap.clear();
    const int64_t missing = m_firstNumber + count;
    for (const std::string& name : siblings) {
        const std::string ext = ExtractFileExt(name);
        const int64_t number = extensionNumber(ext);
        if (ChangeExt(name, "") != stem || number <= missing
            || ExtractFileExt(nextBlockPath(first, number)) != ext)
            continue;
        m_foreignGap = nextBlockPath(first, missing);
        break;
    }

    std::string name = stem;
    bool named = false;
    bool sized = false;
    int64_t size = total;
    const std::string crcPath = ChangeExt(first, ".crc");
    if (EntryExists(crcPath)) {
        errorId = Id::ChecksumFileBad;
        TCrcFile crc;
        if (!FileExists(crcPath)) {
            error = "The checksum file '" + crcPath + "' cannot be used: " + notAFileReason(crcPath) + ".";
            return false;
        }
        if (!ReadCrcFile(crcPath, crc, error)) {
            error = "The checksum file '" + crcPath + "' cannot be used: " + error + ".";
            return false;
        }
        if (!crc.FileName.empty()) {
            name = crc.FileName;
            named = true;
        }
        if (crc.Size >= 0) {
            size = crc.Size;
            sized = true;
        }
    }
    m_sizeRecordedBy = crcPath;
    if (DOSCompatible && (!named || !sized)) {
        // The batch file tells the name and the size as well; a size the .crc gave stays.
        const TBatchFileFacts batch = batchFileFacts(ChangeExt(first, ".bat"));
        if (!named && !batch.name.empty()) {
            name = batch.name;
            named = true;
        }
        if (!sized && batch.size >= 0) {
            size = batch.size;
            m_sizeRecordedBy = ChangeExt(first, ".bat");
        }
    }
    // "name.ext.001" records its name in its own; "name.001" alone and a DOS-compatible set do not.
    NameGuessed = !named && (DOSCompatible || ExtractFileExt(stem).size() < 2);
    OriginalName = name;
    OriginalExt = ExtractFileExt(name);
    OriginalSize = size;
    BlockCount = count;
    m_foreignTotal = total;
    return true;
}

bool TTalvoSplit::loadChecks(TChecks& checks, const std::string& setPath)
{
    using Id = TEngineMessage::Id;
    checks.crcPath = ChangeExt(setPath, ".crc");
    checks.sfvPath = ChangeExt(setPath, ".sfv");
    auto refuse = [&](const std::string& path, const std::string& reason) {
        showMessage(Id::ChecksumFileBad, "Error",
                    "The checksum file '" + path + "' cannot be used: " + reason + "; nothing was done.",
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
            return refuse(checks.sfvPath, "it is too large to be one");
        if (!ParseSfvFile(text, entries, error))
            return refuse(checks.sfvPath, error);
        for (const auto& entry : entries)
            checks.sfv[entry.Name] = entry.Crc;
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
    ChecksumVerdict = TChecksumVerdict::NoChecksumFile;
    RecoveryReport.clear();
    Repairable = false;
    // Recovery data beside the set checks every file it protects, the first block too.
    bool recovery = false;
    if (!verifyWithRecovery(recovery))
        return;
    if (!FileExists(SplitFileName)) {
        showMessage(Id::InputFileMissing, "Error", "Input file '" + SplitFileName + "' does not exist.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    TFile first;
    // A DOS-compatible set, like other programs' pieces, has no header and no count: its blocks
    // run up to the first missing number, and its checksum files tell the rest.
    THeaderKind kind = THeaderKind::None;
    if (!openSet(first, kind, {}))
        return;
    const bool raw = kind == THeaderKind::None;
    if (ForeignSet && !m_foreignGap.empty())
        VerifyReport.push_back("Block '" + ExtractFileName(m_foreignGap) + "' is missing.");
    TChecks checks;
    if (!loadChecks(checks, SplitFileName))
        return;
    if (!checks.active() && recovery) {
        ChecksumVerdict = TChecksumVerdict::Verified;
        return;
    }
    if (!checks.active()) {
        showMessage(Id::NoChecksumFile, "Error",
                    "The set '" + SplitFileName + "' has no checksum file (.crc or .sfv) beside it.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }

    auto damagedLine = [](const std::string& name) {
        return "Block '" + name + "' is damaged: its checksum does not match.";
    };
    auto missingLine = [](const std::string& name) { return "Block '" + name + "' is missing."; };
    std::vector<char> buffer;
    const int64_t S = OriginalSize;
    std::string path = ForeignSet ? m_rawFirst : raw ? ChangeExt(SplitFileName, ".001") : SplitFileName;
    const int64_t firstNumber = firstBlockNumber(raw);
    // Blocks up to the first missing number: pieces of other programs and DOS-compatible sets.
    const bool open = ForeignSet;
    int64_t written = 0;
    bool whole = false;
    for (int64_t k = 1;; ++k) {
        if (Stop)
            return;
        const bool headerBlock = k == 1 && !raw;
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
                    checks.seen.insert(ExtractFileName(path));
                    VerifyReport.push_back("Block '" + ExtractFileName(path) + "' cannot be read: "
                                           + notAFileReason(path) + ".");
                    break;
                }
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
        const int64_t offset = headerBlock ? block.position() : 0;
        uint32_t blockCrc = headerBlock ? crcOfStart(block, offset, buffer) : 0;
        const int64_t data = block.size() - offset;
        const int64_t counted = open ? data : std::min(data, std::max<int64_t>(S - written, 0));
        // Read in steps of the buffer size when someone watches, so Stop is seen within one.
        const int64_t step = OnProgress ? std::max<int64_t>(BufferSize, 1) : std::max<int64_t>(data, 1);
        // The part that counts in the file, and what may follow it, each CRC'd once.
        uint32_t countedCrc = 0;
        uint32_t restCrc = 0;
        int64_t got = 0;
        while (got < data) {
            const int64_t want = std::min(step, data - got);
            const int64_t part = got < counted
                ? copyWithCrc(block, nullptr, std::min(want, counted - got), buffer, countedCrc)
                : copyWithCrc(block, nullptr, want, buffer, restCrc);
            got += part;
            ProgressBytes = written + std::min(got, counted);
            if (OnProgress)
                OnProgress(*this, static_cast<uint16_t>((offset + got) * 100 / std::max<int64_t>(offset + data, 1)));
            if (Stop)
                return;
            if (part == 0)
                break;
        }
        const int64_t countedRead = std::min(got, counted);
        checks.dataCrc = Crc32Combine(checks.dataCrc, countedCrc, uint64_t(countedRead));
        blockCrc = Crc32Combine(Crc32Combine(blockCrc, countedCrc, uint64_t(countedRead)), restCrc,
                                uint64_t(got - countedRead));
        written += counted;
        const std::string name = ExtractFileName(path);
        checks.seen.insert(name);
        checks.order.push_back(name);
        const auto listed = checks.sfv.find(name);
        if (got < data || (listed != checks.sfv.end() && listed->second != blockCrc))
            VerifyReport.push_back(damagedLine(name));
        if (OnProgress && data == 0)
            OnProgress(*this, 100);
        ++VerifiedBlocks;
        path = nextBlockPath(path, firstNumber + k);
    }
    // Files the .sfv lists that the walk did not reach.
    const std::string folder = ExtractFilePath(checks.sfvPath);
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
    if (checks.hasCrc && whole) {
        if (checks.crc.Size >= 0 && checks.crc.Size != written)
            VerifyReport.push_back("The blocks hold " + std::to_string(written) + " bytes where '"
                                   + ExtractFileName(checks.crcPath) + "' records " + std::to_string(checks.crc.Size)
                                   + ".");
        else if (checks.crc.HasCrc && checks.crc.Crc != checks.dataCrc && VerifyReport.empty())
            VerifyReport.push_back("The file the blocks make is damaged: its checksum does not match '"
                                   + ExtractFileName(checks.crcPath) + "'.");
    }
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

#endif

int64_t TTalvoSplit::firstBlockNumber(bool rawSet) const
{
#ifndef TALVO_STUB_ENGINE
    if (ForeignSet)
        return m_firstNumber;
#endif
    // A header's first block stands for 0 (the next is ".001"); a WinSplit set starts at ".001".
    return rawSet ? 1 : 0;
}

std::string TTalvoSplit::nextBlockPath(const std::string& path, int64_t number) const
{
#ifndef TALVO_STUB_ENGINE
    if (ForeignSet)
        return ChangeExt(path, "." + PadNumber(number, m_pieceWidth));
#endif
    return ChangeExt(path, BlockExt(number));
}

bool TTalvoSplit::targetIsBlock(const std::string& firstBlock, bool winSplitSet, int64_t blockCount) const
{
    if (IdentityOf(FileName) == IdentityOf(SplitFileName) || IdentityOf(FileName) == IdentityOf(firstBlock))
        return true;
    if (canonicalFolder(FileName) != canonicalFolder(firstBlock))
        return false;
    const std::string name = ExtractFileName(FileName);
    if (name == ExtractFileName(firstBlock) || name == ExtractFileName(SplitFileName))
        return true;
    // The blocks the unite names after the first, up to the one after the last.
    const std::string base = ChangeExt(ExtractFileName(firstBlock), "");
    if (ChangeExt(name, "") != base)
        return false;
    const std::string ext = ExtractFileExt(name);
    // The set's checksum, information and batch files are read or kept beside it.
    const std::string lower = lowerAscii(ext);
    if ((lower == ".crc" || lower == ".sfv" || lower == ".wsp" || lower == ".bat") && EntryExists(FileName))
        return true;
    const int64_t number = lineNumber({ ext.size() > 1 ? ext.substr(1) : std::string("x") }, 0, -1);
    const int64_t first = firstBlockNumber(winSplitSet) + 1;
    return number >= first && number <= std::max<int64_t>(blockCount, 1) + 1
        && ExtractFileExt(nextBlockPath(firstBlock, number)) == ext;
}

namespace {

// Removes a unite's temporary file however the unite ends, unless it was put in place.
class TTemporaryGuard {
public:
    explicit TTemporaryGuard(std::string path) : m_path(std::move(path)) {}
    ~TTemporaryGuard()
    {
        if (m_path.empty())
            return;
        try {
            RemoveEntry(m_path);
        } catch (const EFileError&) {
        }
    }
    TTemporaryGuard(const TTemporaryGuard&) = delete;
    TTemporaryGuard& operator=(const TTemporaryGuard&) = delete;
    void release() { m_path.clear(); }

private:
    std::string m_path;
};

} // namespace

bool TTalvoSplit::openSet(TFile& first, THeaderKind& kind, const std::string& refusalTail)
{
    using Id = TEngineMessage::Id;
    clearResults();
    kind = THeaderKind::None;
#ifndef TALVO_STUB_ENGINE
    if (isInformationFile(SplitFileName)) {
        readInformationFile(SplitFileName);
        return true;
    }
    if (IsForeignFirstPiece(SplitFileName) || !dosFirstBlockOf(SplitFileName).empty()) {
        std::string error;
        Id id = Id::ChecksumFileBad;
        if (readForeignSet(SplitFileName, error, id))
            return true;
        showMessage(id, "Error", error + refusalTail, TMessageIcon::Error,
                    id == Id::ChecksumFileBad ? ChangeExt(SplitFileName, ".crc") : SplitFileName);
        return false;
    }
#endif
    (void)refusalTail;
    first = TFile::OpenRead(SplitFileName);
    kind = readHeader(first);
    if (kind != THeaderKind::None)
        return true;
#ifndef TALVO_STUB_ENGINE
    showMessage(Id::UnknownSignature, "Error", notFirstBlockText(SplitFileName), TMessageIcon::Error, SplitFileName);
#else
    showMessage(Id::UnknownSignature, "Error", "This edition of Talvo split can support only 1.0 and 1.1 signatures.",
                TMessageIcon::Error);
#endif
    return false;
}

void TTalvoSplit::Unite()
{
    using Id = TEngineMessage::Id;
    Stop = false;
    ProgressBytes = 0;
    UnitedBlocks = 0;
    MissingBlock.clear();
    Completed = false;
#ifndef TALVO_STUB_ENGINE
    UncheckedBlocks = 0;
    UncheckedNames.clear();
    RecoveryReport.clear();
    // What the recovery data beside the set rebuilds stands in a folder of its own, with links
    // to the rest of the set, and the unite reads the set from there.
    std::string shadowFolder;
    if (!rebuildForUnite(shadowFolder))
        return;
    struct TShadowGuard {
        TTalvoSplit& engine;
        std::string folder;
        std::string splitFileName;
        ~TShadowGuard()
        {
            if (folder.empty())
                return;
            engine.SplitFileName = splitFileName;
            removeShadowFolder(folder);
        }
    } shadowGuard { *this, shadowFolder, SplitFileName };
    if (!shadowFolder.empty())
        SplitFileName = shadowFolder + ExtractFileName(SplitFileName);
#endif
    if (!FileExists(SplitFileName)) {
        showMessage(Id::InputFileMissing, "Error", "Input file '" + SplitFileName + "' does not exist.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    if (BufferSize < 1) {
        showMessage(Id::BadBufferSize, "Error", "The buffer size must be 1 byte or more.", TMessageIcon::Error);
        return;
    }

    // One read of the set decides the name, the sizes and where the data starts: the first
    // block stays open from its header to the end of its copy. Everything that can refuse the
    // unite happens before a file is created.
    TFile first;
    THeaderKind kind = THeaderKind::None;
    if (!openSet(first, kind, " Nothing was united."))
        return;
    // Sets without a header are read block after block from ".001" (or the first piece).
    const bool winSplitSet = kind == THeaderKind::None;
#ifndef TALVO_STUB_ENGINE
    if (ForeignSet && !m_foreignGap.empty()) {
        // Told like any block the unite cannot find; nothing is written.
        MissingBlock = m_foreignGap;
        return;
    }
    if (ForeignSet && m_foreignTotal != OriginalSize) {
        showMessage(Id::ChecksumMismatch, "Error",
                    "The pieces of '" + SplitFileName + "' hold " + std::to_string(m_foreignTotal)
                        + " bytes where '" + m_sizeRecordedBy + "' records "
                        + std::to_string(OriginalSize) + "; nothing was united.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }
#endif
    if (!IsSafeExtension(OriginalExt)) {
        showMessage(Id::UnsafeExtension, "Error",
                    "The set '" + SplitFileName + "' names an extension that is not a plain file "
                    "extension; nothing was united.", TMessageIcon::Error, SplitFileName);
        return;
    }
    if (OriginalSize < 0 || BlockCount < 0) {
        showMessage(Id::SetDamaged, "Error",
                    "The set '" + SplitFileName + "' records a negative size or block count; nothing was united.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    if (OriginalName.empty())
        OriginalName = ChangeExt(ExtractFileName(SplitFileName), OriginalExt);
    if (!ExpectedName.empty() && ExpectedName != OriginalName) {
        showMessage(Id::SetChanged, "Error",
                    "The set '" + SplitFileName + "' changed while it was read: it now names '" + OriginalName
                        + "' instead of '" + ExpectedName + "'; nothing was united.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    if (!TargetFolder.empty())
        FileName = AddBackslash(TargetFolder) + OriginalName;
#ifndef TALVO_STUB_ENGINE
    TChecks checksStore;
    if (!loadChecks(checksStore, SplitFileName))
        return;
    TChecks* checks = checksStore.active() ? &checksStore : nullptr;
    ChecksumVerdict = TChecksumVerdict::NoChecksumFile;
    if (ForeignSet) {
        // Pieces lie in one folder and end at the first missing number; a piece the .sfv lists
        // that is not there means the set is short, which is told before anything is written.
        const std::string folder = ExtractFilePath(checksStore.sfvPath);
        for (const auto& listed : checksStore.sfv) {
            if (!EntryExists(folder + listed.first)) {
                MissingBlock = folder + listed.first;
                return;
            }
        }
    }
#else
    TChecks* checks = nullptr;
#endif

    // The most blocks the set can have, to know which names in the target's folder are its own.
    int64_t countBound = BlockCount;
    if (first.isOpen()) {
        const int64_t H = first.position();
        const int64_t F = first.size();
        countBound = std::max(countBound, F > H ? BlockCountFor(OriginalSize, H, F) : OriginalSize + H);
    }
    const std::string targetName = ExtractFileName(FileName);
#ifndef TALVO_STUB_ENGINE
    const std::string firstPath = ForeignSet ? m_rawFirst : winSplitSet ? ChangeExt(SplitFileName, ".001") : SplitFileName;
#else
    const std::string firstPath = SplitFileName;
#endif
#ifndef TALVO_STUB_ENGINE
    if (TargetDescriptor >= 0) {
        TFile target = TFile::Duplicate(TargetDescriptor, TargetDescriptor == 1
                                            ? std::string("standard output")
                                            : "descriptor " + std::to_string(TargetDescriptor));
        FileName = target.path();
        // A block given as the output would be overwritten while it is still to be read.
        const FileIdentity targetId = target.identity();
        // The blocks there are, up to the first missing one: a count the set records is no
        // reason to look for more (an information file may claim any number).
        std::string block = SplitFileName;
        for (int64_t k = 0; k <= countBound + 1 && EntryExists(block); ++k) {
            if (IdentityOf(block) == targetId) {
                showMessage(Id::TargetIsBlock, "Error",
                            "The output, " + FileName + ", is the file '" + block + "' of the set being united; "
                            "nothing was united.", TMessageIcon::Error, FileName);
                return;
            }
            block = k == 0 ? firstPath : nextBlockPath(block, firstBlockNumber(winSplitSet) + k);
        }
        // What reaches the output cannot be taken back: a block missing or of the wrong size is
        // found before the first byte is written.
        std::vector<std::pair<std::string, FileIdentity>> read;
        if (!uniteInto(target, first.isOpen() ? &first : nullptr, firstPath, winSplitSet, read, nullptr, true))
            return;
        read.clear();
        UnitedBlocks = 0;
        if (!uniteInto(target, first.isOpen() ? &first : nullptr, firstPath, winSplitSet, read, checks))
            return;
        if (checks && !checkResult(*checks, false)) {
            reportDamage(*checks);
            return;
        }
        Completed = true;
        return;
    }
#endif
    if (targetName.empty() || targetName == "." || targetName == ".."
        || targetIsBlock(firstPath, winSplitSet, countBound)) {
        showMessage(Id::TargetIsBlock, "Error",
                    "The file '" + FileName + "' cannot be created: it is a file of the set being united. "
                    "Choose another folder.", TMessageIcon::Error, FileName);
        return;
    }
    const FileIdentity existing = EntryIdentityOf(FileName);
    if (existing.valid) {
        if (!ReplaceExisting) {
            showMessage(Id::TargetExists, "Error",
                        "The file '" + FileName + "' already exists; nothing was united.", TMessageIcon::Error,
                        FileName);
            return;
        }
        if (DirExists(FileName))
            throw EFileError(EFileError::Kind::Create, FileName, EISDIR);
    }

    // The result grows in a file of its own and takes the target's name only when whole.
    TFile target = TFile::CreateTemporaryFor(FileName);
    TTemporaryGuard guard(target.unnamed() ? std::string() : target.path());
    std::vector<std::pair<std::string, FileIdentity>> read;
    const bool headerV11Read = kind == THeaderKind::Version11;
    bool damaged = false;
    try {
        if (!uniteInto(target, first.isOpen() ? &first : nullptr, firstPath, winSplitSet, read, checks))
            return;
        first = TFile();
#ifndef TALVO_STUB_ENGINE
        // The verdict is told once the united file stands where the message says it does.
        if (checks && !checkResult(*checks, existing.valid)) {
            damaged = true;
            if (existing.valid) {
                reportDamage(*checks);
                return;
            }
        }
#endif
        const timespec accessed { UnpackDosDateTime(OriginalAccessed), 0 };
        const timespec modified { UnpackDosDateTime(OriginalModified), 0 };
        // A damaged result keeps the time of its making, so it is not taken for the original.
        if (headerV11Read && !damaged && accessed.tv_sec != -1 && modified.tv_sec != -1)
            SetFileTimes(target, { UnpackDosDateTime(OriginalCreated), 0 }, accessed, modified);
        SetNewFileMode(target, headerV11Read ? OriginalAttr : 0);
        target.flushData();
    } catch (const EFileError& error) {
        // The user knows the file by its final name, not by the temporary one.
        if (error.path() != target.path())
            throw;
        if (error.errorNumber() != 0)
            throw EFileError(error.kind(), FileName, error.errorNumber());
        throw EFileError(error.kind(), FileName, std::string(error.what()));
    }

    const FileIdentity now = EntryIdentityOf(FileName);
    for (const auto& block : read) {
        if (now.valid && block.second == now) {
            showMessage(Id::TargetIsBlock, "Error",
                        "The file '" + FileName + "' cannot be created: it is a file of the set being united. "
                        "Choose another folder.", TMessageIcon::Error, FileName);
            return;
        }
    }
    const std::string changedText = "The file '" + FileName + "' was created by another program while the set "
        "was united; it was kept, and the united file was not put in its place.";
    if (existing.valid && now.valid && !(now == existing)) {
        showMessage(Id::TargetChanged, "Error", changedText, TMessageIcon::Error, FileName);
        return;
    }
    try {
        PutInPlace(target, FileName, existing.valid);
    } catch (const EFileError& error) {
        if (error.kind() != EFileError::Kind::Exists)
            throw;
        showMessage(Id::TargetChanged, "Error", changedText, TMessageIcon::Error, FileName);
        return;
    }
    guard.release();
#ifndef TALVO_STUB_ENGINE
    if (damaged) {
        reportDamage(*checks);
        return;
    }
#endif
    Completed = true;

#ifndef TALVO_STUB_ENGINE
    // A set read through rebuilt blocks keeps its own files: the rebuilt ones were never theirs.
    const bool rebuilt = !shadowFolder.empty();
#else
    const bool rebuilt = false;
#endif
    if (DelAfterUnite && !rebuilt) {
        std::vector<std::pair<std::string, FileIdentity>> remove = read;
#ifndef TALVO_STUB_ENGINE
        // Checksum files that verified the whole set are the set's and go with it.
        if (checks && ChecksumVerdict == TChecksumVerdict::Verified) {
            if (checks->hasCrc)
                remove.emplace_back(checks->crcPath, checks->crcId);
            if (checks->hasSfv)
                remove.emplace_back(checks->sfvPath, checks->sfvId);
        }
#endif
        for (const auto& file : remove) {
            if (IdentityOf(file.first) == file.second) {
                try {
                    EraseFile(file.first);
                } catch (const EFileError&) {
                }
            }
        }
    }
}

#ifndef TALVO_STUB_ENGINE
bool TTalvoSplit::checkResult(TChecks& checks, bool existed)
{
    std::string what;
    if (!checks.damaged.empty()) {
        what = "Block '" + ExtractFileName(checks.damaged) + "' is damaged: its checksum does not match.";
    } else if (checks.hasCrc && checks.crc.Size >= 0 && checks.crc.Size != OriginalSize) {
        what = "The set holds " + std::to_string(OriginalSize) + " bytes where '" + checks.crcPath + "' records "
            + std::to_string(checks.crc.Size) + ".";
    } else if (checks.hasCrc && checks.crc.HasCrc && checks.crc.Crc != checks.dataCrc) {
        what = "The united file is damaged: its checksum does not match '" + checks.crcPath + "'.";
    } else {
        for (const auto& [name, crc] : checks.sfv) {
            if (!checks.seen.count(name)) {
                what = "The checksum file '" + checks.sfvPath + "' lists '" + name + "', which is no block of this set.";
                break;
            }
        }
    }
    if (what.empty()) {
        ChecksumVerdict = noteUnchecked(checks) ? TChecksumVerdict::Verified : TChecksumVerdict::PartlyChecked;
        return true;
    }
    ChecksumVerdict = TChecksumVerdict::Damaged;
    const std::string fate = TargetDescriptor >= 0
        ? " What was written to " + FileName + " is not the original."
        : existed
        ? " The united file was not put in place of the existing '" + FileName + "'."
        : " The united file '" + FileName + "' was kept without the original's times, so that it is not "
          "taken for the original.";
    checks.verdictText = what + fate;
    return false;
}

void TTalvoSplit::reportDamage(const TChecks& checks)
{
    showMessage(TEngineMessage::Id::ChecksumMismatch, "Error", checks.verdictText, TMessageIcon::Error,
                checks.damaged.empty() ? FileName : checks.damaged);
}
#endif

bool TTalvoSplit::uniteInto(TFile& target, TFile* first, const std::string& firstPath, bool winSplitSet,
                            std::vector<std::pair<std::string, FileIdentity>>& read, TChecks* checks, bool sizesOnly)
{
#ifndef TALVO_STUB_ENGINE
    // Pieces of other programs need not be of one size (split -n makes them differ by a byte).
    const bool strictSizes = !ForeignSet;
#else
    const bool strictSizes = true;
#endif
    using Id = TEngineMessage::Id;
    const int64_t S = OriginalSize;
    // Bytes ahead of the data in the first block: stub and header.
    const int64_t H = first ? first->position() : 0;
    const int64_t recordedCount = BlockCount;
    const FileIdentity targetId = target.identity();
    std::vector<char> buffer;

    std::string path = firstPath;
    bool Continue = true;
    TDiskNumber numOfDisks = winSplitSet ? static_cast<TDiskNumber>(std::min<int64_t>(BlockCount, INT32_MAX)) : 0;
    int64_t written = 0;
    auto blame = [this, &written, sizesOnly](Id id, const std::string& path) {
        std::string tail = "; nothing was united.";
#ifndef TALVO_STUB_ENGINE
        if (TargetDescriptor >= 0 && written > 0 && !sizesOnly)
            tail = "; what was written to " + FileName + " stops short of the original.";
#endif
        const std::string text = id == Id::BlockShort
            ? "The block '" + path + "' is shorter than the set records" + tail
            : "The block '" + path + "' holds more than the set records" + tail;
        showMessage(id, "Error", text, TMessageIcon::Error, path);
        return false;
    };
    int64_t blockSize = 0;      // B, known from the first block that does not end the data
    int64_t firstData = 0;
    for (int64_t k = 1;; ) {
        if (OnNeedDisk && !sizesOnly)
            OnNeedDisk(*this, static_cast<TDiskNumber>(std::min<int64_t>(k, INT32_MAX)), numOfDisks, path, Continue);
        if (Stop || !Continue)
            return false;
        // The block after the last is asked for, never read: a stray file of that name is no
        // part of the set.
        // An empty original's raw set is one empty block, read like any other (sets written
        // before had no block at all).
        if (written == S && (k > 1 || winSplitSet) && !(k == 1 && S == 0 && EntryExists(path)))
            return true;

        TFile opened;
        TFile* block = nullptr;
        const bool headerBlock = k == 1 && first;
        if (headerBlock) {
            block = first;
        } else {
            if (!FileExists(path)) {
                if (EntryExists(path)) {
                    std::string tail = "; nothing was united.";
#ifndef TALVO_STUB_ENGINE
                    if (TargetDescriptor >= 0 && written > 0 && !sizesOnly)
                        tail = "; what was written to " + FileName + " stops short of the original.";
#endif
                    showMessage(Id::BlockNotAFile, "Error",
                                "The block '" + path + "' cannot be read: " + notAFileReason(path) + tail,
                                TMessageIcon::Error, path);
                    return false;
                }
                MissingBlock = path;
                return false;
            }
            opened = TFile::OpenRead(path);
            block = &opened;
        }
        const FileIdentity id = block->identity();
        if (id == targetId)
            throw EFileError(EFileError::Kind::Refused, path, "It is the file being united into.");

        const int64_t fileSize = block->size();
        const int64_t offset = headerBlock ? H : 0;
        const int64_t data = fileSize - offset;
        const int64_t remaining = S - written;
        if (data > remaining)
            return blame(Id::BlockLong, path);
        if (data == 0 && remaining > 0 && !headerBlock)
            return blame(Id::BlockShort, path);
        // A first block that holds only its stub and header comes from a block size below
        // their length; the second block tells the size then.
        const bool tellsBlockSize = blockSize == 0 && data < remaining && (data > 0 || !headerBlock);
        if (strictSizes && tellsBlockSize) {
            // Every block but the last is full, so this one tells the block size; the count
            // it gives must be the recorded one (16 bits of it in a header).
            blockSize = fileSize;
            const int64_t count = BlockCountFor(S, winSplitSet ? 0 : H, blockSize);
            // Earlier editions counted empty blocks behind a stub larger than the block; the
            // unite ends with the data and never reads them.
            const int64_t earlierCount = (S + H) / blockSize + ((S + H) % blockSize != 0 ? 1 : 0);
            const bool countMatches = winSplitSet ? count == recordedCount
                                                  : (count & 0xFFFF) == (recordedCount & 0xFFFF)
                    || (H > blockSize && (earlierCount & 0xFFFF) == (recordedCount & 0xFFFF));
            if (!countMatches)
                return blame(count > recordedCount ? Id::BlockShort : Id::BlockLong, path);
            if (k > 1 && !winSplitSet && firstData != std::min(std::max<int64_t>(blockSize - H, 0), S))
                return blame(firstData < blockSize - H ? Id::BlockShort : Id::BlockLong, firstPath);
        } else if (strictSizes && blockSize != 0 && data < std::min(blockSize, remaining)) {
            return blame(Id::BlockShort, path);
        } else if (strictSizes && blockSize != 0 && data > blockSize) {
            return blame(Id::BlockLong, path);
        }
        if (k == 1)
            firstData = data;

        uint32_t blockCrc = checks && headerBlock ? crcOfStart(*block, offset, buffer) : 0;
        uint32_t blockDataCrc = 0;
        int64_t copied = 0;
        if (sizesOnly) {
            copied = data;
            written += data;
        }
        while (copied < data) {
            const int64_t want = OnProgress ? std::min<int64_t>(BufferSize, data - copied) : data - copied;
            const int64_t got = checks ? copyWithCrc(*block, &target, want, buffer, blockDataCrc)
                                       : CopyBytes(*block, target, want, buffer);
            copied += got;
            written += got;
            ProgressBytes = written;
            if (OnProgress)
                OnProgress(*this, static_cast<uint16_t>(copied * 100 / fileSize));
            if (got < want)
                return blame(Id::BlockShort, path);
            if (Stop)
                break;
        }
        if (checks) {
            blockCrc = Crc32Combine(blockCrc, blockDataCrc, uint64_t(copied));
            checks->dataCrc = Crc32Combine(checks->dataCrc, blockDataCrc, uint64_t(copied));
            const std::string name = ExtractFileName(path);
            checks->seen.insert(name);
            checks->order.push_back(name);
            const auto listed = checks->sfv.find(name);
            if (listed != checks->sfv.end() && listed->second != blockCrc && checks->damaged.empty() && copied == data)
                checks->damaged = path;
        }
        read.emplace_back(path, id);
        ++UnitedBlocks;
        if (headerBlock)
            numOfDisks = static_cast<TDiskNumber>(recordedCount);
        ++k;
        path = nextBlockPath(path, firstBlockNumber(winSplitSet) + k - 1);
    }
}
