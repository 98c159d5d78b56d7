// The main window's smaller tools offscreen: the filter rule, the sort pictures, the comment
// menu, the new-folder command, the Delete key and dropped files. Files live in a temporary
// folder, settings in a temporary file; every modal box is answered by a stand-in.

#include "RecordingDialogs.h"
#include "DriveInfo.h"
#include "Main.h"
#include "SetMaker.h"
#include "SettingsKey.h"
#include "ShellTree.h"

#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QPushButton>
#include <QWhatsThis>

#include <memory>

namespace {

// Missing parent folders are created first, and an existing file is overwritten. QVERIFY returns
// from this helper alone: a failed open marks the test as failed, but the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads just the rows the model holds at this moment and fetches nothing, so a caller has to fetch
// the folder first and poll. The result is sorted by character code, which puts capitals first:
// "Readme.LNK" comes before "setup.ini".
QStringList childNames(ShellTree& tree, const QString& folder)
{
    QStringList names;
    const QModelIndex node = tree.indexOfPath(folder);
    for (int row = 0; row < tree.model()->rowCount(node); ++row)
        names << tree.model()->index(row, 0, node).data().toString();
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots in order: initTestCase() once, then init() and cleanup() around
// each test and around each row that a _data() slot supplies. init() does not build the window.
// Each test that needs one calls makeWindow() itself, after preparing the files, settings or
// environment the window is to find. The tests then drive controls by object name, put answers
// into m_dialogs before the action that asks for them, and read back what was recorded.
class TestTools : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterRule_data();
    void filterRule();
    void shortcutsBatchRule_data();
    void shortcutsBatchRule();
    void sortPictures();
    void commentMenuInSplitMode();
    void commentMenuInUniteMode();
    void loadedCommentChangesFigures();
    void typingStopsAtLimit();
    void newFolder_data();
    void newFolder();
    void deleteKey_data();
    void deleteKey();
    void deleteRefusesVolumesHomeAndDesktop_data();
    void deleteRefusesVolumesHomeAndDesktop();
    void drops_data();
    void drops();
    void acceptorWithoutHandlers();
    void helpBookHasEveryContext();
    void helpContexts_data();
    void helpContexts();
    void rightClickRules();
    void whatsThisMode();

private:
    void makeWindow();
    // Gives a name inside the temporary folder; it creates nothing.
    QString path(const QString& name) const { return m_files->filePath(name); }
    void select(const char* tree, const QString& path);
    // Looks a control up by object name and type. A miss ends the whole program through qFatal, so
    // callers may use the result without a null check, and renaming a control in the window means
    // renaming it here too.
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }

    // Both folders are replaced by init(), which deletes the previous ones with their contents.
    // They are declared before m_window, so the window is also destroyed ahead of them when the
    // test object goes.
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<TMainFormTalvoSplit> m_window;
    // Borrowed pointer: ownership goes to the window through its options. It may be used from
    // makeWindow() until cleanup() destroys the window.
    RecordingDialogs* m_dialogs = nullptr;
};

void TestTools::initTestCase()
{
    // Expected texts such as "374 bytes" are compared literally, so the locale must not come from
    // the machine. It has to be set before the first window is built.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Test mode moves Qt's standard locations away from the user's own folders. deleteKey() relies
    // on it when it looks into the trash folder and then removes it.
    QStandardPaths::setTestModeEnabled(true);
}

void TestTools::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid() && m_config->isValid());
    // Written before any window exists, to the same file that makeWindow() names as the settings
    // file, so the window starts with the setting already off.
    SettingsKey(m_config->filePath(QStringLiteral("talvosplit.ini")))
        .WriteBool(QStringLiteral("Settings"), QStringLiteral("RestoreAssociations"), false);
    // Reports every path as a fixed drive, so the results do not depend on what is mounted on the
    // machine.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
}

