// The length of an ELF program's image inside its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The largest end over what the headers of the ELF file at path describe: the file header,
// the program header table and each segment's file part (p_offset + p_filesz), the section
// header table and each section's contents (sections of type SHT_NOBITS take no room in the
// file). A linked program ends there, so for the stub file this is its length; for a
// self-uniting first block it is where the set's header starts.
//
// Gives 0 for a file that cannot be read, is not an ELF file of this machine's byte order,
// has a header or table cut short, describes an end beyond the file's length, or whose
// image would be larger than 2,147,483,647 bytes.
int32_t ElfImageSize(const std::string& path);

// The same for an open file, read with pread (the file position is not moved).
int32_t ElfImageSizeOfFile(int fd);

// The same for a file held whole in memory.
int32_t ElfImageSizeOfMemory(std::string_view file);

// The same for a file of size bytes that read gives: count bytes at offset into bytes, false
// when it cannot give them all (where files are no descriptors, on Windows).
using TElfReadAt = std::function<bool(uint64_t offset, void* bytes, size_t count)>;
int32_t ElfImageSizeOfReader(int64_t size, const TElfReadAt& read);
