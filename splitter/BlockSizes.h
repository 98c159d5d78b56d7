// The block sizes the size boxes offer and take. Sets with a header record sizes in 32 signed
// bits; the raw kinds (DOS-compatible and WinSplit compatible) have no such field, and take
// blocks up to the largest file a FAT32 volume holds, the medium that most often needs a large
// file cut.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The size the block size boxes fall back to, 1,457,664 bytes.
inline constexpr int kDefaultBlockSize = 1457664;
// The largest block of a set with a header (default, version 1.0, self-uniting).
inline constexpr int64_t kMaxHeaderBlockSize = 2147483647;
// The largest block of a raw set: 4 GiB less one byte, FAT32's largest file.
inline constexpr int64_t kMaxRawBlockSize = 4294967295;

// Appends the preset sizes, formatted "#,##0", to list, largest first: for blocks 30 sizes from
// 4,294,967,295 down to 1,024; with shortList (the buffer box's presets) the 17 from 681,984,000
// down to 102,400.
void FillBlockSizes(QStringList& list, bool shortList);
// What a preset block size is for, shown beside its figure in the list ("CD 700 MB"); empty for
// the sizes without a name.
QString BlockSizeName(int64_t size);

// What the block size box asks for: blocks of so many bytes, or so many blocks of one size.
struct BlockSizeChoice {
    int64_t bytes = 0;    // 0 when pieces is given
    int64_t pieces = 0;
};
// Reads the block size box as the command line reads its size argument: a number as FormatNumber
// writes it, a unit ("700M", "4GB", "1GiB"), a name ("cd700", "floppy") or "pieces:5". false for
// any other text, with the reason in why; a plain number too large for 64 bits has none.
bool ReadBlockSizeChoice(const QString& text, BlockSizeChoice& choice, QString* why = nullptr);
// Whether text is written as a plain number (digits, group separators and spaces): such a text
// is complete as typed, where "4G" may be on its way to "4GB".
bool IsPlainNumberText(const QString& text);
// A block size written as FormatNumber writes it (group separators and spaces are ignored),
// from 0 to kMaxRawBlockSize; false for any other text. Whether the kind of set in use takes
// it is MaxBlockSize's to say.
bool ReadBlockSize(const QString& text, int64_t& size);
// The largest block the mode box's mode (0 default ... 4 self-uniting) can write.
int64_t MaxBlockSize(int mode);
