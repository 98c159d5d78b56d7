#include "BlockFormat.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cstring>

namespace {

void put16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

uint16_t get16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

uint32_t get32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

} // namespace

void TBlockHeaderV10::setExtension(const std::string& extension)
{
    Extension.fill(0);
    std::memcpy(Extension.data(), extension.data(), std::min<size_t>(extension.size(), Extension.size()));
}

std::string TBlockHeaderV10::extension() const
{
    const auto end = std::find(Extension.begin(), Extension.end(), '\0');
    return std::string(Extension.begin(), end);
}

THeaderBytes Encode(const TBlockHeaderV11& h)
{
    THeaderBytes b {};
    std::copy(kSignatureV11.begin(), kSignatureV11.end(), b.begin());
    b[8] = h.SetMarker;
    put32(&b[9], uint32_t(h.Size));
    put32(&b[13], h.Attributes);
    put32(&b[17], h.Created);
    put32(&b[21], h.Accessed);
    put32(&b[25], h.Modified);
    b[29] = h.ExtLength;
    put16(&b[30], h.BlockCount);
    put16(&b[32], h.CommentLength);
    return b;
}

THeaderBytes Encode(const TBlockHeaderV10& h)
{
    THeaderBytes b {};
    std::copy(kSignatureV10.begin(), kSignatureV10.end(), b.begin());
    put32(&b[8], uint32_t(h.Size));
    std::memcpy(&b[12], h.Extension.data(), h.Extension.size());
    put16(&b[32], h.BlockCount);
    return b;
}

TBlockHeaderV11 DecodeV11(const uint8_t* r)
{
    // r points at offset 8 of the record.
    TBlockHeaderV11 h;
    h.SetMarker = r[0];
    h.Size = int32_t(get32(r + 1));
    h.Attributes = get32(r + 5);
    h.Created = get32(r + 9);
    h.Accessed = get32(r + 13);
    h.Modified = get32(r + 17);
    h.ExtLength = r[21];
    h.BlockCount = get16(r + 22);
    h.CommentLength = get16(r + 24);
    return h;
}

TBlockHeaderV10 DecodeV10(const uint8_t* r)
{
    TBlockHeaderV10 h;
    h.Size = int32_t(get32(r));
    std::memcpy(h.Extension.data(), r + 4, h.Extension.size());
    h.BlockCount = get16(r + 24);
    return h;
}

namespace {

bool batchUnsafe(const std::string& name)
{
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7F || ch == '"')
            return true;
    return false;
}

bool needsQuotes(const std::string& name)
{
    return name.find_first_of(" &|<>^%(),;=!") != std::string::npos;
}

// A name as one argument of copy or attrib. Inside quotes only "%" still expands.
std::string argument(const std::string& name)
{
    if (!needsQuotes(name))
        return name;
    std::string quoted = "\"";
    for (char ch : name) {
        if (ch == '%')
            quoted += '%';
        quoted += ch;
    }
    return quoted + '"';
}

// A name inside echo text: carets escape the operators, "%" is doubled.
std::string echoText(const std::string& name)
{
    std::string text;
    for (char ch : name) {
        if (ch == '%')
            text += '%';
        else if (std::strchr("&|<>^()!", ch))
            text += '^';
        text += ch;
    }
    return text;
}


// The longest line written: Windows NT 4 and 2000 read up to 2,047 characters a line, later
// systems 8,191; a longer line is cut, and a cut copy line appends to its first block.
constexpr size_t kBatchLineLimit = 2047;

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char ch) { return ch < 0x80; });
}


