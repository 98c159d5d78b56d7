// The length of a Windows (PE) program's image inside its file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TFile;

// Reads count bytes at offset into buffer; false when they cannot all be read.
using TImageReader = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

// The largest end (PointerToRawData + SizeOfRawData) over the sections of a PE image. The
// section table is found behind the optional header by that header's own size field, so
// 32-bit (PE32) and 64-bit (PE32+) images are read alike. A linked program ends there, so for
// the Windows stub file this is its length; for a self-uniting first block it is where the
// set's header starts.
//
// Gives 0 when there is no "MZ" header, no "PE\0\0" signature where it points, an optional
// header of another kind or too short for its kind, no sections, a header or table cut short,
// an end beyond fileSize (when fileSize is not negative) or above 2,147,483,647.
int32_t PeImageSize(const TImageReader& read, int64_t fileSize);

// The same for a file; 0 when it cannot be read.
int32_t PeImageSize(const std::string& path);
// The same for an open file; its position is left anywhere.
int32_t PeImageSizeOfFile(TFile& file);
