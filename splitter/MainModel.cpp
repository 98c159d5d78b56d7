#include "MainModel.h"

#include "EngineText.h"
#include "ProgramFiles.h"
#include "Numbers.h"
#include "SizeText.h"

#include "DriveInfo.h"
#include "Engine.h"
#include "SplitHlp.h"
#include "StringTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

namespace {

enum Row { RowBlocks, RowSize, RowExtension, RowLastBlock, RowAttributes, RowTime };

// Why a block size is too large for the kinds of set that take at most largest bytes a block.
QString limitText(int64_t largest)
{
    return FormatStr(largest == kMaxHeaderBlockSize ? Str::BlockSizeHeaderLimit : Str::BlockSizeRawLimit,
                     FormatNumber(largest));
}

QString formatBytes(qint64 size)
{
    return FormatStr(Str::Bytes, FormatNumber(size));
}

QString formatDosTime(uint32_t dosDateTime)
{
    const uint32_t time = dosDateTime & 0xFFFF;
    const uint32_t date = dosDateTime >> 16;
    const QDate day(1980 + int(date >> 9), int((date >> 5) & 15), int(date & 31));
    const QTime clock(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2);
    if (!day.isValid() || !clock.isValid())
        return LoadStr(Str::UnknownTime);
    const QLocale locale;
    // Qt's long time format names the time zone, which the panel has no room for.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(day, QLocale::ShortFormat) + QLatin1Char(' ')
         + locale.toString(clock, timeFormat.trimmed());
}

// A caption for a label without a buddy, which shows "&" as it is.
QString plainCaption(const QString& caption)
{
    QString text = caption;
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

} // namespace

MainModel::MainModel(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(programFolder)
    , m_inspector(std::make_unique<TTalvoSplit>())
    , m_title(LoadStr(Str::AppTitle))
{
}

MainModel::~MainModel() = default;

QString MainModel::goCaption() const
{
    return LoadStr(m_goAction == GoAction::Unite ? Str::GoUnite : Str::GoSplit);
}

void MainModel::setSource(const QString& path)
{
    // The trees report the same selection again when its folder is sorted anew: a name the
    // user typed for this set stays while the set still guesses the same one.
    m_typedName = path == m_source && m_nameEditable ? m_nameToCreate : QString();
    m_source = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        m_title = LoadStr(Str::AppTitle);
        enterNoFile();
        return;
    }
    m_title = FormatStr(Str::FileTitle, info.fileName());
    // The engine's one rule for a file a unite starts from, so that the window never offers
    // to split a set the command line would unite.
    if (TTalvoSplit::IsSetToUnite(toEnginePath(path)))
        enterUnite();
    else
        enterSplit();
}

void MainModel::setTarget(const QString& path)
{
    m_target = path;
    updateGo();
    emit changed();
}

void MainModel::setMode(int mode)
{
    m_mode = SplitModeFromNumber(mode);
    refigure();
}

void MainModel::setSizeText(const QString& text)
{
    m_sizeText = text;
    if (m_state != State::Split || m_frozen)
        return;
    if (trimText(text).isEmpty()) {
        showFiguresUnknown({});
        return;
    }
    refigure();
}

void MainModel::setComment(const QString& text)
{
    if (m_state == State::Unite)
        return;   // the set's own comment, shown read-only
    m_comment = text;
    refigure();
}

void MainModel::setFrozen(bool frozen)
{
    m_frozen = frozen;
    if (!frozen)
        refigure();
}

void MainModel::setNameToCreate(const QString& name)
{
    if (m_state != State::Unite || !m_nameEditable || m_frozen)
        return;
    m_nameToCreate = name;
    m_rows[2].value = name;
    m_rows[2].toolTip = name;
    updateGo();
    emit changed();
}

void MainModel::enterNoFile()
{
    m_state = State::NoFile;
    m_splitRefusal.clear();
    m_setRefusal.clear();
    m_setComment.clear();
    m_nameToCreate.clear();
    m_nameEditable = false;
    m_rows = {};
    m_blocks = 0;
    m_figuresUnknown = false;
    m_goAction = GoAction::None;
    updateGo();
    emit panelEntered();
    emit changed();
}

void MainModel::enterSplit()
{
    m_state = State::Split;
    m_splitRefusal.clear();
    m_setRefusal.clear();
    m_setComment.clear();
    m_nameToCreate.clear();
    m_nameEditable = false;
    // A new file starts with an empty comment; the window clears its box.
    m_comment.clear();
    m_goAction = GoAction::Split;
    const std::string path = toEnginePath(m_source);
    m_rows = {};
    m_rows[RowBlocks] = { LoadStr(Str::WillBeOfBlocks), QString(), true, {} };
    m_rows[RowSize] = { LoadStr(Str::Size), formatBytes(FileSizeOf(path)), true, {} };
    m_rows[RowExtension] = { LoadStr(Str::Extension), fromEngineText(ExtractFileExt(toEngineText(QFileInfo(m_source).fileName()))),
                             true, {} };
    // Row 4 comes up once the split has more than one block, and stays while this file does.
    m_rows[RowLastBlock] = { LoadStr(Str::SizeOfLastBlock), QString(), false, {} };
    m_rows[RowAttributes] = { LoadStr(Str::Attributes), fromEngineText(AttrText(FileAttributesOf(path))), true, {} };
    uint32_t created = 0, accessed = 0, modified = 0;
    m_rows[RowTime] = { LoadStr(Str::Modified),
                        GetFileTimes(path, created, accessed, modified) ? formatDosTime(modified)
                                                                        : LoadStr(Str::UnknownTime),
                        true, {} };
    emit panelEntered();
    refigure();
}

void MainModel::enterUnite()
{
    m_goAction = GoAction::Unite;
    QString error;
    try {
        m_inspector->ReadInfo(toEnginePath(m_source));
    } catch (const std::exception& failure) {
        error = fromEngineError(failure);
    }
    if (!error.isEmpty()) {
        refuseSet(LoadStr(Str::GoSetUnreadable));
        emit errorRaised(error);
        return;
    }
    const TTalvoSplit& set = *m_inspector;
    if (!(set.NativeSet || set.Version10 || set.WinSplit || set.ForeignSet)) {
        refuseSet(LoadStr(Str::GoNoSetHeader));
        return;
    }
    m_state = State::Unite;
    m_splitRefusal.clear();
    m_setRefusal.clear();
    m_setComment = fromEngineText(set.Comment);
    const QString guessed = m_nameEditable ? m_guessedName : QString();
    m_nameEditable = set.ForeignSet && set.NameGuessed;
    m_nameToCreate = set.OriginalName.empty()
        ? fromEnginePath(ChangeExt(ExtractFileName(toEnginePath(m_source)), set.OriginalExt))
        : fromEnginePath(set.OriginalName);
    m_guessedName = m_nameToCreate;
    if (m_nameEditable && !m_typedName.isNull() && guessed == m_nameToCreate)
        m_nameToCreate = m_typedName;
    m_blocks = set.BlockCount;
    m_figuresUnknown = false;
    m_rows = {};
    m_rows[RowBlocks] = { LoadStr(Str::TotalOfBlocks), QString::number(set.BlockCount), true, {} };
    m_rows[RowSize] = { LoadStr(Str::SizeOfOriginal), formatBytes(set.OriginalSize), true, {} };
    // Another program's pieces and a DOS-compatible set record no extension of their own: the
    // panel names the file the unite creates instead.
    if (set.ForeignSet) {
        m_rows[RowExtension] = { LoadStr(Str::FileToCreate), m_nameToCreate, true, m_nameToCreate };
    } else {
        m_rows[RowExtension] = { LoadStr(Str::ExtensionOfOriginal), fromEngineText(set.OriginalExt), true, {} };
    }
    // Their pieces need not be of one size, and they keep no attributes or times.
    if (!set.ForeignSet && !set.WinSplit) {
        // A self-uniting first block carries the stub program ahead of its header.
        const std::string first = toEnginePath(m_source);
        int64_t blockSize = FileSizeOf(first);
        const int64_t e = int64_t(set.OriginalExt.size());
        const int64_t c = int64_t(set.Comment.size());
        // A first block that holds only its stub and header (blocks smaller than the stub)
        // does not tell the block size; the second block does.
        if (!set.Version10 && set.OriginalSize > 0 && blockSize == set.HeaderOffset + kHeaderRecordSize + e + c
            && FileExists(BlockPathOf(first, 2, false)))
            blockSize = FileSizeOf(BlockPathOf(first, 2, false));
        const int64_t last = set.Version10 ? LastBlockV10(set.OriginalSize, blockSize)
                                           : LastBlockV11(set.OriginalSize, blockSize, e, c, set.HeaderOffset);
        m_rows[RowLastBlock] = { LoadStr(Str::SizeOfLastBlock), formatBytes(last), true, {} };
    }
    if (!set.ForeignSet && !set.Version10 && !set.WinSplit) {
        m_rows[RowAttributes] = { LoadStr(Str::AttributesOfOriginal), fromEngineText(AttrText(set.OriginalAttr)), true, {} };
        m_rows[RowTime] = { plainCaption(LoadStr(Str::DateTimeOfOriginal)), formatDosTime(set.OriginalModified), true, {} };
    }
    updateGo();
    emit panelEntered();
    emit changed();
}

void MainModel::refuseSet(const QString& reason)
{
    // Nothing of an earlier set may stay in the panel: these figures are not this file's.
    m_state = State::Unite;
    m_splitRefusal.clear();
    m_setRefusal = reason;
    m_setComment.clear();
    m_nameToCreate.clear();
    m_nameEditable = false;
    m_rows = {};
    m_blocks = 0;
    m_figuresUnknown = false;
    updateGo();
    emit panelEntered();
    emit changed();
}

void MainModel::replaceSizeText(const QString& message, bool tellNewSize)
{
    // The first preset the mode takes.
    const int64_t largest = MaxBlockSize(int(m_mode));
    m_sizeText = m_presets.isEmpty() ? QString() : m_presets.constLast();
    for (const QString& preset : std::as_const(m_presets)) {
        int64_t size = 0;
        if (ReadBlockSize(preset, size) && size <= largest) {
            m_sizeText = preset;
            break;
        }
    }
    // The box holds a valid size again before the message shows, so whatever the message box
    // does to the focus finds nothing more to report: the user sees one message.
    m_refiguring = true;
    emit sizeTextReplaced(m_sizeText);
    emit errorRaised(tellNewSize ? message + QLatin1Char(' ') + FormatStr(Str::BlockSizeNow, m_sizeText) : message);
    m_refiguring = false;
}

void MainModel::leaveSizeText()
{
    if (m_state != State::Split || m_frozen || trimText(m_sizeText).isEmpty())
        return;
    BlockSizeChoice choice;
    QString why;
    if (ReadBlockSizeChoice(m_sizeText, choice, &why))
        return;
    replaceSizeText(why.isEmpty() ? LoadStr(Str::InvalidBlockSize)
                                  : LoadStr(Str::InvalidBlockSize) + QLatin1Char('\n') + why);
    refigure();
}

void MainModel::showFiguresUnknown(const QString& reason)
{
    m_splitRefusal = reason;
    m_figuresUnknown = true;
    m_blocks = 0;
    m_blockSize = 0;
    m_rows[RowBlocks].value = QStringLiteral("?");
    m_rows[RowLastBlock].value = QStringLiteral("?");
    updateGo();
    emit changed();
}

void MainModel::refigure()
{
    // The unite panel shows the set's own figures until the selection changes; a running split
    // keeps the figures it started with.
    if (m_state != State::Split || m_frozen || m_refiguring)
        return;
    const int64_t size = FileSizeOf(toEnginePath(m_source));
    const int64_t largest = MaxBlockSize(int(m_mode));
    BlockSizeChoice choice;
    QString why;
    if (!ReadBlockSizeChoice(m_sizeText, choice, &why)) {
        // A unit or "pieces:" may be on its way ("4G" before "4GB"): the panel says what is
        // wrong until the box is left. A plain number is whole as typed.
        if (!IsPlainNumberText(m_sizeText)) {
            showFiguresUnknown(why);
            return;
        }
        replaceSizeText(LoadStr(Str::InvalidBlockSize));
        if (!ReadBlockSizeChoice(m_sizeText, choice))
            return;
    }
    if (choice.pieces == 0 && choice.bytes > largest) {
        replaceSizeText(limitText(largest), true);
        if (!ReadBlockSizeChoice(m_sizeText, choice) || choice.bytes > largest)
            return;
    }
    int64_t stubSize = 0;
    if (IsSelfUniting(m_mode)) {
        const char* stubName = StubFileNameFor(m_mode);
        const std::string found = FindProgramFile(toEnginePath(m_programFolder), stubName);
        const QFileInfo stub(found.empty() ? QDir(m_programFolder).filePath(QLatin1String(stubName))
                                           : fromEnginePath(found));
        if (!stub.isFile() || stub.size() < kLeastStubSize) {
            const QString message = NameStubIn(LoadStr(stub.isFile() ? Str::StubCorrupted : Str::StubNotFound), m_mode);
            m_mode = SplitMode::Default;
            emit modeReplaced(int(m_mode));
            emit errorRaised(message);
        } else {
            stubSize = stub.size();
        }
    }
    // The headers record the size in 32 bits: such a file is refused before anything is promised.
    if (HasHeader(m_mode) && size > TTalvoSplit::kMaxHeaderSize) {
        showFiguresUnknown(LoadStr(Str::GoTooLarge));
        return;
    }
    // The header holds the extension and the comment as the engine writes them: UTF-8 bytes.
    const int64_t extensionBytes = int64_t(toEngineText(m_rows[RowExtension].value).size());
    const int64_t commentBytes = int64_t(toEngineText(m_comment).size());
    int64_t blockSize = choice.bytes;
    if (choice.pieces > 0) {
        // The blocks share the stub and header of the first one with the data.
        const int64_t ahead = HeaderBytes(m_mode, extensionBytes, commentBytes, stubSize);
        const int64_t total = size + ahead;
        const int64_t least = ahead > 0 ? std::max<int64_t>(ahead + 1, kLeastBlockSize) : 1;
        blockSize = BlockSizeForPieces(total, choice.pieces);
        if (choice.pieces > total || (blockSize > 0 && blockSize < least)) {
            showFiguresUnknown(LoadStr(Str::GoPiecesTooMany).arg(QString::number(choice.pieces), FormatNumber(least)));
            return;
        }
        if (blockSize == 0) {
            const int64_t wide = total / choice.pieces + (total % choice.pieces != 0 ? 1 : 0);
            const int64_t narrow = std::max<int64_t>(wide - 1, 1);
            const int64_t fewer = total / wide + (total % wide != 0 ? 1 : 0);
            const int64_t more = total / narrow + (total % narrow != 0 ? 1 : 0);
            showFiguresUnknown(LoadStr(Str::GoPiecesUneven)
                                   .arg(QString::number(choice.pieces), QString::number(fewer), QString::number(more)));
            return;
        }
        if (blockSize > largest) {
            showFiguresUnknown(limitText(largest));
            return;
        }
    }
    m_splitRefusal.clear();
    const SplitFigures figures = PlanSplit(m_mode, size, blockSize, extensionBytes, commentBytes, stubSize);
    m_blockSize = blockSize;
    m_blocks = figures.blocks;
    m_lastBlock = figures.lastBlock;
    m_figuresUnknown = false;
    m_rows[RowBlocks].value = QString::number(figures.blocks);
    m_rows[RowLastBlock].value = formatBytes(figures.lastBlock);
    if (figures.blocks > 1)
        m_rows[RowLastBlock].shown = true;
    updateGo();
    emit changed();
}

QString MainModel::nameRefusal() const
{
    // The name goes into the target folder as it is: no folder of its own, no way up.
    const QString name = m_nameToCreate;
    if (trimText(name).isEmpty())
        return LoadStr(Str::GoNoNameToCreate);
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return LoadStr(Str::GoNameNotPlain);
    return {};
}

QString MainModel::targetRefusal() const
{
    if (m_target.isEmpty())
        return LoadStr(Str::GoNoTarget);
    switch (DriveTypeOf(m_target)) {
    case DriveType::CDRom: return LoadStr(Str::GoTargetReadOnly);
    case DriveType::RamDisk: return LoadStr(Str::GoTargetRamDisk);
    default: return {};
    }
}

void MainModel::updateGo()
{
    QString reason;
    if (m_state != State::NoFile) {
        reason = m_state == State::Unite ? m_setRefusal : m_splitRefusal;
        if (reason.isEmpty() && m_state == State::Unite && m_nameEditable)
            reason = nameRefusal();
        if (reason.isEmpty())
            reason = targetRefusal();
        if (reason.isEmpty() && m_state == State::Split && m_blocks <= 1)
            reason = LoadStr(m_figuresUnknown ? Str::GoNoBlockSize : Str::GoOneBlock);
    }
    // Without a file the panel itself says "no file selected".
    m_goShown = m_state != State::NoFile && reason.isEmpty();
    m_goReason = reason;
    m_targetLine = m_goShown ? FormatStr(Str::IntoFolder, m_target) : QString();
}
