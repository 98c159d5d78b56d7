#include "Engine.h"
#include "EngineShared.h"

#include "Checksum.h"
#include "ChecksumFiles.h"
#include "MessageTable.h"
#include "PeImage.h"
#include "ProjectInfo.h"
#include "Recovery.h"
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

std::string BlockPathOf(const std::string& first, int64_t k, bool startsAt001)
{
    if (k == 1)
        return first;
    return ChangeExt(first, BlockExt(startsAt001 ? k : k - 1));
}

void WriteMessageToStdErr(const TEngineMessage& message)
{
    std::fprintf(stderr, "%s\n", MessageText(message).c_str());
}

TTalvoSplit::TTalvoSplit(TUniteOnly) {}

void TTalvoSplit::showMessage(TEngineMessage::Id id, std::vector<TMessageArgument> arguments, TMessageIcon icon,
                              const std::string& path)
{
    if (MessageSink)
        MessageSink(TEngineMessage { id, std::move(arguments), icon, path });
}


namespace engine_shared {

// The number an extension of digits carries (".001" gives 1), or -1 for any other extension.
int64_t extensionNumber(const std::string& ext)
{
    int64_t value = 0;
    if (ext.size() < 2 || ext.size() > 19 || ext[0] != '.' || !ParseDecimal(std::string_view(ext).substr(1), value))
        return -1;
    return value;
}

bool isFirstFileExtension(const std::string& ext)
{
    return ext == ".tvo" || ext == ".exe" || ext == ".dos" || ext == ".wsp";
}

bool endsWithAnyCase(const std::string& name, const std::string& suffix)
{
    return name.size() > suffix.size() && AsciiLower(name.substr(name.size() - suffix.size())) == suffix;
}

// Why an entry that exists is no file a set can be read from, as the end of a sentence.
TMessagePart notAFileReason(const std::string& path)
{
    if (FolderExists(path))
        return TMessagePart::ReasonFolder;
    if (!IdentityOf(path).valid)
        return TMessagePart::ReasonLinkToNothing;
    return TMessagePart::ReasonNotRegularFile;
}

} // namespace engine_shared

using namespace engine_shared;

namespace {



bool isInformationFile(const std::string& path)
{
    return AsciiLower(ExtractFileExt(path)) == ".wsp";
}


// The first block of the DOS-compatible set path is part of: path itself when it is a ".dos"
// file, the ".dos" beside a ".001"; empty for any other file.
std::string dosFirstBlockOf(const std::string& path)
{
    if (AsciiLower(ExtractFileExt(path)) == ".dos")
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

// The facts the batch file at path announces; none when it cannot be read.
TBatchFileFacts batchFileFacts(const std::string& path)
{
    std::string text(static_cast<size_t>(kBatchFileHead), '\0');
    try {
        TFile file = TFile::OpenRead(path);
        text.resize(static_cast<size_t>(file.read(text.data(), kBatchFileHead)));
    } catch (const EFileError&) {
        return {};
    }
    return ParseBatchFile(text);
}

// What a file that starts no set is, and what to select instead, in one sentence.
TMessageArgument notFirstBlockText(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string ext = ExtractFileExt(path);
    const std::string lower = AsciiLower(ext);
    if (lower == ".tvo")
        return TMessageArgument(TMessagePart::NoHeaderTvo, { name });
    if (lower == ".exe")
        return TMessageArgument(TMessagePart::NoHeaderExe, { name });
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
            return TMessageArgument(TMessagePart::SelectFirstBlock, { name, ExtractFileName(first) });
        }
        return TMessageArgument(TMessagePart::NoFirstBlockBeside, { name });
    }
    return TMessageArgument(TMessagePart::NotASetFile, { name });
}


// A line of an information file as a number, or def when it is not one.
int64_t lineNumber(const std::vector<std::string>& lines, size_t index, int64_t def)
{
    if (index >= lines.size())
        return def;
    const std::string text = TrimText(lines[index]);
    if (text.empty())
        return def;
    const size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    int64_t value = 0;
    if (text.size() - at > 18 || !ParseDecimal(std::string_view(text).substr(at), value))
        return def;
    return text[0] == '-' ? -value : value;
}

// The folder of a path as the file system resolves it, so two spellings compare equal.
std::string canonicalFolder(const std::string& path)
{
    const std::string folder = ExtractFilePath(path);
    const std::string resolved = ResolvedFolder(folder);
    return resolved.empty() ? folder : resolved;
}

} // namespace

