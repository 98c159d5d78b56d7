/*
 * Turns names, sizes and CRC-32 values into .crc and .sfv text and back. Both parsers work on text
 * in memory, split it with TextLines and stop at the first fault, with the reason in error; what
 * they had filled in by then stays in the output, so it counts only after true. A name read from a
 * text must pass IsPlainFileName, and it is escaped before it goes into a message. ReadCrcFile
 * puts the size limit of ReadSmallFile in front of its parser, while ParseSfvFile leaves reading
 * the file to its caller.
 */
#include "ChecksumFiles.h"

#include "FileLayer.h"
#include "SplitHlp.h"

#include <cstdio>

namespace {

bool parseHex(const std::string& text, uint32_t& value)
{
    // Exactly eight digits fill the 32 bits, so the shift below never pushes a digit out.
    if (text.size() != 8)
        return false;
    value = 0;
    for (char ch : text) {
        int digit = 0;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return false;
        value = value << 4 | uint32_t(digit);
    }
    return true;
}

bool parseSize(const std::string& text, int64_t& value)
{
    // Eighteen digits stay below 10^18, which int64_t holds with room to spare.
    return text.size() <= 18 && ParseDecimal(text, value);
}


std::string trimmed(const std::string& text)
{
    size_t from = 0;
    size_t to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return text.substr(from, to - from);
}

} // namespace

std::vector<std::string> TextLines(std::string_view text)
{
    std::vector<std::string> result;
    size_t start = 0;
    // A final LF adds no empty line, but empty lines inside count: "a", LF, LF, "b" gives "a", ""
    // and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(std::move(line));
        start = end + 1;
    }
    return result;
}

std::string WithControlsEscaped(const std::string& text)
{
    std::string shown;
    // Taken as unsigned, the bytes of UTF-8 letters are 0x80 or more and pass unchanged; as
    // negative chars they would fall below 0x20 and be escaped.
    for (unsigned char ch : text) {
        if (ch < 0x20 || ch == 0x7F) {
            // Backslash, x, two digits and the closing NUL: a line feed becomes \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
            shown += escaped;
        } else {
            shown += static_cast<char>(ch);
        }
    }
    return shown;
}

std::string CrcHex(uint32_t crc)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

std::string CrcFileText(const std::string& originalName, int64_t size, uint32_t crc)
{
    bool ascii = true;
    std::string plain = originalName;
    // Each byte is replaced, not each letter: a two-byte UTF-8 letter becomes "__". The exact name
    // then follows in filenameutf8=.
    for (auto& ch : plain) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            ch = '_';
        }
    }
    std::string text = "filename=" + plain + "\r\n";
    if (!ascii)
        text += "filenameutf8=" + originalName + "\r\n";
    text += "size=" + std::to_string(size) + "\r\n";
    text += "crc32=" + CrcHex(crc) + "\r\n";
    return text;
}

bool ParseCrcFile(std::string_view text, TCrcFile& file, std::string& error)
{
    // Clears what an earlier parse left, so that Size is -1 and HasCrc false unless this text sets
    // them.
    file = {};
    std::string name;
    std::string utf8Name;
    for (const std::string& line : TextLines(text)) {
        if (trimmed(line).empty())
            continue;
        // Only the first "=" splits the line, so "filename=a=b.txt" gives the name "a=b.txt".
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            error = "a line is not of the form key=value";
            return false;
        }
        const std::string key = AsciiLower(trimmed(line.substr(0, equals)));
        // Kept untrimmed because blanks can belong to a name; the size and the CRC are trimmed
        // where they are parsed.
        const std::string value = line.substr(equals + 1);
        // Other keys are passed over, and a key given twice keeps its last value.
        if (key == "filename") {
            name = value;
        } else if (key == "filenameutf8") {
            utf8Name = value;
        } else if (key == "size") {
            if (!parseSize(trimmed(value), file.Size)) {
                error = "the size is not a whole number of bytes";
                return false;
            }
        } else if (key == "crc32") {
            if (!parseHex(trimmed(value), file.Crc)) {
                error = "the CRC-32 is not eight hexadecimal digits";
                return false;
            }
            // Needed because 0 is a valid CRC-32 and so cannot mean "not given".
            file.HasCrc = true;
        }
    }
    // Chosen after the loop, so the UTF-8 name wins whichever of the two lines comes first.
    file.FileName = utf8Name.empty() ? name : utf8Name;
    if (file.FileName.empty() && !file.HasCrc && file.Size < 0) {
        error = "it holds neither a name, a size nor a CRC-32";
        return false;
    }
    if (!file.FileName.empty() && !IsPlainFileName(file.FileName)) {
        error = "the name '" + WithControlsEscaped(file.FileName) + "' is not a plain file name";
        return false;
    }
    if (!file.FileName.empty() && file.FileName[0] == '.') {
        error = "the name '" + WithControlsEscaped(file.FileName)
            + "' starts with \".\", so the united file would be hidden";
        return false;
    }
    return true;
}

std::string SfvFileText(const std::vector<TSfvEntry>& entries, const std::vector<std::string>& comments)
{
    std::string text;
    for (const auto& comment : comments)
        text += "; " + comment + "\r\n";
    for (const auto& entry : entries)
        text += entry.Name + " " + CrcHex(entry.Crc) + "\r\n";
    return text;
}

bool ParseSfvFile(std::string_view text, std::vector<TSfvEntry>& entries, std::string& error)
{
    entries.clear();
    // Tools that write UTF-8 text may put its byte order mark first; rhash and cksfv read past it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Tested after the byte order mark is gone, so a file holding nothing else counts as empty
    // too.
    if (text.empty()) {
        error = "it is empty";
        return false;
    }
    for (const std::string& raw : TextLines(text)) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == ';')
            continue;
        // The last blank splits the line, so names may hold spaces: "my file.bin 0000001F" gives
        // "my file.bin" and 31.
        const auto space = line.find_last_of(" \t");
        TSfvEntry entry;
        if (space == std::string::npos || !parseHex(line.substr(space + 1), entry.Crc)) {
            error = "the line '" + WithControlsEscaped(line.substr(0, 80)) + "' is not a file name and a CRC-32";
            return false;
        }
        // Drops further blanks between name and CRC. The name cannot come out empty, as the
        // trimmed line starts with a character that is no blank.
        entry.Name = trimmed(line.substr(0, space));
        if (!IsPlainFileName(entry.Name)) {
            error = "'" + WithControlsEscaped(entry.Name.substr(0, 80)) + "' is not the name of a file beside it";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    // The set of an empty original has no block to list: its .sfv holds only its comment.
    return true;
}

bool ReadSmallFile(const std::string& path, int64_t limit, std::string& text)
{
    TFile file = TFile::OpenRead(path);
    // Refuses by the reported size first, so a huge file costs no memory.
    if (file.size() > limit)
        return false;
    // Asks for one byte more than the reported size. If a file of exactly limit bytes grows before
    // the read, limit + 1 bytes arrive and the last comparison refuses it.
    text.assign(static_cast<size_t>(file.size()) + 1, '\0');
    text.resize(static_cast<size_t>(file.read(text.data(), static_cast<int64_t>(text.size()))));
    return static_cast<int64_t>(text.size()) <= limit;
}

bool ReadCrcFile(const std::string& path, TCrcFile& file, std::string& error)
{
    std::string text;
    if (!ReadSmallFile(path, kCrcFileLimit, text)) {
        error = "it is too large to be one";
        return false;
    }
    return ParseCrcFile(text, file, error);
}
