// What a user of a file tool expects of the main window, offscreen: files dropped anywhere on
// it, the cursor after What's-this mode during a run, the block size box's limits, unique
// accelerators, help keys, the folders kept from the last start and the location entry.

#include "RecordingDialogs.h"
#include "DriveInfo.h"
#include "Help.h"
#include "Main.h"
#include "SettingsKey.h"
#include "ShellTree.h"
#include "TalvoTabs.h"
#include "WindowDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// QVERIFY only leaves the function it stands in. A failure here marks the test as failed, but the
// caller runs on with the file missing or short.
void writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write() reports how many bytes it took. The QFile closes as it goes out of scope, so the
    // content is flushed before the caller uses the file.
    QVERIFY(file.write(QByteArray(size, 'x')) == size);
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so rows share neither files, settings
// nor a window. A test puts its settings and usually its files in place, calls makeWindow(), then
// drives the controls by object name through child() and select().
class TestWindowHabits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filesDroppedOnAnyControl_data();
    void filesDroppedOnAnyControl();
    void helpCursorOutlastsARun();
    void blockSizeLimits_data();
    void blockSizeLimits();
    void storedDefaultBlockSize_data();
    void storedDefaultBlockSize();
    void acceleratorsAreUnique_data();
    void acceleratorsAreUnique();
    void pagesAndToolsByKeyboard();
    void helpKeys_data();
    void helpKeys();
    void altKeysAfterABox_data();
    void altKeysAfterABox();
    void foldersKeptFromTheLastStart_data();
    void foldersKeptFromTheLastStart();
    void locationEntry_data();
    void locationEntry();
    void locationCompletion();

private:
    // Builds the window over the settings file of this row and keeps it in m_window; the returned
    // pointer does not own it.
    TMainFormTalvoSplit* makeWindow();
    QString path(const QString& name) const { return m_files->filePath(name); }
    void select(const char* tree, const QString& path);
    // Searches the window's whole tree of children by object name and type. A wrong name and a
    // wrong T both end in qFatal, which aborts the whole test program, so callers need no null
    // check. Needs a window from makeWindow().
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // Call it before makeWindow(), so that the value is already stored when the window is
    // constructed.
    void writeSetting(const QString& section, const QString& ident, const QString& value)
    {
        SettingsKey(m_settingsFile).WriteString(section, ident, value);
    }

    // Test files lie apart from the window's own settings and folders in m_config, so a test sees
    // only its own entries in the trees. Replacing either pointer in init() deletes the folder of
    // the row before.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<QTemporaryDir> m_config;
    // Stays the same for the whole row, so a second makeWindow() starts from what the first window
    // left.
    QString m_settingsFile;
    std::unique_ptr<TMainFormTalvoSplit> m_window;
    // Not owned: the object is handed to the window with its options. The pointer is good only for
    // the current window, and makeWindow() sets it anew.
    RecordingDialogs* m_dialogs = nullptr;
};

void TestWindowHabits::initTestCase()
{
    // The expected texts are written with US digit grouping, such as "737,280,000". The default
    // locale has to be set before a window formats its first number.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Sends the standard locations to test folders, away from the settings and data of the user
    // who runs the tests.
    QStandardPaths::setTestModeEnabled(true);
}

void TestWindowHabits::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    // A failure in init() makes Qt Test skip the test function, so no test runs without its
    // folders.
    QVERIFY(m_files->isValid() && m_config->isValid());
    m_settingsFile = m_config->filePath(QStringLiteral("talvosplit.ini"));
    // Temporary folders often lie on tmpfs, which counts as a RAM disk.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
}

void TestWindowHabits::cleanup()
{
    // The window goes first, while the drive type override still holds, so it can't meet the real
    // drive types while it closes. The temporary folders stay until the next init() replaces them.
    m_window.reset();
    SetDriveTypeOverride(nullptr);
}

// The new window is constructed before the assignment destroys an old one. A test that wants a
// true restart must therefore reset m_window itself first, as foldersKeptFromTheLastStart() does.
TMainFormTalvoSplit* TestWindowHabits::makeWindow()
{
    TMainFormOptions options;
    options.programFolder = m_config->filePath(QStringLiteral("bin"));
    options.settingsFile = m_settingsFile;
    options.dataFolder = m_config->filePath(QStringLiteral("share"));
    auto dialogs = std::make_unique<RecordingDialogs>();
    // Taken before the move, which leaves the unique_ptr empty.
    m_dialogs = dialogs.get();
    options.dialogs = std::move(dialogs);
    m_window = std::make_unique<TMainFormTalvoSplit>(std::move(options));
    return m_window.get();
}

