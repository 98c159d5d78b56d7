// RunController: runs a split, unite or verify with an engine of its own on a worker thread.
//
// The window's thread stays free while blocks are copied: progress reaches it by queued
// signals, and what the engine asks (the next disk, its own messages) is asked on the window's
// thread through MainDialogs, over the window the dialogs serve, while the engine waits for
// the answer. Stop takes effect at the
// engine's next look between two buffers. One run at a time; each run gets a fresh engine, so
// nothing of one run (a stub size, a stop) carries over to the next or to inspection.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class MainDialogs;
class QThread;
class TTalvoSplit;

// Everything a run is told before it starts.
struct RunRequest {
    enum class Kind { Split, Unite, Verify };
    Kind kind = Kind::Split;
    QString source;          // split: the file to split; unite and verify: the first block
    QString firstBlock;      // split: the first block to write
    QString targetFolder;    // unite: where the united file is created, under the set's own name
    QString fileToCreate;    // unite: the file to create under a name the user chose (then
                             // targetFolder is not used)
    int mode = 0;            // split: one of SplitMode's values
    qint64 blockSize = 0;    // split
    int bufferSize = 0;
    bool batch = false;      // split: write the batch file (DOS and WinSplit sets)
    bool checksums = false;  // split: write the checksum files
    int recovery = 0;        // split: recovery data of this percentage of the set (0: none)
    std::string comment;     // split: the comment as the header stores it (UTF-8)
    QString stubFile;        // split: the stub program of a self-uniting set
    bool replace = false;    // unite: the user agreed to replace the file the set names
    std::string expectedName;   // unite: the name the user was asked about (see TTalvoSplit)
    bool deleteBlocks = false;  // unite: delete the blocks after a whole unite
    bool askForEachDisk = false;
};

// How a run ended.
struct RunResult {
    enum class Verdict {
        Completed,   // split: the whole set; unite: the whole original; verify: a verdict
        Aborted,     // Stop, or the user abandoned a request
        Failed,      // error tells why; empty when the engine has told the user itself
    };
    Verdict verdict = Verdict::Failed;
    QString error;
    QString unitedFile;          // unite: the file the engine created or meant to create
    bool checksumsMatched = false;   // unite and verify: the checksum files confirm the result
    // Unite and verify: every checksum there is matched, but these blocks had none (the set
    // is then not called verified).
    qint64 uncheckedBlocks = 0;
    // Unite of pieces whose end nothing records, the last as large as the others.
    bool endUnknown = false;
    // Unite: a name the set's batch file gave that was not taken (a path, a hidden file).
    QString refusedName;
    // Split that stopped or failed: the files it had written and removed again, and those on
    // disks it could no longer reach.
    QStringList removedFiles;
    QStringList leftFiles;
    // Split: the files of an older, longer set of the same name that it removed.
    QStringList removedStaleFiles;
    QStringList verifyReport;    // verify: one line per damaged or missing block
    QStringList recoveryReport;  // unite and verify: what the recovery data rebuilt or can rebuild
    qint64 recoveryBlocks = -1;  // split: whole blocks the recovery data written may rebuild
};

class RunController : public QObject {
    Q_OBJECT
public:
    explicit RunController(MainDialogs& dialogs, QObject* parent = nullptr);
    // A run still on is stopped, and any request waiting for an answer is abandoned.
    ~RunController() override;

    // Starts a run; false (and nothing happens) while one is on.
    bool start(const RunRequest& request);
    // Asks the running engine to stop; it does at its next look between buffers, or right after
    // the request being answered. Safe from any thread.
    void stop();
    bool running() const { return m_thread != nullptr; }
    bool stopRequested() const { return m_stop; }
    // Valid once finished() has been emitted.
    const RunResult& result() const { return m_result; }

signals:
    // 100 per block done (for a verify, per block read) plus the share of the current block.
    void progress(qint64 position);
    // Bytes of the original through so far; sent with each progress.
    void bytesDone(qint64 bytes);
    // The block the engine turns to: 1 is the first block.
    void blockStarted(qint64 block);
    void finished();

private:
    void work();                      // the worker thread's body
    void onFinished();
    // Runs task on the window's thread and waits for it; returns at once after cancellation.
    void onWindowThread(const std::function<void()>& task);
    void needDisk(TTalvoSplit& engine, int32_t diskId, int32_t numOfDisks, std::string& path, bool& goOn);
    // Asks for block n of m; true to go on, with enginePath where the user put the block.
    bool askForBlock(int operation, int32_t n, int32_t m, std::string& enginePath);
    void reportProgress(TTalvoSplit& engine, uint16_t percentDone);
    int64_t freeSpace(const QString& folder) const;

    MainDialogs& m_dialogs;
    QThread* m_thread = nullptr;
    RunRequest m_request;
    RunResult m_result;
    std::atomic<bool> m_stop { false };

    // Between the worker and the window's thread while a task is handed over.
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_cancelled = false;         // set for good when the controller goes

    // The run's own state, touched by the worker and by tasks it waits for.
    std::unique_ptr<TTalvoSplit> m_engine;
    int64_t m_progressOffset = 0;
    int64_t m_lastPosition = -1;
    bool m_abandoned = false;         // the user abandoned a request
    bool m_refused = false;           // the engine showed a message and gave up
    bool m_dontAsk = false;
    bool m_checksumsAnswered = false;
    QString m_checksumFolder;         // empty after the answer: the user skipped them
};