TBatchFileFacts ParseBatchFile(std::string_view text)
{
    TBatchFileFacts facts;
    text = text.substr(0, std::min<size_t>(text.size(), size_t(kBatchFileHead)));
    const bool codePage850 = text.find("@chcp 850") != std::string_view::npos;
    const std::string intro = "@echo Uniting file ";
    const std::string outro = " from blocks";
    const std::string sizeIntro = "@echo Size of file: ";
    const std::string sizeOutro = " bytes";
    bool named = false;
    for (const std::string& line : TextLines(text)) {
        if (facts.size < 0 && line.size() > sizeIntro.size() + sizeOutro.size()
            && AsciiLower(line.substr(0, sizeIntro.size())) == AsciiLower(sizeIntro)
            && line.compare(line.size() - sizeOutro.size(), sizeOutro.size(), sizeOutro) == 0) {
            const std::string digits = line.substr(sizeIntro.size(), line.size() - sizeIntro.size() - sizeOutro.size());
            int64_t size = 0;
            if (digits.size() <= 18 && ParseDecimal(digits, size))
                facts.size = size;
            continue;
        }
        if (named || line.size() <= intro.size() + outro.size()
            || AsciiLower(line.substr(0, intro.size())) != AsciiLower(intro)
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
        if (IsPlainFileName(name) && isValidUtf8(name) && name[0] != '.')
            facts.name = name;
        else
            facts.refused = name;
    }
    return facts;
}

bool TTalvoSplit::IsSafeExtension(const std::string& extension)
{
    return HasOnlyNameCharacters(extension);
}

void TTalvoSplit::clearResults()
{
    static_cast<TSetResults&>(*this) = TSetResults {};
    Comment.clear();
    NativeSet = false;
    Version10 = false;
    DOSCompatible = false;
    WinSplit = false;
    m_pieceWidth = 3;
    m_firstNumber = 1;
    m_rawFirst.clear();
}

TTalvoSplit::THeaderKind TTalvoSplit::parseHeader(const TBlockRead& read, const TBlockImageSize& imageSize,
                                                  int64_t& dataStart, bool& cutShort)
{
    cutShort = false;
    HeaderOffset = std::max<int64_t>(StubSize, 0);
    int64_t at = HeaderOffset;
    uint8_t bytes[kHeaderRecordSize];
    if (read(at, bytes, kSignatureSize) < kSignatureSize)
        return THeaderKind::None;
    at += kSignatureSize;
    bool v10 = std::equal(kSignatureV10.begin(), kSignatureV10.end(), bytes);
    bool v11 = !v10 && std::equal(kSignatureV11.begin(), kSignatureV11.end(), bytes);
    const bool elf = std::memcmp(bytes, "\x7f" "ELF", 4) == 0;
    const bool pe = std::memcmp(bytes, "MZ", 2) == 0;
    if (!v10 && !v11 && StubSize <= 0 && (elf || pe)) {
        // A self-uniting first block, for Linux or for Windows, whatever its permissions: the
        // header stands where the stub program's image ends.
        const int32_t image = imageSize(elf);
        if (image > 0) {
            if (read(image, bytes, kSignatureSize) == kSignatureSize
                && std::equal(kSignatureV11.begin(), kSignatureV11.end(), bytes)) {
                v11 = true;
                HeaderOffset = image;
                at = image + kSignatureSize;
            }
        }
    }
    if (!v10 && !v11)
        return THeaderKind::None;
    if (read(at, bytes + kSignatureSize, kHeaderRecordSize - kSignatureSize) < kHeaderRecordSize - kSignatureSize) {
        cutShort = true;
        return THeaderKind::None;
    }
    at += kHeaderRecordSize - kSignatureSize;
    if (v10) {
        m_headerV10 = DecodeV10(bytes + kSignatureSize);
        Version10 = true;
        NativeSet = false;
        OriginalSize = m_headerV10.Size;
        OriginalExt = m_headerV10.extension();
        BlockCount = m_headerV10.BlockCount;
        dataStart = at;
        return THeaderKind::Version10;
    }
    m_headerV11 = DecodeV11(bytes + kSignatureSize);
    std::string extension(m_headerV11.ExtLength, '\0');
    std::string comment(m_headerV11.CommentLength, '\0');
    if (read(at, extension.data(), m_headerV11.ExtLength) < m_headerV11.ExtLength
        || read(at + m_headerV11.ExtLength, comment.data(), m_headerV11.CommentLength) < m_headerV11.CommentLength) {
        cutShort = true;
        return THeaderKind::None;
    }
    dataStart = at + m_headerV11.ExtLength + m_headerV11.CommentLength;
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

TTalvoSplit::THeaderKind TTalvoSplit::readHeader(TFile& block)
{
    int64_t dataStart = 0;
    bool cutShort = false;
    const THeaderKind kind = parseHeader(
        [&block](int64_t offset, void* buffer, int64_t count) {
            block.seek(offset);
            return block.read(buffer, count);
        },
        [&block](bool elf) { return elf ? ElfImageSizeOfOpenFile(block) : PeImageSizeOfFile(block); },
        dataStart, cutShort);
    if (cutShort)
        throw EFileError(EFileError::Kind::Read, block.path(), "The header of the first block is cut short.");
    if (kind != THeaderKind::None)
        block.seek(dataStart);
    return kind;
}

bool TTalvoSplit::ReadHeader(std::string_view block)
{
    clearResults();
    auto read = [block](int64_t offset, void* buffer, int64_t count) -> int64_t {
        if (offset < 0 || uint64_t(offset) >= block.size() || count <= 0)
            return 0;
        const size_t taken = std::min<size_t>(size_t(count), block.size() - size_t(offset));
        std::memcpy(buffer, block.data() + offset, taken);
        return int64_t(taken);
    };
    int64_t dataStart = 0;
    bool cutShort = false;
    const THeaderKind kind = parseHeader(
        read,
        [&](bool elf) {
            return elf ? ElfImageSizeOfBytes(block)
                       : PeImageSize([&](uint64_t offset, void* buffer, size_t count) {
                             return offset <= block.size() && count <= block.size() - offset
                                 && read(int64_t(offset), buffer, int64_t(count)) == int64_t(count);
                         }, int64_t(block.size()));
        },
        dataStart, cutShort);
    if (cutShort)
        clearResults();
    return kind != THeaderKind::None;
}

bool ParseInformationFile(std::string_view text, TInformationFile& info)
{
    text = text.substr(0, std::min<size_t>(text.size(), size_t(kInformationFileLimit)));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size() && lines.size() < 3) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    if (lines.empty())
        return false;
    info.extension = "." + lines[0];
    info.blockCount = lineNumber(lines, 1, 1);
    info.size = lineNumber(lines, 2, 0);
    return true;
}

void TTalvoSplit::readInformationFile(const std::string& path)
{
    WinSplit = true;
    TFile file = TFile::OpenRead(path);
    std::string text(static_cast<size_t>(kInformationFileLimit), '\0');
    text.resize(static_cast<size_t>(file.read(text.data(), kInformationFileLimit)));
    TInformationFile info;
    if (!ParseInformationFile(text, info))
        throw EFileError(EFileError::Kind::Read, path, "The information file has no first line.");
    OriginalExt = std::move(info.extension);
    BlockCount = info.blockCount;
    OriginalSize = info.size;
    NativeSet = false;
}

void TTalvoSplit::ReadInfo(const std::string& path)
{
    clearResults();
    if (isInformationFile(path)) {
        readInformationFile(path);
        OriginalName = ChangeExt(ExtractFileName(path), OriginalExt);
        return;
    }
    if (IsForeignFirstPiece(path) || !dosFirstBlockOf(path).empty()) {
        // Such a set that cannot be united as it stands says why, as a file that cannot be
        // read does.
        TMessageArgument error;
        TEngineMessage::Id id {};
        if (!readForeignSet(path, error, id)) {
            clearResults();
            throw EFileError(EFileError::Kind::Refused, path, MessageArgumentText(error));
        }
        return;
    }
    TFile block = TFile::OpenRead(path);
    try {
        if (readHeader(block) != THeaderKind::None)
            OriginalName = ChangeExt(ExtractFileName(path), OriginalExt);
    } catch (const EFileError&) {
        clearResults();
    }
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
    const std::string lower = AsciiLower(ExtractFileExt(path));
    if (lower == ".tvo" || lower == ".wsp" || !dosFirstBlockOf(path).empty() || IsForeignFirstPiece(path))
        return true;
    // A first block under another name, a self-uniting one (Linux or Windows) above all: its
    // header tells.
    try {
        TFile file = TFile::OpenRead(path);
        TTalvoSplit probe { TUniteOnly {} };
        return probe.readHeader(file) != THeaderKind::None;
    } catch (const EFileError&) {
        return false;
    }
}

bool TTalvoSplit::readForeignSet(const std::string& path, TMessageArgument& error, TEngineMessage::Id& errorId)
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
            if (hexPiece.empty() || AsciiLower(name) < AsciiLower(hexPiece))
                hexPiece = name;
        }
        if (!hexPiece.empty()) {
            errorId = Id::PiecesNotDecimal;
            error = TMessageArgument(TMessagePart::PiecesHexadecimal, { folder + stem, hexPiece });
            return false;
        }
    }

    int64_t total = 0;
    int64_t count = 0;
    for (std::string piece = first;; piece = nextBlockPath(first, m_firstNumber + count)) {
        if (!FileExists(piece)) {
            if (EntryExists(piece)) {
                errorId = Id::BlockNotAFile;
                error = TMessageArgument(TMessagePart::BlockCannotBeRead,
                                         { piece, notAFileReason(piece), TMessagePart::TailFullStop });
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
            error = TMessageArgument(TMessagePart::ChecksumFileUnusable,
                                     { crcPath, notAFileReason(crcPath), TMessagePart::TailFullStop });
            return false;
        }
        std::string reason;
        if (!ReadCrcFile(crcPath, crc, reason)) {
            error = TMessageArgument(TMessagePart::ChecksumFileUnusable,
                                     { crcPath, reason, TMessagePart::TailFullStop });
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
        // A name that would leave the folder or hide the file is not taken; it is told.
        if (!named && !batch.refused.empty())
            RefusedName = batch.refused;
        if (!named && !batch.name.empty()) {
            name = batch.name;
            named = true;
        }
        if (!sized && batch.size >= 0) {
            size = batch.size;
            sized = true;
            m_sizeRecordedBy = ChangeExt(first, ".bat");
        }
    }
    // Nothing counts the pieces (no size recorded, no .sfv or recovery data over them) and the
    // last one is as full as the first: the set may go on past it.
    bool counted = sized || EntryExists(ChangeExt(first, ".sfv"));
    for (const std::string& sibling : siblings)
        counted = counted || (endsWithAnyCase(sibling, ".par2") && sibling.compare(0, stem.size() + 1, stem + ".") == 0);
    EndUnknown = !counted && count >= 2 && FileSizeOf(first) == FileSizeOf(nextBlockPath(first, m_firstNumber + count - 1));
    // "name.ext.001" records its name in its own; "name.001" alone and a DOS-compatible set do not.
    NameGuessed = !named && (DOSCompatible || ExtractFileExt(stem).size() < 2);
    OriginalName = name;
    OriginalExt = ExtractFileExt(name);
    OriginalSize = size;
    BlockCount = count;
    m_foreignTotal = total;
    return true;
}


int64_t TTalvoSplit::firstBlockNumber(bool rawSet) const
{
    if (ForeignSet)
        return m_firstNumber;
    // A header's first block stands for 0 (the next is ".001"); a WinSplit set starts at ".001".
    return rawSet ? 1 : 0;
}

std::string TTalvoSplit::nextBlockPath(const std::string& path, int64_t number) const
{
    if (ForeignSet)
        return ChangeExt(path, "." + PadNumber(number, m_pieceWidth));
    return ChangeExt(path, BlockExt(number));
}

std::string TTalvoSplit::blockPath(const std::string& first, int64_t k, bool rawSet) const
{
    if (k == 1)
        return first;
    return ForeignSet ? nextBlockPath(first, m_firstNumber + k - 1) : BlockPathOf(first, k, rawSet);
}

bool TTalvoSplit::targetIsBlock(const std::string& firstBlock, bool winSplitSet, int64_t blockCount) const
{
    if (IdentityOf(FileName) == IdentityOf(SplitFileName) || IdentityOf(FileName) == IdentityOf(firstBlock))
        return true;
    if (targetIsBlockIn(firstBlock, SplitFileName, winSplitSet, blockCount))
        return true;
    // Read through rebuilt blocks, the set's own folder still holds its files.
    if (m_setFileName.empty())
        return false;
    const std::string folder = ExtractFilePath(m_setFileName);
    return targetIsBlockIn(folder + ExtractFileName(firstBlock), m_setFileName, winSplitSet, blockCount);
}

bool TTalvoSplit::targetIsBlockIn(const std::string& firstBlock, const std::string& setFile, bool winSplitSet,
                                  int64_t blockCount) const
{
    if (canonicalFolder(FileName) != canonicalFolder(firstBlock))
        return false;
    const std::string name = ExtractFileName(FileName);
    if (name == ExtractFileName(firstBlock) || name == ExtractFileName(setFile))
        return true;
    // The blocks the unite names after the first, up to the one after the last.
    const std::string base = ChangeExt(ExtractFileName(firstBlock), "");
    // The set's recovery files ("base.par2", "base.vol0+1.par2") are its own as well.
    if (endsWithAnyCase(name, ".par2")
        && (ChangeExt(name, "") == base || AsciiLower(name).rfind(AsciiLower(base) + ".vol", 0) == 0)
        && EntryExists(FileName))
        return true;
    if (ChangeExt(name, "") != base)
        return false;
    const std::string ext = ExtractFileExt(name);
    // The set's checksum, information and batch files are read or kept beside it.
    const std::string lower = AsciiLower(ext);
    if ((lower == ".crc" || lower == ".sfv" || lower == ".wsp" || lower == ".bat") && EntryExists(FileName))
        return true;
    const int64_t number = lineNumber({ ext.size() > 1 ? ext.substr(1) : std::string("x") }, 0, -1);
    const int64_t first = firstBlockNumber(winSplitSet) + 1;
    return number >= first && number <= std::max<int64_t>(blockCount, 1) + 1
        && ExtractFileExt(nextBlockPath(firstBlock, number)) == ext;
}

namespace {

// Moves count bytes from src to dst through checks. Returns the bytes moved, fewer only where
// src ends.
int64_t copyChecked(TFile& src, TFile& dst, int64_t count, std::vector<char>& buffer, TUniteChecks& checks)
{
    constexpr int64_t kChunk = 1 << 20;
    const auto wanted = static_cast<size_t>(std::clamp<int64_t>(count, 1, kChunk));
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    int64_t done = 0;
    while (done < count) {
        const int64_t want = std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size()));
        const int64_t got = src.read(buffer.data(), want);
        checks.data(buffer.data(), got);
        dst.writeAll(buffer.data(), got);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

} // namespace

bool TTalvoSplit::openSet(TFile& first, THeaderKind& kind, const TMessageArgument& refusalTail)
{
    using Id = TEngineMessage::Id;
    clearResults();
    kind = THeaderKind::None;
    if (isInformationFile(SplitFileName)) {
        readInformationFile(SplitFileName);
        return true;
    }
    if (IsForeignFirstPiece(SplitFileName) || !dosFirstBlockOf(SplitFileName).empty()) {
        TMessageArgument error;
        Id id = Id::ChecksumFileBad;
        if (readForeignSet(SplitFileName, error, id))
            return true;
        showMessage(id, { error, refusalTail }, TMessageIcon::Error,
                    id == Id::ChecksumFileBad ? ChangeExt(SplitFileName, ".crc") : SplitFileName);
        return false;
    }
    first = TFile::OpenRead(SplitFileName);
    kind = readHeader(first);
    if (kind != THeaderKind::None)
        return true;
    showMessage(Id::UnknownSignature, { notFirstBlockText(SplitFileName) }, TMessageIcon::Error, SplitFileName);
    return false;
}

// What a unite decides once it has read the set, before anything is written.
struct TTalvoSplit::TUnitePlan {
    TFile first;                   // the first block, read up to its data (sets with a header)
    THeaderKind kind = THeaderKind::None;
    bool winSplitSet = false;      // a set without a header, read block after block
    std::string firstPath;         // the first file that holds data
    int64_t countBound = 0;        // the most blocks the set can have
    std::unique_ptr<TUniteChecks> checks;
    // The blocks read, as they were when read.
    std::vector<std::pair<std::string, FileIdentity>> read;
    bool rebuilt = false;          // read through blocks rebuilt from recovery data
    TFile* firstBlock() { return first.isOpen() ? &first : nullptr; }
};

// A unite, in order: rebuild from recovery data what is lost, open the set and take every
// decision that can refuse it, copy the blocks into a file of their own beside the target,
// check it, and only then put it in the target's place (or write the set to a descriptor).
void TTalvoSplit::Unite()
{
    Stop = false;
    ProgressBytes = 0;
    UnitedBlocks = 0;
    MissingBlock.clear();
    Completed = false;
    UncheckedBlocks = 0;
    UncheckedNames.clear();
    RecoveryReport.clear();
    // What the recovery data beside the set rebuilds stands in a folder of its own, with links
    // to the rest of the set, and the unite reads the set from there.
    std::string shadowFolder;
    m_recoveryFound = false;
    if (m_extras && !m_extras->rebuild(*this, shadowFolder))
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
            engine.m_extras->removeShadowFolder(folder);
        }
    } shadowGuard { *this, shadowFolder, SplitFileName };
    TUnitePlan plan;
    m_setFileName.clear();
    if (!shadowFolder.empty()) {
        m_setFileName = SplitFileName;
        SplitFileName = shadowFolder + ExtractFileName(SplitFileName);
        plan.rebuilt = true;
    }
    if (!openSetToUnite(plan))
        return;
    // Recovery data or a .sfv over the pieces counts them: the set ends where they say.
    if (m_recoveryFound)
        EndUnknown = false;
    if (plan.checks)
        for (const auto& file : plan.checks->files())
            if (AsciiLower(ExtractFileExt(file.first)) == ".sfv")
                EndUnknown = false;
    Completed = TargetDescriptor >= 0 ? uniteToDescriptor(plan) : uniteToFile(plan);
    // A set read through rebuilt blocks keeps its own files: the rebuilt ones were never theirs.
    if (Completed && DelAfterUnite && !plan.rebuilt)
        removeUnitedSet(plan);
}