// Sets a tree's path and then lets events run until the tree reports it, as the tree may need time
// to get there. A failure returns from here only; the caller goes on.
void TestWindowHabits::select(const char* tree, const QString& path)
{
    auto* shellTree = child<ShellTree>(tree);
    QVERIFY2(shellTree->setPath(path), qPrintable(path));
    QTRY_COMPARE(shellTree->path(), path);
}

// ----- Drops ---------------------------------------------------------------------------------

void TestWindowHabits::filesDroppedOnAnyControl_data()
{
    // Where the drag goes down, and whether it carries the name of one file or plain text.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("file");
    QTest::newRow("file on the comment box") << "edComment" << true;
    QTest::newRow("file on the block size box") << "cbBytes" << true;
    QTest::newRow("file on the information panel") << "pnl_Info" << true;
    // The counterpart of the first row: plain text must still reach the control under the pointer
    // and must not change the selected source.
    QTest::newRow("text on the comment box") << "edComment" << false;
}

// Starts with another file selected, so that a change of the tree's path can come only from the
// drop. The drag is played as enter, move and drop on the native window.
void TestWindowHabits::filesDroppedOnAnyControl()
{
    QFETCH(QString, control);
    QFETCH(bool, file);
    QVERIFY(QDir().mkpath(path(QStringLiteral("in"))));
    const QString source = path(QStringLiteral("source.dat"));
    writeFile(source, 5000);
    const QString dropped = path(QStringLiteral("in/dropped.dat"));
    writeFile(dropped, 10);
    makeWindow();
    m_window->show();
    // The native window and the final layout are needed below: windowHandle() and the mapped
    // position depend on them.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    select("shtSourceData", source);
    // A control on a hidden page can't be found under the pointer. The comment box is on page 1
    // and the block size box on page 0.
    child<QStackedWidget>("Notebook1")->setCurrentIndex(control == QLatin1String("edComment") ? 1 : 0);
    // Kept to show that a file dropped on the box leaves no file name in it.
    const QString before = child<QComboBox>("cbBytes")->currentText();

    // Qt finds the control under the pointer from the window's own events, as for a real drag.
    QMimeData data;
    if (file)
        data.setUrls({ QUrl::fromLocalFile(dropped) });
    else
        data.setText(QStringLiteral("typed elsewhere"));
    auto* target = child<QWidget>(qPrintable(control));
    // The events go to the window, not to the control, so the point must be in the window's
    // coordinates.
    const QPoint at = target->mapTo(m_window.get(), target->rect().center());
    QWindow* window = m_window->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);

    // sendEvent() returns after the event is handled, so dropped text is already in the box.
    const QString comment = child<QPlainTextEdit>("edComment")->toPlainText();
    if (file) {
        // Both copy and move were offered. The window must settle for copy, since after a move the
        // program the drag came from may delete its file.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QTRY_COMPARE(child<ShellTree>("shtSourceData")->path(), dropped);
        QCOMPARE(comment, QString());
        QCOMPARE(child<QComboBox>("cbBytes")->currentText(), before);
    } else {
        QCOMPARE(comment, QStringLiteral("typed elsewhere"));
        QCOMPARE(child<ShellTree>("shtSourceData")->path(), source);
    }
}

// ----- Cursor --------------------------------------------------------------------------------

