/*
 * Offers preset block sizes, finds the names of some of them, and reads sizes typed as text.
 * ReadBlockSizeChoice takes plain digits itself and passes other text to ParseSizeArgument, which
 * can yield a byte size or a number of pieces; ReadBlockSize takes a bare number only.
 * MaxBlockSize gives the limit that depends on the mode.
 */
#include "BlockSizes.h"

#include "Numbers.h"
#include "SizeText.h"
#include "SplitPlan.h"
#include "StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

// A CD of 80 minutes in sectors of 2048 bytes, as the command line's "cd700" counts it.
constexpr int64_t kCD700 = 360000LL * 2048;
// Mail servers refuse messages over 25 MB, and an attachment travels a third larger, in base64.
constexpr int64_t kEMail = 25000000LL * 3 / 4;

struct TNamedSize {
    int64_t size;
    Str name;
};
// BlockSizeName matches these sizes exactly, so a preset changed in FillBlockSizes must be changed
// here too or it loses its name.
constexpr TNamedSize kNamedSizes[] = {
    { kMaxRawBlockSize, Str::PresetFat32 },
    { kCD700, Str::PresetCD700 },
    { 681984000, Str::PresetCD650 },
    { kEMail, Str::PresetEMail },
    { 1457664, Str::PresetFloppy },
};

} // namespace

void FillBlockSizes(QStringList& list, bool shortList)
{
    static const int kSizes[] = { 681984000, 1457664, 1457000, 1024000, 921600, 819200, 716800,
                                  614400, 512000, 460800, 409600, 358400, 307200, 256000,
                                  204800, 153600, 102400, 92168, 81920, 71680, 61440, 51200,
                                  40960, 30720, 20480, 10240, 1024 };
    if (!shortList)
        list << FormatNumber(kMaxRawBlockSize) << FormatNumber(kCD700);
    // The short list stops after 17 entries, at 102400; the full one goes on down to 1024.
    const int count = shortList ? 17 : int(std::size(kSizes));
    for (int i = 0; i < count; ++i) {
        list << FormatNumber(kSizes[i]);
        // The mail size, 18750000, belongs between 681984000 and 1457664, which keeps the order
        // descending.
        if (!shortList && i == 0)
            list << FormatNumber(kEMail);
    }
}

QString BlockSizeName(int64_t size)
{
    for (const TNamedSize& named : kNamedSizes) {
        if (named.size == size)
            return LoadStr(named.name);
    }
    return {};
}

bool IsPlainNumberText(const QString& text)
{
    const QString number = NumberText(text);
    return !number.isEmpty() && std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); });
}

bool ReadBlockSizeChoice(const QString& text, BlockSizeChoice& choice, QString* why)
{
    // Reset first, so a failed read leaves no old values in choice.
    choice = {};
    if (IsPlainNumberText(text)) {
        bool ok = false;
        const qlonglong value = NumberText(text).toLongLong(&ok, 10);
        if (!ok)
            return false;
        choice.bytes = value;
        return true;
    }
    TSizeArgument size;
    std::string error;
    if (!ParseSizeArgument(trimText(text).toStdString(), size, error)) {
        if (why) {
            *why = QString::fromStdString(error);
            // The check keeps the index off an empty string.
            if (!why->isEmpty())
                (*why)[0] = why->at(0).toUpper();
        }
        return false;
    }
    choice.bytes = size.Bytes;
    choice.pieces = size.Pieces;
    return true;
}

bool ReadBlockSize(const QString& text, int64_t& size)
{
    bool ok = false;
    const qlonglong value = NumberText(text).toLongLong(&ok, 10);
    // Zero passes; on failure size keeps its old value.
    if (!ok || value < 0 || value > kMaxRawBlockSize)
        return false;
    size = value;
    return true;
}

int64_t MaxBlockSize(int mode)
{
    const SplitMode kind = SplitModeFromNumber(mode);
    const bool raw = kind == SplitMode::DOS || kind == SplitMode::WinSplit;
    // DOS and WinSplit take the raw limit, all other modes the header limit.
    return raw ? kMaxRawBlockSize : kMaxHeaderBlockSize;
}
