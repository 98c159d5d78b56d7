// The two header records of a first block, as bytes on disk (little-endian, packed).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kHeaderRecordSize = 34;
// The least stub program a self-uniting first block starts with: a stub file shorter than this
// is a damaged copy, and the build checks both stubs against it after every link.
constexpr int64_t kLeastStubSize = 88000;
constexpr int kSignatureSize = 8;
constexpr int kV10ExtensionField = 20;
constexpr std::array<uint8_t, kSignatureSize> kSignatureV11 { 'T', 'V', 'O', 'v', '1', '1', '0', 0x1A };
constexpr std::array<uint8_t, kSignatureSize> kSignatureV10 { 'T', 'V', 'O', 'v', '1', '0', '0', 0x1A };

// Version 1.1: followed on disk by ExtLength bytes of extension and CommentLength of comment.
struct TBlockHeaderV11 {
    uint8_t SetMarker = 1;
    int32_t Size = 0;
    uint32_t Attributes = 0;
    uint32_t Created = 0;
    uint32_t Accessed = 0;
    uint32_t Modified = 0;
    uint8_t ExtLength = 0;
    uint16_t BlockCount = 0;
    uint16_t CommentLength = 0;
};

struct TBlockHeaderV10 {
    int32_t Size = 0;
    std::array<char, kV10ExtensionField> Extension {};
    uint16_t BlockCount = 0;

    void setExtension(const std::string& extension);   // cut to the field, zero-terminated when shorter
    std::string extension() const;                      // up to the first zero byte
};

using THeaderBytes = std::array<uint8_t, kHeaderRecordSize>;

THeaderBytes Encode(const TBlockHeaderV11& header);
THeaderBytes Encode(const TBlockHeaderV10& header);
// The record behind the signature: bytes 8 to 33 of the header.
TBlockHeaderV11 DecodeV11(const uint8_t* record26);
TBlockHeaderV10 DecodeV10(const uint8_t* record26);

// The three lines of a WinSplit information file (extension without its dot, N, S).
std::vector<std::string> WspLines(const std::string& extension, int64_t blockCount, int64_t size);

// The lines of the uniting batch file. A name the batch interpreter would misread is quoted
// (copy and attrib lines) or escaped (echo lines). A set whose copy line would be longer than
// every cmd reads is joined in steps through a file of its own that takes the original's name
// at the end. Names outside ASCII are written in code page 850, which the file switches the
// console to while it runs (the lines are then bytes of that code page, not UTF-8). Gives an
// empty list when a name holds characters no batch file can carry safely (a quote or a control
// character) or that code page 850 lacks.
std::vector<std::string> BatLines(const std::string& originalName,
                                  const std::vector<std::string>& blockNames, int64_t blockCount,
                                  int64_t size, uint32_t attributes, const std::string& homePage);

// Text of code page 850 (as a batch file that switches to it holds names) in UTF-8.
std::string FromCodePage850(const std::string& text);

// Joins lines with CR LF after each line, the last included.
std::string JoinCrLf(const std::vector<std::string>& lines);