void TestWindowHabits::helpCursorOutlastsARun()
{
    // Makes the run ask for its disks, which gives the test a place to act in the middle of it,
    // through onBlock.
    writeSetting(QStringLiteral("Settings"), QStringLiteral("AskForEachDisk"), QStringLiteral("1"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    const QString source = path(QStringLiteral("big.dat"));
    // 30,720 bytes in blocks of 10,240 need at least three blocks, so the run still has work to do
    // after the first request.
    writeFile(source, 3 * 10240);
    makeWindow();
    select("shtSourceData", source);
    select("shtTargetData", path(QStringLiteral("out")));
    child<QComboBox>("cbBytes")->setEditText(QStringLiteral("10,240"));
    auto* whatsThis = child<QToolButton>("btnHelpWhatsThis");
    // At the run's first block request.
    m_dialogs->onBlock = [&](int diskId, const QString& asked, bool&, QString& newPath) {
        // Accepting the path as asked and returning true lets the run go on; only the first disk
        // is used for the checks.
        newPath = asked;
        if (diskId != 1)
            return true;
        // QVERIFY and QCOMPARE contain a plain "return;", which doesn't compile in a lambda that
        // returns bool. The inner lambda returns nothing, so they can be used there.
        [&] {
            QVERIFY(m_window->Running());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            // Qt keeps override cursors on a stack, and restoring drops the top one. Here the
            // What's-this cursor comes to lie over the run's wait cursor, so a run that simply
            // restored at its end would take away the wrong one and leave the wait cursor showing.
            whatsThis->click();
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
        }();
        return true;
    };
    // The set alone: no checksum files.
    m_dialogs->onChecksums = [](const QString&) { return QString(); };
    child<QPushButton>("btnGo")->click();
    QTRY_VERIFY(!m_window->Running());
    QCOMPARE(m_dialogs->texts().size(), 1);

    // The mode is still on and keeps its cursor; turning it off leaves the ordinary one.
    QVERIFY(m_window->WhatsThisMode());
    // Checked first because the next line dereferences the pointer, which is null when no override
    // is set.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    whatsThis->click();
    QVERIFY(!m_window->WhatsThisMode());
    // Null means the stack is empty: neither the mode nor the run has left a cursor behind.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// ----- Block sizes ---------------------------------------------------------------------------

void TestWindowHabits::blockSizeLimits_data()
{
    // A sparse source of fileSize bytes; the size typed into the box in mode; the panel's
    // figures, or the preset the box falls back to after "invalid".
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("lastBlock");
    QTest::addColumn<QString>("fallback");
    // Copied to int because a value streamed into a row must have exactly the type of its column.
    const int modeDefault = TMainFormTalvoSplit::ModeDefault;
    const int dos = TMainFormTalvoSplit::ModeDOS;
    const int winSplit = TMainFormTalvoSplit::ModeWinSplit;
    // The limit itself, 2^31 - 1, is still accepted. The whole file fits into one block, and for
    // one block the test doesn't compare the lastBlock text.
    QTest::newRow("header set at 2,147,483,647") << qint64(3000000) << modeDefault << "2147483647" << "1"
                                                 << "3,000,038 bytes" << "";
    QTest::newRow("header set past it") << qint64(3000000) << modeDefault << "2147483648" << "" << ""
                                        << "737,280,000";
    // 5,000,000,000 bytes in blocks of 3,000,000,000 leave 2,000,000,000 for the second. The size
    // is past the header limit, so the row also shows that this mode has a higher one.
    QTest::newRow("raw set past 32 bits") << qint64(5000000000) << winSplit << "3000000000" << "2"
                                          << "2,000,000,000 bytes" << "";
    // 2^32 - 1 is still accepted: 5,000,000,000 - 4,294,967,295 = 705,032,705 bytes remain for the
    // last block.
    QTest::newRow("raw set at 4,294,967,295") << qint64(5000000000) << dos << "4294967295" << "2"
                                              << "705,032,705 bytes" << "";
    QTest::newRow("raw set past it") << qint64(5000000000) << dos << "4294967296" << "" << ""
                                     << "4,294,967,295";
}

void TestWindowHabits::blockSizeLimits()
{
    QFETCH(qint64, fileSize);
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, blocks);
    QFETCH(QString, lastBlock);
    QFETCH(QString, fallback);
    const QString source = path(QStringLiteral("big.dat"));
    {
        // resize() gives the file its length without writing data, so 5,000,000,000 bytes take
        // next to no space where sparse files are supported. The braces close the file before the
        // window looks at it.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(fileSize));
    }
    makeWindow();
    // The mode comes first because it decides which limit applies to the typed size. Its value
    // serves directly as the index in the box.
    child<QComboBox>("cbMode")->setCurrentIndex(mode);
    select("shtSourceData", source);
    auto* box = child<QComboBox>("cbBytes");
    box->lineEdit()->clear();
    // Typed key by key, as a user would. The sizes that are too large pass the limit only with
    // their last digit: 214748364 is still fine, 2147483648 is not. So no further key lands in the
    // box after it has fallen back.
    QTest::keyClicks(box->lineEdit(), typed);

    // An empty fallback marks a size that must be accepted: no message, and the digits stay as
    // typed, without separators.
    if (fallback.isEmpty()) {
        QCOMPARE(m_dialogs->texts(), QStringList());
        QCOMPARE(box->currentText(), typed);
        QCOMPARE(child<QLabel>("laTotalBlocksCount")->text(), blocks);
        // With a single block only the count is compared, not the size of a last block.
        if (blocks != QLatin1String("1"))
            QCOMPARE(child<QLabel>("laParam4Value")->text(), lastBlock);
    } else {
        // The message names the limit the size passed.
        const QString limit = mode == TMainFormTalvoSplit::ModeDefault
            ? QStringLiteral("Blocks with a header hold at most 2,147,483,647 bytes.")
            : QStringLiteral("Blocks hold at most 4,294,967,295 bytes, the largest file a FAT32 disk keeps.");
        // Comparing the whole list also proves that only one message came up, although the size
        // was entered in ten keystrokes.
        QCOMPARE(m_dialogs->texts(), QStringList { limit + QStringLiteral(" The size of block is now ") + fallback + '.' });
        QCOMPARE(box->currentText(), fallback);
    }
}

void TestWindowHabits::storedDefaultBlockSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The number of items in the box: its 30 presets, plus one when the stored size isn't among
    // them.
    QTest::addColumn<int>("presets");
    QTest::newRow("past 32 bits") << "3000000000" << "3,000,000,000" << 1 + 30;
    QTest::newRow("largest, a preset") << "4294967295" << "4,294,967,295" << 30;
    // One byte past the largest preset, 4,294,967,295: the stored value is dropped for
    // 737,280,000, and no item is added for it.
    QTest::newRow("too large") << "4294967296" << "737,280,000" << 30;
}

void TestWindowHabits::storedDefaultBlockSize()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, presets);
    writeSetting(QStringLiteral("Settings"), QStringLiteral("DefaultBlockSize"), stored);
    makeWindow();
    auto* box = child<QComboBox>("cbBytes");
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(box->count(), presets);
    // The largest preset heads the 30. With 31 items it is at index 31 - 30 = 1, because the
    // stored size was put before it; with 30 items it is at index 0.
    QCOMPARE(box->itemText(presets - 30), QStringLiteral("4,294,967,295"));
}

