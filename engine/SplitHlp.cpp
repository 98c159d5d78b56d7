/*
 * Works on paths as plain text, checks which names a set may carry, reads numbers, computes block
 * counts and sizes, and packs times into 32 bits. The routines keep no state of their own, though
 * LocaleChar and CleanNumber follow the current C locale and the time packing follows the local
 * time zone. What they need to know of the disk they ask of the file layer. The six public block
 * routines guard their input and then go through BlockCountFor or LastBlockSizeFor, so that a
 * set's block count and its last block's size follow one rule.
 */
#include "SplitHlp.h"

#include "BlockFormat.h"
#include "FileLayer.h"

#include <clocale>
#include <cstring>
#include <cstdint>
#include <ctime>

// An empty path becomes the delimiter alone, which is the root where "/" separates, not the
// current folder.
std::string AddBackslash(const std::string& path)
{
    if (!path.empty() && path.back() == kPathDelimiter)
        return path;
    return path + kPathDelimiter;
}

bool DirExists(const std::string& path)
{
    return FolderExists(path);
}

void ForceDirs(const std::string& folder)
{
    std::string p = folder;
    if (p.empty())
        return;
    if (p.back() == kPathDelimiter || p.back() == '/')
        p.pop_back();
    // "/" itself, or a folder that is already there.
    if (p.empty() || DirExists(p))
        return;
    // For "a/b/c" the parent is "a/b/"; the call for it drops the delimiter and goes on to "a/",
    // then to an empty path, which returns. The folders are then made from the top down: a, a/b,
    // a/b/c.
    const std::string parent = ExtractFilePath(p);
    // ExtractFilePath gives p back whole when p still ends in a delimiter; without this test the
    // recursion would not end.
    if (parent.size() < p.size())
        ForceDirs(parent);
    MakeFolder(p);
}

std::string ChangeExt(const std::string& path, const std::string& extension)
{
    // Searching for the dot and the delimiters together keeps a dot in a folder's name from being
    // taken for an extension: in "dir.d/name" the last match is "/", so the extension is appended.
    const auto at = path.find_last_of(std::string(".") + kPathDelimiters);
    if (at != std::string::npos && path[at] == '.')
        return path.substr(0, at) + extension;
    return path + extension;
}

std::string ExtractFileExt(const std::string& path)
{
    const auto at = path.find_last_of(std::string(".") + kPathDelimiters);
    if (at != std::string::npos && path[at] == '.')
        return path.substr(at);
    return {};
}

