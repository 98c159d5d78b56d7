// The main window offscreen: its three states and the information panel, the block size and
// mode boxes, Go's visibility, the layout rules and the keyboard. Files live in a temporary
// folder, settings in a temporary file, and volumes are simulated through DriveInfo.

#include "RecordingDialogs.h"
#include "DriveInfo.h"
#include "Main.h"
#include "SetMaker.h"
#include "SettingsKey.h"
#include "ShellTree.h"
#include "TalvoTabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The whole message is compared, so a change of wording, limit or grouping in the program has to
// be repeated here. Both tests that use it also expect the box to show the size named in its
// second sentence. The limit is the largest signed 32-bit number.
const QString kHeaderLimit = QStringLiteral(
    "Blocks with a header hold at most 2,147,483,647 bytes. The size of block is now 737,280,000.");

// Another window takes the activation, as a message box or another program's window does.
void activateOther(QWidget& other)
{
    other.show();
    other.activateWindow();
    // Activation arrives through the event loop, so the wait ensures that the main window has lost
    // it before the caller checks anything.
    QVERIFY(QTest::qWaitForWindowActive(&other));
}

// Creates the file even when size is 0: the loop then does not run and the file stays empty.
// QVERIFY returns from this function alone; the failure is recorded, but the calling test runs on.
void writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray chunk(64 * 1024, '\0');
    // The content is fixed, so each run has the same bytes: 3, 10, 17 and so on. As 7 is odd, the
    // pattern passes through 256 different values before it repeats, and 65,536 is a multiple of
    // 256, so it runs on unbroken from chunk to chunk.
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 7 + 3);
    // The last write is cut to what is left. For 3,000,000 bytes that is 45 full chunks and one of
    // 50,880; left then falls below zero, which ends the loop.
    for (qint64 left = size; left > 0; left -= chunk.size())
        file.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
}

} // namespace

// Each test, and each row of its data table, runs between init() and cleanup() with folders,
// settings and a window of its own. A test prepares files and settings, calls makeWindow(), moves
// the two folder trees with selectSource() and selectTarget(), and then reads the controls by
// object name. Dialogs do not open: RecordingDialogs collects them, so a test can compare what
// would have been shown.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the tests, init() and
    // cleanup() around each test row. They must stay private slots under these names, as must the
    // _data functions, which are matched to the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void noFileState_data();
    void noFileState();
    void splitPanelRows();
    void splitFigures_data();
    void splitFigures();
    void selfUnitingStub_data();
    void selfUnitingStub();
    void unitePanel_data();
    void unitePanel();
    void unreadableSetIsReported();
    void goIsHiddenOnlyWithItsReason_data();
    void goIsHiddenOnlyWithItsReason();
    void blockSizeTyping();
    void invalidSizeGivesOneMessage();
    void deactivationIsNoLeaving();
    void blockSizeExit_data();
    void blockSizeExit();
    void modeTabs();
    void goFollowsTargetVolume_data();
    void goFollowsTargetVolume();
    void winSplitSetGoesWithTarget();
    void panesShareWidthUntilSplitterMoves();
    void toolButtonLayouts_data();
    void toolButtonLayouts();
    void shiftF12SendsTargetToSourceFolder_data();
    void shiftF12SendsTargetToSourceFolder();
    void ctrlDClicksAddToFavorites();
    void commandLineFileIsSelectedOnActivation_data();
    void commandLineFileIsSelectedOnActivation();
    void destroyWritesPlacementAndSort();

private:
    TMainFormTalvoSplit* makeWindow(const QString& fileToSelect = {});
    QString path(const QString& name) const { return m_files->filePath(name); }
    QString makeFile(const QString& name, qint64 size);
    void selectSource(const QString& path);
    void selectTarget(const QString& path);
    // Finds a control at any depth by its object name, so the names used in the tests are part of
    // the window's contract. The result is never null: a missing or differently typed control ends
    // the whole test program through qFatal(). makeWindow() has to come first.
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // Reads the label whether it is shown or hidden, so a matching text alone does not prove that
    // the user sees it; shown() checks that.
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    // Asks for the control's own hidden flag, not isVisible(), which is false for every child of a
    // window that has not been shown. Many tests never show the window.
    bool shown(const char* name) const { return !child<QWidget>(name)->isHidden(); }
    void writeSetting(const QString& section, const QString& ident, const QString& value);

    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the folders that hold its files and settings.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<QTemporaryDir> m_config;
    QString m_settingsFile;
    QString m_programFolder;
    std::unique_ptr<TMainFormTalvoSplit> m_window;
    // Not owned here: the object moves into the window with its options. It is valid from
    // makeWindow() until the window is destroyed, and each new window brings a new, empty
    // recorder.
    RecordingDialogs* m_dialogs = nullptr;
};

void TestMainWindow::initTestCase()
{
    // The expected texts depend on this locale: commas between the thousands, as in "3,000,000
    // bytes", and the time as "3:04:06".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Sends standard paths to Qt's test locations, so that a run does not touch the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestMainWindow::init()
{
    // Assigning new folders deletes those of the previous row with all their content, so no test
    // can rely on files left by another. By then cleanup() has already destroyed the window that
    // used them.
    m_files = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid() && m_config->isValid());
    m_settingsFile = m_config->filePath(QStringLiteral("talvosplit.ini"));
    // The program folder exists but starts empty, so the self-uniting stub is absent until a test
    // writes one there.
    m_programFolder = m_config->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(m_programFolder));
    // Temporary folders often lie on tmpfs, which counts as a RAM disk.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
}

void TestMainWindow::cleanup()
{
    // The window goes first, while the simulated volumes are still in force and the settings
    // folder still exists, because its destructor writes the settings file. Only then is the real
    // drive detection restored.
    m_window.reset();
    SetDriveTypeOverride(nullptr);
}