// ----- Keys ----------------------------------------------------------------------------------

void TestWindowHabits::acceleratorsAreUnique_data()
{
    QTest::addColumn<QString>("selected");     // relative to the files folder; empty for none
    QTest::addColumn<int>("mode");
    QTest::newRow("no file") << "" << int(TMainFormTalvoSplit::ModeDefault);
    QTest::newRow("split, DOS-compatible") << "file.dat" << int(TMainFormTalvoSplit::ModeDOS);
}

// One long walk with the keyboard alone. The parts build on each other: each starts from the page
// and the focus that the part before left, so their order matters.
void TestWindowHabits::pagesAndToolsByKeyboard()
{
    makeWindow();
    m_window->show();
    // Keyboard focus needs an active window; without it focusWidget() may be null.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // A folder of many files, the selected one far down: the tree is scrolled to its top.
    for (int i = 0; i < 60; ++i)
        writeFile(path(QStringLiteral("file%1.dat").arg(i, 2, 10, QLatin1Char('0'))), 5000);
    // The numbers are padded to two digits, file00 to file59, so file59 is also the last one in
    // name order.
    select("shtSourceData", path(QStringLiteral("file59.dat")));
    auto* tree = child<ShellTree>("shtSourceData");
    auto* pages = child<QStackedWidget>("Notebook1");
    tree->scrollToTop();
    // The focus must be elsewhere first, otherwise setFocus() on the tree would change nothing and
    // bring no focus event.
    child<QPushButton>("btnClose")->setFocus();
    // Makes sure that the item really is out of view, since the check after setFocus() would
    // otherwise prove nothing.
    QVERIFY(!tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
    // The focus coming to the tree brings its current item into view.
    tree->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));

    // Ctrl+Tab goes round the enabled pages, Ctrl+Shift+Tab back; the page's control takes the focus.
    const struct {
        // The steps are a chain, each starting on the page of the one before: 1, 2 and round to 0,
        // back to 2, then by letter to 1, 0 and 2. Tab with Shift reaches Qt as Key_Backtab.
        QKeyCombination keys;
        int page;
        const char* focus;
    } steps[] = {
        { Qt::CTRL | Qt::Key_Tab, 1, "edComment" },
        { Qt::CTRL | Qt::Key_Tab, 2, "cbDel" },
        { Qt::CTRL | Qt::Key_Tab, 0, "cbBytes" },
        { Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 2, "cbDel" },
        { Qt::ALT | Qt::Key_O, 1, "edComment" },
        { Qt::ALT | Qt::Key_P, 0, "cbBytes" },
        { Qt::ALT | Qt::Key_I, 2, "cbDel" },
    };
    for (const auto& step : steps) {
        // Sent to the widget that has the focus, where a real key press would arrive too.
        QTest::keyClick(QApplication::focusWidget(), step.keys.key(), step.keys.keyboardModifiers());
        QTRY_COMPARE(pages->currentIndex(), step.page);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QLatin1String(step.focus));
    }
    // A page the mode has no use for is passed over.
    child<QComboBox>("cbMode")->setCurrentIndex(1);
    // The steps ended on page 2, so this goes round to page 0, and the next press must skip page 1
    // and land on page 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(pages->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(pages->currentIndex(), 2);

    // Tab reaches every tool button of both trees.
    QStringList reached;
    // The name is noted before the key is pressed, so the starting control counts as well. 80 is a
    // fixed bound; the loop doesn't look for the end of the round.
    for (int i = 0; i < 80; ++i) {
        reached << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* button : { "btnSourceDesktop", "btnSortOrder", "btnSourceFavorites", "btnSourceAddToFavorites",
                                "btnTargetDesktop", "btnTargetNewFolder", "btnTargetFavorites", "btnTargetAddToFavorites",
                                "btnHelpWhatsThis" }) {
        auto* tool = child<QToolButton>(button);
        // Tab passes over disabled buttons, so only the enabled ones can be demanded.
        if (tool->isEnabled())
            QVERIFY2(reached.contains(QLatin1String(button)), button);
    }
    QVERIFY(child<QToolButton>("btnSourceAddToFavorites")->toolTip().endsWith(QLatin1String("(Ctrl+D)")));
}

