/*
 * Carries one split, unite or verify from a request to a verdict. start() resets the run's state
 * and launches work() on a worker thread, which copies the request into the engine and installs
 * the callbacks. These run on the worker; the ones that need the user go through onWindowThread(),
 * which blocks the worker until the window's thread has answered or the controller is going. When
 * the thread has ended, onFinished() turns the engine's fields and the flags m_refused and
 * m_abandoned into m_result, frees the engine and emits finished().
 */
#include "RunController.h"

#include "EngineText.h"
#include "MainDialogs.h"
#include "SplitPlan.h"

#include "ChecksumFiles.h"
#include "DriveInfo.h"
#include "Engine.h"
#include "MessageTable.h"
#include "SplitHlp.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// The operation code that goes with the disk requests to MainDialogs. A verify has none, because
// work() installs no disk handler for it.
constexpr int kSplitting = 1;
constexpr int kUniting = 2;

MainDialogs::Icon boxIcon(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Error: return MainDialogs::Icon::Critical;
    case TMessageIcon::Warning: return MainDialogs::Icon::Warning;
    case TMessageIcon::Information: return MainDialogs::Icon::Information;
    case TMessageIcon::None: break;
    }
    return MainDialogs::Icon::None;
}

} // namespace

RunController::RunController(MainDialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
{
}

// Stopping alone could deadlock: the worker may be waiting in onWindowThread() for a task that
// only this thread, now busy here, can run. So m_cancelled is set under the mutex, which keeps a
// worker between its check and its sleep from missing the wake-up, and the worker is woken before
// wait().
RunController::~RunController()
{
    if (!m_thread)
        return;
    stop();
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_answered.notify_all();
    // The worker uses the engine and other members of this object, so it has to end before any of
    // them is destroyed.
    m_thread->wait();
    delete m_thread;
}

// m_thread marks a run as on until onFinished() clears it, so a call in between returns before it
// touches state the worker is using. The fields are reset before the thread starts, since the
// worker then uses most of them without a lock.
bool RunController::start(const RunRequest& request)
{
    if (m_thread)
        return false;
    m_request = request;
    m_result = RunResult();
    m_stop = false;
    m_progressOffset = 0;
    // Lies below the first position of a run, so that a first report of 0 is passed on too.
    m_lastPosition = -1;
    m_abandoned = false;
    m_refused = false;
    m_dontAsk = false;
    m_checksumsAnswered = false;
    m_checksumFolder.clear();
    m_engine = std::make_unique<TTalvoSplit>();
    m_thread = QThread::create([this] { work(); });
    // The signal comes from the worker; the queued connection brings onFinished() to this object's
    // thread. It is made before the thread starts, so that even a run that fails at once is
    // noticed.
    connect(m_thread, &QThread::finished, this, &RunController::onFinished, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

// Sets a flag and nothing more. reportProgress() and the disk handler, both on the worker, pass it
// on to the engine's own Stop, so the window's thread does not write to an engine at work.
void RunController::stop()
{
    m_stop = true;
}

// Must be called on the worker: the window's thread would wait here for a task queued to itself.
// The tasks capture their caller's locals by reference, which works because the caller's frame
// stays in place while the worker waits.
void RunController::onWindowThread(const std::function<void()>& task)
{
    // The flag outlives this call: a task still queued when the run is cancelled finds it.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        this,
        [this, task, done] {
            {
                // After a cancellation the worker may have returned and the locals the task refers
                // to may be gone, so the task must not run. The lock is released before task(), as
                // a dialog can stay open for long and the worker needs the mutex to wait.
                const std::lock_guard lock(m_mutex);
                if (m_cancelled)
                    return;
            }
            task();
            const std::lock_guard lock(m_mutex);
            *done = true;
            m_answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [&] { return *done || m_cancelled; });
}

void RunController::work()
{
    TTalvoSplit& engine = *m_engine;
    const RunRequest& request = m_request;
    engine.BufferSize = request.bufferSize > 0 ? request.bufferSize : kDefaultBufferSize;
    engine.MessageSink = [this](const TEngineMessage& message) {
        // Makes onFinished() report Failed even though no exception was thrown; error may then
        // stay empty, as the user has seen the message.
        m_refused = true;
        onWindowThread([&] {
            m_dialogs.showMessage(nullptr, boxIcon(message.Icon), fromEngineText(MessageCaption(message)),
                                  fromEngineText(MessageText(message)));
        });
    };
    engine.OnProgress = [this](TTalvoSplit& sender, uint16_t percentDone) { reportProgress(sender, percentDone); };
    // Without a disk handler m_progressOffset stays 0 for a verify, which is why reportProgress()
    // counts by VerifiedBlocks there.
    if (request.kind != RunRequest::Kind::Verify) {
        engine.OnNeedDisk = [this](TTalvoSplit& sender, int32_t diskId, int32_t numOfDisks, std::string& path,
                                   bool& goOn) {
            onWindowThread([&] { needDisk(sender, diskId, numOfDisks, path, goOn); });
            // A Stop given while the user answered ends the run before the block.
            if (m_stop)
                sender.Stop = true;
        };
    }
    try {
        switch (request.kind) {
        case RunRequest::Kind::Split: {
            const SplitMode mode = SplitMode(request.mode);
            engine.FileName = toEnginePath(request.source);
            engine.SplitFileName = toEnginePath(request.firstBlock);
            engine.Size = request.blockSize;
            engine.DOSCompatible = mode == SplitMode::DOS;
            engine.WinSplit = mode == SplitMode::WinSplit;
            engine.NativeSet = true;
            engine.Version10 = mode == SplitMode::Version10;
            engine.MakeBAT = HasBatchOption(mode) && request.batch;
            if (CarriesComment(mode))
                engine.Comment = request.comment;
            engine.MakeSUB = IsSelfUniting(mode);
            if (engine.MakeSUB) {
                engine.StubFileName = toEnginePath(request.stubFile);
                engine.StubSize = QFileInfo(request.stubFile).size();
            }
            engine.WriteChecksums = request.checksums;
            engine.RecoveryPercent = request.recovery;
            // The confirmation named every existing file the split replaces, those that are no
            // older set's apart.
            engine.ReplaceOthers = true;
            // A medium that may be taken out after a next-disk request gets each block on the
            // disk before that request; elsewhere one flush of the whole set before "completed"
            // costs far less (one journal commit instead of one a block).
            {
                const DriveType drive = DriveTypeOf(QFileInfo(request.firstBlock).absolutePath());
                const bool mediumMayChange = request.askForEachDisk || drive == DriveType::Removable
                    || drive == DriveType::Unknown;
                engine.FlushBlocks = mediumMayChange ? TTalvoSplit::TFlushBlocks::EachBlock
                                                     : TTalvoSplit::TFlushBlocks::AtEnd;
            }
            engine.Split();
            break;
        }
        case RunRequest::Kind::Unite:
            engine.SplitFileName = toEnginePath(request.source);
            // Without a target folder the engine creates FileName as it is.
            if (request.fileToCreate.isEmpty())
                engine.TargetFolder = toEnginePath(request.targetFolder);
            else
                engine.FileName = toEnginePath(request.fileToCreate);
            engine.ReplaceExisting = request.replace;
            engine.ExpectedName = request.expectedName;
            engine.DelAfterUnite = request.deleteBlocks;
            engine.Unite();
            break;
        case RunRequest::Kind::Verify:
            engine.SplitFileName = toEnginePath(request.source);
            engine.Verify();
            break;
        }
    } catch (const std::exception& failure) {
        m_result.error = fromEngineError(failure);
    }
}

// An error or a shown message outranks the rest: a run that was also stopped still counts as
// Failed. Otherwise a split is Aborted by an abandoned request or a stop, and a verify by a stop
// alone.
void RunController::onFinished()
{
    TTalvoSplit& engine = *m_engine;
    RunResult& result = m_result;
    using Verdict = RunResult::Verdict;
    if (!result.error.isEmpty() || m_refused) {
        result.verdict = Verdict::Failed;
    } else {
        switch (m_request.kind) {
        case RunRequest::Kind::Split:
            result.verdict = m_abandoned || engine.Stop ? Verdict::Aborted : Verdict::Completed;
            break;
        case RunRequest::Kind::Unite:
            // Only the engine knows whether the whole original is in place.
            result.verdict = engine.Completed ? Verdict::Completed : Verdict::Aborted;
            break;
        case RunRequest::Kind::Verify:
            result.verdict = engine.Stop ? Verdict::Aborted : Verdict::Completed;
            break;
        }
    }
    result.unitedFile = fromEnginePath(engine.FileName);
    result.checksumsMatched = engine.ChecksumVerdict == TTalvoSplit::TChecksumVerdict::Verified;
    // At least 1, so that a partly checked set is told apart from one with nothing unchecked: a
    // count of 0 becomes 1, a count of 3 stays 3.
    if (engine.ChecksumVerdict == TTalvoSplit::TChecksumVerdict::PartlyChecked)
        result.uncheckedBlocks = std::max<qint64>(engine.UncheckedBlocks, 1);
    result.endUnknown = m_request.kind == RunRequest::Kind::Unite && engine.EndUnknown;
    result.refusedName = fromEngineText(WithControlsEscaped(engine.RefusedName));
    for (const std::string& file : engine.RemovedFiles)
        result.removedFiles << fromEnginePath(file);
    for (const std::string& file : engine.LeftFiles)
        result.leftFiles << fromEnginePath(file);
    for (const std::string& file : engine.RemovedStaleFiles)
        result.removedStaleFiles << fromEnginePath(file);
    for (const std::string& line : engine.VerifyReport)
        result.verifyReport << fromEngineText(line);
    for (const std::string& line : engine.RecoveryReport)
        result.recoveryReport << fromEngineText(line);
    result.recoveryBlocks = engine.RecoveryBlocksMayBeLost;
    // m_thread is cleared before finished() is emitted, so a slot may call start() at once. The
    // engine can go, since m_result holds copies of what was needed.
    m_thread->deleteLater();
    m_thread = nullptr;
    m_engine.reset();
    emit finished();
}

// In the third block at 40 percent, a split or unite has an offset of 200 and tells 240; a verify
// with two blocks done tells 2 * 100 + 40, the same. The stop check stands outside the test for a
// change, so a stop gets through even while the percentage stands still.
void RunController::reportProgress(TTalvoSplit& engine, uint16_t percentDone)
{
    // A verify tells the share read of its current block, after the blocks it has done.
    const int64_t position
        = (m_request.kind == RunRequest::Kind::Verify ? engine.VerifiedBlocks * 100 : m_progressOffset) + percentDone;
    // Only a change is worth a trip to the window: small buffers tell the same percentage often.
    if (position != m_lastPosition) {
        m_lastPosition = position;
        emit bytesDone(engine.ProgressBytes);
        emit progress(position);
    }
    if (m_stop)
        engine.Stop = true;
}

int64_t RunController::freeSpace(const QString& folder) const
{
    // Unknown free space counts as none: with asking off, each block is then asked for.
    return std::max<int64_t>(FreeSpaceOf(folder), 0);
}

// Runs on the window's thread while the worker waits, so it may use the run's state without a
// lock. The answer goes back through goOn and enginePath.
void RunController::needDisk(TTalvoSplit& engine, int32_t diskId, int32_t numOfDisks, std::string& enginePath,
                             bool& goOn)
{
    const int32_t n = diskId;
    const int32_t m = numOfDisks;
    const TDiskRequest request = engine.NeedDiskRequest;
    const bool splitting = m_request.kind == RunRequest::Kind::Split;
    const int operation = splitting ? kSplitting : kUniting;
    bool ask = m_request.askForEachDisk;
    // A request for block 2 or later means the block before it is through: at block 3 the offset
    // reaches 200. m_dontAsk silences askForEachDisk alone; a missing block or too little space
    // still brings up the request.
    if (n > 1 && request == TDiskRequest::Block) {
        m_progressOffset += 100;
        if (ask && m_dontAsk)
            ask = false;
    }
    // The volume that will hold the file: the target folder, or where an earlier answer moved it.
    const QString folder = fromEnginePath(ExtractFilePath(enginePath));
    switch (request) {
    case TDiskRequest::Block:
        if (!splitting) {
            if (!QFileInfo(fromEnginePath(enginePath)).isFile()) {
                goOn = askForBlock(operation, n, m, enginePath);
                m_abandoned = !goOn;
            }
        } else {
            // With asking off, a block size of 1,000,000 and 400,000 bytes free still asks, while
            // 2,000,000 free lets the block be written unasked. The full block size is compared
            // for the last block too.
            goOn = !(ask || m_request.blockSize > freeSpace(folder)) || askForBlock(operation, n, m, enginePath);
            m_abandoned = !goOn;
        }
        emit blockStarted(n);
        break;
    case TDiskRequest::ChecksumFile:
    case TDiskRequest::RecoveryFile:
        // The checksum and recovery files come after a whole set: skipping them aborts
        // nothing. They are asked for once, and the others go where the first went.
        goOn = true;
        // One answer serves the later files: a chosen folder takes them as well, an empty one
        // skips them. While no request has been needed, each file is weighed against the free
        // space afresh.
        if (m_checksumsAnswered) {
            goOn = !m_checksumFolder.isEmpty();
        } else if (ask || int64_t(m) > freeSpace(folder)) {
            QString newFolder;
            m_checksumsAnswered = true;
            if (m_dialogs.needDiskForChecksumFiles(nullptr, operation, folder, newFolder))
                m_checksumFolder = newFolder;
            goOn = !m_checksumFolder.isEmpty();
        }
        if (goOn && !m_checksumFolder.isEmpty())
            enginePath = AddBackslash(toEnginePath(m_checksumFolder)) + ExtractFileName(enginePath);
        break;
    case TDiskRequest::InformationFile:
    case TDiskRequest::BatchFile:
        goOn = true;
        // For these files numOfDisks is compared with the free space, so it serves as a byte count
        // here, not as a number of disks.
        if (ask || int64_t(m) > freeSpace(folder)) {
            QString newFolder;
            goOn = request == TDiskRequest::InformationFile
                ? m_dialogs.needDiskForInfoFile(nullptr, operation, folder, newFolder)
                : m_dialogs.needDiskForBatchFile(nullptr, operation, folder, newFolder);
            if (goOn)
                enginePath = AddBackslash(toEnginePath(newFolder)) + ExtractFileName(enginePath);
        }
        // Unlike a skipped checksum file, a refusal here marks the run as abandoned, and a split
        // then ends as Aborted.
        m_abandoned = !goOn;
        break;
    }
}

// enginePath changes only when the user goes on. m_dontAsk is handed over with the question, and
// needDisk() reads it at the next block.
bool RunController::askForBlock(int operation, int32_t n, int32_t m, std::string& enginePath)
{
    QString newPath;
    if (!m_dialogs.needDiskForBlock(nullptr, operation, quint16(n), quint16(m), fromEnginePath(enginePath), m_dontAsk,
                                    newPath))
        return false;
    enginePath = toEnginePath(newPath);
    return true;
}
