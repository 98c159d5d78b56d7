#include "Engine.h"

#include "ProjectInfo.h"
#include "SplitHlp.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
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

void TTalvoSplit::writeTextFile(const std::string& path, const std::string& text)
{
    if (EntryExists(path))
        EraseFile(path);
    TFile file = TFile::CreateNew(path);
    file.writeAll(text.data(), static_cast<int64_t>(text.size()));
    file.close();
}

void TTalvoSplit::Split()
{
    using Id = TEngineMessage::Id;
    Stop = false;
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

    OriginalExt = ExtractFileExt(FileName);
    const TSetKind kind = splitKind();
    const bool hasHeader = kind == TSetKind::Default || kind == TSetKind::Version10
        || kind == TSetKind::SelfUniting;
    const bool hasV11 = kind == TSetKind::Default || kind == TSetKind::SelfUniting;

    TFile source = TFile::OpenRead(FileName);
    const FileIdentity sourceId = source.identity();
    const FileIdentity stubId = kind == TSetKind::SelfUniting ? IdentityOf(StubFileName) : FileIdentity {};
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
    const int64_t N = BlockCountFor(S, H, Size);
    const int64_t lastBlock = LastBlockSizeFor(S, H, Size);
    if (N >= 2147483647) {
        showMessage(Id::TooManyBlocks, "Error", "The block size is too small: the set would have "
                    "more than 2,147,483,646 blocks.", TMessageIcon::Error);
        return;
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
    // one kernel copy; the working buffer is only needed where the kernel cannot copy.
    std::vector<char> buffer;
    const int32_t numOfDisks = static_cast<int32_t>(N & 0xFFFF);
    const int64_t nextNumberOffset = kind == TSetKind::WinSplit ? 1 : 0;

    std::string path = SplitFileName;
    int64_t consumed = 0;
    bool Continue = true;
    for (int64_t k = 1; k <= N; ++k) {
        if (OnNeedDisk)
            OnNeedDisk(*this, static_cast<int32_t>(k), numOfDisks, path, Continue);
        if (Stop || !Continue)
            return;

        if (EntryExists(path)) {
            const FileIdentity existing = EntryIdentityOf(path);
            if (existing == sourceId || existing == stubId)
                throw EFileError(EFileError::Kind::Refused, path,
                                 "It is the file being split; choose another folder for the blocks.");
            EraseFile(path);
        }
        const bool firstWithStub = k == 1 && kind == TSetKind::SelfUniting;
        TFile block = TFile::CreateNew(path, firstWithStub);

        int64_t used = 0;
        if (k == 1 && hasHeader) {
            if (kind == TSetKind::Version10) {
                const THeaderBytes bytes = Encode(m_headerV10);
                block.writeAll(bytes.data(), kHeaderRecordSize);
                used = kHeaderRecordSize;
            } else {
                if (firstWithStub) {
                    TFile stub = TFile::OpenRead(StubFileName);
                    used = CopyBytes(stub, block, INT64_MAX, buffer);
                    stub.close();
                }
                const THeaderBytes bytes = Encode(m_headerV11);
                block.writeAll(bytes.data(), kHeaderRecordSize);
                block.writeAll(OriginalExt.data(), e);
                block.writeAll(Comment.data(), c);
                used += kHeaderRecordSize + e + c;
            }
        }

        const int64_t blockSize = k == N ? lastBlock : Size;
        while (used < Size) {
            if (Stop)
                break;
            int64_t want = std::min(Size - used, S - consumed);
            if (OnProgress)
                want = std::min<int64_t>(want, BufferSize);
            const int64_t got = CopyBytes(source, block, want, buffer);
            used += got;
            consumed += got;
            if (OnProgress)
                OnProgress(*this, static_cast<uint16_t>(used * 100 / blockSize));
            if (got < want || consumed >= S)
                break;
        }
        block.close();
        path = ChangeExt(path, BlockExt(k + nextNumberOffset));
    }

    if (kind == TSetKind::WinSplit) {
        const std::string text = JoinCrLf(WspLines(OriginalExt, N, S));
        Continue = false;
        path = ChangeExt(path, ".wsp");
        if (OnNeedDisk)
            OnNeedDisk(*this, 0, 4, path, Continue);
        if (Continue)
            writeTextFile(path, text);
    }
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
        const auto lines = BatLines(original, names, N, S, FileAttributesOf(FileName), kProjectHomePage);
        Continue = false;
        path = ChangeExt(path, ".bat");
        if (OnNeedDisk)
            OnNeedDisk(*this, 2147483647, 4, path, Continue);
        if (Continue) {
            if (lines.empty())
                showMessage(Id::UnsafeBatchName, "Error",
                            "The batch file '" + path + "' was not written: the name '" + original
                                + "' holds characters a batch file cannot carry.",
                            TMessageIcon::Error, path);
            else
                writeTextFile(path, JoinCrLf(lines));
        }
    }
}