bool TTalvoSplit::canStart(const std::string& input, TMessageIcon missingIcon, bool blockSize, bool bufferSize)
{
    using Id = TEngineMessage::Id;
    if (!input.empty() && !FileExists(input))
        showMessage(Id::InputFileMissing, { input }, missingIcon, input);
    else if (blockSize && Size < 1)
        showMessage(Id::BadBlockSize, {});
    else if (bufferSize && BufferSize < 1)
        showMessage(Id::BadBufferSize, {});
    else
        return true;
    return false;
}

bool TTalvoSplit::openSetToUnite(TUnitePlan& plan)
{
    using Id = TEngineMessage::Id;
    if (!canStart(SplitFileName, TMessageIcon::Error, false, true))
        return false;
    // One read of the set decides the name, the sizes and where the data starts: the first
    // block stays open from its header to the end of its copy.
    if (!openSet(plan.first, plan.kind, TMessagePart::TailNothingUnitedSentence))
        return false;
    // Sets without a header are read block after block from ".001" (or the first piece).
    plan.winSplitSet = plan.kind == THeaderKind::None;
    if (ForeignSet && !m_foreignGap.empty()) {
        // Told like any block the unite cannot find; nothing is written.
        MissingBlock = m_foreignGap;
        return false;
    }
    if (ForeignSet && m_foreignTotal != OriginalSize) {
        showMessage(Id::ChecksumMismatch,
                    { TMessageArgument(TMessagePart::PiecesSizeMismatch,
                                       { SplitFileName, m_foreignTotal, m_sizeRecordedBy, OriginalSize }) },
                    TMessageIcon::Error, SplitFileName);
        return false;
    }
    if (!IsSafeExtension(OriginalExt)) {
        showMessage(Id::UnsafeExtension, { SplitFileName }, TMessageIcon::Error, SplitFileName);
        return false;
    }
    if (OriginalSize < 0 || BlockCount < 0) {
        showMessage(Id::SetDamaged, { SplitFileName }, TMessageIcon::Error, SplitFileName);
        return false;
    }
    if (OriginalName.empty())
        OriginalName = ChangeExt(ExtractFileName(SplitFileName), OriginalExt);
    if (!ExpectedName.empty() && ExpectedName != OriginalName) {
        showMessage(Id::SetChanged, { SplitFileName, OriginalName, ExpectedName }, TMessageIcon::Error, SplitFileName);
        return false;
    }
    if (!TargetFolder.empty())
        FileName = AddBackslash(TargetFolder) + OriginalName;
    ChecksumVerdict = TChecksumVerdict::NoChecksumFile;
    if (m_extras) {
        bool refused = false;
        plan.checks = m_extras->loadChecks(*this, SplitFileName, refused);
        if (refused)
            return false;
    }
    // Pieces lie in one folder and end at the first missing number; a piece the .sfv lists that
    // is not there means the set is short, which is told before anything is written.
    if (ForeignSet && plan.checks) {
        MissingBlock = plan.checks->listedButMissing();
        if (!MissingBlock.empty())
            return false;
    }
    // The most blocks the set can have, to know which names in the target's folder are its own.
    plan.countBound = BlockCount;
    if (plan.first.isOpen()) {
        const int64_t H = plan.first.position();
        const int64_t F = plan.first.size();
        plan.countBound = std::max(plan.countBound, F > H ? BlockCountFor(OriginalSize, H, F) : OriginalSize + H);
    }
    plan.firstPath = ForeignSet ? m_rawFirst : plan.winSplitSet ? ChangeExt(SplitFileName, ".001") : SplitFileName;
    return true;
}