// Builds the window on the temporary folders but does not show it; tests that need focus,
// activation or a real layout call show() themselves. Settings meant for the window must be
// written before this call.
TMainFormTalvoSplit* TestMainWindow::makeWindow(const QString& fileToSelect)
{
    TMainFormOptions options;
    options.programFolder = m_programFolder;
    options.settingsFile = m_settingsFile;
    options.dataFolder = m_config->filePath(QStringLiteral("share"));
    options.fileToSelect = fileToSelect;
    auto dialogs = std::make_unique<RecordingDialogs>();
    // The raw pointer has to be taken before the move two lines down, which leaves the local
    // pointer empty.
    m_dialogs = dialogs.get();
    options.dialogs = std::move(dialogs);
    // If a window already exists, the new one is built before the old one is destroyed, and so
    // before the old one has saved its settings. A test that reopens the window must reset
    // m_window first.
    m_window = std::make_unique<TMainFormTalvoSplit>(std::move(options));
    return m_window.get();
}

QString TestMainWindow::makeFile(const QString& name, qint64 size)
{
    const QString file = path(name);
    // Makes the parent folders too, so a name such as "source/movie.avi" works in an empty
    // temporary folder.
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeFile(file, size);
    return file;
}

void TestMainWindow::selectSource(const QString& path)
{
    auto* tree = child<ShellTree>("shtSourceData");
    QVERIFY2(tree->setPath(path), qPrintable(path));
    // The tree may need the event loop to reach the path, so the comparison is repeated until it
    // holds or times out. The checks that follow a selection rely on this wait.
    QTRY_COMPARE(tree->path(), path);
}

void TestMainWindow::selectTarget(const QString& path)
{
    auto* tree = child<ShellTree>("shtTargetData");
    QVERIFY2(tree->setPath(path), qPrintable(path));
    QTRY_COMPARE(tree->path(), path);
}

void TestMainWindow::writeSetting(const QString& section, const QString& ident, const QString& value)
{
    // The key lives only for this call, so it is gone before the window opens the same settings
    // file.
    SettingsKey key(m_settingsFile);
    key.WriteString(section, ident, value);
}

// ----- States --------------------------------------------------------------------------------

void TestMainWindow::noFileState_data()
{
    QTest::addColumn<QString>("selection");   // empty: the drives folder of start-up
    QTest::newRow("start-up") << QString();
    QTest::newRow("folder") << QStringLiteral("folder");
    // The leading slash marks an absolute path; noFileState() joins other names to the temporary
    // folder.
    QTest::newRow("drive root") << QStringLiteral("/");
}

void TestMainWindow::noFileState()
{
    QFETCH(QString, selection);
    makeWindow();
    // The target is set in every row, so a missing target folder cannot be what hides Go below.
    const QString file = makeFile(QStringLiteral("folder/big.dat"), 3000000);
    selectTarget(m_files->path());
    if (!selection.isEmpty()) {
        selectSource(file);   // from split mode back to no file
        // isVisibleTo() also takes the parents into account, up to the window, and works while the
        // window itself is not shown. The check proves that split mode was really entered, so the
        // label has to come back.
        QVERIFY(!child<QWidget>("laNoFile")->isVisibleTo(m_window.get()));
        selectSource(selection.startsWith(QLatin1Char('/')) ? selection : path(selection));
    }

    QCOMPARE(text("laNoFile"), QStringLiteral("no file selected"));
    QVERIFY(shown("laNoFile"));
    for (const char* label : { "laTotalBlocks", "laTotalBlocksCount", "laTotalSize", "laTotalSizeValue",
                               "Label1", "laExt", "laParam4", "laParam4Value", "laParam5",
                               "laParam5Value", "laParam6", "laParam6Value" })
        QVERIFY2(!shown(label), label);
    auto* panel = child<QWidget>("pnl_Info");
    auto* noFile = child<QLabel>("laNoFile");
    // Tests that the label is centred without halving: twice its left edge plus its width equals
    // the panel's width. One pixel is allowed for rounding: a label 100 wide in a panel 201 wide
    // may start at 50, which gives 200 against 201.
    QVERIFY(qAbs(noFile->x() * 2 + noFile->width() - panel->width()) <= 1);
    QVERIFY(!shown("btnGo"));
    QVERIFY(!child<QWidget>("cbBytes")->isEnabled());
    QVERIFY(!child<QWidget>("cbMode")->isEnabled());
    // Tabs are compared by their captions, including the ampersand that marks the access key.
    QCOMPARE(child<TTalvoTabSet>("ftsSplitParams")->DisabledTabs(),
             QStringList({ QStringLiteral("C&omment"), QStringLiteral("Add&itional") }));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Talvo split"));
    // At start-up no real folder is selected, so there is nothing to add; a folder and a drive
    // root can both be added.
    QCOMPARE(child<QWidget>("btnSourceAddToFavorites")->isEnabled(), !selection.isEmpty());
}