void TestTools::cleanup()
{
    // The window goes first, while the drive override and the temporary folders it works with are
    // still in place. Qt Test calls this after a failed test as well.
    m_window.reset();
    SetDriveTypeOverride(nullptr);
}

// Builds the window on the temporary settings file and folders. Whatever a test wants the window
// to read at start-up has to be written before this call.
void TestTools::makeWindow()
{
    TMainFormOptions options;
    options.programFolder = m_config->filePath(QStringLiteral("bin"));
    options.settingsFile = m_config->filePath(QStringLiteral("talvosplit.ini"));
    options.dataFolder = m_config->filePath(QStringLiteral("share"));
    auto dialogs = std::make_unique<RecordingDialogs>();
    // The raw pointer must be taken before the next line moves the ownership away; afterwards the
    // local pointer is empty.
    m_dialogs = dialogs.get();
    options.dialogs = std::move(dialogs);
    m_window = std::make_unique<TMainFormTalvoSplit>(std::move(options));
}

// Selects a path in the named tree and waits, with the event loop running, until the tree reports
// exactly that path. As in writeFile(), a failure here leaves only the helper, not the calling
// test.
void TestTools::select(const char* tree, const QString& path)
{
    auto* shellTree = child<ShellTree>(tree);
    QVERIFY2(shellTree->setPath(path), qPrintable(path));
    QTRY_COMPARE(shellTree->path(), path);
}

// ----- Filters and sort ----------------------------------------------------------------------

void TestTools::filterRule_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("listed");
    // Of the six files that filterRule() writes, the .LNK, .DIZ, .ini and .bat ones are hidden,
    // which leaves two. The expected names must be in the sorted order childNames() returns.
    QTest::newRow("All Files hides the clutter")
        << QStringLiteral("All Files") << QStringList { "movie.avi", "set.tvo" };
    QTest::newRow("a built-in mask")
        << QStringLiteral("Talvo split File") << QStringList { "set.tvo" };
    // Both files are hidden under "All Files" but shown here, so a stored mask replaces that rule
    // instead of adding to it. The mask says *.lnk and the file ends in .LNK, so case must not
    // matter.
    QTest::newRow("a stored mask hides nothing it matches")
        << QStringLiteral("Setup") << QStringList { "Readme.LNK", "setup.ini" };
}

void TestTools::filterRule()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, listed);
    const QString folder = path(QStringLiteral("files"));
    for (const char* name : { "Readme.LNK", "FILE_ID.DIZ", "setup.ini", "go.bat", "set.tvo", "movie.avi" })
        writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");
    // Stored filters are a count plus entries numbered from 1, each in the form "name|mask;mask".
    // They must be in the file before makeWindow(), or the box would not offer "Setup".
    if (filter == QLatin1String("Setup")) {
        SettingsKey key(m_config->filePath(QStringLiteral("talvosplit.ini")));
        key.WriteString(QStringLiteral("Settings"), QStringLiteral("FilterCount"), QStringLiteral("2"));
        key.WriteString(QStringLiteral("Settings"), QStringLiteral("Filter1"), QStringLiteral("Setup|*.ini;*.lnk"));
        key.WriteString(QStringLiteral("Settings"), QStringLiteral("Filter2"), QStringLiteral("Movies|*.avi"));
    }
    makeWindow();
    // Start-up leaves "All Files" selected with its rule.
    auto* box = child<QComboBox>("cbFilter");
    QCOMPARE(box->currentText(), QStringLiteral("All Files"));
    const int index = box->findText(filter);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is sent by hand to stand for that choice.
    emit box->activated(index);

    auto* tree = child<ShellTree>("shtSourceData");
    select("shtSourceData", folder);
    const QModelIndex node = tree->indexOfPath(folder);
    // A file model may load a folder's children only on request, and the rows can arrive later
    // through the event loop. Hence the explicit fetch, and the polling comparison that calls
    // childNames() again on each try.
    if (tree->model()->canFetchMore(node))
        tree->model()->fetchMore(node);
    QTRY_COMPARE(childNames(*tree, folder), listed);
}

