// The run controller with real files in a temporary folder: the verdicts, the progress it
// tells, Stop within a block and at a request, and one run at a time. Its dialogs are the
// recording ones, answered on the test's thread while the engine waits on its own.

#include "RecordingDialogs.h"
#include "RunController.h"
#include "SetMaker.h"
#include "SplitPlan.h"

#include "DriveInfo.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The quotient i / 251 shifts the sequence, so it does not simply repeat every 256 bytes: byte 0
// is 0, byte 1 is 131, and byte 256 is 1 rather than 0 again. Data put in the wrong place
// therefore shows up when files are compared.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    // WriteOnly empties an existing file first. The QFile is closed as the function returns, so
    // the bytes are in the file before a caller starts a run on it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::string enginePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Runs request to its end, the test's thread answering the dialogs meanwhile.
RunResult runToEnd(RunController& controller, const RunRequest& request)
{
    // The loop is connected before the run starts, so that even a very short run cannot end
    // unnoticed. While it spins, it also delivers calls queued to the test's thread, such as the
    // Stop of StopAtFirstProgress.
    QEventLoop loop;
    QObject::connect(&controller, &RunController::finished, &loop, &QEventLoop::quit);
    if (!controller.start(request))
        qFatal("the run did not start");
    loop.exec();
    return controller.result();
}

// Holds the engine at its first progress past zero until the test's thread has taken that
// progress and clicked Stop, as a user would; what the engine had written by then is noted.
struct StopAtFirstProgress {
    StopAtFirstProgress(RunController& controller, const QString& watched)
    {
        // The direct connection makes the lambda run on the thread that emits the progress, which
        // is what holds the engine. It keeps a pointer to this object, so the object must live
        // until the run has ended.
        QObject::connect(
            &controller, &RunController::progress, &controller,
            [this, &controller, watched](qint64 position) {
                // Position zero is let through because nothing has been done yet by then. Once
                // stopped is set, later progress passes without waiting, so the engine is held
                // only once.
                if (position <= 0 || stopped)
                    return;
                stopped = true;
                heldAt = position;
                // Read on the engine's thread before it waits, so the file cannot grow between the
                // progress and the measurement.
                writtenWhenStopped = QFileInfo(watched).size();
                QSemaphore handled;
                // The call is queued to the controller's thread, where a click would arrive.
                // Capturing the semaphore by reference is sound because this handler does not
                // return before release() has been called. If progress came on the controller's
                // own thread, acquire() would wait forever.
                QMetaObject::invokeMethod(
                    &controller,
                    [&] {
                        controller.stop();
                        handled.release();
                    },
                    Qt::QueuedConnection);
                handled.acquire();
            },
            Qt::DirectConnection);
    }
    bool stopped = false;
    qint64 heldAt = 0;
    // Stays -1 if no progress past zero ever came, so check stopped before relying on this value.
    qint64 writtenWhenStopped = -1;
};

} // namespace

// Lets a verdict be a column of the test tables. It has to stand at global scope, before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(RunResult::Verdict)

class TestRunController : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and around each row of its table,
    // so every row has fresh folders, dialogs and controller.
    void init();
    void cleanup();

    void verdicts_data();
    void verdicts();
    void progressTellsEveryBlock();
    void stopWithinBlock_data();
    void stopWithinBlock();
    void stopInGigabyteBlock();
    void endAtRequest_data();
    void endAtRequest();
    void eachFileAskedForWithItsDialog();
    void oneRunAtATime();