void TestMainWindow::splitPanelRows()
{
    makeWindow();
    const QString file = makeFile(QStringLiteral("movie.avi"), 3000000);
    {
        // The inner block closes the file before it is selected, so the window reads the final
        // time. The file is opened for writing because setFileTime() works on an open file.
        QFile touched(file);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 6)),
                                    QFileDevice::FileModificationTime));
    }
    selectSource(file);

    QCOMPARE(m_window->windowTitle(), QStringLiteral("movie.avi \u2014 Talvo split"));
    QVERIFY(!m_window->UnitePanelShown());
    QCOMPARE(text("laTotalBlocks"), QStringLiteral("Will be of Blocks:"));
    // The header takes 38 bytes, so 3,000,038 bytes go into blocks of 1,457,664: two full ones and
    // a third.
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("3"));
    QCOMPARE(text("laTotalSize"), QStringLiteral("Size:"));
    QCOMPARE(text("laTotalSizeValue"), QStringLiteral("3,000,000 bytes"));
    QCOMPARE(text("Label1"), QStringLiteral("Extension:"));
    QCOMPARE(text("laExt"), QStringLiteral(".avi"));
    QCOMPARE(text("laParam4"), QStringLiteral("Size of Last Block:"));
    // 3,000,000 + 38 - 2 * 1,457,664 = 84,710. The header counts in the size although the original
    // does not contain it.
    QCOMPARE(text("laParam4Value"), QStringLiteral("84,710 bytes"));
    QCOMPARE(text("laParam5"), QStringLiteral("Attributes:"));
    QCOMPARE(text("laParam5Value"), QStringLiteral(" A"));
    QCOMPARE(text("laParam6"), QStringLiteral("Modified:"));
    // Only the time of day is compared, so the test does not depend on how the date is written.
    QVERIFY2(text("laParam6Value").contains(QStringLiteral("3:04:06")), qPrintable(text("laParam6Value")));
    for (const char* label : { "laTotalBlocksCount", "laTotalSizeValue", "laExt", "laParam4Value",
                               "laParam5Value", "laParam6Value" })
        QVERIFY2(shown(label), label);
    QVERIFY(!shown("laNoFile"));
    QVERIFY(child<QWidget>("cbBytes")->isEnabled());
    QCOMPARE(child<QCheckBox>("cbDel")->text(), QStringLiteral("De&lete source file after split"));
    QCOMPARE(child<QPushButton>("btnGo")->text(), QStringLiteral("&Split"));
    // The bar has 100 steps for each block, here three blocks; unitePanel() expects 600 for six.
    QCOMPARE(child<QProgressBar>("ProgressBar1")->maximum(), 300);
    // Each value ends as far from the right edge as its caption starts from the left.
    auto* value = child<QLabel>("laTotalSizeValue");
    QCOMPARE(child<QWidget>("pnl_Info")->width() - value->x() - value->width(), 7);
    // Without a target folder there is nothing to split into.
    QVERIFY(!shown("btnGo"));
    selectTarget(m_files->path());
    QVERIFY(shown("btnGo"));
}

void TestMainWindow::splitFigures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    // An index in the mode box, as it is stored in the settings: 0 default, 1 DOS, 2 version 1.0,
    // 3 WinSplit. selfUnitingStub() uses 4.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QString>("blocks");
    // An empty text also means that Go is expected to be hidden, because in these rows both depend
    // on there being at least two blocks.
    QTest::addColumn<QString>("lastBlock");   // empty: row hidden

    QTest::newRow("one block hides the last block") << "photo.jpg" << qint64(1000000) << 0 << 1457664 << "1" << "";
    // The edge case: with its 38-byte header the file fills two blocks exactly. The last block
    // must then be reported as full, not as 0 bytes, and no third block may be counted.
    QTest::newRow("full last block") << "data.dat" << qint64(2 * 1457664 - 38) << 0 << 1457664 << "2" << "1,457,664 bytes";
    // These modes add no header: 3,000,000 - 2 * 1,024,000 = 952,000. Version 1.0 below adds one
    // of 34 bytes, hence 952,034.
    QTest::newRow("WinSplit") << "big.bin" << qint64(3000000) << 3 << 1024000 << "3" << "952,000 bytes";
    QTest::newRow("DOS") << "big.bin" << qint64(3000000) << 1 << 1024000 << "3" << "952,000 bytes";
    QTest::newRow("version 1.0") << "big.bin" << qint64(3000000) << 2 << 1024000 << "3" << "952,034 bytes";
    // An empty file gives no blocks at all, although a header alone would take up space.
    QTest::newRow("empty file") << "empty.txt" << qint64(0) << 0 << 1457664 << "0" << "";
}

void TestMainWindow::splitFigures()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(int, mode);
    QFETCH(int, blockSize);
    QFETCH(QString, blocks);
    QFETCH(QString, lastBlock);
    // Mode and block size come from the settings, so the figures must be right on the first
    // selection, without any change in the boxes.
    writeSetting(QStringLiteral("Settings"), QStringLiteral("SplitMode"), QString::number(mode));
    writeSetting(QStringLiteral("Settings"), QStringLiteral("DefaultBlockSize"), QString::number(blockSize));
    makeWindow();
    selectTarget(m_files->path());
    selectSource(m_files->path());   // a folder first, as a user would come
    selectSource(makeFile(name, size));

    QCOMPARE(text("laTotalBlocksCount"), blocks);
    QCOMPARE(shown("laParam4Value"), !lastBlock.isEmpty());
    QCOMPARE(shown("btnGo"), !lastBlock.isEmpty());
    if (!lastBlock.isEmpty())
        QCOMPARE(text("laParam4Value"), lastBlock);
    // A file that cannot be split is no error: Go is hidden, but no message appears.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestMainWindow::selfUnitingStub_data()
{
    QTest::addColumn<qint64>("stubSize");   // -1: no stub file
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("lastBlock");
    QTest::newRow("no stub") << qint64(-1) << "File 'TALVOSTUB.EXE' not found in base path." << "1" << "1,000,038 bytes";
    // 87,999 bytes must be refused and 100,000 accepted, so the least accepted size lies between
    // these two rows.
    QTest::newRow("stub too small") << qint64(87999) << "File 'TALVOSTUB.EXE' is corrupted." << "1" << "1,000,038 bytes";
    // The stub counts in the first block: 1,000,000 + 38 + 100,000 = 1,100,038 bytes, one block of
    // 1,024,000 and a rest of 76,038. Without the stub, 1,000,038 bytes fit in one block.
    QTest::newRow("stub") << qint64(100000) << "" << "2" << "76,038 bytes";
}