void TestTools::shortcutsBatchRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("shortcut") << QStringLiteral("Readme.LNK") << false;
    QTest::newRow("description") << QStringLiteral("FILE_ID.DIZ") << false;
    QTest::newRow("initialization") << QStringLiteral("setup.ini") << false;
    QTest::newRow("batch") << QStringLiteral("go.bat") << false;
    // Upper case on purpose, like the .LNK and .DIZ rows: the rule has to ignore the case of the
    // extension.
    QTest::newRow("internet shortcut") << QStringLiteral("site.URL") << false;
    QTest::newRow("program information") << QStringLiteral("app.pif") << false;
    QTest::newRow("shell command") << QStringLiteral("desk.scf") << false;
    QTest::newRow("first block") << QStringLiteral("set.tvo") << true;
    QTest::newRow("another program's first piece") << QStringLiteral("clip.mkv.001") << true;
    // Only the last extension counts, so ".diz" in the middle of a name does not hide the file.
    QTest::newRow("description in the name only") << QStringLiteral("file_id.diz.txt") << true;
    // A name that merely equals a listed extension, with no dot before it, stays visible.
    QTest::newRow("extension without dot") << QStringLiteral("bat") << true;
}

void TestTools::shortcutsBatchRule()
{
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    bool allow = true;
    // The rule is a static function that answers through its second argument, so no window is
    // needed. The caller starts with true and the rule may turn that to false.
    TMainFormTalvoSplit::sdfa_ShortcutsBatch(name, allow);
    QCOMPARE(allow, allowed);
    // A refusal already made stands.
    allow = false;
    TMainFormTalvoSplit::sdfa_ShortcutsBatch(name, allow);
    QVERIFY(!allow);
}

void TestTools::sortPictures()
{
    makeWindow();
    auto* button = child<QToolButton>("btnSortOrder");
    auto* tree = child<ShellTree>("shtSourceData");
    // Each row pairs a menu action with the sort type it must set and its picture number. For size
    // that is 9 while ascending and 10 after the button is pressed.
    const struct {
        const char* item;
        ShellTree::SortType type;
        int aToZ;               // the picture while the list runs A to Z; Z to A shows the next one
    } cases[] = { { "item_SortBySize", ShellTree::SortType::Size, 9 },
                  { "item_SortByDate", ShellTree::SortType::Date, 11 },
                  { "item_SortByType", ShellTree::SortType::Type, 7 },
                  { "item_SortByName", ShellTree::SortType::Name, 0 } };
    for (const auto& c : cases) {
        // Each pass ends in descending order, so the order is turned back before the next item.
        // Checking first, rather than always clicking, also makes the loop independent of the
        // order the window starts with.
        if (tree->sortOrder() != Qt::AscendingOrder)
            button->click();
        action(c.item)->trigger();
        QVERIFY(action(c.item)->isChecked());
        QCOMPARE(tree->sortType(), c.type);
        QCOMPARE(m_window->SortImageIndex(), c.aToZ);
        button->click();
        QCOMPARE(tree->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(m_window->SortImageIndex(), c.aToZ + 1);
    }
}

// ----- Comment ---------------------------------------------------------------------------------

void TestTools::commentMenuInSplitMode()
{
    const QString file = path(QStringLiteral("data.bin"));
    writeFile(file, QByteArray(100000, 'd'));
    makeWindow();
    select("shtSourceData", file);
    auto* menu = child<QMenu>("RxPopupMenu1");
    auto* memo = child<QPlainTextEdit>("edComment");
    // The item states are refreshed when the menu is about to show, so the signal is sent by hand
    // before reading them. The list order is Load, Save, Clear.
    auto enabled = [&] {
        emit menu->aboutToShow();
        return QList<bool> { action("item_Load")->isEnabled(), action("item_Save")->isEnabled(),
                             action("item_Clear")->isEnabled() };
    };
    QCOMPARE(enabled(), (QList<bool> { true, false, false }));
    memo->setPlainText(QStringLiteral("a note"));
    QCOMPARE(enabled(), (QList<bool> { true, true, true }));

    // Save writes the text where the dialog says; Clear empties the memo.
    m_dialogs->fileAnswer = path(QStringLiteral("note.txt"));
    action("item_Save")->trigger();
    QFile saved(m_dialogs->fileAnswer);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("a note"));
    // The entry for saving ends in "|txt", which the one for loading, checked in
    // loadedCommentChangesFigures(), does not have.
    QCOMPARE(m_dialogs->fileFilters.last(), QStringLiteral("Plain Text Files (*.txt);;All Files (*)|txt"));
    action("item_Clear")->trigger();
    QVERIFY(memo->toPlainText().isEmpty());

    // A file that cannot be read is reported, and the memo keeps its text.
    memo->setPlainText(QStringLiteral("kept"));
    // This file is never created, so the load must fail.
    m_dialogs->fileAnswer = path(QStringLiteral("missing.txt"));
    action("item_Load")->trigger();
    QCOMPARE(memo->toPlainText(), QStringLiteral("kept"));
    // Nothing has emptied the list since the window was made, so a count of one also shows that
    // saving and clearing reported nothing.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->lines().first().startsWith(QStringLiteral("Error: ")));
}