private:
    QString path(const QString& name) const { return m_files->filePath(name); }
    QString makeSource(const QString& name, qint64 size)
    {
        const QString file = path(name);
        if (!writeAll(file, pattern(size)))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }
    // Split output goes to "out", while ready-made sets are kept in "set", so written() lists only
    // what a run produced.
    RunRequest splitRequest(const QString& source, SplitMode mode, qint64 blockSize) const
    {
        RunRequest request;
        request.kind = RunRequest::Kind::Split;
        request.source = source;
        request.firstBlock = FirstBlockPath(source, path(QStringLiteral("out")), mode);
        request.mode = int(mode);
        request.blockSize = blockSize;
        return request;
    }
    RunRequest uniteRequest(const QString& first) const
    {
        RunRequest request;
        request.kind = RunRequest::Kind::Unite;
        request.source = first;
        request.targetFolder = path(QStringLiteral("out"));
        return request;
    }
    // QDir sorts by name unless told otherwise, so the result can be compared with a list in that
    // order. Folders are left out, and hidden files are included so that leftovers cannot go
    // unseen.
    QStringList written() const { return QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden); }

    // Members are destroyed in reverse order: the controller goes before the dialogs it was built
    // on, and the temporary folder goes last.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<RunController> m_controller;
};

void TestRunController::init()
{
    // Assigning a new folder also deletes the one of the previous row, with everything in it.
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    m_dialogs = std::make_unique<RecordingDialogs>();
    m_controller = std::make_unique<RunController>(*m_dialogs);
    // Every path reports 2^40 bytes free, so the room on the real disk does not decide a verdict.
    SetFreeSpaceOverride([](const QString&) { return int64_t(1) << 40; });
}

void TestRunController::cleanup()
{
    // The controller must be gone before the next init replaces the dialogs it was built on.
    m_controller.reset();
    SetFreeSpaceOverride(nullptr);
}

void TestRunController::verdicts_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<RunResult::Verdict>("verdict");
    // A failed row reports its failure in one way only: either a box shown during the run or an
    // error in the result, not both. Aborted rows have neither, since the user chose the end.
    QTest::addColumn<bool>("error");          // the result carries an error to show
    QTest::addColumn<QStringList>("captions");   // the boxes the run itself showed
    using V = RunResult::Verdict;
    QTest::newRow("split, whole") << "split" << V::Completed << false << QStringList();
    QTest::newRow("split, block abandoned") << "split abandoned" << V::Aborted << false << QStringList();
    QTest::newRow("split, source gone") << "split source gone" << V::Failed << false << QStringList { "" };
    QTest::newRow("split, folder in a block's place") << "split folder in the way" << V::Failed << true
                                                       << QStringList();
    QTest::newRow("unite, whole") << "unite" << V::Completed << false << QStringList();
    QTest::newRow("unite, block missing and abandoned") << "unite missing" << V::Aborted << false << QStringList();
    QTest::newRow("unite, block cut short") << "unite short" << V::Failed << false << QStringList { "Error" };
    QTest::newRow("verify, whole") << "verify" << V::Completed << false << QStringList();
    // Damage does not make a verification fail: the run is completed, and the mismatch is told by
    // checksumsMatched and verifyReport.
    QTest::newRow("verify, damaged block") << "verify damaged" << V::Completed << false << QStringList();
}