std::string ExtractFileName(const std::string& path)
{
    const auto at = path.find_last_of(kPathDelimiters);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string ExtractFilePath(const std::string& path)
{
    const auto at = path.find_last_of(kPathDelimiters);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

int64_t FileSizeOf(const std::string& path)
{
    int64_t size = 0;
    // An empty file and a failed look both give 0, so the result cannot tell them apart.
    return StatSize(path, size) ? size : 0;
}

bool GetFileTimes(const std::string& path, uint32_t& created, uint32_t& accessed,
                  uint32_t& modified)
{
    FileTimesUtc times;
    bool isDirectory = false;
    if (!StatFileTimes(path, times, isDirectory))
        return false;
    // A folder counts as success but leaves the three times untouched, so the caller must set them
    // beforehand.
    if (isDirectory)
        return true;
    created = PackDosDateTime(times.created.tv_sec);
    accessed = PackDosDateTime(times.accessed.tv_sec);
    modified = PackDosDateTime(times.modified.tv_sec);
    return true;
}

uint32_t FileAttributesOf(const std::string& path)
{
    uint32_t bits = 0;
    return StatAttributes(path, bits) ? bits : 0;
}

bool HasOnlyNameCharacters(std::string_view text)
{
    // The bytes are taken as unsigned so that those of UTF-8 letters, 0x80 and up, do not pass for
    // control characters. The test for them comes before strchr, which would otherwise match a
    // zero byte with the end of the delimiter list.
    for (unsigned char ch : text)
        if (ch < 0x20 || ch == 0x7F || ch == '\\' || std::strchr(kPathDelimiters, ch))
            return false;
    return true;
}

bool IsPlainFileName(std::string_view name)
{
    // The search for something other than a dot finds nothing in an empty name as well, so this
    // one test refuses "", "." and "..".
    const bool plain = name.find_first_not_of('.') != std::string_view::npos && HasOnlyNameCharacters(name);
#ifdef _WIN32
    return plain && !IsWindowsDeviceName(name);
#else
    return plain;
#endif
}

bool IsWindowsDeviceName(std::string_view name)
{
    // The part before the first dot, without the spaces Windows drops from its end.
    std::string base = AsciiLower(std::string(name.substr(0, name.find('.'))));
    // Brings "aux .c" down to "aux"; the extension was cut off above, so "nul.txt" is compared as
    // "nul".
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const char* device : { "con", "prn", "aux", "nul", "conin$", "conout$" })
        if (base == device)
            return true;
    if (base.size() < 4 || (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0))
        return false;
    // What follows "com" or "lpt" must be the number and nothing more: "com1" is a device, "com10"
    // and "common" are not.
    const std::string_view number = std::string_view(base).substr(3);
    // A digit, or the superscripts one, two and three as UTF-8.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xc2\xb9"
        || number == "\xc2\xb2" || number == "\xc2\xb3";
}

std::string AsciiLower(std::string text)
{
    for (auto& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

bool ParseDecimal(std::string_view digits, int64_t& value)
{
    value = 0;
    if (digits.empty())
        return false;
    int64_t number = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9')
            return false;
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 gives exactly the largest int64_t and passes, while for an 8 the limit
        // drops to 922337203685477579 and the number is refused.
        if (number > (INT64_MAX - (ch - '0')) / 10) {
            value = -1;
            return false;
        }
        number = number * 10 + (ch - '0');
    }
    value = number;
    return true;
}

std::string TrimText(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // Bytes up to 32 go, which takes in tabs and line ends; the cast keeps UTF-8 bytes from
    // counting as negative and being cut off.
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.substr(first, last - first);
}

std::string LocaleChar(TLocaleItem item, const std::string& def)
{
    const lconv* lc = std::localeconv();
    const char* value = nullptr;
    if (lc)
        value = item == TLocaleItem::ThousandSeparator ? lc->thousands_sep : lc->decimal_point;
    if (!value || !*value)
        return def;
    // One UTF-8 character: the lead byte and its continuation bytes.
    std::string result(1, value[0]);
    // A separator of several bytes, such as a narrow no-break space, must be taken whole, or the
    // result would be broken UTF-8.
    for (const char* p = value + 1; *p && (static_cast<unsigned char>(*p) & 0xC0) == 0x80; ++p)
        result += *p;
    return result;
}

std::string CleanNumber(const std::string& text)
{
    // The separator is never empty, because LocaleChar falls back to the comma; an empty one would
    // match everywhere and the loop below would not advance.
    const std::string separator = LocaleChar(TLocaleItem::ThousandSeparator, ",");
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, separator.size(), separator) == 0) {
            i += separator.size();
            continue;
        }
        // Spaces go too, whatever the locale: with a comma as separator "1,234 567" becomes
        // "1234567". Other characters stay, so the result need not be a number.
        if (text[i] != ' ')
            result += text[i];
        ++i;
    }
    return result;
}

std::string AttrText(uint32_t attributes)
{
    std::string text;
    if (attributes & faReadOnly)
        text += " R";
    if (attributes & faHidden)
        text += " H";
    if (attributes & faArchive)
        text += " A";
    if (attributes & faSysFile)
        text += " S";
    return text;
}

