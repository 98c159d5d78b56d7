/*
 * Turns a typed size into a byte count or a wanted number of blocks, and works out the block size
 * for such a number. ParseSizeArgument tries the fixed names, then the "pieces:" prefix, then
 * digits with an optional unit. Matching uses a lower-cased copy, while messages quote the text as
 * typed. On success exactly one field of the result is above zero; on failure both are 0.
 */
#include "SizeText.h"

#include "SplitHlp.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

struct TNamedSize {
    const char* name;
    int64_t bytes;
};

// 3.5" floppy as DOS formats it; CDs of 74 and 80 minutes and a single-layer DVD+R, in
// sectors of 2048 bytes; the largest file FAT32 holds.
constexpr TNamedSize kNamedSizes[] = {
    { "floppy", 1457664 },
    { "cd650", 333000LL * 2048 },
    { "cd700", 360000LL * 2048 },
    { "dvd", 2295104LL * 2048 },
    { "fat32", 4294967295LL },
};

const char* const kForms = "write bytes (1457664), a unit (700M, 4GB, 1GiB), a name (floppy, cd650, cd700, "
                           "dvd, fat32) or pieces:N";

} // namespace

bool ParseSizeArgument(const std::string& text, TSizeArgument& size, std::string& error)
{
    size = {};
    const std::string quoted = "'" + text + "'";
    const std::string word = AsciiLower(text);
    for (const auto& named : kNamedSizes) {
        if (word == named.name) {
            size.Bytes = named.bytes;
            return true;
        }
    }
    if (word.rfind("pieces:", 0) == 0) {
        const std::string count = word.substr(7);
        int64_t pieces = 0;
        // A failed parse that leaves a negative count is reported as too large, one that leaves 0
        // or more as not a whole number.
        if (!ParseDecimal(count, pieces)) {
            error = "the number of blocks in " + quoted
                + (pieces < 0 ? " is too large." : " is not a whole number; write pieces:5, say.");
            return false;
        }
        if (pieces < 1) {
            error = "the number of blocks in " + quoted + " must be 1 or more.";
            return false;
        }
        size.Pieces = pieces;
        return true;
    }

    // A number, then a unit.
    size_t digits = 0;
    const bool negative = !word.empty() && word[0] == '-';
    const size_t start = negative || (!word.empty() && word[0] == '+') ? 1 : 0;
    digits = start;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9')
        ++digits;
    if (digits == start) {
        error = "the block size " + quoted + " is not a size; " + kForms + ".";
        return false;
    }
    // Tested after the digits, so "-5" is called negative but "-x" is called not a size.
    if (negative) {
        error = "the block size " + quoted + " is negative; it must be 1 byte or more.";
        return false;
    }
    int64_t number = 0;
    if (!ParseDecimal(word.substr(start, digits - start), number)) {
        error = "the block size " + quoted + " is too large.";
        return false;
    }
    const std::string unit = word.substr(digits);
    int64_t scale = 1;
    if (!unit.empty()) {
        static const std::string kLetters = "kmgt";
        const size_t power = kLetters.find(unit[0]);
        const std::string tail = unit.substr(1);
        int64_t base = 0;
        if (power != std::string::npos && (tail.empty() || tail == "ib"))
            base = 1024;
        else if (power != std::string::npos && tail == "b")
            base = 1000;
        if (base == 0) {
            if (unit == "b")
                error = "the block size " + quoted + " is ambiguous (bytes, or blocks of 512?); write the number of "
                        "bytes alone.";
            else if (unit[0] == '.' || unit[0] == ',')
                error = "the block size " + quoted + " is not a whole number; write 1536M rather than 1.5G.";
            else
                error = "the block size " + quoted + " has an unknown unit '" + text.substr(digits) + "'; " + kForms + ".";
            return false;
        }
        // The letter's place in "kmgt" gives the power, counted from 0: "4gb" finds g at 2, so
        // base 1000 is multiplied in three times and the result is 4000000000. An unknown letter
        // has already returned, so the loop never sees npos.
        for (size_t i = 0; i <= power; ++i)
            scale *= base;
    }
    // Dividing the limit avoids an overflow in the product below: with T the scale is 2^40, so
    // 8388607T passes and 8388608T is refused.
    if (number > std::numeric_limits<int64_t>::max() / scale) {
        error = "the block size " + quoted + " is too large.";
        return false;
    }
    size.Bytes = number * scale;
    if (size.Bytes < 1) {
        error = "the block size " + quoted + " must be 1 byte or more.";
        return false;
    }
    return true;
}

int64_t BlockSizeForPieces(int64_t total, int64_t pieces)
{
    if (total < 1 || pieces < 1)
        return 0;
    // Rounds up by the remainder, since adding pieces - 1 to total first could overflow.
    const int64_t block = total / pieces + (total % pieces != 0 ? 1 : 0);
    // This is the smallest block that needs no more than pieces blocks, so if it gives too few, no
    // larger one can help. 10 bytes in 4 pieces give blocks of 3, 3, 3 and 1; in 7 pieces the
    // block is 2, which makes only 5, so the answer is 0.
    const int64_t count = total / block + (total % block != 0 ? 1 : 0);
    return count == pieces ? block : 0;
}