bool TTalvoSplit::uniteToDescriptor(TUnitePlan& plan)
{
    using Id = TEngineMessage::Id;
    TFile target = TFile::Duplicate(TargetDescriptor, TargetDescriptor == 1
                                        ? std::string("standard output")
                                        : "descriptor " + std::to_string(TargetDescriptor));
    FileName = target.path();
    // A block given as the output would be overwritten while it is still to be read.
    const FileIdentity targetId = target.identity();
    // The blocks there are, up to the first missing one: a count the set records is no reason
    // to look for more (an information file may claim any number).
    std::string block = SplitFileName;
    for (int64_t k = 0; k <= plan.countBound + 1 && EntryExists(block); ++k) {
        if (IdentityOf(block) == targetId) {
            showMessage(Id::TargetIsBlock, { TMessageArgument(TMessagePart::OutputIsBlock, { FileName, block }) },
                        TMessageIcon::Error, FileName);
            return false;
        }
        block = blockPath(plan.firstPath, k + 1, plan.winSplitSet);
    }
    // What reaches the output cannot be taken back: a block missing or of the wrong size is
    // found before the first byte is written.
    if (!uniteInto(target, plan.firstBlock(), plan.firstPath, plan.winSplitSet, plan.read, nullptr, true))
        return false;
    plan.read.clear();
    UnitedBlocks = 0;
    if (!uniteInto(target, plan.firstBlock(), plan.firstPath, plan.winSplitSet, plan.read, plan.checks.get()))
        return false;
    if (plan.checks && !plan.checks->verdict(*this, false)) {
        plan.checks->reportDamage(*this);
        return false;
    }
    return true;
}