void TestWindowHabits::acceleratorsAreUnique()
{
    QFETCH(QString, selected);
    QFETCH(int, mode);
    // Written before the window is made, so that it starts in this mode.
    writeSetting(QStringLiteral("Settings"), QStringLiteral("SplitMode"), QString::number(mode));
    makeWindow();
    if (!selected.isEmpty()) {
        writeFile(path(selected), 5000);
        select("shtSourceData", path(selected));
    }
    // Every caption with an accelerator, hidden pages included: any two of them can be shown
    // together. A label's accelerator is its buddy's.
    QMap<QKeySequence, QString> owners;
    QStringList clashes;
    // Notes the Alt key of a caption and who owns it. The later control replaces the earlier as
    // owner, so three controls A, B and C on one key are reported as "A / B" and "B / C".
    auto note = [&](const QString& caption, const QWidget* control) {
        // A caption such as "&Go" gives Alt+G; one without a marked letter gives an empty sequence
        // and is passed over.
        const QKeySequence keys = QKeySequence::mnemonic(caption);
        if (keys.isEmpty())
            return;
        if (owners.contains(keys))
            clashes << owners.value(keys) + QLatin1String(" / ") + control->objectName();
        owners.insert(keys, control->objectName());
    };
    for (const QAbstractButton* button : m_window->findChildren<QAbstractButton*>())
        note(button->text(), button);
    for (const QLabel* label : m_window->findChildren<QLabel*>()) {
        // Without a buddy, a letter marked in a label has nothing to move the focus to, so it
        // can't clash.
        if (label->buddy())
            note(label->text(), label);
    }
    // The pages' tabs switch with Alt and their letters too.
    auto* tabs = child<TTalvoTabSet>("ftsSplitParams");
    for (const QString& caption : tabs->Tabs().lines())
        note(caption, tabs);
    // Compared as text, so that a failure prints the names of the clashing controls.
    QCOMPARE(clashes.join(QLatin1Char(',')), QString());
    // Guards against an empty success: if the searches found no captions, there would be no
    // clashes either.
    QVERIFY(owners.size() >= 10);
}