void TestRunController::verdicts()
{
    QFETCH(QString, situation);
    QFETCH(RunResult::Verdict, verdict);
    QFETCH(bool, error);
    QFETCH(QStringList, captions);
    // 30000 bytes in blocks of 10240 make three blocks, the last holding 9520. In the Default mode
    // photo.tvo is block 1, photo.001 block 2 and photo.002 block 3.
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    // The set is made for every row, and before any row removes the source it is made from.
    const QString first = QString::fromStdString(
        MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240, {}, {}, true));
    RunRequest request = splitRequest(source, SplitMode::Default, 10240);
    if (situation == QLatin1String("split abandoned")) {
        request.askForEachDisk = true;
        // Accepts block 1 at the path proposed and declines block 2, so the run is abandoned with
        // one block already done.
        m_dialogs->onBlock = [](int diskId, const QString& path, bool&, QString& newPath) {
            newPath = path;
            return diskId != 2;
        };
    } else if (situation == QLatin1String("split source gone")) {
        QVERIFY(QFile::remove(source));
    } else if (situation == QLatin1String("split folder in the way")) {
        // The folder takes the name of the second block. The folder inside keeps it from being
        // empty, so it cannot be removed as an empty one either.
        QVERIFY(QDir().mkpath(path(QStringLiteral("out/photo.001/inside"))));
    } else if (situation.startsWith(QLatin1String("unite"))) {
        request = uniteRequest(first);
        if (situation == QLatin1String("unite missing")) {
            QVERIFY(QFile::remove(path(QStringLiteral("set/photo.001"))));
            m_dialogs->onBlock = [](int, const QString&, bool&, QString&) { return false; };
        } else if (situation == QLatin1String("unite short")) {
            // 5000 bytes are less than the 10240 of a full block, so the file is found but ends
            // too early.
            QVERIFY(QFile::resize(path(QStringLiteral("set/photo.001")), 5000));
        }
    } else if (situation.startsWith(QLatin1String("verify"))) {
        request.kind = RunRequest::Kind::Verify;
        request.source = first;
        if (situation == QLatin1String("verify damaged")) {
            // ReadWrite keeps the existing content, where WriteOnly would empty the file. One byte
            // changes and the length stays, so only a check of the content can find the damage.
            QFile block(path(QStringLiteral("set/photo.002")));
            QVERIFY(block.open(QIODevice::ReadWrite));
            QVERIFY(block.seek(100));
            QVERIFY(block.write("x", 1) == 1);
        }
    }
    const RunResult result = runToEnd(*m_controller, request);

    QCOMPARE(result.verdict, verdict);
    QCOMPARE(!result.error.isEmpty(), error);
    QCOMPARE(m_dialogs->captions(), captions);
    if (situation == QLatin1String("split folder in the way"))
        QVERIFY2(result.error.contains(QStringLiteral("photo.001")), qPrintable(result.error));
    if (situation == QLatin1String("split"))
        QCOMPARE(written(), (QStringList { "photo.001", "photo.002", "photo.tvo" }));
    if (situation == QLatin1String("unite")) {
        QCOMPARE(result.unitedFile, path(QStringLiteral("out/photo.jpg")));
        QVERIFY(result.checksumsMatched);
        QCOMPARE(readAll(result.unitedFile), readAll(source));
    }
    // Neither an abandoned nor a failed unite may leave a partial file behind.
    if (situation == QLatin1String("unite missing") || situation == QLatin1String("unite short"))
        QCOMPARE(written(), QStringList());
    if (situation.startsWith(QLatin1String("verify"))) {
        const bool damaged = situation == QLatin1String("verify damaged");
        QCOMPARE(result.checksumsMatched, !damaged);
        // A failed comparison returns from the test at once, so first() below is reached only with
        // a report that has a line.
        QCOMPARE(result.verifyReport.isEmpty(), !damaged);
        if (damaged)
            QVERIFY2(result.verifyReport.first().contains(QStringLiteral("photo.002")),
                     qPrintable(result.verifyReport.first()));
    }
}

void TestRunController::progressTellsEveryBlock()
{
    const QString source = makeSource(QStringLiteral("song.wav"), 5 * 10240 - 100);
    RunRequest request = splitRequest(source, SplitMode::WinSplit, 10240);
    // The 51100 bytes make four full blocks and one of 10140. A buffer of 1024 takes ten rounds
    // for a full block, which gives progress something to tell within it.
    request.bufferSize = 1024;
    QList<qint64> positions;
    QList<qint64> blocks;
    connect(m_controller.get(), &RunController::progress, this, [&](qint64 position) { positions << position; });
    connect(m_controller.get(), &RunController::blockStarted, this, [&](qint64 block) { blocks << block; });
    QCOMPARE(runToEnd(*m_controller, request).verdict, RunResult::Verdict::Completed);

    QCOMPARE(blocks, (QList<qint64> { 1, 2, 3, 4, 5 }));
    QVERIFY(!positions.isEmpty());
    // Five blocks end at 500, so a block counts for a hundred steps, the shorter last one
    // included.
    QCOMPARE(positions.last(), 500);
    // Each position once, always forward, and within a block more than its end.
    for (qsizetype i = 1; i < positions.size(); ++i)
        QVERIFY2(positions[i] > positions[i - 1], qPrintable(QStringLiteral("%1 after %2").arg(positions[i]).arg(positions[i - 1])));
    QVERIFY(positions.size() > 5 * 2);
}