bool TTalvoSplit::uniteToFile(TUnitePlan& plan)
{
    using Id = TEngineMessage::Id;
    const std::string targetName = ExtractFileName(FileName);
    const TMessageArgument isBlock(TMessagePart::TargetIsSetFile, { FileName });
    if (targetName.empty() || targetName == "." || targetName == ".."
        || targetIsBlock(plan.firstPath, plan.winSplitSet, plan.countBound)) {
        showMessage(Id::TargetIsBlock, { isBlock }, TMessageIcon::Error, FileName);
        return false;
    }
    const FileIdentity existing = EntryIdentityOf(FileName);
    if (existing.valid) {
        if (!ReplaceExisting) {
            showMessage(Id::TargetExists, { FileName }, TMessageIcon::Error, FileName);
            return false;
        }
        if (DirExists(FileName))
            throw EFileError(EFileError::Kind::Create, FileName, EISDIR);
    }

    // The result grows in a file of its own and takes the target's name only when whole.
    TTemporaryFiles temporary;
    TFile& target = temporary.create(FileName);
    bool damaged = false;
    try {
        if (!uniteInto(target, plan.firstBlock(), plan.firstPath, plan.winSplitSet, plan.read, plan.checks.get()))
            return false;
        plan.first = TFile();
        // The verdict is told once the united file stands where the message says it does.
        if (plan.checks && !plan.checks->verdict(*this, existing.valid)) {
            damaged = true;
            if (existing.valid) {
                plan.checks->reportDamage(*this);
                return false;
            }
        }
        giveOriginalsMarks(target, plan.kind == THeaderKind::Version11, damaged);
    } catch (const EFileError& error) {
        // The user knows the file by its final name, not by the temporary one.
        if (error.path() != target.path())
            throw;
        if (error.errorNumber() != 0)
            throw EFileError(error.kind(), FileName, error.errorNumber());
        throw EFileError(error.kind(), FileName, std::string(error.what()));
    }

    const FileIdentity now = EntryIdentityOf(FileName);
    for (const auto& block : plan.read) {
        if (now.valid && block.second == now) {
            showMessage(Id::TargetIsBlock, { isBlock }, TMessageIcon::Error, FileName);
            return false;
        }
    }
    if (existing.valid && now.valid && !(now == existing)) {
        showMessage(Id::TargetChanged, { FileName }, TMessageIcon::Error, FileName);
        return false;
    }
    try {
        temporary.place(0, FileName, existing.valid);
    } catch (const EFileError& error) {
        if (error.kind() != EFileError::Kind::Exists)
            throw;
        showMessage(Id::TargetChanged, { FileName }, TMessageIcon::Error, FileName);
        return false;
    }
    if (damaged) {
        plan.checks->reportDamage(*this);
        return false;
    }
    return true;
}