void TestMainWindow::selfUnitingStub()
{
    QFETCH(qint64, stubSize);
    QFETCH(QString, message);
    QFETCH(QString, blocks);
    QFETCH(QString, lastBlock);
    // The file is written in lower case while the messages name it in capitals, so the window has
    // to find it under the lower-case name even where case matters.
    if (stubSize >= 0)
        writeFile(QDir(m_programFolder).filePath(QStringLiteral("talvostub.exe")), stubSize);
    writeSetting(QStringLiteral("Settings"), QStringLiteral("DefaultBlockSize"), QStringLiteral("1024000"));
    makeWindow();
    selectSource(makeFile(QStringLiteral("photo.jpg"), 1000000));

    auto* mode = child<QComboBox>("cbMode");
    mode->setCurrentIndex(4);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is sent by hand. modeTabs() does the same.
    emit mode->activated(4);

    QCOMPARE(m_dialogs->texts(), message.isEmpty() ? QStringList() : QStringList { message });
    if (!message.isEmpty()) {
        QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_dialogs->messages[0].icon, MainDialogs::Icon::Critical);
    }
    // After a failure the box must return to default splitting, and the figures with it; otherwise
    // the panel would describe blocks that cannot be made.
    QCOMPARE(mode->currentText(), message.isEmpty() ? QStringLiteral("Make self-uniting blocks")
                                                    : QStringLiteral("Default splitting"));
    QCOMPARE(text("laTotalBlocksCount"), blocks);
    // Only the text is compared here, because the row can be hidden when there is a single block.
    QCOMPARE(text("laParam4Value"), lastBlock);
}

void TestMainWindow::unitePanel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("lastBlock");   // empty: row hidden
    // Of the three kinds, only the default set gives the attributes and time of its original, so
    // the two rows are hidden for the others.
    QTest::addColumn<bool>("originalRows");   // attributes and time
    QTest::addColumn<bool>("go");

    // Five blocks of 512,000 leave 440,000 bytes. The header adds 38 and the comment its 15
    // characters: 440,053. Version 1.0 adds 34 instead, and the WinSplit row expects no last block
    // size at all.
    QTest::newRow("default set with comment") << int(SetKind::Default) << "made for a test" << "440,053 bytes" << true << true;
    QTest::newRow("default set") << int(SetKind::Default) << "" << "440,038 bytes" << true << true;
    QTest::newRow("version 1.0 set") << int(SetKind::Version10) << "" << "440,034 bytes" << false << true;
    QTest::newRow("WinSplit information file") << int(SetKind::WinSplit) << "" << "" << false << true;
}

void TestMainWindow::unitePanel()
{
    QFETCH(int, kind);
    QFETCH(QString, comment);
    QFETCH(QString, lastBlock);
    QFETCH(bool, originalRows);
    QFETCH(bool, go);
    const QString original = makeFile(QStringLiteral("source/movie.avi"), 3000000);
    const QString sets = path(QStringLiteral("sets"));
    QVERIFY(QDir().mkpath(sets));
    // MakeSet() writes the blocks into the sets folder and returns the file to select: the first
    // block, or the information file for WinSplit. The original lies in another folder, so the two
    // cannot be confused.
    const QString first = QString::fromStdString(
        MakeSet(SetKind(kind), original.toStdString(), sets.toStdString(), 512000, comment.toStdString()));
    makeWindow();
    // The target is chosen before the set, so that Go can appear as soon as the set is selected.
    selectTarget(m_files->path());
    selectSource(first);

    QVERIFY(m_window->UnitePanelShown());
    QCOMPARE(m_window->windowTitle(), QFileInfo(first).fileName() + QStringLiteral(" \u2014 Talvo split"));
    QCOMPARE(text("laTotalBlocks"), QStringLiteral("Total of Blocks:"));
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("6"));
    QCOMPARE(text("laTotalSize"), QStringLiteral("Size of Original:"));
    QCOMPARE(text("laTotalSizeValue"), QStringLiteral("3,000,000 bytes"));
    QCOMPARE(text("Label1"), QStringLiteral("Extension of Original:"));
    QCOMPARE(text("laExt"), QStringLiteral(".avi"));
    QCOMPARE(shown("laParam4Value"), !lastBlock.isEmpty());
    if (!lastBlock.isEmpty())
        QCOMPARE(text("laParam4Value"), lastBlock);
    QCOMPARE(shown("laParam5Value"), originalRows);
    QCOMPARE(shown("laParam6Value"), originalRows);
    if (originalRows) {
        QCOMPARE(text("laParam5"), QStringLiteral("Attributes of Original:"));
        QCOMPARE(text("laParam5Value"), QStringLiteral(" A"));
        QCOMPARE(text("laParam6"), QStringLiteral("Date & Time of Original:"));
        QVERIFY(text("laParam6Value") != QStringLiteral("(unknown)"));
    }
    // The block size of a finished set is fixed, so the box must not offer a change.
    QVERIFY(!child<QWidget>("cbBytes")->isEnabled());
    QVERIFY(!shown("cbBAT"));
    QCOMPARE(child<QCheckBox>("cbDel")->text(), QStringLiteral("De&lete blocks after unite"));
    QCOMPARE(child<QPushButton>("btnGo")->text(), QStringLiteral("&Unite"));
    QCOMPARE(shown("btnGo"), go);
    QVERIFY(!shown("laGoReason"));
    QCOMPARE(child<QProgressBar>("ProgressBar1")->maximum(), 600);

    auto* tabs = child<TTalvoTabSet>("ftsSplitParams");
    auto* edComment = child<QPlainTextEdit>("edComment");
    if (comment.isEmpty()) {
        // Without a comment its tab is disabled and the first tab is in front; the third tab stays
        // enabled, unlike in the state without a file.
        QCOMPARE(tabs->DisabledTabs(), QStringList { QStringLiteral("C&omment") });
        QCOMPARE(tabs->TabIndex(), 0);
    } else {
        // With a comment the window turns to its tab by itself, and the notebook page must follow
        // the tab. The text belongs to the set, so it is read-only.
        QVERIFY(tabs->DisabledTabs().isEmpty());
        QCOMPARE(tabs->TabIndex(), 1);
        QCOMPARE(child<QStackedWidget>("Notebook1")->currentIndex(), 1);
        QCOMPARE(edComment->toPlainText(), comment);
        QVERIFY(edComment->isReadOnly());
    }
    QVERIFY(m_dialogs->messages.isEmpty());

    // Back to a plain file: the split panel, with an empty editable comment.
    selectSource(original);
    QVERIFY(!m_window->UnitePanelShown());
    QCOMPARE(text("laTotalBlocks"), QStringLiteral("Will be of Blocks:"));
    QVERIFY(edComment->toPlainText().isEmpty());
    QVERIFY(!edComment->isReadOnly());
}