void TestRunController::stopWithinBlock_data()
{
    QTest::addColumn<bool>("unite");
    QTest::newRow("split") << false;
    QTest::newRow("unite") << true;
}

void TestRunController::stopWithinBlock()
{
    QFETCH(bool, unite);
    const QString source = makeSource(QStringLiteral("data.bin"), 300000);
    const QString first = QString::fromStdString(
        MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 204800));
    // 300000 bytes make a block of 204800 and one of 95200. A buffer of 4096 is a fiftieth of the
    // first block, or two of its hundred steps, so one buffer too many would raise the position
    // visibly.
    RunRequest request = unite ? uniteRequest(first) : splitRequest(source, SplitMode::Default, 204800);
    request.bufferSize = 4096;
    StopAtFirstProgress stop(*m_controller, path(QStringLiteral("out/data.tvo")));
    // Follows every progress, also any that comes after Stop, for the comparison with heldAt.
    qint64 highest = 0;
    connect(m_controller.get(), &RunController::progress, this,
            [&](qint64 position) { highest = std::max(highest, position); });
    const RunResult result = runToEnd(*m_controller, request);

    QVERIFY(stop.stopped);
    QCOMPARE(result.verdict, RunResult::Verdict::Aborted);
    // Not one buffer more after Stop.
    QCOMPARE(highest, stop.heldAt);
    // A stopped split takes back the block it had begun.
    QCOMPARE(written(), QStringList());
}

void TestRunController::stopInGigabyteBlock()
{
    // One block of a gibibyte in memory-backed files: Stop must not wait for the block's end.
    constexpr qint64 kBlock = qint64(1) << 30;
    // The source takes no memory, but the block written from it does, so room is needed for the
    // whole block and 64 MiB to spare.
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    if (!shm.isValid() || shm.bytesAvailable() < kBlock + (qint64(64) << 20))
        QSKIP("/dev/shm lacks room for a gibibyte block");
    QTemporaryDir folder(QStringLiteral("/dev/shm/tst_runcontroller-XXXXXX"));
    QVERIFY(folder.isValid());
    // A file with holes reads as zeros and takes no memory.
    const QString source = folder.filePath(QStringLiteral("big.img"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The one byte past the block calls for a second block, so the run would have gone on to
        // big.002 without the Stop.
        QVERIFY(file.resize(kBlock + 1));
    }
    RunRequest request;
    request.kind = RunRequest::Kind::Split;
    request.source = source;
    request.firstBlock = FirstBlockPath(source, folder.path(), SplitMode::WinSplit);
    request.mode = int(SplitMode::WinSplit);
    request.blockSize = kBlock;
    request.bufferSize = kDefaultBufferSize;
    StopAtFirstProgress stop(*m_controller, request.firstBlock);
    const RunResult result = runToEnd(*m_controller, request);

    QVERIFY(stop.stopped);
    QCOMPARE(result.verdict, RunResult::Verdict::Aborted);
    // Less than a full block shows that the engine was caught in the middle of it. The check of
    // stopped above rules out the initial -1, which would pass here too.
    QVERIFY(stop.writtenWhenStopped < kBlock);
    QVERIFY(!QFileInfo::exists(request.firstBlock));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("big.002"))));
}

void TestRunController::endAtRequest_data()
{
    QTest::addColumn<bool>("unite");
    QTest::addColumn<bool>("stopWhileAsked");   // else the user abandons the request
    QTest::newRow("split, abandoned") << false << false;
    QTest::newRow("split, Stop while asked") << false << true;
    QTest::newRow("unite, abandoned") << true << false;
    QTest::newRow("unite, Stop while asked") << true << true;
}

