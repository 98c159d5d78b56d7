// TMainFormTalvoSplit: Go's split, unite and stop actions and Verify.
//
// The runs themselves are RunController's, on a thread of their own: the window waits for a
// run's end in an event loop of its own, so it repaints and answers (Stop, closing, moving)
// throughout, and the next-disk questions come up over it while the engine waits. While a run
// is on, start actions are ignored and selection changes wait for its end.

#include "Main.h"

#include "EngineText.h"
#include "MainModel.h"
#include "RunController.h"
#include "SplitPlan.h"

#include "Engine.h"
#include "SettingsKey.h"
#include "SplitHlp.h"
#include "StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace {

// The operations CurrentOperation tells.
constexpr int kSplitting = 1;
constexpr int kUniting = 2;
// The verify's report shows this many lines, then how many more there are.
constexpr int kReportLinesShown = 10;
// The note on what a stopped split removed or left names this many files.
constexpr int kCleanupNamesShown = 6;

QString namesOf(const QStringList& files)
{
    QString names = files.mid(0, kCleanupNamesShown).join(QLatin1String(", "));
    if (files.size() > kCleanupNamesShown)
        names += QStringLiteral(", \u2026");
    return names;
}

// What a stopped or failed split removed again, and what it could not reach: the user must
// know whether anything that looks like a set is left behind. Empty when it wrote nothing.
QString SplitCleanupNote(const RunResult& result)
{
    QStringList lines;
    if (!result.removedFiles.isEmpty())
        lines << LoadStr(Str::SplitAbortedRemoved).arg(QString::number(result.removedFiles.size()), namesOf(result.removedFiles));
    if (!result.leftFiles.isEmpty())
        lines << LoadStr(Str::SplitAbortedLeft).arg(QString::number(result.leftFiles.size()), namesOf(result.leftFiles));
    if (!result.removedStaleFiles.isEmpty())
        lines << LoadStr(Str::SplitRemovedStale)
                     .arg(QString::number(result.removedStaleFiles.size()), namesOf(result.removedStaleFiles));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// ----- Go's actions --------------------------------------------------------------------------

void TMainFormTalvoSplit::TheSplit()
{
    if (m_running)
        return;
    const SplitMode mode = m_model->mode();
    const QString stubPath = StubFile(mode);
    if (IsSelfUniting(mode) && !QFileInfo(stubPath).isFile()) {
        ShowError(NameStubIn(LoadStr(Str::StubNotFound), mode));
        return;
    }
    const QString source = SourcePath();
    const QString target = TargetPath();
    // Marked as running before messages are processed, so a queued click cannot start a second run.
    m_running = true;
    m_model->setFrozen(true);
    QCoreApplication::processEvents();
    m_operation = kSplitting;

    // The figures' own block size: "pieces:5" and "700M" are worked out there.
    const int64_t blockSize = m_model->blockSize();
    if (blockSize < 1 || blockSize > MaxBlockSize(int(mode))) {
        ShowError(LoadStr(Str::InvalidBlockSize));
        EndRun(GoAction::Split);
        return;
    }
    const int64_t size = FileSizeOf(toEnginePath(source));
    if (HasHeader(mode) && size > TTalvoSplit::kMaxHeaderSize) {
        ShowError(LoadStr(Str::GoTooLarge));
        EndRun(GoAction::Split);
        return;
    }
    const int64_t stubSize = IsSelfUniting(mode) ? QFileInfo(stubPath).size() : 0;
    // The extension and the comment count as the header will hold them: UTF-8 bytes.
    const std::string comment = toEngineText(m_model->comment());
    const ::SplitFigures figures = PlanSplit(mode, size, blockSize, int64_t(toEngineText(m_model->row(2).value).size()),
                                           int64_t(comment.size()), stubSize);
    const QString firstBlock = FirstBlockPath(source, target, mode);
    RunRequest request;
    request.kind = RunRequest::Kind::Split;
    request.source = source;
    request.firstBlock = firstBlock;
    request.mode = int(mode);
    request.blockSize = blockSize;
    request.batch = HasBatchOption(mode) && cbBAT->isChecked();
    request.checksums = cbCRC->isChecked();
    request.recovery = seRecovery->value();
    request.comment = comment;
    request.stubFile = stubPath;
    const QStringList replaced = ExistingSetFiles(firstBlock, mode, figures.blocks, request.batch, request.checksums);
    // Recovery data is told with the kind of set: what it protects against before Go.
    QString kindText = cbMode->currentText();
    if (request.recovery > 0)
        kindText += QLatin1Char('\n')
            + LoadStr(Str::RecoveryRow)
                  .arg(request.recovery)
                  .arg(TTalvoSplit::RecoveryBlocksFor(figures.blocks, blockSize, size, request.recovery));
    if (!m_options.dialogs->confirmSplit(this, QFileInfo(source).fileName(), blockSize, figures.lastBlock,
                                         figures.blocks, kindText, replaced, target)) {
        EndRun(GoAction::Split);
        return;
    }

    btnGo->setText(LoadStr(Str::GoStop));
    m_goAction = GoAction::Stop;
    m_cursor.setBusy(true);
    m_runMode = int(mode);
    SetProgressMaximum(figures.blocks);
    StartProgress(size, figures.blocks);

    const RunResult result = RunEngine(request);
    // Go is no Stop any more while the verdict's box is up.
    btnGo->setText(LoadStr(Str::GoSplit));
    if (!m_closeAfterRun) {
        if (result.verdict == RunResult::Verdict::Aborted) {
            QString text = FormatStr(Str::SplitAborted, source);
            const QString note = SplitCleanupNote(result);
            if (!note.isEmpty())
                text += QLatin1Char('\n') + note;
            NotifyIfAway(LoadStr(Str::SplitAbortedCaption), text);
            m_options.dialogs->showMessage(this, MainDialogs::Icon::Warning, LoadStr(Str::SplitAbortedCaption), text);
        } else if (result.verdict == RunResult::Verdict::Completed) {
            QString text = FormatStr(Str::SplitCompleted, source);
            if (result.recoveryBlocks >= 0)
                text += QLatin1Char('\n') + LoadStr(Str::SplitRecoveryWritten).arg(result.recoveryBlocks);
            if (!result.removedStaleFiles.isEmpty())
                text += QLatin1Char('\n')
                      + LoadStr(Str::SplitRemovedStale)
                            .arg(QString::number(result.removedStaleFiles.size()), namesOf(result.removedStaleFiles));
            NotifyIfAway(LoadStr(Str::SplitCompletedCaption), text);
            const bool openFolder
                = m_options.dialogs->showCompletion(this, LoadStr(Str::SplitCompletedCaption), text);
            if (m_deleteSourceAfterSplit)
                QFile::remove(source);
            if (openFolder)
                m_options.dialogs->openUrl(QUrl::fromLocalFile(QFileInfo(firstBlock).absolutePath()));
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
    RunRequest request;
    request.kind = RunRequest::Kind::Unite;
    request.source = firstBlock;
    request.targetFolder = target;
    // A name the set only guesses is the user's to change (the panel's "File to Create:"); the
    // unite then creates that file in the target folder.
    const bool nameChosen = m_model->nameToCreateEditable();
    const QString chosenName = m_model->nameToCreate();
    try {
        m_model->inspector().ReadInfo(toEnginePath(firstBlock));
        request.expectedName = m_model->inspector().OriginalName;
        const std::string name = nameChosen ? toEnginePath(chosenName)
            : m_model->inspector().OriginalName.empty()
            ? ChangeExt(ExtractFileName(toEnginePath(firstBlock)), m_model->inspector().OriginalExt)
            : m_model->inspector().OriginalName;
        const QString created = fromEnginePath(AddBackslash(toEnginePath(target)) + name);
        if (nameChosen)
            request.fileToCreate = created;
        if (QFileInfo::exists(created) || QFileInfo(created).isSymLink()) {
            if (!m_options.dialogs->confirm(this, LoadStr(Str::AppTitle), FormatStr(Str::ReplaceUnitedFile, created)))
                return;
            request.replace = true;
        }
    } catch (const std::exception&) {
        // The unite itself reports a set it cannot read.
    }
    m_running = true;
    m_model->setFrozen(true);
    btnVerify->setEnabled(false);
    edFileToCreate->setEnabled(false);
    QCoreApplication::processEvents();
    m_operation = kUniting;
    request.deleteBlocks = m_deleteBlocksAfterUnite;

    btnGo->setText(LoadStr(Str::GoStop));
    m_goAction = GoAction::Stop;
    m_cursor.setBusy(true);
    m_runMode = cbMode->currentIndex();
    StartProgress(m_model->inspector().OriginalSize, m_model->blockCount());

    const RunResult result = RunEngine(request);
    btnGo->setText(LoadStr(Str::GoUnite));
    // A set whose checksums do not match has been reported by the engine, naming the damaged
    // block, and is never completed.
    if (!m_closeAfterRun && result.verdict != RunResult::Verdict::Failed) {
        const QString& file = result.unitedFile;
        if (result.verdict == RunResult::Verdict::Completed && result.endUnknown) {
            // Never called completed: the pieces may go on past the last one there.
            NotifyIfAway(LoadStr(Str::UniteEndUnknownCaption), FormatStr(Str::UniteEndUnknown, file));
            m_options.dialogs->showMessage(this, MainDialogs::Icon::Warning, LoadStr(Str::UniteEndUnknownCaption),
                                           FormatStr(Str::UniteEndUnknown, file));
        } else if (result.verdict == RunResult::Verdict::Completed) {
            // A block without a checksum is unchecked: such a set is never called verified.
            QString text = result.uncheckedBlocks > 0
                ? FormatStr(Str::UniteCompleted, file) + QLatin1Char('\n')
                      + LoadStr(Str::UniteUnchecked).arg(result.uncheckedBlocks)
                : result.checksumsMatched ? FormatStr(Str::UniteVerified, file)
                                          : FormatStr(Str::UniteCompleted, file) + QLatin1Char('\n')
                                                + LoadStr(Str::UniteNoChecksumFile);
            if (!result.refusedName.isEmpty())
                text += QLatin1Char('\n') + LoadStr(Str::UniteNameRefused).arg(result.refusedName);
            QStringList rebuilt = result.recoveryReport.mid(0, kReportLinesShown);
            if (result.recoveryReport.size() > kReportLinesShown)
                rebuilt << LoadStr(Str::VerifyMoreLines).arg(result.recoveryReport.size() - kReportLinesShown);
            if (!rebuilt.isEmpty())
                text += QLatin1Char('\n') + rebuilt.join(QLatin1Char('\n'));
            NotifyIfAway(LoadStr(Str::UniteCompletedCaption), text);
            if (m_options.dialogs->showCompletion(this, LoadStr(Str::UniteCompletedCaption), text))
                m_options.dialogs->openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        } else {
            NotifyIfAway(LoadStr(Str::UniteAbortedCaption), FormatStr(Str::UniteAborted, file));
            m_options.dialogs->showMessage(this, MainDialogs::Icon::Warning, LoadStr(Str::UniteAbortedCaption),
                                           FormatStr(Str::UniteAborted, file));
        }
    }
    EndRun(GoAction::Unite);
}

void TMainFormTalvoSplit::TheVerify()
{
    if (m_running || m_panelKind != PanelKind::Unite || m_model->setRefused())
        return;
    const QString set = SourcePath();
    m_running = true;
    m_model->setFrozen(true);
    m_verifying = true;
    QCoreApplication::processEvents();
    // Go stays as it is; Verify becomes the Stop of this run.
    btnGo->setEnabled(false);
    btnVerify->setText(LoadStr(Str::GoStop));
    m_cursor.setBusy(true);
    ProgressBar1->setValue(0);

    StartProgress(m_model->inspector().OriginalSize, m_model->blockCount());
    RunRequest request;
    request.kind = RunRequest::Kind::Verify;
    request.source = set;
    const RunResult result = RunEngine(request);
    // The verdict's box comes after the run: Stop has nothing left to stop.
    btnVerify->setText(LoadStr(Str::GoVerify));
    // A set without checksum files, or one the engine cannot read, has been reported by the
    // engine itself; a stopped verify has nothing to tell.
    if (!m_closeAfterRun && result.verdict == RunResult::Verdict::Completed) {
        if (result.uncheckedBlocks > 0 && result.verifyReport.isEmpty()) {
            m_options.dialogs->showMessage(this, MainDialogs::Icon::Warning, LoadStr(Str::VerifyCaption),
                                           LoadStr(Str::VerifyPartly).arg(set, QString::number(result.uncheckedBlocks)));
        } else if (result.checksumsMatched) {
            m_options.dialogs->showMessage(this, MainDialogs::Icon::Information, LoadStr(Str::VerifyCaption),
                                           FormatStr(Str::VerifyWhole, set));
        } else {
            QStringList lines { FormatStr(Str::VerifyDamaged, set) };
            const QStringList& report = result.verifyReport;
            lines << report.mid(0, kReportLinesShown);
            if (report.size() > kReportLinesShown)
                lines << LoadStr(Str::VerifyMoreLines).arg(report.size() - kReportLinesShown);
            // Whether the recovery data can rebuild what is lost.
            lines << result.recoveryReport;
            m_options.dialogs->showMessage(this, MainDialogs::Icon::Warning, LoadStr(Str::VerifyDamagedCaption),
                                           lines.join(QLatin1Char('\n')));
        }
    }
    EndRun(GoAction::Unite);
}

void TMainFormTalvoSplit::TheStop()
{
    m_runner->stop();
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

RunResult TMainFormTalvoSplit::RunEngine(const RunRequest& toRun)
{
    RunRequest request = toRun;
    const int bufferSize = m_settings->ReadInteger(QStringLiteral("Settings"), QStringLiteral("DefaultBufferSize"),
                                                   kDefaultBufferSize);
    request.bufferSize = bufferSize > 0 ? bufferSize : kDefaultBufferSize;
    request.askForEachDisk = m_settings->ReadBool(QStringLiteral("Settings"), QStringLiteral("AskForEachDisk"), false);
    // The window goes on answering while the engine works: Stop, closing, a dialog over it.
    QEventLoop loop;
    connect(m_runner, &RunController::finished, &loop, &QEventLoop::quit);
    if (m_runner->start(request))
        loop.exec();
    RunResult result = m_runner->result();
    m_cursor.setBusy(false);
    if (result.verdict == RunResult::Verdict::Failed && !result.error.isEmpty()) {
        ProgressBar1->setValue(0);
        m_blockPicture = -1;
        ffpbPB->repaint();
        const QString note = request.kind == RunRequest::Kind::Split ? SplitCleanupNote(result) : QString();
        ShowError(note.isEmpty() ? result.error : result.error + QLatin1Char('\n') + note);
    }
    return result;
}

void TMainFormTalvoSplit::StartProgress(int64_t totalBytes, int64_t blocks)
{
    m_progress.start(totalBytes, blocks);
    m_runClock.start();
    laGoReason->hide();
    laInto->hide();
    laRecoveryRow->hide();
    laProgress->show();
    ShowProgress();
}

void TMainFormTalvoSplit::ShowProgress()
{
    if (laProgress->isHidden())
        return;
    laProgress->setText(m_progress.firstLine() + QLatin1Char('\n') + m_progress.secondLine());
    setWindowTitle(m_progress.title(m_applicationTitle));
}

void TMainFormTalvoSplit::EndRun(GoAction idleAction)
{
    laProgress->hide();
    setWindowTitle(m_applicationTitle);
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
    m_model->setFrozen(false);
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
        ShowModel();
    }
}

void TMainFormTalvoSplit::closeEvent(QCloseEvent* event)
{
    if (!m_running) {
        emit closing();
        QMainWindow::closeEvent(event);
        return;
    }
    // The run's end is awaited further down this thread's stack: the window closes once it is
    // over, which Stop makes it at the engine's next look between buffers.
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

void TMainFormTalvoSplit::NotifyIfAway(const QString& title, const QString& text)
{
    // The user who waits in another window learns of the end there; the box waits here.
    if (!isActiveWindow())
        m_options.dialogs->notify(title, text);
}

void TMainFormTalvoSplit::SetBlockPicture(int64_t block)
{
    m_blockPicture = ::BlockPicture(SplitModeFromNumber(m_runMode), block);
    ffpbPB->update();
}

TTalvoSplit& TMainFormTalvoSplit::Engine()
{
    return m_model->inspector();
}