void TTalvoSplit::giveOriginalsMarks(TFile& target, bool headerV11, bool damaged)
{
    const timespec accessed { UnpackDosDateTime(OriginalAccessed), 0 };
    const timespec modified { UnpackDosDateTime(OriginalModified), 0 };
    // A damaged result keeps the time of its making, so it is not taken for the original.
    if (headerV11 && !damaged && accessed.tv_sec != -1 && modified.tv_sec != -1)
        SetFileTimes(target, { UnpackDosDateTime(OriginalCreated), 0 }, accessed, modified);
    SetNewFileMode(target, headerV11 ? OriginalAttr : 0);
    target.flushData();
}

void TTalvoSplit::removeUnitedSet(const TUnitePlan& plan)
{
    std::vector<std::pair<std::string, FileIdentity>> remove = plan.read;
    // Checksum files that verified the whole set are the set's and go with it.
    // A .sfv of another name may list other files too: it stays.
    if (plan.checks && ChecksumVerdict == TChecksumVerdict::Verified)
        for (auto& file : plan.checks->files())
            if (ChangeExt(file.first, "") == ChangeExt(SplitFileName, ""))
                remove.push_back(std::move(file));
    for (const auto& file : remove) {
        if (IdentityOf(file.first) == file.second) {
            try {
                EraseFile(file.first);
            } catch (const EFileError&) {
            }
        }
    }
}