int64_t BlockCountFor(int64_t S, int64_t H, int64_t B)
{
    // The header fills a block of its own here: S = 250, H = 120, B = 100 gives 1 + 2 + 1 = 4
    // blocks. With H = 30 the header shares the first block, and 280 bytes make 3.
    if (H >= B && H > 0)
        return 1 + S / B + (S % B != 0 ? 1 : 0);
    const int64_t total = S + H;
    // Adding one for a remainder, not B - 1 before dividing, avoids a sum that could overflow with
    // a large B.
    return total / B + (total % B != 0 ? 1 : 0);
}

int64_t LastBlockSizeFor(int64_t S, int64_t H, int64_t B)
{
    if (H >= B && H > 0) {
        // Without data the header's block is also the last one, and it may be longer than B.
        if (S == 0)
            return H;
        const int64_t rest = S % B;
        // A remainder of 0 means that the last block is full, not empty: S = 200 with B = 100 ends
        // in a block of 100, S = 250 in one of 50.
        return rest == 0 ? B : rest;
    }
    const int64_t rest = (S + H) % B;
    return rest == 0 ? B : rest;
}

int64_t BlocksV11(int64_t S, int64_t B, int64_t e, int64_t c, int64_t stub)
{
    // The guard also keeps a zero B from reaching the division. The variants differ only in the H
    // they pass: here stub, header record, extension and comment, in V10 the header record alone,
    // in raw sets nothing.
    return S <= 0 || B <= 0 ? 0 : BlockCountFor(S, stub + kHeaderRecordSize + e + c, B);
}

int64_t BlocksV10(int64_t S, int64_t B)
{
    return S <= 0 || B <= 0 ? 0 : BlockCountFor(S, kHeaderRecordSize, B);
}

int64_t BlocksRaw(int64_t S, int64_t B)
{
    return S <= 0 || B <= 0 ? 0 : BlockCountFor(S, 0, B);
}

int64_t LastBlockV11(int64_t S, int64_t B, int64_t e, int64_t c, int64_t stub)
{
    return S <= 0 || B <= 0 ? 0 : LastBlockSizeFor(S, stub + kHeaderRecordSize + e + c, B);
}

int64_t LastBlockV10(int64_t S, int64_t B)
{
    return S <= 0 || B <= 0 ? 0 : LastBlockSizeFor(S, kHeaderRecordSize, B);
}

int64_t LastBlockRaw(int64_t S, int64_t B)
{
    return S <= 0 || B <= 0 ? 0 : LastBlockSizeFor(S, 0, B);
}

uint32_t PackDosDateTime(time_t utcSeconds)
{
    tm local {};
    // tm_year counts from 1900, so 80 is 1980. A time that cannot be converted to local time gets
    // the same lowest value.
    if (!LocalTimeOf(utcSeconds, local) || local.tm_year < 80)
        return (uint32_t((0 << 9) | (1 << 5) | 1) << 16);
    // The year has seven bits, so 1980 + 127 = 2107 is the last that fits; a later one would spill
    // out of its field.
    if (local.tm_year > 80 + 127)
        return (uint32_t((127 << 9) | (12 << 5) | 31) << 16) | ((23 << 11) | (59 << 5) | 29);
    const uint32_t date = ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    // Seconds are stored in steps of two, so an odd second is rounded down: 13:45:31 becomes 13,
    // 45 and 15, and unpacks as 13:45:30.
    const uint32_t time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
    return (date << 16) | time;
}

time_t UnpackDosDateTime(uint32_t dosDateTime)
{
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    tm local {};
    local.tm_year = int(date >> 9) + 80;
    local.tm_mon = int((date >> 5) & 0x0F) - 1;
    local.tm_mday = int(date & 0x1F);
    local.tm_hour = int(time >> 11);
    local.tm_min = int((time >> 5) & 0x3F);
    local.tm_sec = int(time & 0x1F) * 2;
    // Lets mktime find out whether summer time applied on that date, since the packed value does
    // not say.
    local.tm_isdst = -1;
    return std::mktime(&local);
}
