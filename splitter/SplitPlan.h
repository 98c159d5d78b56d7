// What a split will make, worked out without any window: the kinds of set, their figures,
// the first block's name and the files of a target folder a split would replace.
#pragma once

// kLeastStubSize: a stub file smaller than this cannot be the stub program.
#include "BlockFormat.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The set kinds of the mode box, in its order; the stored "SplitMode" setting is this number.
enum class SplitMode { Default, DOS, Version10, WinSplit, SelfUniting, SelfUnitingWindows };
inline constexpr int kSplitModeCount = 6;

// The buffer a run copies through when the settings give none.
inline constexpr int kDefaultBufferSize = 1457664;
// The most comment a version 1.1 header can carry, in bytes.
inline constexpr qint64 kMaxCommentBytes = 65535;

// The mode a stored number stands for; anything unknown is the default set.
SplitMode SplitModeFromNumber(int number);
// Whether the first block is a stub program followed by the header: for Linux or for Windows.
bool IsSelfUniting(SplitMode mode);
// The stub file a self-uniting set of this mode starts with ("" for the other kinds).
const char* StubFileNameFor(SplitMode mode);
// A message about the Linux stub file ("TALVOSTUB.EXE") made to name the stub of mode.
QString NameStubIn(QString text, SplitMode mode);
// Whether the first block carries a header, which records the size in 32 bits.
bool HasHeader(SplitMode mode);
// Whether the set carries the comment (version 1.1 headers).
bool CarriesComment(SplitMode mode);
// Whether the set may come with a batch file that unites it.
bool HasBatchOption(SplitMode mode);
// The first block's extension: ".tvo", ".dos", ".001" or ".exe".
QString FirstBlockExtension(SplitMode mode);

struct SplitFigures {
    int64_t blocks = 0;
    int64_t lastBlock = 0;
};
// The blocks of a split of fileSize bytes in blocks of blockSize: a version 1.1 header holds
// the extension and the comment (UTF-8 bytes), and a self-uniting first block stubSize bytes
// of program ahead of it.
SplitFigures PlanSplit(SplitMode mode, int64_t fileSize, int64_t blockSize, int64_t extensionBytes,
                       int64_t commentBytes, int64_t stubSize);

// The bytes ahead of the data in the first block: the stub program of a self-uniting set and
// the header with the extension and the comment (version 1.1) or without (version 1.0).
int64_t HeaderBytes(SplitMode mode, int64_t extensionBytes, int64_t commentBytes, int64_t stubSize);

// The first block a split of source into targetFolder writes.
QString FirstBlockPath(const QString& source, const QString& targetFolder, SplitMode mode);

// The names of the files in firstBlock's folder that a split of count blocks would replace, in
// name order: those it writes (blocks, information, batch and checksum files) and those of an
// older, longer set of the same name that would otherwise be left beside the new one.
QStringList ExistingSetFiles(const QString& firstBlock, SplitMode mode, int64_t count, bool batch, bool checksums);

// The block picture while block is written or read: 4 the ".tvo" first block, 5 the ".dos" one,
// 0-3 for ".000"-".003" as the numbers go round.
int BlockPicture(SplitMode mode, int64_t block);
