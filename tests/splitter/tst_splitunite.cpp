// Split, unite and stop through the main window's Go button, with real files in a temporary
// folder and the window's dialogs answered through its dialog interface; and the confirmation
// and next-disk dialogs themselves, driven offscreen.

#include "RecordingDialogs.h"
#include "ChecksumFiles.h"
#include "Checksum.h"
#include "DriveInfo.h"
#include "Engine.h"
#include "MessageTable.h"
#include "Info.h"
#include "Main.h"
#include "NeedDisk.h"
#include "RunController.h"
#include "SetMaker.h"
#include "SettingsKey.h"
#include "ShellTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Fills a test file with bytes that differ from block to block. 131 is odd, so i * 131 alone would
// repeat every 256 bytes, and blocks of 10,240 bytes (40 * 256) would be identical; i / 251 shifts
// the sequence as it goes. Byte 0 is 0, while byte 10,240 is 0 + 40 = 40, so swapped or repeated
// blocks show up when a united file is compared with its source.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// A file that cannot be opened reads as an empty array, so comparing it with real contents fails
// as it should. Two unreadable files would compare as equal, so one side of a comparison has to be
// known to exist and to hold something.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held before. QVERIFY and QCOMPARE return from the function they stand
// in, so a failure here marks the test as failed but returns to the caller, which goes on to its
// next line. The file is flushed and closed when the local QFile goes out of scope, so the engine
// can read it straight afterwards.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The engine takes std::string paths, so the name goes through QFile::encodeName, the encoding Qt
// itself uses for file names on disk. Test code and engine then mean the same file even when the
// temporary folder's path is not plain ASCII.
std::string enginePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Leaves block's checksum out of the set's .sfv and takes the .crc away: the block is then
// checked by nothing, as in a set whose .sfv someone wrote for only some of its blocks.
void leaveUnlisted(const QString& setFolder, const QString& base, const QString& block)
{
    const QString sfv = QDir(setFolder).filePath(base + QStringLiteral(".sfv"));
    QByteArrayList kept;
    // The space after the block's name is part of the match: it ends the name, so "photo.001"
    // cannot take a line for "photo.0010" with it.
    for (const QByteArray& line : readAll(sfv).split('\n'))
        if (!line.startsWith(block.toUtf8() + ' '))
            kept << line;
    // Makes sure a line really went. If the name matched nothing, the set would still be fully
    // listed and the tests built on it would check the wrong case.
    QVERIFY(kept.size() < readAll(sfv).split('\n').size());
    // split() gives an empty last element for a file that ends in a line break, so join() puts the
    // same ending back and the remaining lines stay as they were.
    writeAll(sfv, kept.join('\n'));
    QVERIFY(QFile::remove(QDir(setFolder).filePath(base + QStringLiteral(".crc"))));
}

} // namespace

// Each test builds its files under m_files, stores settings if it needs them, makes the window,
// chooses source and target in the trees, clicks Go or Verify, and then reads what
// RecordingDialogs noted and what lies on disk. The checks can follow the click directly because
// it returns when the run is over. The tests of the two dialogs at the end build the form
// themselves and do not use m_window.
class TestSplitUnite : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the first test, and init() and cleanup() around each
    // test function and each of its data rows. Every row therefore starts with empty folders and
    // no window, and nothing carries over from the row before.
    void initTestCase();
    void init();
    void cleanup();

    void splitAndUniteEveryMode_data();
    void splitAndUniteEveryMode();
    void winSplitWithoutAsking();
    void progressLineAndTheEndOfARun_data();
    void progressLineAndTheEndOfARun();
    void askForEachDiskUntilDontAsk_data();
    void askForEachDiskUntilDontAsk();
    void abandonedBlockKeepsSource();
    void noInConfirmationChangesNothing();
    void stopDuringUniteThenUniteAgain();
    void blockThatCannotBeErased();
    void engineRefusalIsNoCompletion();
    void startIsIgnoredWhileRunning();
    void deleteOptionsDoNotCarryOver();
    void confirmationNamesFilesToReplace_data();
    void confirmationNamesFilesToReplace();
    void splitOverOlderSetSaysWhatItRemoved();
    void closeDuringRun_data();
    void closeDuringRun();
    void figuresFollowSizeTypedDuringRun();
    void uniteCompletedOnlyForWholeOriginal_data();
    void uniteCompletedOnlyForWholeOriginal();
    void uniteAsksBeforeReplacing_data();
    void uniteAsksBeforeReplacing();
    void selfUnitingBlockWithoutExecuteBit();
    void splitWritesChecksumFilesAsSet_data();
    void splitWritesChecksumFilesAsSet();
    void checksumFilesAskedForOnce_data();
    void checksumFilesAskedForOnce();
    void uniteTellsChecksumVerdict_data();
    void uniteTellsChecksumVerdict();
    void verifySet_data();
    void verifySet();
    void verifyWaitsForRunningUnite();
    void closeDuringVerifyStopsIt();
    void foreignSet_data();
    void foreignSet();
    void uniteHeldToNameAskedAbout();
    void dosSetUnitesUnderTheNameTyped();
    void panelNamesTheFolderWrittenInto();

    void confirmationTexts_data();
    void confirmationTexts();
    void confirmationWarnsOfReplacedFiles();
    void confirmationTextsNeverOverlap_data();
    void confirmationTextsNeverOverlap();
    void confirmationKeys_data();
    void confirmationKeys();
    void nextDiskRequests_data();
    void nextDiskRequests();
    void blockBeyondSetPassesWithoutDialog();
    void nameSelection_data();
    void nameSelection();
    void folderRequests();
    void uniteWaitsForExistingFile();
    void nextDiskKeys();
    void captionButtonMinimizes();

private:
    void makeWindow();
    // Closes the window as the user's click would, queued, while the engine copies: at the
    // run's first progress the engine waits until the window has handled the close, so the
    // close comes within the first block however fast the copy goes.
    void closeAtFirstProgress(bool& closeSent)
    {
        auto* runner = m_window->findChild<RunController*>();
        QVERIFY(runner);
        // DirectConnection makes the lambda run in the thread that emits progress, which is what
        // holds the engine up. With a queued call it would run in the window's own thread, and
        // acquire() would then wait for events that this same thread has to deliver.
        connect(
            runner, &RunController::progress, this,
            [this, &closeSent](qint64 position) {
                // Position 0 is passed over because nothing has been copied yet. closeSent lets
                // the close go out once, however many progress steps follow; it refers to a
                // variable of the calling test, which has to live until the run ends.
                if (position <= 0 || closeSent)
                    return;
                closeSent = true;
                QSemaphore handled;
                QMetaObject::invokeMethod(m_window.get(), "close", Qt::QueuedConnection);
                // Both calls are queued to the same thread, and events of equal priority are
                // delivered in the order they were posted, so the release comes after the window
                // has dealt with close(). The semaphore lives on this stack frame, and acquire()
                // keeps the frame alive until the release has been made.
                QMetaObject::invokeMethod(this, [&handled] { handled.release(); }, Qt::QueuedConnection);
                handled.acquire();
            },
            Qt::DirectConnection);
    }
    QString path(const QString& name) const { return m_files->filePath(name); }
    QString makeSource(const QString& name, qint64 size);
    void select(const char* tree, const QString& path);
    void setMode(int mode, const QString& blockSize);
    QPushButton* go() const { return child<QPushButton>("btnGo"); }
    // Finds a control of the main window by its object name. A name that does not exist ends the
    // whole test program through qFatal, because callers use the result at once and a null pointer
    // would crash with no hint of which name was wrong. Needs makeWindow() first.
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // Writes through SettingsKey into the same ini file that makeWindow() hands to the window.
    // Every test that stores a setting does it before making the window.
    void writeSetting(const QString& ident, const QString& value)
    {
        SettingsKey(m_settingsFile).WriteString(QStringLiteral("Settings"), ident, value);
    }

    std::unique_ptr<QTemporaryDir> m_files;
    // Holds the settings file and the program folder, apart from m_files, so that folder listings
    // under m_files show nothing but what a test or a run put there.
    std::unique_ptr<QTemporaryDir> m_config;
    QString m_settingsFile;
    QString m_programFolder;
    std::unique_ptr<TMainFormTalvoSplit> m_window;
    // Not owned: the window's options take the object over in makeWindow(). The pointer is stale
    // once cleanup() has destroyed the window, until the next makeWindow() sets it again.
    RecordingDialogs* m_dialogs = nullptr;
};

void TestSplitUnite::initTestCase()
{
    // The tests type block sizes as "102,400" and expect texts such as "1,457,664 bytes (1,423.50
    // KB)". Without a fixed locale the separators would follow the machine's settings and these
    // comparisons would fail elsewhere.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestSplitUnite::init()
{
    // Assigning a new QTemporaryDir destroys the one from the test before, which removes that
    // folder with all its files.
    m_files = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid() && m_config->isValid());
    m_settingsFile = m_config->filePath(QStringLiteral("talvosplit.ini"));
    m_programFolder = m_config->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(m_programFolder));
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    // Both overrides take the machine out of the result: wherever the temporary folder lies, it
    // counts as a fixed drive with 1 << 40 bytes free (1 TiB), far more than a test here writes. A
    // test about scarce space sets its own figure after this.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
    SetFreeSpaceOverride([](const QString&) { return int64_t(1) << 40; });
}

// Runs after a failed test as well. The window goes first, while the overrides still stand, so
// nothing it does on its way out asks the real drives; only then are the overrides taken off.
void TestSplitUnite::cleanup()
{
    m_window.reset();
    SetDriveTypeOverride(nullptr);
    SetFreeSpaceOverride(nullptr);
}

void TestSplitUnite::makeWindow()
{
    TMainFormOptions options;
    options.programFolder = m_programFolder;
    options.settingsFile = m_settingsFile;
    // The data folder lies beside the ini file inside the temporary folder. init() does not create
    // it, so the window starts without one.
    options.dataFolder = QFileInfo(m_settingsFile).absolutePath() + QStringLiteral("/share");
    auto dialogs = std::make_unique<RecordingDialogs>();
    // The raw pointer has to be taken before the move: afterwards the local unique_ptr is null,
    // and the tests would have no way to reach the recorder.
    m_dialogs = dialogs.get();
    options.dialogs = std::move(dialogs);
    m_window = std::make_unique<TMainFormTalvoSplit>(std::move(options));
}

// Puts the source directly under m_files, beside "out" and "set" and not inside them, so that it
// does not turn up in the listings of either folder.
QString TestSplitUnite::makeSource(const QString& name, qint64 size)
{
    const QString file = path(name);
    writeAll(file, pattern(size));
    return file;
}

void TestSplitUnite::select(const char* tree, const QString& path)
{
    auto* shellTree = child<ShellTree>(tree);
    QVERIFY2(shellTree->setPath(path), qPrintable(path));
    // setPath() may return before the tree reports the new selection, so this runs the event loop
    // until path() agrees or the time limit is reached. Clicking Go earlier could still act on the
    // file chosen before.
    QTRY_COMPARE(shellTree->path(), path);
}

