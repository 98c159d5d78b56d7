// TMainFormTalvoSplit: Go's split, unite and stop actions and the engine's two events.
//
// The engine runs synchronously inside TheSplit and TheUnSplit; the window hears from it only
// in DoNeedDisk and DoProgress, which both let the window react (Stop, closing) meanwhile.
// While a run is on, start actions are ignored and selection changes wait for its end, so
// nothing else touches the one engine. Verify runs the same way, reporting only through
// DoProgress.

#include "Main.h"

#include "EngineText.h"

#include "DriveInfo.h"
#include "Engine.h"
#include "SettingsKey.h"
#include "SplitHlp.h"
#include "StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

constexpr int kSplitting = 1;
constexpr int kUniting = 2;
// The verify's report shows this many lines, then how many more there are.
constexpr int kReportLinesShown = 10;
constexpr int32_t kBatchFileDisk = 2147483647;
constexpr int kDefaultBufferSize = 1457664;
// How often the progress handler lets the window react while the engine copies.
constexpr qint64 kEventsIntervalMs = 40;
} // namespace

// ----- Go's actions --------------------------------------------------------------------------

void TMainFormTalvoSplit::TheSplit()
{
    if (m_running)
        return;
    const int mode = cbMode->currentIndex();
    const QString stubPath = QDir(m_options.programFolder).filePath(QLatin1String(kStubFileName));
    if (mode == ModeSelfUniting && !QFileInfo(stubPath).isFile()) {
        ShowError(LoadStr(Str::StubNotFound));
        return;
    }
    const QString source = SourcePath();
    const QString target = TargetPath();
    // Marked as running before messages are processed, so a queued click cannot start a second run.
    m_running = true;
    QCoreApplication::processEvents();
    m_operation = kSplitting;
    m_aborted = false;

    int64_t blockSize = 0;
    if (!ReadBlockSize(cbBytes->currentText(), blockSize) || blockSize < 1 || blockSize > MaxBlockSize(mode)) {
        ShowError(LoadStr(Str::InvalidBlockSize));
        EndRun(GoAction::Split);
        return;
    }
    const int64_t size = FileSizeOf(toEnginePath(source));
    if (mode != ModeDOS && mode != ModeWinSplit && size > TTalvoSplit::kMaxHeaderSize) {
        ShowError(LoadStr(Str::GoTooLarge));
        EndRun(GoAction::Split);
        return;
    }
    const int64_t stubSize = mode == ModeSelfUniting ? QFileInfo(stubPath).size() : 0;
    int64_t count = 0;
    int64_t last = 0;
    SplitFigures(mode, size, stubSize, blockSize, count, last);
    const QString name = QFileInfo(source).fileName();
    static const char* const kFirstBlockExt[] = { ".tvo", ".dos", ".tvo", ".001", ".exe" };
    const QString firstBlock = fromEnginePath(
        AddBackslash(toEnginePath(target)) + ChangeExt(toEnginePath(name), kFirstBlockExt[std::clamp(mode, 0, 4)]));
    const bool batch = (mode == ModeDOS || mode == ModeWinSplit) && cbBAT->isChecked();
    m_runChecksums = m_settings->ReadBool(QStringLiteral("Settings"), QStringLiteral("WriteChecksums"), true);
    const QStringList replaced = ExistingSetFiles(firstBlock, mode, count, batch, m_runChecksums);
    if (!m_options.dialogs->confirmSplit(this, name, blockSize, last, count, cbMode->currentText(), replaced)) {
        EndRun(GoAction::Split);
        return;
    }

    btnGo->setText(LoadStr(Str::GoStop));
    m_goAction = GoAction::Stop;
    m_cursor.setBusy(true);
    m_runMode = mode;
    m_runBlockSize = blockSize;
    SetProgressMaximum(count);

    const bool ran = RunEngine([&] { StartSplit(source, firstBlock, blockSize); });
    // Go is no Stop any more while the verdict's box is up.
    btnGo->setText(LoadStr(Str::GoSplit));
    if (ran && !m_closeAfterRun) {
        if (m_aborted || m_engine->Stop) {
            m_options.dialogs->showMessage(this, QMessageBox::Warning, LoadStr(Str::SplitAbortedCaption),
                                           FormatStr(Str::SplitAborted, source));
        } else {
            m_options.dialogs->showMessage(this, QMessageBox::Information, LoadStr(Str::SplitCompletedCaption),
                                           FormatStr(Str::SplitCompleted, source));
            if (m_deleteSourceAfterSplit)
                QFile::remove(source);
        }
    }
    EndRun(GoAction::Split);
}