void TestTools::commentMenuInUniteMode()
{
    const QString original = path(QStringLiteral("source/movie.avi"));
    writeFile(original, QByteArray(300000, 'm'));
    const QString sets = path(QStringLiteral("sets"));
    QVERIFY(QDir().mkpath(sets));
    // Splits 300,000 bytes into blocks of 100,000 with a comment, and returns the path of the
    // first block. Selecting that block is what brings up the unite panel.
    const QString first = QString::fromStdString(
        MakeSet(SetKind::Default, original.toStdString(), sets.toStdString(), 100000, "set comment"));
    makeWindow();
    select("shtSourceData", first);
    QVERIFY(m_window->UnitePanelShown());
    emit child<QMenu>("RxPopupMenu1")->aboutToShow();
    // In unite mode the comment comes from the set, so it can be saved to a file but neither
    // replaced nor cleared.
    QVERIFY(!action("item_Load")->isEnabled());
    QVERIFY(action("item_Save")->isEnabled());
    QVERIFY(!action("item_Clear")->isEnabled());
}

void TestTools::loadedCommentChangesFigures()
{
    // 1,457,664-byte blocks: a 1,457,600-byte original with a 4-character extension fills the
    // first block up to 26 bytes; a 400-character comment moves 374 bytes into a second block.
    const QString file = path(QStringLiteral("data.bin"));
    writeFile(file, QByteArray(1457600, 'd'));
    makeWindow();
    select("shtSourceData", file);
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("1"));

    m_dialogs->fileAnswer = path(QStringLiteral("long.txt"));
    writeFile(m_dialogs->fileAnswer, QByteArray(400, 'c'));
    action("item_Load")->trigger();
    // All 400 characters arrive, although typing stops at 255: loading is not held to the typing
    // limit.
    QCOMPARE(child<QPlainTextEdit>("edComment")->toPlainText().size(), 400);
    QCOMPARE(m_dialogs->fileFilters.last(), QStringLiteral("Plain Text Files (*.txt);;All Files (*)"));
    QCOMPARE(text("laTotalBlocksCount"), QStringLiteral("2"));
    // The 64 bytes of room beside the data shrink to 26, so 38 are already taken. 1,457,600 + 38 +
    // 400 = 1,458,038 bytes, and taking away one block of 1,457,664 leaves 374.
    QCOMPARE(text("laParam4Value"), QStringLiteral("374 bytes"));
}

