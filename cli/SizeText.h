// The size argument of "/split": a block size in bytes, with a unit or by name, or the number
// of blocks wanted ("pieces:N").
#pragma once

#include <cstdint>
#include <string>

struct TSizeArgument {
    int64_t Bytes = 0;    // a block size, or 0 when Pieces is given
    int64_t Pieces = 0;   // the number of blocks wanted, or 0
};

// Reads text as "1457664", "700M", "4GB", "1GiB" (K, M, G, T are powers of 1024, KB, MB, GB,
// TB powers of 1000, KiB ... TiB powers of 1024; any case), a name (floppy, cd650, cd700, dvd,
// fat32) or "pieces:N". On failure gives false and one sentence naming what is wrong.
bool ParseSizeArgument(const std::string& text, TSizeArgument& size, std::string& error);

// The block size that cuts total bytes (data and the header ahead of it) into exactly pieces
// blocks, none larger than the first: ceil(total / pieces) when that gives pieces blocks, else
// 0 (some counts cannot be reached with blocks of one size: 10 bytes make 5 blocks of 2 or 10
// of 1, never 6).
int64_t BlockSizeForPieces(int64_t total, int64_t pieces);
