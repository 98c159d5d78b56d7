// CRC-32 as zip, gzip, PNG, .sfv and .crc files use it (IEEE 802.3, reflected, final xor).
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 for a fresh start) over count bytes.
uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t count);

// The CRC of A followed by B, from crcA, crcB and the length of B: so each byte needs to pass
// through the CRC code once, whatever it counts in (its block and the whole file).
uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

// The name of the implementation in use, for the benchmark notes.
const char* Crc32Implementation();