void TestTools::typingStopsAtLimit()
{
    const QString file = path(QStringLiteral("data.bin"));
    writeFile(file, QByteArray(1000, 'd'));
    makeWindow();
    select("shtSourceData", file);
    auto* memo = child<QPlainTextEdit>("edComment");
    // One character below the limit of 255, so exactly one more fits.
    memo->setPlainText(QString(254, QLatin1Char('a')));
    // textCursor() returns a copy, so the moved cursor has to be set back. Typing at position 10
    // rather than at the end shows whether room is made by cutting off the tail: 10 + 1 + 244 =
    // 255.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(10);
    memo->setTextCursor(cursor);
    QTest::keyClicks(memo, QStringLiteral("xyz"));
    // The first typed character fits; the rest are refused; the end of the text stays.
    QCOMPARE(memo->toPlainText(), QString(10, QLatin1Char('a')) + QLatin1Char('x') + QString(244, QLatin1Char('a')));

    // A longer loaded text may shrink; typing into it is refused until it is within the limit.
    m_dialogs->fileAnswer = path(QStringLiteral("long.txt"));
    writeFile(m_dialogs->fileAnswer, QByteArray(300, 'c'));
    action("item_Load")->trigger();
    memo->moveCursor(QTextCursor::End);
    // 300 characters become 299, still above 255, so both typed letters must be refused while the
    // deletion is allowed.
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClicks(memo, QStringLiteral("zz"));
    QCOMPARE(memo->toPlainText(), QString(299, QLatin1Char('c')));
}

// ----- New folder and Delete ---------------------------------------------------------------

void TestTools::newFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("created");     // relative to the target
    QTest::addColumn<bool>("refused");
    // Both levels come from one typed path. The list names the parent before the child, matching
    // the sorted result in newFolder().
    QTest::newRow("two levels") << QStringLiteral("Folder 1/Folder 2") << true
                                << QStringList { "Folder 1", "Folder 1/Folder 2" } << false;
    QTest::newRow("cancelled") << QStringLiteral("Folder 1") << false << QStringList() << false;
    // Seen from the target, this path leads to "escape" beside it. The empty list means that not
    // even "Folder 1" may be left behind, so the whole path is judged before anything is created.
    QTest::newRow("way up refused") << QStringLiteral("Folder 1/../../escape") << true << QStringList() << true;
}

void TestTools::newFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(QStringList, created);
    QFETCH(bool, refused);
    const QString target = path(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    makeWindow();
    select("shtTargetData", target);
    // The answers must be set before the click, since the command asks and acts within it.
    m_dialogs->inputAnswer = typed;
    m_dialogs->inputConfirmed = confirmed;
    child<QToolButton>("btnTargetNewFolder")->click();
    QStringList made;
    QDirIterator folders(target, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext())
        made << QDir(target).relativeFilePath(folders.next());
    made.sort();
    QCOMPARE(made, created);
    // Cancelling is silent; only a refused path brings a message.
    QCOMPARE(m_dialogs->messages.size(), refused ? 1 : 0);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("escape"))));
}

void TestTools::deleteKey_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("gone");
    // Shift selects permanent deletion and its absence the trash; both ways ask first.
    QTest::newRow("to the trash") << false << true << true;
    QTest::newRow("permanently") << true << true << true;
    QTest::newRow("not confirmed") << true << false << false;
}

