/*
 * Turns a split mode into everything that depends on it: names, block figures, header size and the
 * files a split would replace. The small predicates on the mode are the base, and the planning
 * functions build on them. The window passes the block count from PlanSplit and the path from
 * FirstBlockPath on to ExistingSetFiles, so all three need the same mode. No state is kept between
 * calls, though ExistingSetFiles looks at the disk.
 */
#include "SplitPlan.h"

#include "EngineText.h"

#include "Engine.h"
#include "SplitHlp.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>

SplitMode SplitModeFromNumber(int number)
{
    // The range is tested before the cast, so a stored -1 or 6 becomes Default instead of a value
    // outside the enum.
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
    // The search is case-sensitive, so both names are put in capitals to match the message; other
    // modes get their text back unchanged.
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
        // A stub size passed for a Default set is dropped here, so it cannot shift the figures.
        const int64_t stub = IsSelfUniting(mode) ? stubSize : 0;
        return { BlocksV11(fileSize, blockSize, extensionBytes, commentBytes, stub),
                 LastBlockV11(fileSize, blockSize, extensionBytes, commentBytes, stub) };
    }
    case SplitMode::Version10:
        return { BlocksV10(fileSize, blockSize), LastBlockV10(fileSize, blockSize) };
    case SplitMode::DOS:
    case SplitMode::WinSplit: break;
    }
    // Raw sets have no header, so extension, comment and stub sizes play no part.
    return { BlocksRaw(fileSize, blockSize), LastBlockRaw(fileSize, blockSize) };
}

int64_t HeaderBytes(SplitMode mode, int64_t extensionBytes, int64_t commentBytes, int64_t stubSize)
{
    switch (mode) {
    case SplitMode::Default: return kHeaderRecordSize + extensionBytes + commentBytes;
    case SplitMode::SelfUniting:
    case SplitMode::SelfUnitingWindows: return stubSize + kHeaderRecordSize + extensionBytes + commentBytes;
    case SplitMode::Version10: return kHeaderRecordSize;
    case SplitMode::DOS:
    case SplitMode::WinSplit: break;
    }
    return 0;
}

QString FirstBlockPath(const QString& source, const QString& targetFolder, SplitMode mode)
{
    const std::string name = ExtractFileName(toEnginePath(source));
    return fromEnginePath(AddBackslash(toEnginePath(targetFolder))
                          + ChangeExt(name, toEngineText(FirstBlockExtension(mode))));
}

QStringList ExistingSetFiles(const QString& firstBlock, SplitMode mode, int64_t count, bool batch, bool checksums)
{
    // The engine's own rule, as the split will be set up: the files it writes, and those of an
    // older set of the same name that would otherwise stay beside the new one.
    TTalvoSplit engine;
    engine.SplitFileName = toEnginePath(firstBlock);
    engine.DOSCompatible = mode == SplitMode::DOS;
    engine.WinSplit = mode == SplitMode::WinSplit;
    engine.Version10 = mode == SplitMode::Version10;
    engine.NativeSet = true;
    // A batch tick left over from another mode counts only where the mode has that option.
    engine.MakeBAT = HasBatchOption(mode) && batch;
    engine.MakeSUB = IsSelfUniting(mode);
    engine.WriteChecksums = checksums;
    const std::string folder = ExtractFilePath(engine.SplitFileName);
    QStringList replaced;
    for (const std::string& file : engine.FilesASplitReplaces(count)) {
        // A bare name is looked up in the first block's folder; one with a slash is taken as it
        // stands.
        const QFileInfo info(fromEnginePath(file.find('/') == std::string::npos ? folder + file : file));
        // exists() follows links and is false for a dangling one, so links are tested separately.
        if (info.exists() || info.isSymLink())
            replaced << info.fileName();
    }
    // Files that no older set accounts for are named first, apart from the set's.
    QStringList others;
    for (const std::string& file : engine.FilesNotOfASet(count)) {
        const QString name = QFileInfo(fromEnginePath(file)).fileName();
        // A file in both lists is kept only under its own notice, not named twice.
        replaced.removeAll(name);
        others << LoadStr(Str::ConfirmNotOfASet).arg(name);
    }
    // Each list is sorted by itself, so the notices stay ahead of the plain names.
    replaced.sort();
    replaced.removeDuplicates();
    others.sort();
    others.removeDuplicates();
    return others + replaced;
}

int BlockPicture(SplitMode mode, int64_t block)
{
    if (block == 1)
        return mode == SplitMode::DOS ? 5 : 4;
    // Block 2 gives 1, block 4 gives 3 and block 5 wraps to 0; a block below 1 falls through to 0.
    if (block >= 2)
        return int((block - 1) % 4);
    return 0;
}