// The size goes in as text, separators included, as a user would type it. The mode is the index in
// the combo box: the rows that give 0 to 4 use the same numbers as the Mode constants.
void TestSplitUnite::setMode(int mode, const QString& blockSize)
{
    child<QComboBox>("cbMode")->setCurrentIndex(mode);
    child<QComboBox>("cbBytes")->setEditText(blockSize);
}

// ----- Running the engine --------------------------------------------------------------------

void TestSplitUnite::splitAndUniteEveryMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("uniteFrom");   // empty: the window does not unite this kind

    // The checksum files are written by default, beside the first block of every kind.
    QTest::newRow("default") << 0 << false
                             << QStringList { "data.tvo", "data.001", "data.002", "data.crc", "data.sfv" }
                             << "data.tvo";
    QTest::newRow("DOS with batch") << 1 << true
                                    << QStringList { "data.bat", "data.dos", "data.001", "data.002", "data.crc",
                                                     "data.sfv" }
                                    << "data.dos";
    QTest::newRow("version 1.0") << 2 << false
                                 << QStringList { "data.tvo", "data.001", "data.002", "data.crc", "data.sfv" }
                                 << "data.tvo";
    QTest::newRow("WinSplit") << 3 << false
                              << QStringList { "data.001", "data.002", "data.003", "data.wsp", "data.crc",
                                               "data.sfv" }
                              << "data.wsp";
    // The stub and the data together make 90,000 + 250,000 = 340,000 bytes, more than the 307,200
    // that three blocks of 102,400 hold, so this kind comes to four files where the others need
    // three for their blocks.
    QTest::newRow("self-uniting") << 4 << false
                                  << QStringList { "data.exe", "data.001", "data.002", "data.003", "data.crc",
                                                   "data.sfv" }
                                  << QString();
}

void TestSplitUnite::splitAndUniteEveryMode()
{
    QFETCH(int, mode);
    QFETCH(bool, batch);
    QFETCH(QStringList, files);
    QFETCH(QString, uniteFrom);
    const QByteArray stub = pattern(90000);
    // The stub has to be in the program folder before the split looks for it. It is written for
    // every row, which also shows that the other modes leave it alone: their file lists have no
    // room for it.
    writeAll(QDir(m_programFolder).filePath(QStringLiteral("talvostub.exe")), stub);
    const QString source = makeSource(QStringLiteral("data.bin"), 250000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("blocks"))));
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("blocks")));
    setMode(mode, QStringLiteral("102,400"));
    child<QCheckBox>("cbBAT")->setChecked(batch);
    go()->click();

    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    QDir blocks(path(QStringLiteral("blocks")));
    QStringList written = blocks.entryList(QDir::Files);
    // Both lists are sorted by the same rule before they are compared, so the rows can name the
    // files in the order that reads best. An unexpected extra file fails the comparison just as an
    // absent one does.
    written.sort();
    files.sort();
    QCOMPARE(written, files);
    QCOMPARE(go()->text(), QStringLiteral("&Split"));
    // The engine object outlives the run. A stub size left set after a self-uniting split would
    // still be there when the same window starts its next run, so every mode has to end with it at
    // zero.
    QCOMPARE(m_window->Engine().StubSize, 0);
    if (mode == TMainFormTalvoSplit::ModeSelfUniting)
        QVERIFY(readAll(blocks.filePath(QStringLiteral("data.exe"))).startsWith(stub));
    if (uniteFrom.isEmpty())
        return;

    // Clears the record of the split, so that captions() and first() below speak of the unite
    // alone.
    m_dialogs->messages.clear();
    select("shtSourceData", blocks.filePath(uniteFrom));
    select("shtTargetData", path(QStringLiteral("out")));
    // The button changes from Split to Unite once the panel has taken in the newly chosen set.
    // Waiting for the caption makes sure the click starts a unite.
    QTRY_COMPARE(go()->text(), QStringLiteral("&Unite"));
    go()->click();
    const QString united = path(QStringLiteral("out/data.bin"));
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Uniting of the file '%1' from blocks is completed and verified.").arg(united));
    QCOMPARE(readAll(united), readAll(source));
}

// Without AskForEachDisk in the settings no disk is asked for, not even for the information file.
// 3,000,000 bytes in blocks of 1,024,000 come to 2.93, so three blocks, and the progress bar
// counts 100 for each: its maximum is 300.
void TestSplitUnite::winSplitWithoutAsking()
{
    const QString source = makeSource(QStringLiteral("song.wav"), 3000000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeWinSplit, QStringLiteral("1,024,000"));
    auto* bar = child<QProgressBar>("ProgressBar1");
    int highest = 0;
    QList<int> pictures;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        highest = std::max(highest, value);
        // Value 0 is left out because the bar also changes when it is reset. A picture is added
        // when it differs from the last one noted, so the many progress steps within a block count
        // once and the list shows the order of the pictures.
        if (value > 0 && (pictures.isEmpty() || pictures.last() != m_window->BlockPicture()))
            pictures << m_window->BlockPicture();
    });
    go()->click();

    QVERIFY(m_dialogs->askedBlocks.isEmpty());
    QVERIFY(m_dialogs->askedFolders.isEmpty());
    QStringList written = QDir(path(QStringLiteral("out"))).entryList(QDir::Files);
    QCOMPARE(written, (QStringList { "song.001", "song.002", "song.003", "song.crc", "song.sfv", "song.wsp" }));
    QCOMPARE(bar->maximum(), 300);
    QCOMPARE(highest, 300);
    QCOMPARE(pictures, (QList<int> { 4, 1, 2 }));
    // After the run the bar is back at 0 and no block picture is shown, although both moved during
    // it. The highest value therefore has to be gathered while the run goes on; it cannot be read
    // here.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(m_window->BlockPicture(), -1);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().icon, MainDialogs::Icon::Information);
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Splitting the file '%1' into blocks is completed.").arg(source));
}

void TestSplitUnite::progressLineAndTheEndOfARun_data()
{
    QTest::addColumn<bool>("active");       // the window is the active one at the end
    QTest::addColumn<bool>("openFolder");   // the user chooses "Open Folder"
    QTest::newRow("away, OK") << false << false;
    QTest::newRow("active, Open Folder") << true << true;
}

void TestSplitUnite::progressLineAndTheEndOfARun()
{
    QFETCH(bool, active);
    QFETCH(bool, openFolder);
    // Asking for each disk gives the test a fixed moment: while the request for block 3 is being
    // answered the engine stands still, so the progress line and the title can be read without
    // racing the copy.
    writeSetting(QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    const QString source = makeSource(QStringLiteral("song.wav"), 3000000);
    makeWindow();
    if (active) {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeWinSplit, QStringLiteral("1,024,000"));
    const QString title = m_window->windowTitle();
    QCOMPARE(title, QStringLiteral("song.wav \u2014 Talvo split"));
    auto* line = child<QLabel>("laProgress");
    QVERIFY(line->isHidden());
    // Asked for the third block, two are through.
    QString lineThen;
    QString titleThen;
    // The callback plays the user's part in the disk request. Giving the offered path back
    // unchanged and returning true lets the run go on; leaving dontAsk false makes the next block
    // ask again, which is how the request for block 3 is reached.
    m_dialogs->onBlock = [&](int diskId, const QString& path, bool& dontAsk, QString& newPath) {
        if (diskId == 3) {
            lineThen = line->isHidden() ? QString() : line->text();
            titleThen = m_window->windowTitle();
        }
        newPath = path;
        dontAsk = false;
        return true;
    };
    m_dialogs->openFolderAnswer = openFolder;
    go()->click();

    // Two blocks of 1,024,000 make 2,048,000 of 3,000,000 bytes, 68.3 %, shown as 68. Divided by
    // 1,048,576 that is 1.95 of 2.86 MiB. What follows "block " is not compared word for word; the
    // next check just wants a single line break in the whole text.
    QVERIFY2(lineThen.startsWith(QStringLiteral("68 % \u00b7 1.95 MiB of 2.86 MiB \u00b7 block ")), qPrintable(lineThen));
    QCOMPARE(lineThen.count(QLatin1Char('\n')), 1);
    QCOMPARE(titleThen, QStringLiteral("68 % \u2013 song.wav \u2014 Talvo split"));
    QVERIFY(line->isHidden());
    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    // The notice outside the window is for a user who is looking elsewhere. An active window shows
    // the message alone; otherwise the notice repeats its caption and text.
    QCOMPARE(m_dialogs->notices,
             active ? QStringList()
                    : QStringList { "Splitting is completed: " + m_dialogs->messages.first().text });
    QCOMPARE(m_dialogs->opened,
             openFolder ? QStringList { QString::fromLatin1(QUrl::fromLocalFile(path(QStringLiteral("out"))).toEncoded()) }
                        : QStringList());
}

void TestSplitUnite::askForEachDiskUntilDontAsk_data()
{
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<QList<int>>("asked");
    // The user ticks "don't ask" at block 2. With plenty of room that ends the requests after 1
    // and 2. With 1,000 bytes free no block of 10,240 fits, so the answer cannot be honoured and
    // all five blocks are asked for.
    QTest::newRow("room for every block") << (qint64(1) << 40) << QList<int> { 1, 2 };
    QTest::newRow("less room than a block") << qint64(1000) << QList<int> { 1, 2, 3, 4, 5 };
}

void TestSplitUnite::askForEachDiskUntilDontAsk()
{
    QFETCH(qint64, freeSpace);
    QFETCH(QList<int>, asked);
    writeSetting(QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    // Replaces the figure set in init(). cleanup() takes it off again, so it does not reach the
    // next row.
    SetFreeSpaceOverride([freeSpace](const QString&) { return freeSpace; });
    // 51,100 bytes, 100 short of five full blocks, so the set has five blocks.
    const QString source = makeSource(QStringLiteral("big.dat"), 5 * 10240 - 100);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    m_dialogs->onBlock = [](int diskId, const QString& path, bool& dontAsk, QString& newPath) {
        newPath = path;
        dontAsk = diskId == 2;
        return true;
    };
    go()->click();

    QCOMPARE(m_dialogs->askedBlocks, asked);
    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    // Five blocks and the two checksum files. The count is the same in both rows: the requests
    // change who is asked, not what is written.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files).size(), 5 + 2);
}

void TestSplitUnite::abandonedBlockKeepsSource()
{
    writeSetting(QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    const QString source = makeSource(QStringLiteral("big.dat"), 40000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    // The delete option is ticked on purpose. The source may go only after a complete split, so a
    // run given up at block 2 has to leave it in place.
    child<QCheckBox>("cbDel")->setChecked(true);
    m_dialogs->onBlock = [](int diskId, const QString& path, bool&, QString& newPath) {
        newPath = path;
        // Returning false refuses the request for block 2 of four. Block 1 has been written by
        // then, which gives the run something to clean up.
        return diskId != 2;
    };
    go()->click();

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().icon, MainDialogs::Icon::Warning);
    QCOMPARE(m_dialogs->messages.first().caption, QStringLiteral("Splitting is aborted"));
    // The first block, written before the user gave up, is no set: it is gone, and the message
    // says so.
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Splitting the file '%1' into blocks is aborted.\n"
                            "What it had written was removed (1 file(s)): %2")
                 .arg(source, path(QStringLiteral("out/big.tvo"))));
    QVERIFY(QFile::exists(source));
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), QStringList());
    QCOMPARE(go()->text(), QStringLiteral("&Split"));
}