#endif // TALVO_STUB_ENGINE

namespace {

#ifndef TALVO_STUB_ENGINE
std::string lowerAscii(std::string text)
{
    for (auto& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

bool isInformationFile(const std::string& path)
{
    return lowerAscii(ExtractFileExt(path)) == ".wsp";
}
#endif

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
    char resolved[PATH_MAX];
    if (!::realpath(folder.empty() ? "." : folder.c_str(), resolved))
        return folder;
    return AddBackslash(resolved);
}

// Information files are three short lines; nothing beyond this is read.
constexpr int64_t kInformationFileLimit = 64 * 1024;

} // namespace

bool TTalvoSplit::IsSafeExtension(const std::string& extension)
{
    for (unsigned char ch : extension)
        if (ch < 0x20 || ch == 0x7F || ch == '/' || ch == '\\')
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
#ifndef TALVO_STUB_ENGINE
    WinSplit = false;
#endif
}

TTalvoSplit::THeaderKind TTalvoSplit::readHeader(TFile& block)
{
    auto cutShort = [&] {
        return EFileError(EFileError::Kind::Read, block.path(), "The header of the first block is cut short.");
    };
    if (StubSize > 0)
        block.seek(StubSize);
    uint8_t bytes[kHeaderRecordSize];
    if (block.read(bytes, kSignatureSize) < kSignatureSize)
        return THeaderKind::None;
    const bool v10 = std::equal(kSignatureV10.begin(), kSignatureV10.end(), bytes);
    const bool v11 = !v10 && std::equal(kSignatureV11.begin(), kSignatureV11.end(), bytes);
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
        return;
    }
#endif
    TFile block = TFile::OpenRead(path);
    try {
        readHeader(block);
    } catch (const EFileError&) {
        clearResults();
    }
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
    const int64_t number = lineNumber({ ext.size() > 1 ? ext.substr(1) : std::string("x") }, 0, -1);
    const int64_t first = winSplitSet ? 2 : 1;
    return number >= first && number <= std::max<int64_t>(blockCount, 1) + 1 && BlockExt(number) == ext;
}