// A bare name with its extension changed, cut as ChangeExt cuts a path.
std::string withExtension(const std::string& name, const std::string& extension)
{
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// Code page 850 (DOS Latin 1), bytes 0x80 to 0xFF.
constexpr uint16_t kCodePage850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

std::string FromCodePage850(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        const uint32_t code = byte < 0x80 ? byte : kCodePage850[byte - 0x80];
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

namespace {

// Rewrites UTF-8 text in code page 850; false when it is no valid UTF-8 or holds a character
// that code page lacks.
bool toCodePage850(std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const auto* found = std::find(std::begin(kCodePage850), std::end(kCodePage850), code);
        if (found == std::end(kCodePage850))
            return false;
        out += static_cast<char>(0x80 + (found - std::begin(kCodePage850)));
        i += length;
    }
    text = std::move(out);
    return true;
}
} // namespace

std::vector<std::string> WspLines(const std::string& extension, int64_t blockCount, int64_t size)
{
    const std::string bare = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
    return { bare, std::to_string(blockCount), std::to_string(size) };
}

std::vector<std::string> BatLines(const std::string& originalName,
                                  const std::vector<std::string>& blockNames, int64_t blockCount,
                                  int64_t size, uint32_t attributes, const std::string& homePage)
{
    if (batchUnsafe(originalName) || batchUnsafe(homePage))
        return {};
    for (const auto& block : blockNames)
        if (batchUnsafe(block))
            return {};
    std::vector<std::string> lines { "@cls" };
    const bool ascii = isAscii(originalName)
        && std::all_of(blockNames.begin(), blockNames.end(), [](const std::string& name) { return isAscii(name); });
    if (!ascii) {
        // The names are written in code page 850; the console's own code page comes back at
        // the end. "chcp" answers "Active code page: 437" or "Aktive Codepage: 850.".
        lines.push_back(R"(@for /f "tokens=2 delims=:." %%c in ('chcp') do @set talvocp=%%c)");
        lines.push_back("@chcp 850 >nul");
    }
    lines.insert(lines.end(), {
        "@echo.",
        "@echo Batch file created by Talvo split",
        "@echo Web: " + echoText(homePage),
        "@echo.",
        "@echo Uniting file " + echoText(originalName) + " from blocks",
        "@echo Number of blocks: " + std::to_string(blockCount),
        "@echo Size of file: " + std::to_string(size) + " bytes",
        "@echo.",
    });
    // copy /b joins around a missing block without a word: every block is looked for first,
    // and a missing one ends the run with status 1 before anything is written.
    auto restoreCodePage = [&] {
        if (!ascii) {
            lines.push_back("@if defined talvocp chcp %talvocp% >nul 2>nul");
            lines.push_back("@set talvocp=");
        }
    };
    for (const auto& block : blockNames) {
        const std::string look = "@if not exist " + argument(block) + " echo ";
        const std::string named = look + "Block " + echoText(block) + " is missing; nothing was united.&goto talvostop";
        lines.push_back(named.size() <= kBatchLineLimit
                            ? named
                            : look + "A block of the set is missing; nothing was united.&goto talvostop");
    }
    std::string stepName;
    if (!blockNames.empty()) {
        stepName = withExtension(blockNames.front(), ".$$$");
        if (AsciiLower(stepName) == AsciiLower(originalName))
            stepName = withExtension(blockNames.front(), ".$$~");
    }
    std::string list;
    for (const auto& block : blockNames)
        list += (list.empty() ? "" : "+") + argument(block);
    const std::string target = argument(originalName);
    const std::string oneLine = "@copy /b " + list + " " + target;
    const bool stepwise = oneLine.size() > kBatchLineLimit && !blockNames.empty();
    // The stepwise join's own file: one of that name is not the batch file's to overwrite.
    if (stepwise)
        lines.push_back("@if exist " + argument(stepName) + " echo The file " + echoText(stepName)
                        + " is in the way of the join; nothing was united.&goto talvostop");
    lines.push_back("@goto talvojoin");
    lines.push_back(":talvostop");
    restoreCodePage();
    lines.push_back("@exit /b 1");
    lines.push_back(":talvojoin");
    lines.push_back("@pause");

    if (!stepwise) {
        lines.push_back(oneLine);
    } else {
        // Too long for one line: the blocks are joined in steps into a file of their own, which
        // takes the original's name at the end. Every copy names that file as its target, so
        // no line can append to a block.
        const std::string step = argument(stepName);
        std::string line;
        bool firstStep = true;
        auto flush = [&] {
            lines.push_back(line + " " + step);
            line.clear();
            firstStep = false;
        };
        for (const auto& block : blockNames) {
            const std::string name = argument(block);
            if (!line.empty() && line.size() + 1 + name.size() + 1 + step.size() > kBatchLineLimit)
                flush();
            if (line.empty())
                line = firstStep ? "@copy /b " + name : "@copy /b " + step + "+" + name;
            else
                line += "+" + name;
        }
        flush();
        lines.push_back("@if exist " + target + " del " + target);
        lines.push_back("@ren " + step + " " + target);
    }
    if (attributes != 0) {
        auto sign = [&](uint32_t bit) { return (attributes & bit) ? '+' : '-'; };
        std::string attrib = "@attrib ";
        attrib += sign(0x01); attrib += "R ";
        attrib += sign(0x02); attrib += "H ";
        attrib += sign(0x04); attrib += "S ";
        attrib += sign(0x20); attrib += "A ";
        lines.push_back(attrib + target);
    }
    restoreCodePage();
    if (!ascii)
        for (auto& line : lines)
            if (!toCodePage850(line))
                return {};
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}
