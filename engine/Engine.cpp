#include "Engine.h"

#include "ProjectInfo.h"
#include "SplitHlp.h"

#include <algorithm>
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

void TTalvoSplit::showMessage(TEngineMessage::Id id, const std::string& caption,
                              const std::string& text, TMessageIcon icon, const std::string& argument)
{
    if (MessageSink)
        MessageSink(TEngineMessage { id, caption, text, icon, argument });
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

void TTalvoSplit::Unite()
{
}

void TTalvoSplit::ReadInfo(const std::string&)
{
}