void TestTools::deleteKey()
{
    QFETCH(bool, shift);
    QFETCH(bool, confirmed);
    QFETCH(bool, gone);
    // Siblings whose names are the parts of "a;b.txt" must survive its deletion.
    const QString folder = path(QStringLiteral("files"));
    // A semicolon in a name would split it if names were passed on as a joined list, and then "a"
    // and "b.txt" would be deleted instead.
    for (const char* name : { "a;b.txt", "a", "b.txt" })
        writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");
    makeWindow();
    select("shtSourceData", folder + QStringLiteral("/a;b.txt"));
    m_dialogs->questionAnswer = confirmed;
    QTest::keyClick(child<ShellTree>("shtSourceData"), Qt::Key_Delete, shift ? Qt::ShiftModifier : Qt::NoModifier);
    // One question in every row, with or without Shift, and it must name the full path.
    QCOMPARE(m_dialogs->questions.size(), 1);
    QVERIFY(m_dialogs->questions.first().contains(folder + QStringLiteral("/a;b.txt")));
    QCOMPARE(m_dialogs->lines(), QStringList());
    QStringList expected { "a", "b.txt" };
    if (!gone)
        expected << "a;b.txt";
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    // The trash of the test mode's data folder holds the file; nothing lands anywhere else.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
    QCOMPARE(QFileInfo::exists(trash + QStringLiteral("/files/a;b.txt")), gone && !shift);
    // Emptied for the next row: a file left by "to the trash" would otherwise still be there when
    // "permanently" checks that the trash does not hold it.
    QDir(trash).removeRecursively();
    // A relative path, so this looks in the working directory.
    QVERIFY(!QFileInfo::exists(QStringLiteral("files")));
}

void TestTools::deleteRefusesVolumesHomeAndDesktop_data()
{
    QTest::addColumn<QString>("selected");   // "~" stands for the home folder
    QTest::addColumn<bool>("shift");
    QTest::newRow("root") << "/" << true;
    QTest::newRow("mounted volume") << "/proc" << true;
    QTest::newRow("home folder") << "~" << false;
    QTest::newRow("Desktop") << "~/Desktop" << true;
}

void TestTools::deleteRefusesVolumesHomeAndDesktop()
{
    QFETCH(QString, selected);
    QFETCH(bool, shift);
    // Only rows with a real path can be skipped, for instance where /proc does not exist. The "~"
    // rows pass, as they are resolved to a folder made below.
    if (selected.startsWith(QLatin1Char('/')) && !QFileInfo(selected).isDir())
        QSKIP("no such volume here");
    // A home of the test's own, with a Desktop and a file in each, so a fault empties nothing real.
    const QString home = path(QStringLiteral("home"));
    writeFile(home + QStringLiteral("/Desktop/note.txt"), "x");
    writeFile(home + QStringLiteral("/keep.txt"), "x");
    const QByteArray savedHome = qgetenv("HOME");
    // Set before makeWindow(), so that the window finds the temporary home whenever it asks for
    // the home folder.
    qputenv("HOME", QFile::encodeName(home));
    // The guard puts the real HOME back on every way out, including the early return of a failed
    // check, so later tests are not affected.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
    selected.replace(QLatin1Char('~'), home);
    makeWindow();
    select("shtSourceData", selected);
    m_dialogs->questionAnswer = false;   // should the refusal fail, the question still saves the folder
    QTest::keyClick(child<ShellTree>("shtSourceData"), Qt::Key_Delete, shift ? Qt::ShiftModifier : Qt::NoModifier);

    // The refusal comes before the question: none is asked, and the single message begins with the
    // refused path in quotes.
    QCOMPARE(m_dialogs->questions, QStringList());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY2(m_dialogs->lines().first().startsWith(QStringLiteral("Error: \"") + selected + QLatin1Char('"')),
             qPrintable(m_dialogs->lines().first()));
    QVERIFY(QFileInfo::exists(home + QStringLiteral("/Desktop/note.txt")));
    QVERIFY(QFileInfo::exists(home + QStringLiteral("/keep.txt")));
}

// ----- Dropping ------------------------------------------------------------------------------

