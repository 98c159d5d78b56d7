#include "StubCore.h"

#include "SplitHlp.h"
#include "StubPlatform.h"

#include "FileLayer.h"
#include "MessageTable.h"

#include <algorithm>
#include <exception>

namespace {

bool isSeparator(char ch)
{
    return ch == '/' || ch == kPathDelimiter;
}

bool isAbsolute(const std::string& path)
{
#ifdef _WIN32
    // "\\server\share", "\folder" on the current drive, "C:\folder" (and "C:folder").
    return (!path.empty() && isSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
#else
    return !path.empty() && path[0] == '/';
#endif
}

} // namespace

std::string LauncherQuestion(const std::string& programFile)
{
    return MessagePartText(TMessagePart::StubLauncherQuestion, { ExtractFileName(programFile) });
}

std::string NextDiskMessage(uint16_t disk, uint16_t count)
{
    return MessagePartText(TMessagePart::StubNextDisk, { disk, count });
}

std::string VerdictText(const std::string& unitedFile, bool completed)
{
    return MessagePartText(completed ? TMessagePart::StubUnitingCompleted : TMessagePart::StubUnitingAborted,
                           { unitedFile });
}

std::string RecoveryHint(const std::string& firstBlock)
{
    // The stub stays small: it rebuilds nothing itself, but says what does.
    const std::string index = ChangeExt(firstBlock, ".par2");
    if (!FileExists(index))
        return {};
    return MessagePartText(TMessagePart::StubRecoveryHint, { ExtractFileName(index), firstBlock, index });
}

std::string ReplaceQuestion(const std::string& existingFile)
{
    return MessagePartText(TMessagePart::StubReplaceQuestion, { existingFile });
}

std::string ShownFolder(std::string folder)
{
    while (folder.size() > 1 && isSeparator(folder.back()) && folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

std::string RelativeFolderHint(const std::string& setFolder)
{
    return "A relative folder is taken in '" + ShownFolder(setFolder) + "'; ~ is your home folder.";
}

std::string RelativeFolderNote(const std::string& folder)
{
    return "Relative folders are taken in '" + folder + "'.";
}

std::string ResolveDestination(const std::string& typed, const std::string& setFolder, const std::string& home)
{
    if (!home.empty() && !typed.empty() && typed[0] == '~') {
        if (typed.size() == 1)
            return home;
        if (isSeparator(typed[1]))
            return AddBackslash(home) + typed.substr(2);
    }
    if (isAbsolute(typed))
        return typed;
    std::string relative = typed;
    while (relative.size() >= 2 && relative[0] == '.' && isSeparator(relative[1]))
        relative.erase(0, 2);
    return AddBackslash(setFolder) + relative;
}

std::string SizeText(int64_t size, const std::string& separator)
{
    const std::string digits = std::to_string(size < 0 ? -size : size);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return (size < 0 ? "-" : "") + grouped + " bytes";
}

TStubUi::~TStubUi() = default;

void TStubUi::setBusy(bool) {}

bool AskNextDisk(uint16_t DiskID, uint16_t NumOfDisks, std::string& Path, TStubUi& ui)
{
    if (NumOfDisks < DiskID)
        return true;
    std::string chosen = Path;
    if (!ui.askNextDisk(NextDiskMessage(DiskID, NumOfDisks), chosen) || !FileExists(chosen))
        return false;
    Path = chosen;
    return true;
}

TStubCore::TStubCore(TStubProgram program, TStubUi& ui)
    : m_program(std::move(program))
    , m_ui(ui)
{
    ImageSize = StubImageSize(m_program.ImageFile);
    m_engine = std::make_unique<TTalvoSplit>(TTalvoSplit::TUniteOnly {});
    m_engine->MessageSink = [this](const TEngineMessage& message) { showEngineMessage(message); };
    m_engine->OnProgress = [this](TTalvoSplit&, uint16_t percentDone) { TalvoSplitProgress(percentDone); };
    // The stub's engine only unites, so blocks are all it asks for; the user is asked for nothing else.
    m_engine->OnNeedDisk = [this](TTalvoSplit& sender, TDiskNumber diskId, TDiskNumber numOfDisks, std::string& path,
                                  bool& proceed) {
        if (sender.NeedDiskRequest == TDiskRequest::Block)
            TalvoSplitNeedDisk(diskId, numOfDisks, path, proceed);
    };
}

TStubCore::~TStubCore() = default;

bool TStubCore::isPlainStub() const
{
    return ImageSize > 0 && FileSizeOf(m_program.ImageFile) <= ImageSize;
}

bool TStubCore::askToProcess()
{
    if (isPlainStub())
        return false;
    if (ImageSize <= 0) {
        m_ui.showMessage(TMessageIcon::Error, MessagePartText(TMessagePart::StubErrorCaption),
                         MessagePartText(TMessagePart::StubNotAnImage, { m_program.FileName }));
        return false;
    }
    return m_ui.askYesNo(MessagePartText(TMessagePart::StubLauncherCaption), LauncherQuestion(m_program.FileName));
}

bool TStubCore::runLauncher()
{
    if (!askToProcess())
        return false;
    TLaunchCopy copy;
    try {
        copy = StubWriteLaunchCopy(m_program.ImageFile, ImageSize);
    } catch (const std::exception& error) {
        m_ui.showMessage(TMessageIcon::Error, MessagePartText(TMessagePart::StubErrorCaption), error.what());
        return false;
    }
    const bool started = m_ui.startDetached(copy.program, { m_program.FileName });
    StubReleaseLaunchCopy(copy);
    if (!started)
        m_ui.showMessage(TMessageIcon::Error, MessagePartText(TMessagePart::StubErrorCaption),
                         MessagePartText(TMessagePart::StubNotStarted, { copy.path }));
    return started;
}

std::string TStubCore::unitedName() const
{
    return ChangeExt(ExtractFileName(m_program.Params.at(0)), m_engine->OriginalExt);
}

std::string TStubCore::SetFolder() const
{
    return AddBackslash(ExtractFilePath(StubAbsolutePath(m_program.Params.at(0))));
}

std::string TStubCore::UnitedFile() const
{
    return m_engine->FileName;
}

void TStubCore::readSet()
{
    m_view = {};
    Aborted = false;
    try {
        m_engine->StubSize = ImageSize;
        m_engine->ReadInfo(m_program.Params.at(0));
    } catch (const std::exception& error) {
        m_ui.showMessage(TMessageIcon::Error, MessagePartText(TMessagePart::StubErrorCaption), error.what());
        return;
    }
    const TTalvoSplit& set = *m_engine;
    if (set.BlockCount != 0) {
        m_view.Total = std::to_string(set.BlockCount);
        m_view.TotalKnown = true;
    }
    // The header keeps the size in a signed 32-bit field.
    const int64_t size = static_cast<int32_t>(set.OriginalSize);
    if (size != 0) {
        m_view.Size = SizeText(size, m_program.ThousandsSeparator);
        m_view.SizeKnown = true;
    }
    if (!set.OriginalExt.empty()) {
        m_view.Ext = set.OriginalExt;
        m_view.ExtKnown = true;
    }
    if (!set.Comment.empty()) {
        std::string comment;
        for (size_t i = 0; i < set.Comment.size(); ++i) {
            if (set.Comment[i] == '\r') {
                comment += '\n';
                if (i + 1 < set.Comment.size() && set.Comment[i + 1] == '\n')
                    ++i;
            } else {
                comment += set.Comment[i];
            }
        }
        m_view.Comment = comment;
        m_view.CommentKnown = true;
    }
    // A set without a known header gets an empty bar rather than a bar of no length.
    m_view.BarMaximum = set.BlockCount > 0 ? set.BlockCount * 100 : 100;
    m_view.Caption = unitedName();
}

TStubVerdict TStubCore::unite(const std::string& typed)
{
    if (TrimText(typed).empty()) {
        m_ui.showMessage(TMessageIcon::Warning, MessagePartText(TMessagePart::StubLauncherCaption),
                         MessagePartText(TMessagePart::StubNoDestination));
        return TStubVerdict::NotStarted;
    }
    const std::string destination = ResolveDestination(typed, SetFolder(), StubHomeFolder());
    const std::string firstBlock = m_program.Params.at(0);

    // The set read now names the file; the user decides about a file of that name before
    // anything is written, and the unite keeps to that name. A set that cannot be read is
    // reported by the unite itself.
    std::string expectedName;
    bool replace = false;
    try {
        m_engine->StubSize = ImageSize;
        m_engine->ReadInfo(firstBlock);
        expectedName = m_engine->OriginalName.empty() ? unitedName() : m_engine->OriginalName;
    } catch (const std::exception&) {
    }
    if (!expectedName.empty()) {
        const std::string target = AddBackslash(destination) + expectedName;
        const FileIdentity existing = EntryIdentityOf(target);
        // A folder cannot be replaced, and the first block itself is never a file to replace:
        // the unite refuses both with its own message.
        if (existing.valid && !DirExists(target) && !(IdentityOf(target) == IdentityOf(firstBlock))) {
            if (!m_ui.askYesNo(MessagePartText(TMessagePart::StubLauncherCaption), ReplaceQuestion(target)))
                return TStubVerdict::NotStarted;
            replace = true;
        }
    }

    m_ui.setBusy(true);
    std::string failure;
    m_engineRefused = false;
    try {
        m_engine->SplitFileName = firstBlock;
        m_engine->StubSize = ImageSize;
        m_engine->ReplaceExisting = replace;
        m_engine->ExpectedName = expectedName;
        // The unite names the file from the header it reads itself; FileName is only what
        // a refusal before that read names.
        m_engine->FileName = AddBackslash(destination) + unitedName();
        m_engine->TargetFolder = destination;
        ForceDirs(destination);
        // From here a stop signal ends the unite through its own way out, which removes
        // the file it was writing.
        StubArmStopSignals(true);
        m_engine->Unite();
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty())
            failure = MessagePartText(TMessagePart::StubUniteFailed);
    }
    StubArmStopSignals(false);
    m_ui.setBusy(false);

    // A unite the engine refused or a file error cut short is not a completed one.
    if (!failure.empty())
        m_ui.showMessage(TMessageIcon::Error, MessagePartText(TMessagePart::StubErrorCaption), failure);
    const bool completed = !Aborted && !m_engineRefused && failure.empty() && m_engine->Completed;
    if (completed)
        m_ui.showMessage(TMessageIcon::Information, MessagePartText(TMessagePart::StubCompletedCaption),
                         VerdictText(UnitedFile(), true));
    else
        m_ui.showMessage(TMessageIcon::Warning, MessagePartText(TMessagePart::StubAbortedCaption),
                         VerdictText(UnitedFile(), false) + RecoveryHint(firstBlock));
    m_ui.setProgress(0, m_view.BarMaximum);
    return completed ? TStubVerdict::Completed : TStubVerdict::Aborted;
}

void TStubCore::TalvoSplitProgress(uint16_t PercentDone)
{
    if (StubStopSignal() != 0)
        m_engine->Stop = true;
    // Blocks the header does not count (a stray file after the last block) must not push
    // the bar past its end.
    m_ui.setProgress(std::min(BlockOffset + PercentDone, m_view.BarMaximum), m_view.BarMaximum);
}

void TStubCore::TalvoSplitNeedDisk(TDiskNumber DiskID, TDiskNumber NumOfDisks, std::string& Path, bool& Continue)
{
    if (DiskID > 1)
        BlockOffset += 100;
    if (StubStopSignal() != 0) {
        Continue = false;
        Aborted = true;
        return;
    }
    if (FileExists(Path))
        return;
    if (AskNextDisk(DiskID, NumOfDisks, Path, m_ui)) {
        Continue = true;
        Aborted = false;
    } else {
        Continue = false;
        Aborted = true;
    }
}

void TStubCore::showEngineMessage(const TEngineMessage& message)
{
    m_engineRefused = true;
    m_ui.showMessage(message.Icon, MessageCaption(message), MessageText(message));
}