void TestWindowHabits::helpKeys_data()
{
    QTest::addColumn<int>("closeKey");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    // Key 0 stands for a click on the button instead of a key press.
    QTest::newRow("Close button") << 0 << 0;
}

void TestWindowHabits::helpKeys()
{
    QFETCH(int, closeKey);
    QFETCH(int, modifiers);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // F1 opens the topic of the control with the focus: here the block size box's.
    auto* box = child<QComboBox>("cbBytes");
    // A disabled box can't take the focus, and this test selects no source file, so the box is
    // switched on by hand.
    box->setEnabled(true);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    THelpWindow* help = m_window->HelpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // The topic is told by the fragment of the page's address, the part after "#".
    QCOMPARE(help->Browser()->source().fragment(), QStringLiteral("1003"));
    // It opens whole on its screen, its Close button too.
    const QRect screen = help->screen()->availableGeometry();
    QVERIFY2(screen.contains(help->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(help->x()).arg(help->y())
                                                               .arg(help->width()).arg(help->height())));

    // The closing keys are meant for the help window, so it has to be the active one first.
    QVERIFY(QTest::qWaitForWindowActive(help));
    if (closeKey == 0)
        help->findChild<QPushButton*>(QStringLiteral("btnHelpClose"))->click();
    else
        QTest::keyClick(help->Browser(), Qt::Key(closeKey), Qt::KeyboardModifiers(modifiers));
    // Checked without waiting: the window must be hidden by the time the key press or click
    // returns.
    QVERIFY(!help->isVisible());
}

void TestWindowHabits::altKeysAfterABox_data()
{
    QTest::addColumn<bool>("helpWindow");
    QTest::newRow("message box") << false;
    QTest::newRow("help window") << true;
}

// Opens and closes a second window in one of two ways, then checks that an Alt key still works in
// the main window.
void TestWindowHabits::altKeysAfterABox()
{
    QFETCH(bool, helpWindow);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    if (helpWindow) {
        child<QPushButton>("btnHelp")->click();
        QVERIFY(QTest::qWaitForWindowActive(m_window->HelpWindow()));
        QTest::keyClick(m_window->HelpWindow()->Browser(), Qt::Key_Escape);
    } else {
        // A real box, answered with Enter once it is up.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        // Called on a real WindowDialogs, as the main window itself was given the recording ones.
        // The call doesn't return until the box is closed, so the timer is set before it and fires
        // from the box's own event loop.
        WindowDialogs().showMessage(m_window.get(), MainDialogs::Icon::Information, QStringLiteral("Box"),
                                    QStringLiteral("Text"));
    }
    // The window system may hand the activation back a little later, and the Alt key has to wait
    // for that.
    QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("cbFilter"));
}

// ----- Places --------------------------------------------------------------------------------

void TestWindowHabits::foldersKeptFromTheLastStart_data()
{
    // What each tree shows at closing (relative to the files folder), a folder removed before
    // the next start, and what the trees show then ("" is the drives folder).
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("sourceThen");
    QTest::addColumn<QString>("targetThen");
    QTest::newRow("two folders") << "src" << "dst" << "" << "src" << "dst";
    // A selected file isn't kept as such: the next start shows the folder it lies in.
    QTest::newRow("a file's folder") << "src/file.dat" << "dst" << "" << "src" << "dst";
    QTest::newRow("a folder gone") << "src" << "dst" << "dst" << "src" << "";
}

void TestWindowHabits::foldersKeptFromTheLastStart()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, removed);
    QFETCH(QString, sourceThen);
    QFETCH(QString, targetThen);
    QVERIFY(QDir().mkpath(path(QStringLiteral("src"))) && QDir().mkpath(path(QStringLiteral("dst"))));
    writeFile(path(QStringLiteral("src/file.dat")), 100);
    makeWindow();
    select("shtSourceData", path(source));
    select("shtTargetData", path(target));
    // Destroys the first window before the second is made, so that what it keeps on closing is
    // there for the next one to read.
    m_window.reset();
    // Removed while no window exists, so neither tree can follow the change; the next start has to
    // find out by itself.
    if (!removed.isEmpty())
        QVERIFY(QDir(path(removed)).removeRecursively());

    makeWindow();
    // An empty entry must stay an empty path. Passed through path() it would name the files folder
    // instead of the drives folder.
    const auto expected = [this](const QString& relative) { return relative.isEmpty() ? QString() : path(relative); };
    QTRY_COMPARE(child<ShellTree>("shtSourceData")->path(), expected(sourceThen));
    QTRY_COMPARE(child<ShellTree>("shtTargetData")->path(), expected(targetThen));
    // A kept folder is no file: the window starts without one.
    QVERIFY(child<QPushButton>("btnGo")->isHidden());
}