void TestTools::drops_data()
{
    QTest::addColumn<QStringList>("dropped");     // relative to the files folder
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("opened");          // empty: the source tree stays where it was
    QTest::newRow("one file") << QStringList { "inner/movie.avi" } << true << QStringLiteral("inner/movie.avi");
    // The tree cannot select a file its filter leaves out, so the folder that holds it is opened
    // instead.
    QTest::newRow("a file the filter hides") << QStringList { "inner/unite.bat" } << true << QStringLiteral("inner");
    // A drag is taken for exactly one entry; two are turned down as soon as they enter.
    QTest::newRow("two files") << QStringList { "inner/movie.avi", "other.dat" } << false << QString();
    // A folder and a missing file pass the count when the drag enters, but the drop then leaves
    // the tree where it was.
    QTest::newRow("a folder") << QStringList { "inner" } << true << QString();
    QTest::newRow("missing file") << QStringList { "gone.dat" } << true << QString();
}

void TestTools::drops()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, accepted);
    QFETCH(QString, opened);
    writeFile(path(QStringLiteral("inner/movie.avi")), "m");
    writeFile(path(QStringLiteral("inner/unite.bat")), "b");
    writeFile(path(QStringLiteral("other.dat")), "o");
    makeWindow();
    auto* tree = child<ShellTree>("shtSourceData");
    const QString before = tree->path();

    QList<QUrl> urls;
    for (const QString& name : dropped)
        urls << QUrl::fromLocalFile(path(name));
    QMimeData data;
    data.setUrls(urls);
    const QPoint point(m_window->width() / 2, m_window->height() / 2);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the answer can be read from the event on the next line. The
    // events go in the order of a real drag: enter, move, drop.
    QApplication::sendEvent(m_window.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QCOMPARE(m_window->DropTarget().Files.size(), accepted ? 1 : 0);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &move);
    QCOMPARE(move.isAccepted(), accepted);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    // On a refused row the value is compared with itself, so only accepted drops are checked for
    // being a copy, even though a move was offered too.
    QCOMPARE(drop.dropAction(), accepted ? Qt::CopyAction : drop.dropAction());
    QTRY_COMPARE(tree->path(), opened.isEmpty() ? before : path(opened));
}

void TestTools::acceptorWithoutHandlers()
{
    TFileDropAcceptor acceptor(nullptr, nullptr);
    QMimeData text;
    text.setText(QStringLiteral("/not/a/file/list"));
    // Text that looks like a path is not a file list; the data must carry URLs.
    QCOMPARE(acceptor.DragEnter(&text), TFileDropAcceptor::DROPEFFECT_NONE);
    QCOMPARE(acceptor.DragOver(), TFileDropAcceptor::DROPEFFECT_NONE);

    // Any file list is taken without OnAccept; without OnDrop the drop answers none.
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(QStringLiteral("/a")), QUrl::fromLocalFile(QStringLiteral("/b")) });
    QCOMPARE(acceptor.DragEnter(&files), TFileDropAcceptor::DROPEFFECT_COPY);
    QCOMPARE(acceptor.Files, (QStringList { "/a", "/b" }));
    acceptor.DragLeave();
    // Leaving does not reset the acceptor: the answer given by DragEnter() still holds, and so
    // does the list in Files.
    QCOMPARE(acceptor.DragOver(), TFileDropAcceptor::DROPEFFECT_COPY);
    QCOMPARE(acceptor.Drop(), TFileDropAcceptor::DROPEFFECT_NONE);

    QStringList delivered;
    acceptor.OnDrop = [&](TFileDropAcceptor&, const QStringList& names) { delivered = names; };
    // The same list is delivered although Drop() was already called without a handler, so a drop
    // does not empty Files.
    QCOMPARE(acceptor.Drop(), TFileDropAcceptor::DROPEFFECT_COPY);
    QCOMPARE(delivered, (QStringList { "/a", "/b" }));
}

// ----- Help ----------------------------------------------------------------------------------

