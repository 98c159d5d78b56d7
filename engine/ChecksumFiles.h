// The checksum files written beside a set and read back to verify it: "name.crc" (the
// original's name, size and CRC-32, as file managers write it) and "name.sfv" (one line per
// block file: its name and CRC-32).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TCrcFile {
    std::string FileName;   // the original's name (filenameutf8= when given, else filename=)
    int64_t Size = -1;      // -1 when not given
    uint32_t Crc = 0;
    bool HasCrc = false;
};

struct TSfvEntry {
    std::string Name;
    uint32_t Crc = 0;
};

// Larger checksum files are refused unread: a .crc is a few short lines, and a .sfv of the
// largest set we write stays far below its limit.
constexpr int64_t kCrcFileLimit = 64 * 1024;
constexpr int64_t kSfvFileLimit = 64 * 1024 * 1024;

// A text's lines, split at LF, with the CRs before each LF dropped (editors and transfers in
// text mode turn CR LF into CR CR LF).
std::vector<std::string> TextLines(std::string_view text);

// A text with each control character written as \xNN, so a name read from a file can be shown
// in one line and is never cut at a NUL.
std::string WithControlsEscaped(const std::string& text);

// Eight upper-case hex digits.
std::string CrcHex(uint32_t crc);

// "filename=", "filenameutf8=" (only for a name that is not plain ASCII), "size=", "crc32=";
// CR LF after each line.
std::string CrcFileText(const std::string& originalName, int64_t size, uint32_t crc);
// Reads such a text. False, with the reason in error, for anything malformed, including a
// name that would not stay in the folder.
bool ParseCrcFile(std::string_view text, TCrcFile& file, std::string& error);

// Comment lines first, then "name CRC" per entry; CR LF after each line.
std::string SfvFileText(const std::vector<TSfvEntry>& entries, const std::vector<std::string>& comments);
// Reads such a text (LF, CR LF or CR CR LF, comment lines starting with ";"). A text of comment
// lines alone lists no file (the set of an empty original). False, with the reason in error,
// for an empty file, a malformed line or a name that would not stay in the folder.
bool ParseSfvFile(std::string_view text, std::vector<TSfvEntry>& entries, std::string& error);

// The whole file when it is at most limit bytes; false when it is larger. File errors throw
// EFileError.
bool ReadSmallFile(const std::string& path, int64_t limit, std::string& text);

// Reads and parses the .crc file at path. False, with the reason in error, for one larger than
// kCrcFileLimit or malformed. File errors throw EFileError.
bool ReadCrcFile(const std::string& path, TCrcFile& file, std::string& error);