void TestSplitUnite::noInConfirmationChangesNothing()
{
    const QString source = makeSource(QStringLiteral("big.dat"), 40000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    // With the delete option on, a run started in spite of the No would show itself twice over: by
    // files in the target and by the lost source.
    child<QCheckBox>("cbDel")->setChecked(true);
    m_dialogs->confirmAnswer = false;
    go()->click();

    QCOMPARE(m_dialogs->confirmations, 1);
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(QDir(path(QStringLiteral("out"))).entryList(QDir::Files).isEmpty());
    QVERIFY(QFile::exists(source));
    QCOMPARE(go()->text(), QStringLiteral("&Split"));
}

void TestSplitUnite::stopDuringUniteThenUniteAgain()
{
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("moved"))));
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240);
    const QString second = path(QStringLiteral("set/photo.001"));
    const QString movedSecond = path(QStringLiteral("moved/photo.001"));
    // With its second block moved away the unite cannot run through. It has to ask for the block,
    // and that request is the moment at which the test can click Stop.
    QVERIFY(QFile::rename(second, movedSecond));
    makeWindow();
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    select("shtTargetData", path(QStringLiteral("out")));
    QTRY_COMPARE(go()->text(), QStringLiteral("&Unite"));
    m_dialogs->onBlock = [&](int, const QString&, bool&, QString& newPath) {
        // The user clicks Stop while the engine waits at this request, then finds the disk.
        go()->click();
        newPath = movedSecond;
        // The request is answered with the block's real place, so the engine could go on if it
        // looked at the answer alone. The stop asked for just before has to win, and the run ends
        // as aborted.
        return true;
    };
    go()->click();

    const QString united = path(QStringLiteral("out/photo.jpg"));
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is aborted" });
    QCOMPARE(m_dialogs->messages.first().icon, MainDialogs::Icon::Warning);
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Uniting of the file '%1' from blocks is aborted.").arg(united));
    QCOMPARE(go()->text(), QStringLiteral("&Unite"));

    m_dialogs->messages.clear();
    m_dialogs->onBlock = nullptr;
    QVERIFY(QFile::rename(movedSecond, second));
    // The same window runs again with the set restored. A stop request left over from the first
    // run would abort this one too, so completing it shows that each run starts afresh.
    go()->click();
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QCOMPARE(readAll(united), readAll(source));
}

void TestSplitUnite::blockThatCannotBeErased()
{
    const QString source = makeSource(QStringLiteral("big.dat"), 40000);
    // A folder where block 2 goes cannot be erased as a file.
    QVERIFY(QDir().mkpath(path(QStringLiteral("out/big.001/inside"))));
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    // Ticked so that the check below means something: a split that fails at its second block must
    // not delete the source.
    child<QCheckBox>("cbDel")->setChecked(true);
    go()->click();

    QCOMPARE(m_dialogs->captions(), QStringList { "Error" });
    QCOMPARE(m_dialogs->messages.first().icon, MainDialogs::Icon::Critical);
    QVERIFY2(m_dialogs->messages.first().text.contains(QStringLiteral("big.001")),
             qPrintable(m_dialogs->messages.first().text));
    QVERIFY(QFile::exists(source));
    QCOMPARE(go()->text(), QStringLiteral("&Split"));
    // A run that ends in an error has to put the window back just as a completed one does: the
    // caption, the bar at 0 and the block picture at -1.
    QCOMPARE(child<QProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(m_window->BlockPicture(), -1);
}

void TestSplitUnite::engineRefusalIsNoCompletion()
{
    const QString source = makeSource(QStringLiteral("gone.dat"), 40000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    child<QCheckBox>("cbDel")->setChecked(true);
    // The file goes after it was chosen, so the window still offers the split and it is the engine
    // that finds out. Its own message must then be the only one: a "completed" message after it
    // would be false, and with the delete option on a dangerous thing to believe.
    QVERIFY(QFile::remove(source));
    go()->click();

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().icon, MainDialogs::Icon::None);
    QCOMPARE(m_dialogs->messages.first().caption, QString());
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Input file '%1' does not exist.").arg(source));
}

void TestSplitUnite::startIsIgnoredWhileRunning()
{
    writeSetting(QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    const QString source = makeSource(QStringLiteral("big.dat"), 40000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    // -1 cannot be a number of confirmations, so if the callback never reached block 2 the
    // comparison below fails instead of passing by chance.
    int confirmationsDuringRun = -1;
    m_dialogs->onBlock = [&](int diskId, const QString& path, bool&, QString& newPath) {
        if (diskId == 2) {
            // The two starts are called directly because a click on Go during a run means Stop.
            // Each has to return without asking or starting anything: the count stays at the one
            // confirmation that began this run.
            m_window->TheSplit();
            m_window->TheUnSplit();
            confirmationsDuringRun = m_dialogs->confirmations;
        }
        newPath = path;
        return true;
    };
    go()->click();

    QCOMPARE(confirmationsDuringRun, 1);
    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    QCOMPARE(m_dialogs->askedBlocks, (QList<int> { 1, 2, 3, 4 }));
}

void TestSplitUnite::deleteOptionsDoNotCarryOver()
{
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240);
    // In the order in which entryList() sorts by name, since the listing below is compared as it
    // comes.
    const QStringList blocks { "photo.001", "photo.002", "photo.tvo" };
    makeWindow();
    select("shtTargetData", path(QStringLiteral("out")));
    auto* del = child<QCheckBox>("cbDel");

    // Ticked for the split, then a set is chosen: the blocks are not deleted after the unite.
    select("shtSourceData", source);
    // Deleting means the source in a split and the blocks in a unite. A tick meant for one must
    // not act on the other, so changing the kind of file chosen has to clear it. The test goes
    // both ways, and each time it also runs the job and looks at what is left on disk.
    del->setChecked(true);
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    QVERIFY(!del->isChecked());
    go()->click();
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QCOMPARE(QDir(path(QStringLiteral("set"))).entryList(QDir::Files), blocks);

    // Ticked for the unite, then a plain file is chosen: the source stays after the split.
    m_dialogs->messages.clear();
    del->setChecked(true);
    select("shtSourceData", source);
    QVERIFY(!del->isChecked());
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    go()->click();
    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    QVERIFY(QFile::exists(source));
}

void TestSplitUnite::confirmationNamesFilesToReplace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("replaced");
    // 250,000 bytes in blocks of 102,400 are three blocks in every mode. Files that no older set
    // accounts for are named apart, first; an older set is known by its first block (a ".tvo"
    // here holds a header's signature when its name is given as "movie.tvo*").
    const QString apart = QStringLiteral(" (not part of a set)");
    // No file here marks an older set: "movie.tvo" lacks the signature. So the list holds just the
    // names the new set writes itself, .tvo and .002, each marked as not part of a set, while .003
    // lies beyond the new set's three blocks and stays out of it.
    QTest::newRow("default, no older set") << 0 << false
                             << QStringList { "movie.tvo", "movie.002", "movie.003", "movie.txt", "other.001" }
                             << QStringList { "movie.002" + apart, "movie.tvo" + apart };
    // A numbered block past the new set's last is an older set's leftover, replaced too.
    QTest::newRow("default") << 0 << false
                             << QStringList { "movie.tvo*", "movie.002", "movie.003", "movie.txt", "other.001" }
                             << QStringList { "movie.002", "movie.003", "movie.tvo" };
    // A WinSplit set of three blocks writes .001 to .003 and the .wsp, so "movie.004" and
    // "movie.tvo" are not in its way. With no "movie.001" there is no first block of an older set
    // that would account for the .004 either.
    QTest::newRow("WinSplit") << 3 << false << QStringList { "movie.003", "movie.004", "movie.wsp", "movie.tvo" }
                              << QStringList { "movie.003" + apart, "movie.wsp" + apart };
    QTest::newRow("DOS with batch") << 1 << true << QStringList { "movie.bat", "movie.dos", "movie.wsp" }
                                    << QStringList { "movie.bat" + apart, "movie.dos" };
    QTest::newRow("checksum files") << 0 << false << QStringList { "movie.crc", "movie.sfv", "movie.md5" }
                                    << QStringList { "movie.crc" + apart, "movie.sfv" + apart };
    // Names that merely look similar: four digits instead of three, and a further extension after
    // .tvo. Neither belongs to a set, so the list stays empty.
    QTest::newRow("nothing in the way") << 0 << false << QStringList { "movie.0002", "movie.tvo.bak" }
                                        << QStringList();
    // An older set of the same name with more blocks: what would be left of it goes too.
    QTest::newRow("older, longer set") << 0 << false
                                       << QStringList { "movie.tvo*", "movie.001", "movie.002", "movie.003", "movie.004",
                                                        "movie.crc", "movie.sfv" }
                                       << QStringList { "movie.crc" + apart, "movie.sfv" + apart, "movie.001",
                                                        "movie.002", "movie.003", "movie.004", "movie.tvo" };
    // "movie.bat" stays off the list: this split writes no batch file, so it would not be
    // replaced. "movie.003" is on it although the new set ends at .002, because the older set
    // reaches that far.
    QTest::newRow("older, longer DOS set") << 1 << false
                                           << QStringList { "movie.dos", "movie.001", "movie.002", "movie.003",
                                                            "movie.bat" }
                                           << QStringList { "movie.001", "movie.002", "movie.003", "movie.dos" };
}

void TestSplitUnite::confirmationNamesFilesToReplace()
{
    QFETCH(int, mode);
    QFETCH(bool, batch);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, replaced);
    const QString source = makeSource(QStringLiteral("movie.avi"), 250000);
    auto contents = [](const QString& name) {
        // The length 8 counts the seven characters and the byte 0x1A. The text after it has to be
        // a literal of its own: a hex escape takes in every hex digit that follows, so in one
        // literal the "a" of "an" would become part of the number.
        return name.endsWith(QLatin1Char('*')) ? QByteArray("TVOv110\x1A", 8) + "an older set" : QByteArray("unrelated");
    };
    auto nameOf = [](QString name) { return name.remove(QLatin1Char('*')); };
    for (const QString& name : existing)
        writeAll(path(QStringLiteral("out/") + nameOf(name)), contents(name));
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(mode, QStringLiteral("102,400"));
    child<QCheckBox>("cbBAT")->setChecked(batch);
    // The answer is No, so the list can be checked without a run, and the loop at the end can
    // require that every file still holds what was written into it.
    m_dialogs->confirmAnswer = false;
    go()->click();

    QCOMPARE(m_dialogs->confirmations, 1);
    QCOMPARE(m_dialogs->replaced, replaced);
    QCOMPARE(m_dialogs->confirmedFolder, path(QStringLiteral("out")));
    for (const QString& name : existing)
        QCOMPARE(readAll(path(QStringLiteral("out/") + nameOf(name))), contents(name));
}