void TestRunController::endAtRequest()
{
    QFETCH(bool, unite);
    QFETCH(bool, stopWhileAsked);
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    const QString first = QString::fromStdString(
        MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240));
    RunRequest request = unite ? uniteRequest(first) : splitRequest(source, SplitMode::Default, 10240);
    request.askForEachDisk = true;
    // With its second block moved out of the set, the unite has to ask for it. The dialog can then
    // offer the place where it now lies.
    if (unite)
        QVERIFY(QFile::rename(path(QStringLiteral("set/photo.001")), path(QStringLiteral("photo.001"))));
    // Block 1 is accepted. At block 2 the answer is a refusal, or else Stop followed by an
    // acceptance, so in that case only the Stop can be what ends the run.
    m_dialogs->onBlock = [&](int diskId, const QString& asked, bool&, QString& newPath) {
        newPath = unite ? path(QStringLiteral("photo.001")) : asked;
        if (diskId < 2)
            return true;
        if (stopWhileAsked)
            m_controller->stop();
        return stopWhileAsked;
    };
    const RunResult result = runToEnd(*m_controller, request);

    QCOMPARE(result.verdict, RunResult::Verdict::Aborted);
    // The split asks for each block from the first, while the unite asks only for the one it
    // cannot find.
    QCOMPARE(m_dialogs->askedBlocks, unite ? QList<int> { 2 } : (QList<int> { 1, 2 }));
    // The split's first block is no set without the rest: it is taken back.
    QCOMPARE(written(), QStringList());
}

void TestRunController::eachFileAskedForWithItsDialog()
{
    // Every file of a WinSplit set with all it can carry, each disk asked for: the blocks one
    // by one, the information and batch files each in its own dialog, and the recovery and
    // checksum files, which come together after the set, in one.
    const QString source = makeSource(QStringLiteral("song.wav"), 25000);
    // 25000 bytes in blocks of 10240 give three blocks, the last of 4520.
    RunRequest request = splitRequest(source, SplitMode::WinSplit, 10240);
    request.askForEachDisk = true;
    request.batch = true;
    request.checksums = true;
    request.recovery = 50;
    QCOMPARE(runToEnd(*m_controller, request).verdict, RunResult::Verdict::Completed);

    QCOMPARE(m_dialogs->asked, (QStringList { "block 1", "block 2", "block 3", "information file", "checksum files",
                                              "batch file" }));
    QCOMPARE(m_dialogs->captions(), QStringList());
    // Only the presence of these names is checked, so a further file in the folder would not fail
    // the test.
    const QStringList files = written();
    for (const char* name : { "song.001", "song.003", "song.wsp", "song.par2", "song.crc", "song.sfv", "song.bat" })
        QVERIFY2(files.contains(QLatin1String(name)), name);
}

void TestRunController::oneRunAtATime()
{
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    RunRequest request = splitRequest(source, SplitMode::Default, 10240);
    request.askForEachDisk = true;
    // Stays -1 if the second start was never tried. Otherwise it holds the answer of start(): 0
    // for refused, 1 for started.
    int startedMeanwhile = -1;
    // The second start comes while the first run waits for the answer about block 2, so it is
    // certain to fall within that run.
    m_dialogs->onBlock = [&](int diskId, const QString& asked, bool&, QString& newPath) {
        if (diskId == 2)
            startedMeanwhile = m_controller->start(splitRequest(source, SplitMode::WinSplit, 1024));
        newPath = asked;
        return true;
    };
    QCOMPARE(runToEnd(*m_controller, request).verdict, RunResult::Verdict::Completed);

    QCOMPARE(startedMeanwhile, 0);
    // The refused request leaves no trace: the first run still asks for its three blocks and
    // writes its own files, with its own mode and block size.
    QCOMPARE(m_dialogs->askedBlocks, (QList<int> { 1, 2, 3 }));
    QCOMPARE(written(), (QStringList { "photo.001", "photo.002", "photo.tvo" }));
    // The next run is a new one, with nothing of the last.
    QCOMPARE(runToEnd(*m_controller, splitRequest(source, SplitMode::WinSplit, 20480)).verdict,
             RunResult::Verdict::Completed);
}

// Creates the application object that the event loops need, then runs the private slots as tests.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestRunController)
#include "tst_runcontroller.moc"