void TestMainWindow::unreadableSetIsReported()
{
    // Permission bits do not stop the superuser, so the file would open and the expected error
    // would not come.
    if (::geteuid() == 0)
        QSKIP("the superuser reads a file without read permission");
    const QString locked = makeFile(QStringLiteral("locked.tvo"), 100);
    // Write permission alone: the file is still listed in the folder and can be selected, but
    // opening it for reading fails.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    makeWindow();
    selectSource(locked);
    // Exactly one message, even though selecting a file fills several parts of the window. The
    // file stays selected, so the title still names it.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Error"));
    QVERIFY(m_dialogs->messages[0].text.contains(locked));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("locked.tvo \u2014 Talvo split"));
    QVERIFY(!shown("btnGo"));
}

// The rule under test: Go and the reason label are never shown together and never both missing. An
// empty GoReason() means that Go is shown; any other text must stand in the label word for word.
void TestMainWindow::goIsHiddenOnlyWithItsReason_data()
{
    QTest::addColumn<QString>("file");     // "plain", "small", "huge" (over 2 GiB), "cut" (a ".tvo" cut short)
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");       // a DriveType, or -1 for no target folder
    QTest::addColumn<QString>("reason");   // empty: Go is shown
    const int fixed = int(DriveType::Fixed);
    QTest::newRow("splittable") << "plain" << 0 << fixed << QString();
    QTest::newRow("no target folder") << "plain" << 0 << -1 << "Choose a folder under New Data for the new files.";
    QTest::newRow("read-only target") << "plain" << 0 << int(DriveType::CDRom)
                                      << "The New Data folder is on a read-only volume.";
    QTest::newRow("RAM disk target") << "plain" << 0 << int(DriveType::RamDisk)
                                     << "The New Data folder is on a RAM disk, which is lost at shutdown.";
    // 1,000 bytes and the 38 of the header are far below one block of the default size.
    QTest::newRow("one block") << "small" << 0 << fixed << "The file fits in one block of this size: nothing to split.";
    const QString tooLarge = QStringLiteral(
        "Files over 2,147,483,647 bytes split only in DOS-compatible or WinSplit compatible mode.");
    QTest::newRow("over 2 GiB, default") << "huge" << 0 << fixed << tooLarge;
    QTest::newRow("over 2 GiB, version 1.0") << "huge" << 2 << fixed << tooLarge;
    // The DOS mode adds no header, so the limit of 2,147,483,647 bytes does not apply to it.
    QTest::newRow("over 2 GiB, DOS") << "huge" << 1 << fixed << QString();
    QTest::newRow("first block cut short") << "cut" << 0 << fixed
                                           << "This file has no block set header that Talvo split can read.";
}

void TestMainWindow::goIsHiddenOnlyWithItsReason()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(QString, reason);
    const QString volume = path(QStringLiteral("volume"));
    QVERIFY(QDir().mkpath(volume));
    // Values are captured by copy, because the function stays installed and is called by the
    // window until it is replaced. Only paths under the volume folder get the simulated type; with
    // no target (-1) everything is a fixed disk.
    SetDriveTypeOverride([volume, target](const QString& p) {
        return p.startsWith(volume) && target >= 0 ? DriveType(target) : DriveType::Fixed;
    });
    writeSetting(QStringLiteral("Settings"), QStringLiteral("SplitMode"), QString::number(mode));
    // A set with a date shown first: nothing of it may stay in the panel.
    const QString original = makeFile(QStringLiteral("source/movie.avi"), 3000000);
    const QString set = QString::fromStdString(
        MakeSet(SetKind::Default, original.toStdString(), path(QStringLiteral("source")).toStdString(), 1457664));
    QString selected;
    if (file == QLatin1String("plain") || file == QLatin1String("small")) {
        selected = makeFile(QStringLiteral("data.bin"), file == QLatin1String("plain") ? 3000000 : 1000);
    } else if (file == QLatin1String("huge")) {
        selected = path(QStringLiteral("huge.iso"));
        QFile huge(selected);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused in the modes with a
        // header.
        QVERIFY(huge.resize(qint64(2147483647) + 1));   // sparse: no disk space taken
    } else {
        selected = path(QStringLiteral("cut.tvo"));
        QVERIFY(QFile::copy(set, selected));
        // 20 bytes are fewer than the 34 or 38 of a header, so the file has the right extension
        // but no complete header.
        QVERIFY(QFile::resize(selected, 20));
    }
    makeWindow();
    if (target >= 0)
        selectTarget(volume);
    selectSource(set);
    // Makes sure that the date row was really filled and shown; otherwise finding it hidden later
    // would prove nothing.
    QVERIFY(shown("laParam6Value"));
    selectSource(selected);

    QCOMPARE(shown("btnGo"), reason.isEmpty());
    QCOMPARE(m_window->GoReason(), reason);
    QCOMPARE(shown("laGoReason"), !reason.isEmpty());
    QCOMPARE(text("laGoReason"), reason);
    QVERIFY(m_dialogs->messages.isEmpty());
    // The limit stops the count of blocks in these modes, so the panel shows a question mark and
    // not a wrong number.
    if (file == QLatin1String("huge") && !reason.isEmpty())
        QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("?"));
    if (file == QLatin1String("cut")) {
        for (const char* label : { "laTotalBlocksCount", "laTotalSizeValue", "laExt", "laParam4Value",
                                   "laParam5Value", "laParam6Value", "laNoFile" })
            QVERIFY2(!shown(label), label);
    }
    // The reason goes with its cause.
    if (target != int(DriveType::Fixed) && file == QLatin1String("plain")) {
        // The temporary folder is the parent of the volume folder, so the override does not match
        // it and it counts as a fixed disk. The change of target alone must bring Go back, without
        // a new selection of the file.
        selectTarget(m_files->path());
        QVERIFY(shown("btnGo"));
        QVERIFY(!shown("laGoReason"));
    }
}