void TestSplitUnite::splitOverOlderSetSaysWhatItRemoved()
{
    // An older set of five blocks under the same name: the new one has three.
    const QString source = makeSource(QStringLiteral("movie.avi"), 250000);
    writeAll(path(QStringLiteral("out/movie.tvo")), QByteArray("TVOv110\x1A", 8) + "an older set's first block");
    // The new set writes movie.tvo, .001 and .002 over the older ones. Blocks .003 and .004 would
    // be left beside it as if they belonged to it, so they are removed, and the message counts
    // these two alone; files that were simply replaced are not listed.
    for (const char* name : { "movie.001", "movie.002", "movie.003", "movie.004" })
        writeAll(path(QStringLiteral("out/") + QLatin1String(name)), "an older set's block");
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("102,400"));
    go()->click();

    QCOMPARE(m_dialogs->confirmations, 1);
    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Splitting the file '%1' into blocks is completed.\n"
                            "The files of an older set under the same name were removed (2 file(s)): %2, %3")
                 .arg(source, path(QStringLiteral("out/movie.003")), path(QStringLiteral("out/movie.004"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("out/movie.003"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("out/movie.004"))));
}

void TestSplitUnite::closeDuringRun_data()
{
    QTest::addColumn<bool>("unite");
    QTest::addColumn<bool>("stop");
    QTest::newRow("split, stop and close") << false << true;
    QTest::newRow("split, go on") << false << false;
    QTest::newRow("unite, stop and close") << true << true;
    QTest::newRow("unite, go on") << true << false;
}

void TestSplitUnite::closeDuringRun()
{
    QFETCH(bool, unite);
    QFETCH(bool, stop);
    // Small buffers: the run reports progress many times within each block.
    writeSetting(QStringLiteral("DefaultBufferSize"), QStringLiteral("4096"));
    const QString source = makeSource(QStringLiteral("data.bin"), 300000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    // 300,000 bytes in blocks of 204,800 make two blocks. The set is made for the split rows as
    // well, where it merely lies unused in its own folder.
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 204800);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    select("shtSourceData", unite ? path(QStringLiteral("set/data.tvo")) : source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("204,800"));
    QSignalSpy closing(m_window.get(), &TMainFormTalvoSplit::closing);
    // The window asks whether to stop the run: true stops it and closes, false lets it go on and
    // keeps the window open.
    m_dialogs->questionAnswer = stop;
    bool closeSent = false;
    closeAtFirstProgress(closeSent);
    // The highest bar value shows how far the run came, with 100 for each block. One buffer of
    // 4,096 bytes is 2 % of a block of 204,800, so a stop at the first progress leaves the bar far
    // below the limit of 50, while a stop that waited for the next block would reach 100.
    int highest = 0;
    connect(child<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, this,
            [&](int value) { highest = std::max(highest, value); });
    go()->click();

    QVERIFY(closeSent);
    QCOMPARE(m_dialogs->questions.size(), 1);
    // What a stopped run must not have left whole: the united original, or the second block of the
    // split. If the file was never made, readAll() gives an empty array, which differs from the
    // source too.
    const QString result = path(unite ? QStringLiteral("out/data.bin") : QStringLiteral("out/data.001"));
    if (stop) {
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(closing.count(), 1);
        // The window hides once the stopped run has ended, which may take another turn of the
        // event loop, so this waits instead of looking once.
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(!m_window->Running());
        // Stopped within the first block, not at the next block's request: the second block
        // never came, nor a whole original.
        QVERIFY2(highest < 50, qPrintable(QString::number(highest)));
        QVERIFY(readAll(result) != readAll(source));
    } else {
        QCOMPARE(m_dialogs->captions(), QStringList { unite ? "Uniting is completed" : "Splitting is completed" });
        QCOMPARE(closing.count(), 0);
        QVERIFY(m_window->isVisible());
        if (unite)
            QCOMPARE(readAll(result), readAll(source));
        else
            QVERIFY(QFile::exists(result));
    }
}

void TestSplitUnite::figuresFollowSizeTypedDuringRun()
{
    writeSetting(QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    const QString source = makeSource(QStringLiteral("big.dat"), 40000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("20,480"));
    QLineEdit* edit = child<QComboBox>("cbBytes")->lineEdit();
    edit->selectAll();
    // The size is typed key by key, so the combo box gives off the same signals as for a user.
    // 40,000 bytes in blocks of 20,480 make two.
    QTest::keyClicks(edit, QStringLiteral("20480"));
    QCOMPARE(child<QLabel>("laTotalBlocksCount")->text(), QStringLiteral("2"));
    m_dialogs->onBlock = [&](int diskId, const QString& path, bool&, QString& newPath) {
        if (diskId == 2) {
            edit->selectAll();
            // Typed while the run waits at block 2. The run keeps the size it began with and still
            // writes two blocks; the panel afterwards has to show the new size's figures: 40,000 /
            // 10,240 gives four blocks, and a bar of 4 * 100.
            QTest::keyClicks(edit, QStringLiteral("10240"));
        }
        newPath = path;
        return true;
    };
    // Only the block size changes here: a tree reporting its own refresh as a selection
    // change would have the panel rebuilt anyway and hide the stale figures.
    const QSignalBlocker quietSource(child<ShellTree>("shtSourceData"));
    const QSignalBlocker quietTarget(child<ShellTree>("shtTargetData"));
    go()->click();

    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    // The two blocks and the two checksum files written by default.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files).size(), 2 + 2);
    QCOMPARE(child<QLabel>("laTotalBlocksCount")->text(), QStringLiteral("4"));
    QCOMPARE(child<QProgressBar>("ProgressBar1")->maximum(), 400);
}

void TestSplitUnite::uniteCompletedOnlyForWholeOriginal_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("caption");   // of the one message shown
    QTest::newRow("block cut short") << "cut" << "Error";
    QTest::newRow("block missing, request abandoned") << "missing" << "Uniting is aborted";
}

void TestSplitUnite::uniteCompletedOnlyForWholeOriginal()
{
    QFETCH(QString, damage);
    QFETCH(QString, caption);
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240);
    const QString second = path(QStringLiteral("set/photo.001"));
    // A block cut from 10,240 to 5,000 bytes is there but too short, which is an error. A removed
    // block is asked for, and the callback below refuses it, which is an abort. Neither may be
    // reported as completed.
    if (damage == QLatin1String("cut"))
        QVERIFY(QFile::resize(second, 5000));
    else
        QVERIFY(QFile::remove(second));
    // Listed after the damage, so that the comparison at the end shows what the unite did to the
    // folder and not what the test did.
    const QStringList blocks = QDir(path(QStringLiteral("set"))).entryList(QDir::Files);
    makeWindow();
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    select("shtTargetData", path(QStringLiteral("out")));
    child<QCheckBox>("cbDel")->setChecked(true);
    m_dialogs->onBlock = [](int, const QString&, bool&, QString&) { return false; };
    go()->click();

    QCOMPARE(m_dialogs->captions(), QStringList { caption });
    // Hidden files are listed as well: a partial result under a hidden temporary name would
    // otherwise go unnoticed in the target.
    QVERIFY(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A unite that did not finish deletes no block, even with the option ticked.
    QCOMPARE(QDir(path(QStringLiteral("set"))).entryList(QDir::Files), blocks);
    QCOMPARE(go()->text(), QStringLiteral("&Unite"));
}

void TestSplitUnite::uniteAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("answer");
    QTest::newRow("replace") << true << true;
    QTest::newRow("keep") << true << false;
    QTest::newRow("nothing in the way") << false << false;
}

void TestSplitUnite::uniteAsksBeforeReplacing()
{
    QFETCH(bool, exists);
    QFETCH(bool, answer);
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240);
    const QString united = path(QStringLiteral("out/photo.jpg"));
    if (exists)
        writeAll(united, "the user's own photo");
    makeWindow();
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    select("shtTargetData", path(QStringLiteral("out")));
    // The answer counts only where the file exists. In the last row it is false and nothing is
    // asked, so a needless question would stop the unite and show up as a lost completion message.
    m_dialogs->questionAnswer = answer;
    go()->click();

    QCOMPARE(m_dialogs->questions,
             exists ? QStringList { QStringLiteral("The file '%1' exists. Replace it with the united file?").arg(united) }
                    : QStringList());
    const bool runs = !exists || answer;
    QCOMPARE(m_dialogs->captions(), runs ? QStringList { "Uniting is completed" } : QStringList());
    // Whatever the answer, the file has to be one of the two as a whole: the united original, or
    // the user's own bytes untouched.
    QCOMPARE(readAll(united), runs ? readAll(source) : QByteArray("the user's own photo"));
    QCOMPARE(go()->text(), QStringLiteral("&Unite"));
}