bool TTalvoSplit::uniteInto(TFile& target, TFile* first, const std::string& firstPath, bool winSplitSet,
                            std::vector<std::pair<std::string, FileIdentity>>& read, TUniteChecks* checks, bool sizesOnly)
{
    // Pieces of other programs need not be of one size (split -n makes them differ by a byte).
    const bool strictSizes = !ForeignSet;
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
    // What became of the run when a block refuses it: nothing written, or an output cut short.
    auto tail = [this, &written, sizesOnly]() {
        return TargetDescriptor >= 0 && written > 0 && !sizesOnly
            ? TMessageArgument(TMessagePart::TailWrittenStopsShort, { FileName })
            : TMessageArgument(TMessagePart::TailNothingUnited);
    };
    auto blame = [this, &tail](Id id, const std::string& path) {
        showMessage(id, { path, tail() }, TMessageIcon::Error, path);
        return false;
    };
    int64_t blockSize = 0;      // B, known from the first block that does not end the data
    int64_t firstData = 0;
    for (int64_t k = 1;; ) {
        NeedDiskRequest = TDiskRequest::Block;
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
                    showMessage(Id::BlockNotAFile,
                                { TMessageArgument(TMessagePart::BlockCannotBeRead,
                                                   { path, notAFileReason(path), tail() }) },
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

        if (checks && !sizesOnly)
            checks->blockStart(*block, offset);
        int64_t copied = 0;
        if (sizesOnly) {
            copied = data;
            written += data;
        }
        while (copied < data) {
            const int64_t want = OnProgress ? std::min<int64_t>(BufferSize, data - copied) : data - copied;
            const int64_t got = checks ? copyChecked(*block, target, want, buffer, *checks)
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
        if (checks && !sizesOnly)
            checks->blockEnd(path, copied == data);
        read.emplace_back(path, id);
        ++UnitedBlocks;
        if (headerBlock)
            numOfDisks = static_cast<TDiskNumber>(recordedCount);
        ++k;
        path = blockPath(path, k, winSplitSet);
    }
}