// ----- Block size and mode boxes -------------------------------------------------------------

void TestMainWindow::blockSizeTyping()
{
    makeWindow();
    selectTarget(m_files->path());
    // With its header the file is 2,915,328 bytes, exactly two blocks of the size in the box, so
    // each size typed below gives an easily checked count.
    selectSource(makeFile(QStringLiteral("data.dat"), 2 * 1457664 - 38));
    auto* box = child<QComboBox>("cbBytes");
    QCOMPARE(box->currentText(), QStringLiteral("1,457,664"));
    QLineEdit* edit = box->lineEdit();
    edit->setFocus();
    edit->end(false);

    // Letters are units and names ("700M", "cd700", "pieces:5"); what no size holds is dropped.
    QTest::keyClicks(edit, QStringLiteral("-!#"));
    QCOMPARE(box->currentText(), QStringLiteral("1,457,664"));
    // Typed keys reach the combo box itself first.
    QTest::keyClicks(box, QStringLiteral(";="));
    QCOMPARE(box->currentText(), QStringLiteral("1,457,664"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2M"));
    // 2M is 2,097,152 bytes, so 2,915,328 bytes still need two blocks. The figures must follow
    // each key, before the box is left.
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("2"));
    QCOMPARE(m_dialogs->texts(), QStringList());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1,457,664"));

    // Emptied: the figures are unknown, and Go does not count them.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("?"));
    QCOMPARE(text("laParam4Value"), QStringLiteral("?"));
    // Spaces between groups of digits are accepted like commas. 3,000,000 holds all 2,915,328
    // bytes, hence one block.
    QTest::keyClicks(edit, QStringLiteral("3 000 000"));
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("1"));
    // In splitFigures() a single block hides this row when the file is selected. While a size is
    // being typed the row must stay, or the panel would jump with each key.
    QVERIFY2(shown("laParam4Value"), "the last block stays shown while the split panel is up");

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Nine nines are still within the limit; the tenth digit passes it. The message therefore
    // comes with the last key, and no further key falls into the size that replaces the text.
    QTest::keyClicks(edit, QStringLiteral("9999999999"));
    QCOMPARE(m_dialogs->texts(), QStringList { kHeaderLimit });
    QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Error"));
    QCOMPARE(box->currentText(), QStringLiteral("737,280,000"));
}

void TestMainWindow::invalidSizeGivesOneMessage()
{
    makeWindow();
    m_window->show();
    // Keyboard focus is given only in an active window, so the wait is needed before setFocus().
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    selectTarget(m_files->path());
    selectSource(makeFile(QStringLiteral("data.dat"), 3000000));
    auto* box = child<QComboBox>("cbBytes");
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QWidget messageBox;
    // A real message box takes the focus from the size box, which could check the same bad text
    // again on leaving. Activating another window at that moment reproduces this, and the single
    // expected message shows that the check does not run twice.
    m_dialogs->whileMessageIsUp = [&] { activateOther(messageBox); };
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("9999999999"));

    QCOMPARE(m_dialogs->texts(), QStringList { kHeaderLimit });
    QCOMPARE(box->currentText(), QStringLiteral("737,280,000"));
    // The figures must follow the replaced size: 3,000,000 bytes fit in one block of 737,280,000.
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("1"));
}

void TestMainWindow::deactivationIsNoLeaving()
{
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    selectSource(makeFile(QStringLiteral("data.dat"), 100000));
    auto* box = child<QComboBox>("cbBytes");
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("12"));
    QWidget other;
    activateOther(other);
    // Moving to another program must not finish the input. If it counted as leaving the box, the
    // 12 would turn into 34, as the first row of blockSizeExit_data() shows.
    QCOMPARE(box->currentText(), QStringLiteral("12"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestMainWindow::blockSizeExit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // A size that is too small is raised to the least one without a message, unlike one that is
    // too large.
    QTest::newRow("below the least") << "12" << "34";
    QTest::newRow("empty") << "" << "1,457,664";
    QTest::newRow("grouped anew") << "1024000" << "1,024,000";
    // A unit or a name is written out in bytes; the block size of pieces follows the file.
    QTest::newRow("a unit") << "700M" << "734,003,200";
    QTest::newRow("a name") << "floppy" << "1,457,664";
    QTest::newRow("pieces") << "pieces:3" << "pieces:3";
}

void TestMainWindow::blockSizeExit()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    selectSource(makeFile(QStringLiteral("data.dat"), 100000));
    auto* box = child<QComboBox>("cbBytes");
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->lineEdit()->selectAll();
    // The box is emptied first, so that the row with nothing to type really leaves an empty text.
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), typed);

    // Moving the focus inside the same window is what counts as leaving the box and rewrites its
    // text. The result is awaited, since it may need the event loop.
    child<QWidget>("cbMode")->setFocus();
    QTRY_COMPARE(box->currentText(), after);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestMainWindow::modeTabs()
{
    makeWindow();
    selectSource(makeFile(QStringLiteral("big.bin"), 3000000));
    auto* mode = child<QComboBox>("cbMode");
    auto* tabs = child<TTalvoTabSet>("ftsSplitParams");
    auto* batch = child<QCheckBox>("cbBAT");
    const struct {
        int mode;
        bool commentTab;
        // Mode 0 comes last on purpose: the comment check after the loop needs the mode in which a
        // comment is kept.
        bool batchBox;
    } cases[] = { { 1, false, true }, { 2, false, false }, { 3, false, true }, { 0, true, false } };
    for (const auto& c : cases) {
        mode->setCurrentIndex(c.mode);
        emit mode->activated(c.mode);
        // Tab 1 is the comment and tab 2 the additional settings. Only mode 0 of these four has a
        // place for a comment.
        QCOMPARE(tabs->IsTabEnabled(1), c.commentTab);
        QVERIFY(tabs->IsTabEnabled(2));
        QCOMPARE(!batch->isHidden(), c.batchBox);
    }
    // A comment in mode 0 counts in the first block's header.
    child<QPlainTextEdit>("edComment")->setPlainText(QStringLiteral("twelve chars"));
    // 84,710 bytes, as in splitPanelRows(), plus the 12 characters. The figure must change as soon
    // as the text does.
    QCOMPARE(text("laParam4Value"), QStringLiteral("84,722 bytes"));
}

