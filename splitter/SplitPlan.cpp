#include "SplitPlan.h"

#include "EngineText.h"

#include "Engine.h"
#include "SplitHlp.h"

#include <QDir>
#include <QFileInfo>

SplitMode SplitModeFromNumber(int number)
{
    return number >= 0 && number < kSplitModeCount ? SplitMode(number) : SplitMode::Default;
}

bool IsSelfUniting(SplitMode mode)
{
    return mode == SplitMode::SelfUniting || mode == SplitMode::SelfUnitingWindows;
}

const char* StubFileNameFor(SplitMode mode)
{
    switch (mode) {
    case SplitMode::SelfUniting: return kStubFileName;
    case SplitMode::SelfUnitingWindows: return kWindowsStubFileName;
    default: return "";
    }
}

QString NameStubIn(QString text, SplitMode mode)
{
    if (mode == SplitMode::SelfUnitingWindows)
        text.replace(QString::fromLatin1(kStubFileName).toUpper(), QString::fromLatin1(kWindowsStubFileName).toUpper());
    return text;
}

bool HasHeader(SplitMode mode)
{
    return mode == SplitMode::Default || mode == SplitMode::Version10 || IsSelfUniting(mode);
}

bool CarriesComment(SplitMode mode)
{
    return mode == SplitMode::Default || IsSelfUniting(mode);
}

bool HasBatchOption(SplitMode mode)
{
    return mode == SplitMode::DOS || mode == SplitMode::WinSplit;
}

QString FirstBlockExtension(SplitMode mode)
{
    switch (mode) {
    case SplitMode::DOS: return QStringLiteral(".dos");
    case SplitMode::WinSplit: return QStringLiteral(".001");
    case SplitMode::SelfUniting:
    case SplitMode::SelfUnitingWindows: return QStringLiteral(".exe");
    case SplitMode::Default:
    case SplitMode::Version10: break;
    }
    return QStringLiteral(".tvo");
}

SplitFigures PlanSplit(SplitMode mode, int64_t fileSize, int64_t blockSize, int64_t extensionBytes,
                       int64_t commentBytes, int64_t stubSize)
{
    switch (mode) {
    case SplitMode::Default:
    case SplitMode::SelfUniting:
    case SplitMode::SelfUnitingWindows: {
        const int64_t stub = IsSelfUniting(mode) ? stubSize : 0;
        return { BlocksV11(fileSize, blockSize, extensionBytes, commentBytes, stub),
                 LastBlockV11(fileSize, blockSize, extensionBytes, commentBytes, stub) };
    }
    case SplitMode::Version10:
        return { BlocksV10(fileSize, blockSize), LastBlockV10(fileSize, blockSize) };
    case SplitMode::DOS:
    case SplitMode::WinSplit: break;
    }
    return { BlocksRaw(fileSize, blockSize), LastBlockRaw(fileSize, blockSize) };
}

QString FirstBlockPath(const QString& source, const QString& targetFolder, SplitMode mode)
{
    const std::string name = ExtractFileName(toEnginePath(source));
    return fromEnginePath(AddBackslash(toEnginePath(targetFolder))
                          + ChangeExt(name, toEngineText(FirstBlockExtension(mode))));
}

QStringList ExistingSetFiles(const QString& firstBlock, SplitMode mode, int64_t count, bool batch, bool checksums)
{
    // The names the engine gives: the first block, then numbered blocks counted on from ".001"
    // (from ".002" in WinSplit mode), then the information, checksum and batch files.
    const std::string first = toEnginePath(firstBlock);
    const std::string firstName = ExtractFileName(first);
    const std::string base = ChangeExt(firstName, "");
    const bool winSplit = mode == SplitMode::WinSplit;
    const int64_t offset = winSplit ? 1 : 0;
    QStringList replaced;
    const QDir folder(fromEnginePath(ExtractFilePath(first)));
    const QStringList entries
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const std::string name = toEnginePath(entry);
        if (ChangeExt(name, "") != base)
            continue;
        const std::string ext = ExtractFileExt(name);
        bool written = name == firstName || (winSplit && ext == ".wsp") || (batch && ext == ".bat")
            || (checksums && (ext == ".crc" || ext == ".sfv"));
        if (!written && ext.size() > 1 && ext.find_first_not_of("0123456789", 1) == std::string::npos) {
            const int64_t number = std::stoll(ext.substr(1, 18));
            written = BlockExt(number) == ext && number >= 1 + offset && number <= count - 1 + offset;
        }
        if (written)
            replaced << entry;
    }
    return replaced;
}

int BlockPicture(SplitMode mode, int64_t block)
{
    if (block == 1)
        return mode == SplitMode::DOS ? 5 : 4;
    if (block >= 2)
        return int((block - 1) % 4);
    return 0;
}