void TestSplitUnite::selfUnitingBlockWithoutExecuteBit()
{
    // Any linked program serves as the stub: the header follows where its image ends.
    const QString stub = path(QStringLiteral("stub.elf"));
    // On Linux /proc/self/exe leads to the program that is running, here the test itself, so the
    // copy is a real linked program of whatever size this build has.
    QVERIFY(QFile::copy(QStringLiteral("/proc/self/exe"), stub));
    const QString source = makeSource(QStringLiteral("film.avi"), 3000000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    const QString first = QString::fromStdString(MakeSet(SetKind::SelfUniting, enginePath(source),
                                                         enginePath(path(QStringLiteral("set"))), 1 << 20,
                                                         "note", enginePath(stub)));
    // The first block is chosen without its execute bit from here on: recognising it has to rest
    // on its contents and name, and uniting it must not depend on being able to run it.
    QVERIFY(first.endsWith(QStringLiteral("film.exe")));
    // As a download or a FAT stick leaves it.
    QVERIFY(QFile::setPermissions(first, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    makeWindow();
    select("shtSourceData", first);
    select("shtTargetData", path(QStringLiteral("out")));

    QVERIFY(m_window->UnitePanelShown());
    QCOMPARE(child<QLabel>("laExt")->text(), QStringLiteral(".avi"));
    QCOMPARE(go()->text(), QStringLiteral("&Unite"));
    // The window is not shown in this test, so isVisible() would be false for every control.
    // isVisibleTo() tells whether the button would appear if the window did.
    QVERIFY(go()->isVisibleTo(m_window.get()));
    go()->click();
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QCOMPARE(readAll(path(QStringLiteral("out/film.avi"))), readAll(source));
}

// ----- Checksum files --------------------------------------------------------------------------

void TestSplitUnite::splitWritesChecksumFilesAsSet_data()
{
    QTest::addColumn<QString>("stored");   // WriteChecksums in the settings; empty: not stored
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing stored") << QString() << true;
    QTest::newRow("on") << "1" << true;
    QTest::newRow("off") << "0" << false;
}

void TestSplitUnite::splitWritesChecksumFilesAsSet()
{
    QFETCH(QString, stored);
    QFETCH(bool, written);
    // With nothing stored the key is left out of the ini file altogether. Writing an empty value
    // would be another case than a user who never touched the option.
    if (!stored.isEmpty())
        writeSetting(QStringLiteral("WriteChecksums"), stored);
    const QString source = makeSource(QStringLiteral("film.mkv"), 25000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("10,240"));
    go()->click();

    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    QStringList expected { "film.001", "film.002", "film.tvo" };
    if (written)
        expected << "film.crc" << "film.sfv";
    expected.sort();
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name), expected);
    if (!written)
        return;
    // They describe this set: checked against them, it is whole.
    TTalvoSplit engine;
    QStringList said;
    engine.MessageSink = [&](const TEngineMessage& message) { said << QString::fromStdString(MessageText(message)); };
    engine.SplitFileName = enginePath(path(QStringLiteral("out/film.tvo")));
    engine.Verify();
    QCOMPARE(said, QStringList());
    QCOMPARE(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
}

void TestSplitUnite::checksumFilesAskedForOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("moved");      // the user names another folder, else skips them
    QTest::newRow("default, moved") << int(TMainFormTalvoSplit::ModeDefault) << true;
    QTest::newRow("default, skipped") << int(TMainFormTalvoSplit::ModeDefault) << false;
    QTest::newRow("WinSplit, moved") << int(TMainFormTalvoSplit::ModeWinSplit) << true;
}

void TestSplitUnite::checksumFilesAskedForOnce()
{
    QFETCH(int, mode);
    QFETCH(bool, moved);
    writeSetting(QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    const QString sums = path(QStringLiteral("sums"));
    QVERIFY(QDir().mkpath(sums));
    const QString source = makeSource(QStringLiteral("big.dat"), 25000);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    setMode(mode, QStringLiteral("10,240"));
    // Returning a folder sends the files there; returning an empty string skips them. The two
    // files share one request, so the recorder must hold a single entry.
    m_dialogs->onChecksums = [&](const QString&) { return moved ? sums : QString(); };
    go()->click();

    // Skipping them aborts nothing: the set itself is whole.
    QCOMPARE(m_dialogs->captions(), QStringList { "Splitting is completed" });
    QCOMPARE(m_dialogs->askedChecksumFolders, QStringList { path(QStringLiteral("out/")) });
    // Only a WinSplit set's information file is asked for as one.
    QCOMPARE(m_dialogs->askedFolders.size(), mode == TMainFormTalvoSplit::ModeWinSplit ? 1 : 0);
    const QStringList inSums = moved ? QStringList { "big.crc", "big.sfv" } : QStringList();
    QCOMPARE(QDir(sums).entryList(QDir::Files, QDir::Name), inSums);
    const QStringList checksumMasks { "*.crc", "*.sfv" };
    // Holds for both answers: moved files must not also appear in the target, and skipped ones
    // must not be written there after all.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(checksumMasks, QDir::Files), QStringList());
}

void TestSplitUnite::uniteTellsChecksumVerdict_data()
{
    QTest::addColumn<bool>("checksums");
    QTest::addColumn<bool>("damaged");     // a byte of the second block changed
    QTest::addColumn<QString>("unlisted"); // a block the .sfv leaves out, without a .crc
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");     // its start; %1 is the united file
    QTest::newRow("verified") << true << false << QString() << "Uniting is completed"
                              << "Uniting of the file '%1' from blocks is completed and verified.";
    QTest::newRow("no checksum file") << false << false << QString() << "Uniting is completed"
                                      << "Uniting of the file '%1' from blocks is completed.\n(no checksum file)";
    QTest::newRow("damaged block") << true << true << QString() << "Error"
                                   << "Block 'photo.001' is damaged: its checksum does not match.";
    QTest::newRow("a block without checksum") << true << false << "photo.002" << "Uniting is completed"
                                              << "Uniting of the file '%1' from blocks is completed.\n"
                                                 "1 block(s) had no checksum and were not checked.";
    // The second block is damaged, and it is also the one nothing lists. The unite cannot know, so
    // it completes, but it must say that one block went unchecked and must not call the file
    // verified.
    QTest::newRow("a damaged block without checksum") << true << true << "photo.001" << "Uniting is completed"
                                                      << "Uniting of the file '%1' from blocks is completed.\n"
                                                         "1 block(s) had no checksum and were not checked.";
}

void TestSplitUnite::uniteTellsChecksumVerdict()
{
    QFETCH(bool, checksums);
    QFETCH(bool, damaged);
    QFETCH(QString, unlisted);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240, {}, {}, checksums);
    if (damaged) {
        QByteArray block = readAll(path(QStringLiteral("set/photo.001")));
        // XOR with a value other than zero changes the byte whatever it was, while the block keeps
        // its size. Offset 5,000 lies inside a block of 10,240 bytes. Only a checksum can tell the
        // difference.
        block[5000] = char(block[5000] ^ 0x55);
        writeAll(path(QStringLiteral("set/photo.001")), block);
    }
    // Comes after the damage, because it edits the checksum file and not the block. The block then
    // has no line that could give the change away.
    if (!unlisted.isEmpty())
        leaveUnlisted(path(QStringLiteral("set")), QStringLiteral("photo"), unlisted);
    makeWindow();
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    select("shtTargetData", path(QStringLiteral("out")));
    go()->click();

    const QString united = path(QStringLiteral("out/photo.jpg"));
    QCOMPARE(m_dialogs->captions(), QStringList { caption });
    const QString shown = m_dialogs->messages.first().text;
    const QString expected = QString(text).replace(QLatin1String("%1"), united);
    // Just the start is compared, since some messages go on after the part the row gives.
    QCOMPARE(shown.left(expected.size()), expected);
    QCOMPARE(shown.contains(QLatin1String("(no checksum file)")), !checksums);
    if (damaged && unlisted.isEmpty())
        QVERIFY2(shown.contains(QLatin1String("without the original's times")), qPrintable(shown));
    // The word "verified" may not appear as soon as a single block went without a checksum,
    // however well the others matched.
    QVERIFY(!shown.contains(QLatin1String("verified")) || unlisted.isEmpty());
    QCOMPARE(go()->text(), QStringLiteral("&Unite"));
}

void TestSplitUnite::verifySet_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<bool>("checksums");
    QTest::addColumn<QStringList>("damaged");   // blocks with a byte changed
    QTest::addColumn<QString>("missing");       // a block removed
    QTest::addColumn<QString>("unlisted");      // a block the .sfv leaves out, without a .crc
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lines");     // of the one message; %1 is the set
    const QString header = QStringLiteral("The set '%1' does not match its checksum files:");
    QTest::newRow("whole") << 10240 << true << QStringList() << QString() << QString() << "Verifying is completed"
                           << QStringList { "The set '%1' is whole: every checksum matches." };
    QTest::newRow("damaged block") << 10240 << true << QStringList { "photo.001" } << QString() << QString() << "The set is damaged"
                                   << QStringList { header, "Block 'photo.001' is damaged: its checksum does not match." };
    QTest::newRow("missing block") << 10240 << true << QStringList() << "photo.002" << QString() << "The set is damaged"
                                   << QStringList { header, "Block 'photo.002' is missing." };
    QTest::newRow("no checksum file") << 10240 << false << QStringList() << QString() << QString() << "Error"
                                      << QStringList { "The set '%1' has no checksum file (.crc or .sfv) beside it." };
    // Fifteen blocks, twelve of them damaged: the first ten are named.
    QStringList many;
    QStringList manyLines { header };
    for (int n = 1; n <= 12; ++n) {
        // Pads the number to three digits, so 1 gives "photo.001" and 12 gives "photo.012". 30,000
        // bytes in blocks of 2,048 need 15 blocks: photo.tvo and .001 to .014, so all twelve names
        // exist.
        many << QStringLiteral("photo.%1").arg(n, 3, 10, QLatin1Char('0'));
        if (n <= 10)
            manyLines << QStringLiteral("Block '%1' is damaged: its checksum does not match.").arg(many.last());
    }
    // Twelve damaged blocks less the ten that are named leave two for the closing line.
    manyLines << QStringLiteral("\u2026 and 2 more.");
    const QString partly = QStringLiteral("The set '%1' matches every checksum it has, but 1 block(s) had no checksum "
                                          "and were not checked: it is not verified.");
    QTest::newRow("a block without checksum") << 10240 << true << QStringList() << QString() << "photo.002"
                                              << "Verifying is completed" << QStringList { partly };
    // Gives the same text as the row above although the block is damaged: with no checksum for it,
    // the damage cannot be seen. The text therefore has to say that the set is not verified.
    QTest::newRow("a damaged block without checksum") << 10240 << true << QStringList { "photo.002" } << QString()
                                                      << "photo.002" << "Verifying is completed" << QStringList { partly };
    QTest::newRow("long report") << 2048 << true << many << QString() << QString() << "The set is damaged" << manyLines;
}

void TestSplitUnite::verifySet()
{
    QFETCH(int, blockSize);
    QFETCH(bool, checksums);
    QFETCH(QStringList, damaged);
    QFETCH(QString, missing);
    QFETCH(QString, unlisted);
    QFETCH(QString, caption);
    QFETCH(QStringList, lines);
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    const QString setFolder = path(QStringLiteral("set"));
    QVERIFY(QDir().mkpath(setFolder));
    MakeSet(SetKind::Default, enginePath(source), enginePath(setFolder), blockSize, {}, {}, checksums);
    for (const QString& name : damaged) {
        QByteArray block = readAll(QDir(setFolder).filePath(name));
        // Offset 100 lies inside even the smallest block used here, 2,048 bytes, and the XOR
        // changes the byte without changing the size.
        block[100] = char(block[100] ^ 0x55);
        writeAll(QDir(setFolder).filePath(name), block);
    }
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(QDir(setFolder).filePath(missing)));
    if (!unlisted.isEmpty())
        leaveUnlisted(setFolder, QStringLiteral("photo"), unlisted);
    // Taken after the damage and the removals, so the last check shows that the verify itself
    // neither added nor removed a file.
    const QStringList before = QDir(setFolder).entryList(QDir::Files);
    const QString set = path(QStringLiteral("set/photo.tvo"));
    makeWindow();
    auto* verify = child<QPushButton>("btnVerify");
    select("shtSourceData", source);
    QVERIFY(!verify->isVisibleTo(m_window.get()));
    // No target is needed: a verify writes nothing.
    select("shtSourceData", set);
    // With a set chosen and no target, Verify is offered and Go is not: a unite needs a folder to
    // write to, a verify does not.
    QVERIFY(verify->isVisibleTo(m_window.get()));
    QVERIFY(!go()->isVisibleTo(m_window.get()));
    auto* bar = child<QProgressBar>("ProgressBar1");
    int highest = 0;
    // Collects the highest value because the bar is back at 0 when the click returns. Where the
    // verify completes it must have reached the end of the bar, so a run that skipped its last
    // blocks would be noticed.
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) { highest = std::max(highest, value); });
    verify->click();

    QCOMPARE(m_dialogs->captions(), QStringList { caption });
    QCOMPARE(m_dialogs->messages.first().text, lines.join(QLatin1Char('\n')).replace(QLatin1String("%1"), set));
    if (caption == QLatin1String("Verifying is completed"))
        QCOMPARE(highest, bar->maximum());
    QCOMPARE(bar->value(), 0);
    // A null override cursor means that the busy cursor, if one was set, was taken off again. This
    // has to hold for the failing rows as well as for the whole set.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(verify->text(), QStringLiteral("&Verify"));
    QVERIFY(verify->isEnabled());
    QVERIFY(!m_window->Running());
    QCOMPARE(QDir(setFolder).entryList(QDir::Files), before);
}