// ----- Go and the target ---------------------------------------------------------------------

void TestMainWindow::goFollowsTargetVolume_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("go");
    QTest::newRow("fixed") << int(DriveType::Fixed) << true;
    QTest::newRow("read-only") << int(DriveType::CDRom) << false;
    QTest::newRow("RAM disk") << int(DriveType::RamDisk) << false;
}

void TestMainWindow::goFollowsTargetVolume()
{
    QFETCH(int, type);
    QFETCH(bool, go);
    const QString volume = path(QStringLiteral("volume"));
    // The target is a folder below the volume's root, so the type has to be asked for the path
    // itself and not just for a root.
    QVERIFY(QDir().mkpath(volume + QStringLiteral("/deep")));
    SetDriveTypeOverride([volume, type](const QString& p) {
        return p.startsWith(volume) ? DriveType(type) : DriveType::Fixed;
    });
    const QString file = makeFile(QStringLiteral("data.dat"), 3000000);
    // The set lies outside the simulated volume, so only the type of the target can decide whether
    // Go is shown.
    const QString set = QString::fromStdString(
        MakeSet(SetKind::Default, file.toStdString(), m_files->path().toStdString(), 1457664));
    makeWindow();

    selectSource(file);
    selectTarget(volume + QStringLiteral("/deep"));
    QCOMPARE(shown("btnGo"), go);
    // The same rule has to hold when uniting, where the window works out Go from a set and not
    // from a block size.
    selectSource(set);
    QCOMPARE(shown("btnGo"), go);
    // Typing a block size must not bring Go onto a volume that refuses it.
    selectSource(file);
    auto* edit = child<QComboBox>("cbBytes")->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("100000"));
    // At 100,000 bytes a block there are 31 blocks, so the block count would allow Go; only the
    // volume can refuse it.
    QCOMPARE(shown("btnGo"), go);

    selectTarget(m_files->path());
    QVERIFY(shown("btnGo"));
    QVERIFY(child<QWidget>("btnTargetNewFolder")->isEnabled());
    QVERIFY(child<QWidget>("btnTargetAddToFavorites")->isEnabled());
}

void TestMainWindow::winSplitSetGoesWithTarget()
{
    const QString file = makeFile(QStringLiteral("source/data.dat"), 3000000);
    // For WinSplit the returned path is the information file. It lies one folder above the
    // original.
    const QString info = QString::fromStdString(
        MakeSet(SetKind::WinSplit, file.toStdString(), m_files->path().toStdString(), 1457664));
    makeWindow();
    selectSource(info);
    // A readable set is not enough: without a target folder Go stays hidden, and there is no place
    // for a new folder either.
    QVERIFY(!shown("btnGo"));
    QVERIFY(!child<QWidget>("btnTargetNewFolder")->isEnabled());
    selectTarget(path(QStringLiteral("source")));
    QVERIFY(shown("btnGo"));
}

// ----- Layout --------------------------------------------------------------------------------

void TestMainWindow::panesShareWidthUntilSplitterMoves()
{
    makeWindow();
    m_window->show();
    // Exposure is enough here, because the test needs a real layout but no keyboard focus.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto* splitter = child<QSplitter>("spMain");
    auto paneWidths = [splitter] { return splitter->sizes(); };

    for (int width : { 900, 700, 1100 }) {
        m_window->resize(width, 500);
        // 106 pixels of the window's width lie outside the splitter at every size: 900 gives 794.
        // The panes are read only after the splitter has reached its new width.
        QTRY_COMPARE(splitter->width(), width - 106);
        const QList<int> sizes = paneWidths();
        // Equal shares of an odd width differ by one pixel.
        QVERIFY2(qAbs(sizes[0] - sizes[1]) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(sizes[0]).arg(sizes[1])));
    }

    // Tab set and progress bar stay level.
    auto* tabs = child<QWidget>("ftsSplitParams");
    auto* progress = child<QWidget>("ProgressBar1");
    // Both bottom edges are converted to window coordinates, because the two controls may have
    // different parents.
    QCOMPARE(tabs->mapTo(m_window.get(), QPoint(0, tabs->height())).y(),
             progress->mapTo(m_window.get(), QPoint(0, progress->height())).y());

    // Handle 1 lies between the two panes; handle 0 belongs to the first pane and is always hidden
    // by Qt.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Dragging 80 pixels to the left makes the right pane the wider one, so it can be told from an
    // equal share.
    QTest::mouseMove(handle, grip + QPoint(-80, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(-80, 0));
    const int target = paneWidths()[1];
    QVERIFY(target > paneWidths()[0]);

    m_window->resize(1300, 500);
    QTRY_COMPARE(splitter->width(), 1300 - 106);
    // Once the user has moved the splitter, the target pane keeps its width and the source pane
    // takes the whole change.
    QCOMPARE(paneWidths()[1], target);
}

void TestMainWindow::toolButtonLayouts_data()
{
    QTest::addColumn<bool>("flat");
    // Left edges in the same order as the names array in the test; both have six entries and must
    // be changed together.
    QTest::addColumn<QList<int>>("lefts");   // source desktop, sort; target desktop, new folder, favorites, add
    QTest::newRow("raised at the designed places") << false << QList<int> { 0, 30, 0, 30, 60, 91 };
    QTest::newRow("flat packed to the right") << true << QList<int> { 10, 34, 18, 42, 66, 97 };
}