void TTalvoSplit::Unite()
{
    using Id = TEngineMessage::Id;
    Stop = false;
    UnitedBlocks = 0;
    MissingBlock.clear();
    if (!FileExists(SplitFileName)) {
        showMessage(Id::InputFileMissing, "Error", "Input file '" + SplitFileName + "' does not exist.",
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    if (BufferSize < 1) {
        showMessage(Id::BadBufferSize, "Error", "The buffer size must be 1 byte or more.", TMessageIcon::Error);
        return;
    }

    // Everything that can refuse the unite happens before an existing file is touched.
#ifndef TALVO_STUB_ENGINE
    if (isInformationFile(SplitFileName)) {
        ReadInfo(SplitFileName);
    } else
#endif
    {
        TFile first = TFile::OpenRead(SplitFileName);
        if (readHeader(first) == THeaderKind::None) {
            showMessage(Id::UnknownSignature, "Error",
                        "This edition of Talvo split can support only 1.0 and 1.1 signatures.", TMessageIcon::Error);
            return;
        }
    }
#ifdef TALVO_STUB_ENGINE
    const bool winSplitSet = false;
#else
    const bool winSplitSet = WinSplit;
#endif
    if (!IsSafeExtension(OriginalExt)) {
        showMessage(Id::UnsafeExtension, "Error",
                    "The set '" + SplitFileName + "' names an extension that is not a plain file "
                    "extension; nothing was united.", TMessageIcon::Error, SplitFileName);
        return;
    }
    const std::string targetName = ExtractFileName(FileName);
    const std::string firstPath = winSplitSet ? ChangeExt(SplitFileName, ".001") : SplitFileName;
    if (targetName.empty() || targetName == "." || targetName == ".."
        || targetIsBlock(firstPath, winSplitSet, BlockCount)) {
        showMessage(Id::TargetIsBlock, "Error",
                    "The file '" + FileName + "' cannot be created: it is a file of the set being united. "
                    "Choose another folder.", TMessageIcon::Error, FileName);
        return;
    }

    if (EntryExists(FileName))
        EraseFile(FileName);
    TFile target = TFile::CreateNew(FileName);
    const FileIdentity targetId = target.identity();
    std::vector<char> buffer;
    bool headerV11Read = false;

    auto finish = [&] {
        buffer = {};
        const timespec accessed { UnpackDosDateTime(OriginalAccessed), 0 };
        const timespec modified { UnpackDosDateTime(OriginalModified), 0 };
        if (headerV11Read && accessed.tv_sec != -1 && modified.tv_sec != -1)
            SetFileTimes(target, accessed, modified);
        target.close();
        if (headerV11Read)
            ApplyAttributes(FileName, OriginalAttr);
    };

    try {
        std::string path = firstPath;
        bool Continue = true;
        TDiskNumber numOfDisks = winSplitSet ? static_cast<TDiskNumber>(std::min<int64_t>(BlockCount, INT32_MAX)) : 0;
        for (int64_t k = 1; Continue; ) {
            if (OnNeedDisk)
                OnNeedDisk(*this, static_cast<TDiskNumber>(std::min<int64_t>(k, INT32_MAX)), numOfDisks, path, Continue);
            if (Stop || !Continue)
                break;
            if (!FileExists(path)) {
                Continue = false;
                MissingBlock = path;
                break;
            }
            TFile block = TFile::OpenRead(path);
            if (block.identity() == targetId)
                throw EFileError(EFileError::Kind::Refused, path, "It is the file being united into.");
            if (k == 1 && !winSplitSet) {
                const THeaderKind kind = readHeader(block);
                if (kind == THeaderKind::None) {
                    showMessage(Id::UnknownSignature, "Error",
                                "This edition of Talvo split can support only 1.0 and 1.1 signatures.",
                                TMessageIcon::Error);
                    break;
                }
                headerV11Read = kind == THeaderKind::Version11;
                numOfDisks = kind == THeaderKind::Version11 ? m_headerV11.BlockCount : m_headerV10.BlockCount;
            }

            const int64_t blockSize = block.size();
            // The first block's header and stub count in its size, not in what is copied.
            int64_t position = block.position();
            int64_t copied = 0;
            while (position < blockSize) {
                const int64_t want = OnProgress ? std::min<int64_t>(BufferSize, blockSize - position)
                                                : blockSize - position;
                const int64_t got = CopyBytes(block, target, want, buffer);
                position += got;
                copied += got;
                if (OnProgress)
                    OnProgress(*this, static_cast<uint16_t>(copied * 100 / blockSize));
                if (got < want || Stop)
                    break;
            }
            block.close();
            ++UnitedBlocks;

            const std::string previous = path;
            ++k;
            path = ChangeExt(path, BlockExt(winSplitSet ? k : k - 1));
            if (DelAfterUnite) {
                // The block's bytes must be on the disk before the block goes.
                target.flushData();
                try {
                    EraseFile(previous);
                } catch (const EFileError&) {
                }
            }
        }
    } catch (...) {
        try {
            finish();
        } catch (const EFileError&) {
        }
        throw;
    }
    finish();
}