void TestSplitUnite::verifyWaitsForRunningUnite()
{
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("moved"))));
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240, {}, {}, true);
    const QString movedSecond = path(QStringLiteral("moved/photo.001"));
    QVERIFY(QFile::rename(path(QStringLiteral("set/photo.001")), movedSecond));
    makeWindow();
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    select("shtTargetData", path(QStringLiteral("out")));
    auto* verify = child<QPushButton>("btnVerify");
    // Both start at values that fail the checks below, so the test cannot pass if the request for
    // block 2 never came.
    bool enabledDuringRun = true;
    qsizetype messagesDuringRun = -1;
    // Block 2 is found in another folder; block 3, looked for beside it, in the set's own.
    m_dialogs->onBlock = [&](int diskId, const QString& asked, bool&, QString& newPath) {
        if (diskId != 2) {
            newPath = path(QStringLiteral("set/")) + QFileInfo(asked).fileName();
            return true;
        }
        enabledDuringRun = verify->isEnabled();
        verify->click();
        // click() on a disabled button does nothing, so it alone would not try the guard behind
        // it. The direct call does: TheVerify() has to return without a message while the unite is
        // under way.
        m_window->TheVerify();
        messagesDuringRun = m_dialogs->messages.size();
        newPath = movedSecond;
        return true;
    };
    go()->click();

    QVERIFY(!enabledDuringRun);
    QCOMPARE(messagesDuringRun, 0);
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QVERIFY(verify->isEnabled());
    QCOMPARE(readAll(path(QStringLiteral("out/photo.jpg"))), readAll(source));
}

void TestSplitUnite::closeDuringVerifyStopsIt()
{
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    // 30,000 bytes in blocks of 2,048 make 15 blocks, so the full bar would be 1,500. Staying
    // below that at the end shows that the verify stopped early.
    MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 2048, {}, {}, true);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    select("shtSourceData", path(QStringLiteral("set/photo.tvo")));
    QSignalSpy closing(m_window.get(), &TMainFormTalvoSplit::closing);
    bool closeSent = false;
    closeAtFirstProgress(closeSent);
    int highest = 0;
    connect(child<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, this,
            [&](int value) { highest = std::max(highest, value); });
    child<QPushButton>("btnVerify")->click();

    // Nothing is lost by stopping a verify: no question, no verdict, and the window closes.
    QVERIFY(closeSent);
    // Unlike a split or unite, a verify stopped by closing asks nothing. The closing signal must
    // come once, and the busy cursor must be gone although the run did not reach its normal end.
    QVERIFY(m_dialogs->questions.isEmpty());
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(closing.count(), 1);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(!m_window->Running());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(highest < 1500, qPrintable(QString::number(highest)));
}

void TestSplitUnite::foreignSet_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("recorded");   // the name a ".crc" beside them records; empty: no ".crc"
    QTest::addColumn<QString>("created");    // empty: the file stays a file to split
    QTest::addColumn<bool>("inTheWay");      // a file of that name is in the target
    QTest::addColumn<bool>("lastFull");      // the last piece as large as the others
    QTest::newRow("name.ext.001") << QStringList { "clip.mkv.001", "clip.mkv.002", "clip.mkv.003" } << QString()
                                  << "clip.mkv" << false << false;
    QTest::newRow("name.001 with a .crc") << QStringList { "clip.001", "clip.002", "clip.003" } << "holiday.mkv"
                                          << "holiday.mkv" << true << false;
    // A single .001 with nothing beside it may be any file, so it is not taken for a set and the
    // window goes on offering to split it.
    QTest::newRow("lone .001") << QStringList { "notes.001" } << QString() << QString() << false << false;
    QTest::newRow("pieces from .000") << QStringList { "clip.mkv.000", "clip.mkv.001", "clip.mkv.002" } << QString()
                                      << "clip.mkv" << false << false;
    // Nothing counts the pieces and the last is full: more may belong to the set.
    QTest::newRow("last piece full") << QStringList { "clip.mkv.001", "clip.mkv.002", "clip.mkv.003" } << QString()
                                     << "clip.mkv" << false << true;
    // The .crc records the original's size, so the 30,000 bytes joined are known to be the whole
    // file even though the last piece is full, and the message can say verified.
    QTest::newRow("last piece full, a .crc") << QStringList { "clip.001", "clip.002", "clip.003" } << "holiday.mkv"
                                             << "holiday.mkv" << false << true;
}

void TestSplitUnite::foreignSet()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, recorded);
    QFETCH(QString, created);
    QFETCH(bool, inTheWay);
    QFETCH(bool, lastFull);
    // 30,000 bytes give three full pieces; 25,000 give two full ones and a last one of 5,000,
    // whose shortness marks the end of the set.
    const QByteArray original = pattern(lastFull ? 30000 : 25000);
    const QString folder = path(QStringLiteral("pieces"));
    QVERIFY(QDir().mkpath(folder));
    // Pieces of 10,000 bytes, the last one shorter, as other programs cut them.
    for (int i = 0; i < pieces.size(); ++i)
        writeAll(QDir(folder).filePath(pieces[i]), i + 1 < pieces.size() ? original.mid(i * 10000, 10000)
                                                                         : original.mid(i * 10000));
    if (!recorded.isEmpty()) {
        const uint32_t crc = Crc32Update(0, original.constData(), size_t(original.size()));
        // The .crc takes the base name of the pieces and records the original's name, size and
        // checksum. The name in it differs from the pieces' own, so the file to create shows which
        // of the two the window used.
        writeAll(QDir(folder).filePath(QStringLiteral("clip.crc")),
                 QByteArray::fromStdString(CrcFileText(recorded.toStdString(), original.size(), crc)));
    }
    // In the row without a set "created" is empty and this path is just the folder; that row
    // returns before using it.
    const QString united = path(QStringLiteral("out/") + created);
    if (inTheWay)
        writeAll(united, "an older file");
    makeWindow();
    select("shtTargetData", path(QStringLiteral("out")));
    select("shtSourceData", QDir(folder).filePath(pieces.first()));
    auto label = [&](const char* name) { return child<QLabel>(name); };
    if (created.isEmpty()) {
        QVERIFY(!m_window->UnitePanelShown());
        QCOMPARE(label("laTotalBlocks")->text(), QStringLiteral("Will be of Blocks:"));
        return;
    }

    QVERIFY(m_window->UnitePanelShown());
    QCOMPARE(label("laTotalBlocksCount")->text(), QStringLiteral("3"));
    QCOMPARE(label("laTotalSizeValue")->text(), lastFull ? QStringLiteral("30,000 bytes") : QStringLiteral("25,000 bytes"));
    QCOMPARE(label("Label1")->text(), QStringLiteral("File to Create:"));
    QCOMPARE(label("laExt")->text(), created);
    for (const char* row : { "laParam4Value", "laParam5Value", "laParam6Value" })
        QVERIFY2(label(row)->isHidden(), row);
    QVERIFY(go()->isVisibleTo(m_window.get()));
    QCOMPARE(go()->text(), QStringLiteral("&Unite"));
    // 100 for each of the three pieces, as for a set of this program's own.
    QCOMPARE(child<QProgressBar>("ProgressBar1")->maximum(), 300);
    go()->click();

    QCOMPARE(m_dialogs->questions,
             inTheWay ? QStringList { QStringLiteral("The file '%1' exists. Replace it with the united file?").arg(united) }
                      : QStringList());
    // Everything found was joined, yet the pieces alone cannot prove that there were no more, so
    // the caption must not claim completion. The file is still written and kept, and it is
    // compared here because in this case nothing was in fact left out.
    if (lastFull && recorded.isEmpty()) {
        QCOMPARE(m_dialogs->captions(), QStringList { "Uniting may be incomplete" });
        QCOMPARE(m_dialogs->messages.first().text,
                 QStringLiteral("Every piece there was united into '%1', but nothing records how many pieces the set "
                                "has, and its last piece is as large as the others: more pieces may belong to it, so "
                                "the file may not be the whole original.").arg(united));
        QCOMPARE(readAll(united), original);
        return;
    }
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QCOMPARE(m_dialogs->messages.first().text,
             recorded.isEmpty()
                 ? QStringLiteral("Uniting of the file '%1' from blocks is completed.\n(no checksum file)").arg(united)
                 : QStringLiteral("Uniting of the file '%1' from blocks is completed and verified.").arg(united));
    QCOMPARE(readAll(united), original);
}

void TestSplitUnite::dosSetUnitesUnderTheNameTyped()
{
    // A DOS-compatible set with neither its checksum nor its batch file records no name: the
    // panel offers the blocks' base name for the user to change.
    const QString source = makeSource(QStringLiteral("photo.jpg"), 30000);
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    const QString first = QString::fromStdString(
        MakeSet(SetKind::DOS, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240));
    // A batch file that names a path is no name of the original's: the end of the run says so.
    writeAll(path(QStringLiteral("set/photo.bat")), "@echo Uniting file ..\\..\\x.jpg from blocks\r\n");
    makeWindow();
    select("shtTargetData", path(QStringLiteral("out")));
    select("shtSourceData", first);
    QVERIFY(m_window->UnitePanelShown());
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("File to Create:"));
    auto* name = child<QLineEdit>("edFileToCreate");
    QVERIFY(name->isVisibleTo(m_window.get()));
    QVERIFY(child<QLabel>("laExt")->isHidden());
    QCOMPARE(name->text(), QStringLiteral("photo"));
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    // An empty name leaves nothing to create, so Go disappears and the reason takes its place.
    // Typing a name brings it back without choosing the set again.
    QVERIFY(!go()->isVisibleTo(m_window.get()));
    QCOMPARE(child<QLabel>("laGoReason")->text(), QStringLiteral("Type the name of the file to create."));
    QTest::keyClicks(name, QStringLiteral("holiday.jpg"));
    QVERIFY(go()->isVisibleTo(m_window.get()));
    go()->click();

    const QString united = path(QStringLiteral("out/holiday.jpg"));
    QCOMPARE(m_dialogs->captions(), QStringList { "Uniting is completed" });
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Uniting of the file '%1' from blocks is completed.\n(no checksum file)\nThe batch file of "
                            "the set names '..\\..\\x.jpg', which is no plain file name or would be hidden; the file "
                            "was not named so.").arg(united));
    QCOMPARE(readAll(united), readAll(source));
    // One file under the typed name and nothing else: neither the offered "photo" nor anything
    // named after the batch file.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), QStringList { "holiday.jpg" });
    // The name stays the user's until another file is selected.
    QCOMPARE(name->text(), QStringLiteral("holiday.jpg"));
    select("shtSourceData", source);
    QVERIFY(name->isHidden());
}