void TestMainWindow::toolButtonLayouts()
{
    QFETCH(bool, flat);
    QFETCH(QList<int>, lefts);
    writeSetting(QStringLiteral("Settings"), QStringLiteral("FlatBtns"), flat ? QStringLiteral("1") : QStringLiteral("0"));
    makeWindow();
    const char* const names[] = { "btnSourceDesktop", "btnSortOrder", "btnTargetDesktop",
                                  "btnTargetNewFolder", "btnTargetFavorites", "btnTargetAddToFavorites" };
    for (int i = 0; i < 6; ++i) {
        auto* button = child<QToolButton>(names[i]);
        // Compared by hand so that a failure names the button. Positions count from each button's
        // parent, which is why both groups can start at 0.
        QVERIFY2(button->x() == lefts[i], names[i]);
        QCOMPARE(button->autoRaise(), flat);
    }
    // These two stand at the same place in both layouts; only the buttons tested above move.
    QCOMPARE(child<QWidget>("btnSourceFavorites")->x(), 69);
    QCOMPARE(child<QWidget>("btnHelpWhatsThis")->x(), 121);
}

// ----- Keyboard and start-up -----------------------------------------------------------------

void TestMainWindow::shiftF12SendsTargetToSourceFolder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("file") << "data/file.txt" << "data";
    QTest::newRow("drive root") << "/" << "/";
}

void TestMainWindow::shiftF12SendsTargetToSourceFolder()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    const QString file = makeFile(QStringLiteral("data/file.txt"), 10);
    Q_UNUSED(file);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    selectSource(source.startsWith(QLatin1Char('/')) ? source : path(source));
    auto* sourceTree = child<ShellTree>("shtSourceData");
    sourceTree->setFocus();
    // The key goes to the source tree, which has the focus. For a file the target must become its
    // folder, and for a drive root the root itself.
    QTest::keyClick(sourceTree, Qt::Key_F12, Qt::ShiftModifier);
    QTRY_COMPARE(child<ShellTree>("shtTargetData")->path(), target.startsWith(QLatin1Char('/')) ? target : path(target));
}

void TestMainWindow::ctrlDClicksAddToFavorites()
{
    makeWindow();
    const QString file = makeFile(QStringLiteral("data/file.txt"), 10);
    auto* button = child<QToolButton>("btnSourceAddToFavorites");
    // A disabled button emits no clicked(), so the spy shows whether the shortcut really goes
    // through the button and respects its state.
    QSignalSpy clicks(button, &QToolButton::clicked);
    auto* tree = child<ShellTree>("shtSourceData");

    selectSource(file);   // a file: the button is disabled
    QTest::keyClick(tree, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(clicks.count(), 0);
    selectSource(path(QStringLiteral("data")));
    QTest::keyClick(tree, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(clicks.count(), 1);
    // The recorder keeps the folder that was offered, so this also checks that the selected path
    // is passed on, and only once.
    QCOMPARE(m_dialogs->favoriteFolders, QStringList { path(QStringLiteral("data")) });
}

void TestMainWindow::commandLineFileIsSelectedOnActivation_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("first block") << true;
    QTest::newRow("missing file") << false;
}

void TestMainWindow::commandLineFileIsSelectedOnActivation()
{
    QFETCH(bool, exists);
    const QString file = makeFile(QStringLiteral("data.dat"), 3000000);
    const QString set = QString::fromStdString(
        MakeSet(SetKind::Default, file.toStdString(), m_files->path().toStdString(), 1457664));
    makeWindow(exists ? set : path(QStringLiteral("missing.tvo")));
    // Building the window must not select the file yet; that waits until the window becomes
    // active.
    QVERIFY(!m_window->UnitePanelShown());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    if (exists) {
        QTRY_VERIFY(m_window->UnitePanelShown());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("data.tvo \u2014 Talvo split"));
    } else {
        // A missing file is passed over: the tree stays where it was at start-up, with an empty
        // path, and the title names no file.
        QCOMPARE(child<ShellTree>("shtSourceData")->path(), QString());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Talvo split"));
    }
}

void TestMainWindow::destroyWritesPlacementAndSort()
{
    makeWindow();
    // Within the offscreen screen of 800 x 600 with a frame around it.
    m_window->resize(760, 520);
    // The third entry of the menu is stored as sort mode 3, while the click on the button itself
    // reverses the order, stored as sort type 1.
    child<QToolButton>("btnSortOrder")->menu()->actions().at(2)->trigger();   // by size
    child<QToolButton>("btnSortOrder")->click();                             // Z to A
    // Saving happens in the destructor, so the window must be gone before the settings are read.
    m_window.reset();

    {
        SettingsKey key(m_settingsFile);
        // Each default passed here differs from the expected value, so a missing entry fails the
        // test and does not pass unnoticed.
        QCOMPARE(key.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 0), 760);
        QCOMPARE(key.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Height"), 0), 520);
        QCOMPARE(key.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("SortMode"), 0), 3);
        QCOMPARE(key.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("SortType"), 0), 1);
        QVERIFY(!key.ReadBool(QStringLiteral("MainWindow"), QStringLiteral("Maximized"), true));
    }
    // The second window starts from the saved file alone. It must restore the size, the tick in
    // the menu and the order of the tree, which shows that reading and writing agree on the stored
    // numbers.
    makeWindow();
    QCOMPARE(m_window->size(), QSize(760, 520));
    QVERIFY(child<QToolButton>("btnSortOrder")->menu()->actions().at(2)->isChecked());
    QCOMPARE(child<ShellTree>("shtSourceData")->sortType(), ShellTree::SortType::Size);
    QCOMPARE(child<ShellTree>("shtSourceData")->sortOrder(), Qt::DescendingOrder);
}

// Provides main() with an application object and runs the private slots. The include after it
// brings in the moc output, needed because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