void TMainFormTalvoSplit::TheUnSplit()
{
    if (m_running)
        return;
    const QString firstBlock = SourcePath();
    const QString target = TargetPath();
    // The engine names the result from the header it reads itself; the same header, read now,
    // tells whether that name is taken, so the user decides before anything is replaced.
    bool replace = false;
    std::string expected;
    try {
        m_engine->ReadInfo(toEnginePath(firstBlock));
        expected = m_engine->OriginalName;
        const std::string name = m_engine->OriginalName.empty()
            ? ChangeExt(ExtractFileName(toEnginePath(firstBlock)), m_engine->OriginalExt)
            : m_engine->OriginalName;
        const QString created = fromEnginePath(AddBackslash(toEnginePath(target)) + name);
        if (QFileInfo::exists(created) || QFileInfo(created).isSymLink()) {
            if (!m_options.dialogs->confirm(this, LoadStr(Str::AppTitle), FormatStr(Str::ReplaceUnitedFile, created)))
                return;
            replace = true;
        }
    } catch (const std::exception&) {
        // The unite itself reports a set it cannot read.
    }
    m_running = true;
    btnVerify->setEnabled(false);
    QCoreApplication::processEvents();
    m_operation = kUniting;
    m_aborted = false;

    btnGo->setText(LoadStr(Str::GoStop));
    m_goAction = GoAction::Stop;
    m_cursor.setBusy(true);
    m_runMode = cbMode->currentIndex();

    const bool ran = RunEngine([&] { StartUnite(firstBlock, target, replace, expected); });
    btnGo->setText(LoadStr(Str::GoUnite));
    if (ran && !m_closeAfterRun) {
        const QString file = fromEnginePath(m_engine->FileName);
        // Only the engine knows whether the whole original is in place. A set whose checksums
        // do not match has been reported by the engine, naming the damaged block, and is never
        // Completed.
        if (m_engine->Completed) {
            const bool verified = m_engine->ChecksumVerdict == TTalvoSplit::TChecksumVerdict::Verified;
            const QString text = verified ? FormatStr(Str::UniteVerified, file)
                                          : FormatStr(Str::UniteCompleted, file) + QLatin1Char('\n')
                                                + LoadStr(Str::UniteNoChecksumFile);
            m_options.dialogs->showMessage(this, QMessageBox::Information, LoadStr(Str::UniteCompletedCaption), text);
        } else
            m_options.dialogs->showMessage(this, QMessageBox::Warning, LoadStr(Str::UniteAbortedCaption),
                                           FormatStr(Str::UniteAborted, file));
    }
    EndRun(GoAction::Unite);
}

void TMainFormTalvoSplit::TheVerify()
{
    if (m_running || m_panelKind != PanelKind::Unite || !m_setRefusal.isEmpty())
        return;
    const QString set = SourcePath();
    m_running = true;
    m_verifying = true;
    QCoreApplication::processEvents();
    m_aborted = false;
    // Go stays as it is; Verify becomes the Stop of this run.
    btnGo->setEnabled(false);
    btnVerify->setText(LoadStr(Str::GoStop));
    m_cursor.setBusy(true);
    ProgressBar1->setValue(0);

    const bool ended = RunEngine([&] {
        m_eventsTimer.invalidate();
        m_engine->SplitFileName = toEnginePath(set);
        m_engine->Stop = false;
        m_engine->Verify();
    });
    // The verdict's box comes after the run: Stop has nothing left to stop.
    btnVerify->setText(LoadStr(Str::GoVerify));
    // A set without checksum files, or one the engine cannot read, has been reported by the
    // engine itself; a stopped verify has nothing to tell.
    if (ended && !m_closeAfterRun && !m_engine->Stop) {
        if (m_engine->ChecksumVerdict == TTalvoSplit::TChecksumVerdict::Verified) {
            m_options.dialogs->showMessage(this, QMessageBox::Information, LoadStr(Str::VerifyCaption),
                                           FormatStr(Str::VerifyWhole, set));
        } else {
            QStringList lines { FormatStr(Str::VerifyDamaged, set) };
            const auto& report = m_engine->VerifyReport;
            for (size_t i = 0; i < report.size() && i < size_t(kReportLinesShown); ++i)
                lines << fromEngineText(report[i]);
            if (report.size() > size_t(kReportLinesShown))
                lines << LoadStr(Str::VerifyMoreLines).arg(report.size() - size_t(kReportLinesShown));
            m_options.dialogs->showMessage(this, QMessageBox::Warning, LoadStr(Str::VerifyDamagedCaption),
                                           lines.join(QLatin1Char('\n')));
        }
    }
    EndRun(GoAction::Unite);
}

