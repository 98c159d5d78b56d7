// CRC-32 as zip, gzip, PNG, .sfv and .crc files use it (IEEE 802.3, reflected, final xor).
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 for a fresh start) over count bytes.
uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t count);

// The name of the implementation in use, for the benchmark notes.
const char* Crc32Implementation();
