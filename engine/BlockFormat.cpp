#include "BlockFormat.h"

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
    std::string list;
    for (const auto& block : blockNames) {
        if (batchUnsafe(block))
            return {};
        if (!list.empty())
            list += '+';
        list += argument(block);
    }
    std::vector<std::string> lines {
        "@cls",
        "@echo.",
        "@echo Batch file created by Talvo split",
        "@echo Web: " + echoText(homePage),
        "@echo.",
        "@echo Uniting file " + echoText(originalName) + " from blocks",
        "@echo Number of blocks: " + std::to_string(blockCount),
        "@echo Size of file: " + std::to_string(size) + " bytes",
        "@echo.",
        "@pause",
        "@copy /b " + list + " " + argument(originalName),
    };
    if (attributes != 0) {
        auto sign = [&](uint32_t bit) { return (attributes & bit) ? '+' : '-'; };
        std::string attrib = "@attrib ";
        attrib += sign(0x01); attrib += "R ";
        attrib += sign(0x02); attrib += "H ";
        attrib += sign(0x04); attrib += "S ";
        attrib += sign(0x20); attrib += "A ";
        lines.push_back(attrib + argument(originalName));
    }
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}