void TestSplitUnite::panelNamesTheFolderWrittenInto()
{
    const QString source = makeSource(QStringLiteral("movie.avi"), 250000);
    makeWindow();
    auto* into = child<QLabel>("laInto");
    select("shtSourceData", source);
    setMode(TMainFormTalvoSplit::ModeDefault, QStringLiteral("102,400"));
    QVERIFY(into->isHidden());   // no target yet: the reason shows instead
    select("shtTargetData", path(QStringLiteral("out")));
    QVERIFY(into->isVisibleTo(m_window.get()));
    // The tool tip holds the plain path. The label's text has zero-width spaces (0x200B) in it
    // where the path may break, so these are removed from a copy before its end is compared.
    QCOMPARE(into->toolTip(), path(QStringLiteral("out")));
    QVERIFY2(into->text().startsWith(QLatin1String("Into: ")), qPrintable(into->text()));
    QVERIFY2(into->text().remove(QChar(0x200B)).endsWith(QLatin1String("/out")), qPrintable(into->text()));
    // A unite names the folder it creates the file in, before anything is written.
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    const QString first = QString::fromStdString(
        MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 102400));
    select("shtSourceData", first);
    // The target is the folder that holds the set. That is allowed: the original is not there, so
    // the unite would replace nothing, and no reason against it may be shown.
    select("shtTargetData", path(QStringLiteral("set")));
    QVERIFY(into->isVisibleTo(m_window.get()));
    QCOMPARE(into->toolTip(), path(QStringLiteral("set")));
    QVERIFY(!child<QLabel>("laGoReason")->isVisibleTo(m_window.get()));
}

void TestSplitUnite::uniteHeldToNameAskedAbout()
{
    // The user is asked about replacing holiday.mkv; meanwhile the set comes to name another
    // file, which nobody asked about.
    const QByteArray original = pattern(20000);
    const QString folder = path(QStringLiteral("pieces"));
    QVERIFY(QDir().mkpath(folder));
    writeAll(QDir(folder).filePath(QStringLiteral("clip.001")), original.left(10000));
    writeAll(QDir(folder).filePath(QStringLiteral("clip.002")), original.mid(10000));
    // The checksum and the size stay the same in both versions of the .crc. The recorded name is
    // the one thing that changes, so the refusal cannot come from a mismatch of the data.
    const uint32_t crc = Crc32Update(0, original.constData(), size_t(original.size()));
    const QString crcFile = QDir(folder).filePath(QStringLiteral("clip.crc"));
    writeAll(crcFile, QByteArray::fromStdString(CrcFileText("holiday.mkv", original.size(), crc)));
    writeAll(path(QStringLiteral("out/holiday.mkv")), "asked about");
    writeAll(path(QStringLiteral("out/other.mkv")), "never asked about");
    makeWindow();
    select("shtTargetData", path(QStringLiteral("out")));
    select("shtSourceData", QDir(folder).filePath(QStringLiteral("clip.001")));
    // Runs while the question is open, between the name the user is asked about and the unite that
    // follows. Going on with the name read first, or with the new one, would both be wrong here:
    // the run has to stop with an error.
    m_dialogs->onQuestion = [&] { writeAll(crcFile, QByteArray::fromStdString(CrcFileText("other.mkv", original.size(), crc))); };
    go()->click();

    QCOMPARE(m_dialogs->questions.size(), 1);
    QVERIFY(m_dialogs->questions.first().contains(QLatin1String("holiday.mkv")));
    QCOMPARE(m_dialogs->captions(), QStringList { "Error" });
    QVERIFY2(m_dialogs->messages.first().text.contains(QLatin1String("changed while it was read")),
             qPrintable(m_dialogs->messages.first().text));
    // Both files keep their contents: the one nobody asked about, and also the one whose
    // replacement was agreed to, since the unite did not take place.
    QCOMPARE(readAll(path(QStringLiteral("out/other.mkv"))), QByteArray("never asked about"));
    QCOMPARE(readAll(path(QStringLiteral("out/holiday.mkv"))), QByteArray("asked about"));
}

// ----- The confirmation ----------------------------------------------------------------------

void TestSplitUnite::confirmationTexts_data()
{
    QTest::addColumn<qint64>("blockSize");
    QTest::addColumn<qint64>("lastBlockSize");
    QTest::addColumn<qint64>("blocks");
    QTest::addColumn<QString>("blockText");
    QTest::addColumn<QString>("countText");
    QTest::addColumn<QString>("lastText");   // empty: the line is hidden

    // 1,457,664 / 1,024 is 1,423.50, and 1,234 / 1,024 is 1.205, shown as 1.21. The block count
    // stands without a separator, unlike the sizes.
    QTest::newRow("floppy") << qint64(1457664) << qint64(1234) << qint64(1234)
                            << "1,457,664 bytes (1,423.50 KB)" << "1234" << "1,234 bytes (1.21 KB)";
    // A last block of size 0 means that there is none to tell about, so both its title and its
    // value are hidden.
    QTest::newRow("no last block") << qint64(1024) << qint64(0) << qint64(2) << "1,024 bytes (1.00 KB)" << "2"
                                   << QString();
    QTest::newRow("last larger than block") << qint64(100) << qint64(150) << qint64(3) << "100 bytes (0.10 KB)"
                                            << "3" << "150 bytes (0.15 KB)";
}

void TestSplitUnite::confirmationTexts()
{
    QFETCH(qint64, blockSize);
    QFETCH(qint64, lastBlockSize);
    QFETCH(qint64, blocks);
    QFETCH(QString, blockText);
    QFETCH(QString, countText);
    QFETCH(QString, lastText);
    TInfoForm form;
    form.Fill(QStringLiteral("movie.avi"), blockSize, lastBlockSize, blocks, QStringLiteral("WinSplit compatible splitting"));
    const auto label = [&](const char* name) { return form.findChild<QLabel*>(QLatin1String(name)); };
    QCOMPARE(form.windowTitle(), QStringLiteral("Talvo split"));
    QCOMPARE(label("laTitle")->text(), QStringLiteral("Confirm splitting the file"));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("edFileName"))->text(), QStringLiteral("movie.avi"));
    QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("edFileName"))->isReadOnly());
    QCOMPARE(label("laMode")->text(), QStringLiteral("WinSplit compatible splitting"));
    QCOMPARE(label("laBlockSize")->text(), blockText);
    QCOMPARE(label("laBlockCount")->text(), countText);
    QCOMPARE(!label("laLastBlockSize")->isHidden(), !lastText.isEmpty());
    QCOMPARE(!label("laLastBlockSizeTitle")->isHidden(), !lastText.isEmpty());
    if (!lastText.isEmpty())
        QCOMPARE(label("laLastBlockSize")->text(), lastText);
    // QRect::right() is left + width - 1, so the 1 gives the true edge of the value, which has to
    // lie at 392.
    QCOMPARE(label("laBlockSize")->geometry().right() + 1, 392);
}

void TestSplitUnite::confirmationWarnsOfReplacedFiles()
{
    // The same form without files to replace serves as the measure for the taller one.
    TInfoForm plain;
    plain.Fill(QStringLiteral("a.bin"), 1024, 10, 7, QStringLiteral("Default splitting"));
    QVERIFY(plain.findChild<QLabel*>(QStringLiteral("laReplace"))->isHidden());

    TInfoForm form;
    form.Fill(QStringLiteral("a.bin"), 1024, 10, 7, QStringLiteral("Default splitting"),
              { "a.001", "a.002", "a.003", "a.004", "a.005", "a.tvo" });
    auto* warning = form.findChild<QLabel*>(QStringLiteral("laReplace"));
    QVERIFY(!warning->isHidden());
    QCOMPARE(warning->text(), QStringLiteral("It replaces 6 existing file(s) of the same names:\n"
                                             "a.001, a.002, a.003, a.004, \u2026"));
    // The question and the buttons make room for it.
    auto* ask = form.findChild<QLabel*>(QStringLiteral("laAsk"));
    auto* yes = form.findChild<QPushButton*>(QStringLiteral("btnYes"));
    QVERIFY(ask->y() >= warning->geometry().bottom());
    QVERIFY(yes->y() > ask->geometry().bottom());
    QVERIFY(yes->geometry().bottom() < form.height());
    // The dialog has to grow by just as much as the buttons moved down. Growing less would cut
    // them off, growing more would leave a gap below them.
    QCOMPARE(form.height() - plain.height(), yes->y() - plain.findChild<QPushButton*>(QStringLiteral("btnYes"))->y());

    // The folder the blocks go into comes first, whole, however long: a path breaks after its
    // separators.
    const QString folder = QStringLiteral("/media/a-long-volume-name/backups/") + QString(60, QLatin1Char('x'))
        + QStringLiteral("/2001");
    TInfoForm into;
    into.Fill(QStringLiteral("a.bin"), 1024, 10, 7, QStringLiteral("Default splitting"), { "a.tvo" }, folder);
    auto* target = into.findChild<QLabel*>(QStringLiteral("laTarget"));
    QVERIFY(!target->isHidden());
    QCOMPARE(target->text().remove(QChar(0x200B)), QStringLiteral("Into: ") + folder);
    QVERIFY(target->geometry().right() <= into.findChild<QLabel*>(QStringLiteral("laBlockSize"))->geometry().right());
    auto* below = into.findChild<QLabel*>(QStringLiteral("laReplace"));
    QVERIFY(below->y() >= target->geometry().bottom());
    QVERIFY(into.findChild<QLabel*>(QStringLiteral("laAsk"))->y() >= below->geometry().bottom());
    QVERIFY(into.findChild<QPushButton*>(QStringLiteral("btnYes"))->geometry().bottom() < into.height());
    QVERIFY(plain.findChild<QLabel*>(QStringLiteral("laTarget"))->isHidden());
}

void TestSplitUnite::confirmationTextsNeverOverlap_data()
{
    QTest::addColumn<qreal>("scale");   // of the desktop's font
    QTest::newRow("the desktop's font") << 1.0;
    QTest::newRow("at 144 dots an inch") << 1.5;
    QTest::newRow("twice as large") << 2.0;
}