void TMainFormTalvoSplit::TheStop()
{
    m_engine->Stop = true;
    if (m_verifying) {
        btnVerify->setText(LoadStr(Str::GoVerify));
        return;
    }
    if (m_operation == kUniting) {
        btnGo->setText(LoadStr(Str::GoUnite));
        m_goAction = GoAction::Unite;
    } else if (m_operation == kSplitting) {
        btnGo->setText(LoadStr(Str::GoSplit));
        m_goAction = GoAction::Split;
    }
}

bool TMainFormTalvoSplit::RunEngine(const std::function<void()>& start)
{
    // The engine's own refusals reach the user through the window's sink; they end the run
    // without a completion.
    bool refused = false;
    const TMessageSink sink = m_engine->MessageSink;
    m_engine->MessageSink = [&](const TEngineMessage& message) {
        refused = true;
        if (sink)
            sink(message);
    };
    QString error;
    try {
        start();
    } catch (const std::exception& failure) {
        error = QString::fromLocal8Bit(failure.what());
    }
    m_engine->MessageSink = sink;
    m_cursor.setBusy(false);
    if (!error.isEmpty()) {
        ProgressBar1->setValue(0);
        m_blockPicture = -1;
        ffpbPB->repaint();
        ShowError(error);
        return false;
    }
    return !refused;
}

void TMainFormTalvoSplit::EndRun(GoAction idleAction)
{
    ProgressBar1->setValue(0);
    m_blockPicture = -1;
    ffpbPB->repaint();
    btnGo->setText(LoadStr(idleAction == GoAction::Unite ? Str::GoUnite : Str::GoSplit));
    btnGo->setEnabled(true);
    btnVerify->setText(LoadStr(Str::GoVerify));
    btnVerify->setEnabled(true);
    m_goAction = idleAction;
    m_running = false;
    m_verifying = false;
    if (m_closeAfterRun) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (m_selectionChangedWhileRunning) {
        m_selectionChangedWhileRunning = false;
        shtSourceDataChange();
        shtTargetDataChange();
    } else {
        // The block size, mode or comment may have changed while the figures stood still.
        UpdateBlockInfo();
        UpdateGo();
    }
}

void TMainFormTalvoSplit::closeEvent(QCloseEvent* event)
{
    if (!m_running) {
        emit closing();
        QMainWindow::closeEvent(event);
        return;
    }
    // The engine is somewhere inside this call's caller: the window can only close once it has
    // returned, which it does at its next look at Stop.
    event->ignore();
    if (m_closeAfterRun)
        return;
    if (m_verifying) {
        // A verify writes nothing, so nothing is lost by stopping it unasked.
        m_closeAfterRun = true;
        emit closing();
        TheStop();
        return;
    }
    const Str question = m_operation == kUniting ? Str::CloseDuringUnite : Str::CloseDuringSplit;
    if (!m_options.dialogs->confirm(this, LoadStr(Str::AppTitle), LoadStr(question)))
        return;
    m_closeAfterRun = true;
    emit closing();
    TheStop();
}

