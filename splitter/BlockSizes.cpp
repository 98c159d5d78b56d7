#include "BlockSizes.h"

#include "Main.h"

#include <iterator>

void FillBlockSizes(QStringList& list, bool shortList)
{
    static const int kSizes[] = { 681984000, 1457664, 1457000, 1024000, 921600, 819200, 716800,
                                  614400, 512000, 460800, 409600, 358400, 307200, 256000,
                                  204800, 153600, 102400, 92168, 81920, 71680, 61440, 51200,
                                  40960, 30720, 20480, 10240, 1024 };
    if (!shortList)
        list << FormatNumber(kMaxRawBlockSize);
    const int count = shortList ? 17 : int(std::size(kSizes));
    for (int i = 0; i < count; ++i)
        list << FormatNumber(kSizes[i]);
}

bool ReadBlockSize(const QString& text, int64_t& size)
{
    bool ok = false;
    const qlonglong value = NumberText(text).toLongLong(&ok, 10);
    if (!ok || value < 0 || value > kMaxRawBlockSize)
        return false;
    size = value;
    return true;
}

int64_t MaxBlockSize(int mode)
{
    const bool raw = mode == TMainFormTalvoSplit::ModeDOS || mode == TMainFormTalvoSplit::ModeWinSplit;
    return raw ? kMaxRawBlockSize : kMaxHeaderBlockSize;
}