void TestSplitUnite::confirmationTextsNeverOverlap()
{
    QFETCH(qreal, scale);
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    TInfoForm form;
    form.setFont(font);
    // Both sizes are above 2^30, which gives long texts with several separators, and the replace
    // warning and the target folder are shown as well, so all the optional lines compete for room
    // at once.
    form.Fill(QStringLiteral("movie.avi"), 1073741824, 1073741825, 2, QStringLiteral("Default splitting"), { "movie.tvo" },
              QStringLiteral("/media/usb"));
    QList<QWidget*> shown { form.findChild<QWidget*>(QStringLiteral("TopPanel")),
                            form.findChild<QLineEdit*>(QStringLiteral("edFileName")) };
    // Direct children only, because geometry() is relative to a widget's parent. A label inside
    // another widget would give coordinates that cannot be compared with those of the form.
    for (QLabel* label : form.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isVisibleTo(&form))
            shown << label;
    }
    for (QWidget* one : shown) {
        // Each shows its whole text inside the dialog, and meets no other.
        QVERIFY2(form.rect().contains(one->geometry()), qPrintable(one->objectName()));
        // A label that wraps may be narrower than its size hint, since it goes on in the next
        // line. One that does not wrap would lose text.
        if (auto* label = qobject_cast<QLabel*>(one); label && !label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        for (QWidget* other : shown) {
            if (other != one)
                QVERIFY2(!one->geometry().intersects(other->geometry()),
                         qPrintable(one->objectName() + QLatin1String(" meets ") + other->objectName()));
        }
    }
    for (const char* button : { "btnYes", "btnNo" }) {
        auto* push = form.findChild<QPushButton*>(QLatin1String(button));
        QVERIFY(form.rect().contains(push->geometry()));
        QVERIFY(push->width() >= push->sizeHint().width());
    }
}

void TestSplitUnite::confirmationKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("confirmed");
    // Enter on the freshly opened dialog does not confirm: a split that may replace files has to
    // be agreed to on purpose, with Alt+Y here.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    QTest::newRow("Y") << int(Qt::Key_Y) << int(Qt::AltModifier) << true;
}

void TestSplitUnite::confirmationKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, confirmed);
    TInfoForm form;
    form.Fill(QStringLiteral("a.bin"), 1024, 10, 3, QStringLiteral("Default splitting"));
    form.show();
    form.activateWindow();
    // focusWidget() is null as long as no window of the program is active, so the key would have
    // nowhere to go without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(form.isHidden());
    QCOMPARE(form.Confirmed(), confirmed);
}

// ----- The next-disk dialog ------------------------------------------------------------------

void TestSplitUnite::nextDiskRequests_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("disks");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("dontAskShown");
    // The operation is 1 for a split and 2 for a unite. The "don't ask" box belongs to the split:
    // a unite has to find each block, so there the box stays hidden.
    QTest::newRow("splitting") << 1 << 3 << 7 << "Please insert the next disk for block #3 of 7." << true;
    QTest::newRow("uniting") << 2 << 3 << 7 << "Please insert disk #3 of 7." << false;
}

void TestSplitUnite::nextDiskRequests()
{
    QFETCH(int, operation);
    QFETCH(int, disk);
    QFETCH(int, disks);
    QFETCH(QString, request);
    QFETCH(bool, dontAskShown);
    TNeedDiskForm form(operation);
    form.FillForBlock(quint16(disk), quint16(disks), QStringLiteral("/media/floppy/data.002"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("laMessage"))->text(), request);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("laNextDisk"))->text(), QStringLiteral("Insert next disk"));
    QCOMPARE(!form.findChild<QCheckBox*>(QStringLiteral("cbDontAskInTheFuture"))->isHidden(), dontAskShown);
    QVERIFY(!form.findChild<QLineEdit*>(QStringLiteral("edPath"))->isReadOnly());
}

void TestSplitUnite::blockBeyondSetPassesWithoutDialog()
{
    bool dontAsk = false;
    QString newPath;
    // Block 5 of a set of 4 is past the end. The call has to answer by itself, giving the path
    // back and turning further requests off. If it opened a dialog the test would hang, as nobody
    // is there to answer it. dontAsk starts as false, so the true comes from the call.
    QVERIFY(NeedDiskForBlock(1, 5, 4, QStringLiteral("/x/a.004"), dontAsk, newPath));
    QCOMPARE(newPath, QStringLiteral("/x/a.004"));
    QVERIFY(dontAsk);
}

void TestSplitUnite::nameSelection_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("selected");
    QTest::newRow("extension") << "/backup/data.002" << "data";
    QTest::newRow("no extension") << "/backup/README" << "README";
    // Only the last extension is left out of the selection, so typing replaces "a.tar" and keeps
    // ".gz".
    QTest::newRow("several dots") << "/backup/a.tar.gz" << "a.tar";
}

void TestSplitUnite::nameSelection()
{
    QFETCH(QString, path);
    QFETCH(QString, selected);
    TNeedDiskForm form(1);
    form.FillForBlock(2, 3, path);
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("edPath"));
    QCOMPARE(edit->selectedText(), selected);
    // The selection starts right after the last slash: in "/backup/data.002" the slash is at 7, so
    // it begins at 8 and covers "data".
    QCOMPARE(edit->selectionStart(), int(path.lastIndexOf(QLatin1Char('/')) + 1));

    // Stands in for the folder chooser, which would otherwise open and wait. It changes the folder
    // it is given and returns true for a choice made.
    form.pickFolder = [](QString& folder) {
        folder = QStringLiteral("/media/other");
        return true;
    };
    form.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
    // Browsing changes the folder and keeps the block's name, and the name is selected again, so
    // the user can go straight on to type another one.
    QCOMPARE(edit->text(), QStringLiteral("/media/other/") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    QCOMPARE(edit->selectedText(), selected);
}

void TestSplitUnite::folderRequests()
{
    const std::pair<TNeedDiskForm::Request, const char*> requests[] = {
        { TNeedDiskForm::Request::InfoFile, "Please insert disk for WinSplit information file" },
        { TNeedDiskForm::Request::BatchFile, "Please insert disk for batch file" },
        { TNeedDiskForm::Request::ChecksumFiles, "Please insert disk for checksum files" },
    };
    for (const auto& [request, message] : requests) {
        TNeedDiskForm form(1);
        form.FillForFolder(request, QStringLiteral("/media/floppy/"));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("laMessage"))->text(), QLatin1String(message));
        auto* edit = form.findChild<QLineEdit*>(QStringLiteral("edPath"));
        // Only a folder is asked for here, and the program names the files itself, so the path can
        // be changed by browsing but not by typing.
        QVERIFY(edit->isReadOnly());
        QVERIFY(form.findChild<QCheckBox*>(QStringLiteral("cbDontAskInTheFuture"))->isHidden());
        form.pickFolder = [](QString& folder) {
            folder = QStringLiteral("/media/usb");
            return true;
        };
        form.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
        // The chooser gave the folder without a slash at its end. The form adds it, since the
        // answer is used as a prefix for file names.
        QCOMPARE(edit->text(), QStringLiteral("/media/usb/"));

        QString newFolder = QStringLiteral("/media/floppy/");
        // The folder was already changed by browsing, yet a rejected form must not pass it on:
        // FolderAnswer() returns false and leaves the caller's string alone. Accepting the same
        // form then hands the new folder over, so the result decides and not the text shown.
        form.reject();
        QVERIFY(!form.FolderAnswer(newFolder));
        QCOMPARE(newFolder, QStringLiteral("/media/floppy/"));
        form.accept();
        QVERIFY(form.FolderAnswer(newFolder));
        QCOMPARE(newFolder, QStringLiteral("/media/usb/"));
    }
}

void TestSplitUnite::uniteWaitsForExistingFile()
{
    QTemporaryDir folder;
    const QString block = folder.filePath(QStringLiteral("set.001"));
    // In a unite the block has to be there to be read, so OK is held back until the path names a
    // file. The split's form has no such condition, because it asks where to write.
    TNeedDiskForm form(2);
    form.FillForBlock(2, 3, block);
    form.show();
    auto* problem = form.findChild<QLabel*>(QStringLiteral("laNotThere"));
    QVERIFY(problem->isHidden());
    form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QVERIFY(form.isVisible());
    // The dialog says why it waits, naming what it looked for.
    QVERIFY(problem->isVisibleTo(&form));
    QCOMPARE(problem->text(), QStringLiteral("'%1' is not there. Insert the disk that holds it, or correct the location.")
                                  .arg(block));
    // A folder is no block either.
    auto* path = form.findChild<QLineEdit*>(QStringLiteral("edPath"));
    path->setText(folder.path());
    // Changing the path takes the message away, since it speaks of the location tried before. The
    // next OK tries the new one and names that in turn.
    QVERIFY(problem->isHidden());
    form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QVERIFY(form.isVisible());
    QCOMPARE(problem->text(), QStringLiteral("'%1' is not there. Insert the disk that holds it, or correct the location.")
                                  .arg(folder.path()));
    QVERIFY(problem->geometry().bottom() < form.findChild<QPushButton*>(QStringLiteral("btnOK"))->y());
    path->setText(block);

    writeAll(block, "x");
    form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QVERIFY(form.isHidden());
    // Starts as true so that the false below must come from BlockAnswer(): the box was not ticked.
    bool dontAsk = true;
    QString newPath;
    QVERIFY(form.BlockAnswer(dontAsk, newPath));
    QCOMPARE(newPath, block);
    QVERIFY(!dontAsk);
}

void TestSplitUnite::nextDiskKeys()
{
    struct Case {
        const char* focus;
        Qt::Key key;
        bool goOn;
    };
    // Enter has to go on from the path field and from the check box alike, and Esc has to refuse.
    // The form is one for a split, so OK does not depend on the file being there.
    const Case cases[] = { { "edPath", Qt::Key_Return, true },
                           { "cbDontAskInTheFuture", Qt::Key_Return, true },
                           { "edPath", Qt::Key_Escape, false } };
    for (const Case& c : cases) {
        TNeedDiskForm form(1);
        form.FillForBlock(2, 3, QStringLiteral("/media/floppy/a.001"));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* box = form.findChild<QCheckBox*>(QStringLiteral("cbDontAskInTheFuture"));
        // The box is ticked in all three cases. After Esc dontAsk must still be false: a refused
        // request hands back neither the path nor the tick, so turning the requests off needs an
        // answer that goes on.
        box->setChecked(true);
        auto* focus = form.findChild<QWidget*>(QLatin1String(c.focus));
        focus->setFocus();
        QTest::keyClick(focus, c.key);
        QVERIFY2(form.isHidden(), c.focus);
        bool dontAsk = false;
        QString newPath;
        QCOMPARE(form.BlockAnswer(dontAsk, newPath), c.goOn);
        QCOMPARE(dontAsk, c.goOn);
        QCOMPARE(newPath, c.goOn ? QStringLiteral("/media/floppy/a.001") : QString());
    }
}

void TestSplitUnite::captionButtonMinimizes()
{
    QWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The main widget is the form's parent, and it is the one the caption button has to minimize.
    TNeedDiskForm form(1, &main);
    form.FillForBlock(1, 2, QStringLiteral("/media/floppy/a.tvo"));
    form.show();
    form.findChild<QToolButton*>(QStringLiteral("CaptionButton1"))->click();
    QTRY_VERIFY(main.isMinimized());
    QCOMPARE(form.result(), 0);
    // The form must still be open: minimizing is no answer to the request. result() alone would
    // not show this, since 0 is its value before an answer as well as after a refusal.
    QVERIFY(!form.isHidden());
}

// Creates the QApplication that the widgets need and runs the private slots in the order in which
// the class declares them. The .moc file included below is needed because a class with Q_OBJECT is
// defined in this .cpp and not in a header.
QTEST_MAIN(TestSplitUnite)
#include "tst_splitunite.moc"