QStringList TMainFormTalvoSplit::ExistingSetFiles(const QString& firstBlock, int mode, int64_t count, bool batch,
                                                  bool checksums) const
{
    // The names the engine gives: the first block, then numbered blocks counted on from ".001"
    // (from ".002" in WinSplit mode, whose first block is ".001"), then the information, checksum
    // and batch files.
    const std::string first = toEnginePath(firstBlock);
    const std::string firstName = ExtractFileName(first);
    const std::string base = ChangeExt(firstName, "");
    const int64_t offset = mode == ModeWinSplit ? 1 : 0;
    QStringList replaced;
    const QDir folder(fromEnginePath(ExtractFilePath(first)));
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    for (const QString& entry : entries) {
        const std::string name = toEnginePath(entry);
        if (ChangeExt(name, "") != base)
            continue;
        const std::string ext = ExtractFileExt(name);
        bool written = name == firstName || (mode == ModeWinSplit && ext == ".wsp") || (batch && ext == ".bat")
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

// ----- The engine ----------------------------------------------------------------------------

void TMainFormTalvoSplit::StartSplit(const QString& source, const QString& firstBlock, qint64 blockSize)
{
    m_progressOffset = 0;
    m_dontAsk = false;
    m_eventsTimer.invalidate();
    TTalvoSplit& engine = *m_engine;
    const int mode = cbMode->currentIndex();
    engine.FileName = toEnginePath(source);
    engine.SplitFileName = toEnginePath(firstBlock);
    engine.Size = blockSize;
    const int bufferSize = m_settings->ReadInteger(QStringLiteral("Settings"), QStringLiteral("DefaultBufferSize"),
                                                   kDefaultBufferSize);
    engine.BufferSize = bufferSize > 0 ? bufferSize : kDefaultBufferSize;
    engine.DOSCompatible = mode == ModeDOS;
    engine.WinSplit = mode == ModeWinSplit;
    engine.NativeSet = true;
    engine.Version10 = mode == ModeVersion10;
    engine.MakeBAT = (mode == ModeDOS || mode == ModeWinSplit) && cbBAT->isChecked();
    if (mode == ModeDefault || mode == ModeSelfUniting)
        engine.Comment = edComment->toPlainText().toStdString();
    if (mode == ModeSelfUniting) {
        const QString stub = QDir(m_options.programFolder).filePath(QLatin1String(kStubFileName));
        engine.StubFileName = toEnginePath(stub);
        engine.StubSize = QFileInfo(stub).size();
    } else {
        engine.StubSize = 0;
    }
    engine.MakeSUB = mode == ModeSelfUniting;
    engine.WriteChecksums = m_runChecksums;
    m_checksumsAnswered = false;
    m_checksumFolder.clear();
    // Inspection and unite skip StubSize bytes of every first block, so it goes back to 0
    // however the split ends.
    struct StubSizeReset {
        TTalvoSplit& engine;
        ~StubSizeReset() { engine.StubSize = 0; }
    } reset { engine };
    engine.Split();
}

void TMainFormTalvoSplit::StartUnite(const QString& firstBlock, const QString& targetFolder, bool replace,
                                     const std::string& expectedName)
{
    m_progressOffset = 0;
    m_eventsTimer.invalidate();
    TTalvoSplit& engine = *m_engine;
    const int bufferSize = m_settings->ReadInteger(QStringLiteral("Settings"), QStringLiteral("DefaultBufferSize"),
                                                   kDefaultBufferSize);
    engine.BufferSize = bufferSize > 0 ? bufferSize : kDefaultBufferSize;
    engine.SplitFileName = toEnginePath(firstBlock);
    engine.TargetFolder = toEnginePath(targetFolder);
    engine.FileName.clear();
    engine.ReplaceExisting = replace;
    engine.ExpectedName = expectedName;
    engine.DelAfterUnite = m_deleteBlocksAfterUnite;
    engine.Unite();
}

void TMainFormTalvoSplit::DoNeedDisk(TTalvoSplit&, int32_t DiskID, int32_t NumOfDisks, std::string& Path,
                                     bool& Continue)
{
    const int32_t N = DiskID;
    const int32_t M = NumOfDisks;
    bool ask = m_settings->ReadBool(QStringLiteral("Settings"), QStringLiteral("AskForEachDisk"), false);
    if (N > 1 && N < kBatchFileDisk) {
        m_progressOffset += 100;
        if (ask && m_dontAsk)
            ask = false;
    }
    QCoreApplication::processEvents();

    const QString path = fromEnginePath(Path);
    // The volume that will hold the file: the target folder, or where an earlier answer moved it.
    const QString folder = fromEnginePath(ExtractFilePath(Path));
    const std::string extension = ExtractFileExt(Path);
    if (m_operation == kSplitting && N == 0 && (extension == ".crc" || extension == ".sfv")) {
        // The checksum files come after a whole set: skipping them aborts nothing. Both are
        // asked for once, and the second goes where the first went.
        Continue = true;
        if (m_checksumsAnswered) {
            Continue = !m_checksumFolder.isEmpty();
        } else if (ask || int64_t(M) > TargetFreeSpace(folder)) {
            QString newFolder;
            m_checksumsAnswered = true;
            if (m_options.dialogs->needDiskForChecksumFiles(this, m_operation, folder, newFolder))
                m_checksumFolder = newFolder;
            Continue = !m_checksumFolder.isEmpty();
        }
        if (Continue && !m_checksumFolder.isEmpty())
            Path = AddBackslash(toEnginePath(m_checksumFolder)) + ExtractFileName(Path);
    } else if (m_operation == kSplitting) {
        Continue = false;
        m_aborted = true;
        if (N > 0 && N < kBatchFileDisk) {
            if (ask || m_runBlockSize > TargetFreeSpace(folder)) {
                QString newPath;
                if (m_options.dialogs->needDiskForBlock(this, m_operation, quint16(N), quint16(M), path, m_dontAsk,
                                                        newPath)) {
                    Path = toEnginePath(newPath);
                    Continue = true;
                    m_aborted = false;
                }
            } else {
                Continue = true;
                m_aborted = false;
            }
            SetBlockPicture(N);
        } else {
            if (ask || int64_t(M) > TargetFreeSpace(folder)) {
                QString newFolder;
                const bool goOn = N == 0
                    ? m_options.dialogs->needDiskForInfoFile(this, m_operation, folder, newFolder)
                    : m_options.dialogs->needDiskForBatchFile(this, m_operation, folder, newFolder);
                if (goOn) {
                    Path = AddBackslash(toEnginePath(newFolder)) + ExtractFileName(Path);
                    Continue = true;
                    m_aborted = false;
                }
            } else {
                Continue = true;
                m_aborted = false;
            }
        }
    } else if (m_operation == kUniting) {
        if (!QFileInfo(path).isFile()) {
            QString newPath;
            if (m_options.dialogs->needDiskForBlock(this, m_operation, quint16(N), quint16(M), path, m_dontAsk,
                                                    newPath)) {
                Path = toEnginePath(newPath);
                Continue = true;
                m_aborted = false;
            } else {
                Continue = false;
                m_aborted = true;
            }
        }
        SetBlockPicture(N);
    }
}

void TMainFormTalvoSplit::DoProgress(TTalvoSplit& Sender, uint16_t PercentDone)
{
    // A verify tells the share read of its current block, after the blocks it has done.
    const int64_t position = (m_verifying ? Sender.VerifiedBlocks * 100 : m_progressOffset) + PercentDone;
    ProgressBar1->setValue(int(std::min<int64_t>(position, INT_MAX)));
    // Between buffers the window answers Stop and closing; not after every buffer, which
    // would slow a copy of small buffers down.
    if (!m_eventsTimer.isValid() || m_eventsTimer.elapsed() >= kEventsIntervalMs) {
        QCoreApplication::processEvents();
        m_eventsTimer.start();
    }
}

void TMainFormTalvoSplit::SetBlockPicture(int64_t block)
{
    if (block == 1)
        m_blockPicture = m_runMode == ModeDOS ? 5 : 4;
    else if (block >= 2)
        m_blockPicture = int((block - 1) % 4);
    else
        m_blockPicture = 0;
    ffpbPB->repaint();
}

int64_t TMainFormTalvoSplit::TargetFreeSpace(const QString& folder) const
{
    // Unknown free space counts as none: with asking off, each block is then asked for.
    return std::max<int64_t>(FreeSpaceOf(folder), 0);
}