void TestWindowHabits::locationEntry_data()
{
    // The tree that has the focus, what is typed into the line Ctrl+L opens and the key that
    // ends it; where the tree is then (relative to the files folder) and whether the line is
    // still open.
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("open");
    // An int, to match the type of the key column.
    const int enter = Qt::Key_Return;
    QTest::newRow("source, absolute folder") << "shtSourceData" << "ABS/dst/sub" << enter << "dst/sub" << false;
    QTest::newRow("source, a file") << "shtSourceData" << "ABS/src/file.dat" << enter << "src/file.dat" << false;
    // A relative name counts from the folder the tree shows: the target tree is at dst, so "sub"
    // leads to dst/sub.
    QTest::newRow("target, relative") << "shtTargetData" << "sub" << enter << "dst/sub" << false;
    // The tree of folders opens a file's folder.
    QTest::newRow("target, a file") << "shtTargetData" << "ABS/src/file.dat" << enter << "src" << false;
    // A path that doesn't exist leaves the tree where it was and the line open, so the entry can
    // be corrected.
    QTest::newRow("source, missing") << "shtSourceData" << "ABS/nowhere" << enter << "src" << true;
    // The typed folder exists, so only Esc keeps the tree from going there.
    QTest::newRow("Esc") << "shtTargetData" << "ABS/src" << int(Qt::Key_Escape) << "dst" << false;
}

void TestWindowHabits::locationEntry()
{
    QFETCH(QString, tree);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, shown);
    QFETCH(bool, open);
    QVERIFY(QDir().mkpath(path(QStringLiteral("src"))) && QDir().mkpath(path(QStringLiteral("dst/sub"))));
    writeFile(path(QStringLiteral("src/file.dat")), 100);
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    select("shtSourceData", path(QStringLiteral("src")));
    select("shtTargetData", path(QStringLiteral("dst")));
    auto* shellTree = child<ShellTree>(qPrintable(tree));
    // Ctrl+L opens the line of the tree that has the focus; each tree has its own.
    shellTree->setFocus();

    QTest::keyClick(shellTree, Qt::Key_L, Qt::ControlModifier);
    auto* entry = child<QLineEdit>(tree == QLatin1String("shtSourceData") ? "edSourceLocation" : "edTargetLocation");
    QVERIFY(entry->isVisible());
    QCOMPARE(QApplication::focusWidget(), entry);
    // The line opens with the tree's path, all of it selected, so typing replaces it at once.
    QCOMPARE(entry->selectedText(), shellTree->path());
    // "ABS" stands for the files folder, whose name is known only at run time. replace() changes
    // the local copy of the row's text.
    entry->setText(typed.replace(QLatin1String("ABS"), m_files->path()));
    QTest::keyClick(entry, Qt::Key(key));

    // In the rows for a missing folder and for Esc the tree never leaves its starting folder, so
    // this holds at once and the check of the open line below tells more.
    QTRY_COMPARE(shellTree->path(), path(shown));
    QCOMPARE(entry->isVisible(), open);
    // Once the line closes, the focus must be back on its tree, so that the keyboard can go on
    // there.
    if (!open)
        QCOMPARE(QApplication::focusWidget(), shellTree);
}

void TestWindowHabits::locationCompletion()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("dst/subfolder"))));
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* tree = child<ShellTree>("shtTargetData");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_L, Qt::ControlModifier);
    auto* entry = child<QLineEdit>("edTargetLocation");
    entry->clear();
    // Typed as keys because a line edit consults its completer for typed text, not for text put in
    // with setText().
    QTest::keyClicks(entry, path(QStringLiteral("dst/subf")));
    // Waits, as the folder's entries may reach the completer only after a while. "dst/subf" can
    // only become "dst/subfolder", the one folder made above.
    QTRY_COMPARE(entry->completer()->currentCompletion(), path(QStringLiteral("dst/subfolder")));
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWindowHabits)
#include "tst_windowhabits.moc"