void TestTools::helpBookHasEveryContext()
{
    makeWindow();
    child<QPushButton>("btnHelp")->click();
    THelpWindow* help = m_window->HelpWindow();
    QVERIFY(help && help->isVisible());
    const QString html = help->Browser()->document()->toHtml();
    for (const char* anchor : { "999", "1000", "1001", "1002", "1003", "1004", "1007", "SETTINGS_GENERAL",
                                "SETTINGS_SPLITTING", "SETTINGS_SOURCE_DATA_FAVORITES",
                                "SETTINGS_TARGET_DATA_FAVORITES", "SETTINGS_FILTER_DESIGNER" }) {
        // The document writes its anchors out as name="...", so searching the HTML text finds each
        // topic.
        QVERIFY2(html.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(anchor))), anchor);
        // The numbered topics double as popup contexts and need a popup text as well; the
        // SETTINGS_ ones exist only in the book.
        if (anchor[0] != 'S')
            QVERIFY2(!HelpPopupText(QByteArray(anchor).toInt()).isEmpty(), anchor);
    }
    m_window->ShowHelpTopic(QStringLiteral("1004"));
    QCOMPARE(help->Browser()->source().fragment(), QStringLiteral("1004"));
}

void TestTools::helpContexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("context");
    // An empty control name stands for the window itself, whose context is 999.
    QTest::newRow("window") << QString() << 999;
    QTest::newRow("progress bar") << QStringLiteral("ProgressBar1") << 999;
    QTest::newRow("source tree") << QStringLiteral("shtSourceData") << 1000;
    QTest::newRow("source label") << QStringLiteral("laSourceData") << 1000;
    QTest::newRow("target label") << QStringLiteral("laTargetData") << 1001;
    QTest::newRow("filter label") << QStringLiteral("laFilter") << 1002;
    QTest::newRow("block size") << QStringLiteral("cbBytes") << 1003;
    QTest::newRow("label in the panel") << QStringLiteral("laTotalBlocks") << 1004;
    // Controls without a topic of their own, like this one and the progress bar, give the window's
    // 999, while a label shares the context of the control it describes.
    QTest::newRow("button column") << QStringLiteral("btnGo") << 999;
}

void TestTools::helpContexts()
{
    QFETCH(QString, control);
    QFETCH(int, context);
    makeWindow();
    QWidget* widget = control.isEmpty() ? m_window.get() : child<QWidget>(control.toLatin1().constData());
    QCOMPARE(m_window->HelpContextOf(widget), context);
}

void TestTools::rightClickRules()
{
    makeWindow();
    m_window->show();
    // The menu and the help popup need a shown and active window, unlike most tests here, which
    // never show theirs.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* menu = child<QMenu>("WhatsThisPopupMenu");
    // The information panel: the menu, and its item shows popup 1004.
    QTest::mouseRelease(child<QWidget>("pnl_Info"), Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    // The item works after the menu is hidden, so the window must remember which control was
    // right-clicked.
    action("WhatsThis1")->trigger();
    QCOMPARE(m_window->LastHelpPopup(), 1004);
    QWhatsThis::hideText();
    // The block size box keeps its own edit menu.
    QTest::mouseRelease(child<QComboBox>("cbBytes")->lineEdit(), Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!menu->isVisible());
}

void TestTools::whatsThisMode()
{
    makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* button = child<QToolButton>("btnHelpWhatsThis");
    button->click();
    QVERIFY(m_window->WhatsThisMode());
    QVERIFY(button->isChecked());
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WhatsThisCursor);
    // A click on a control shows its popup and ends the mode.
    QTest::mousePress(child<QWidget>("shtTargetData")->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")),
                      Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_window->LastHelpPopup(), 1001);
    QVERIFY(!m_window->WhatsThisMode());
    QVERIFY(!button->isChecked());
    QVERIFY(!QApplication::overrideCursor());
    QWhatsThis::hideText();
    // The button itself switches the mode off.
    button->click();
    QVERIFY(m_window->WhatsThisMode());
    // A full press and release, unlike click(), goes through the mode's own handling of mouse
    // presses. The press must not end the mode and let the release switch it on again.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!m_window->WhatsThisMode());
    QVERIFY(!QApplication::overrideCursor());
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
