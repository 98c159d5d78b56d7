// Favorite folders offscreen: the stored lists, the menus, adding through the add-to-favorites
// dialog (answered by a stand-in), choosing a favorite, the Desktop buttons; and the dialog
// itself. Folders live in a temporary folder, settings in a temporary file.

#include "RecordingDialogs.h"
#include "AddToFav.h"
#include "DriveInfo.h"
#include "Main.h"
#include "SettingsKey.h"
#include "ShellTree.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

} // namespace

// Works the favorites of both sides, source and target, through a real main window whose files all
// lie in a temporary folder. init prepares the folder and the settings file, a test then stores
// the list it needs, and only after that calls makeWindow, since the window takes its lists from
// the settings. Clicks on the controls follow, and the menus, the recorded messages and the
// settings file are compared. The last tests use the add-to-favorites dialog without a main
// window.
class TestFavorites : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void storedListsAreRead_data();
    void storedListsAreRead();
    void additions_data();
    void additions();
    void foldersDifferingInCaseAreTwo();
    void targetListIsItsOwn();
    void choosingAFavorite_data();
    void choosingAFavorite();
    void desktopButtons();

    void proposedTitle_data();
    void proposedTitle();
    void okFollowsTheTitle_data();
    void okFollowsTheTitle();
    void askFavoriteTitleKeys_data();
    void askFavoriteTitleKeys();

private:
    void makeWindow();
    QString folder(const QString& name) const;
    void select(const char* tree, const QString& path);
    QStringList menuItems(const char* menu) const;
    // Finds a control of the window by its object name and type. It needs makeWindow first, and
    // ends the program if there is no match, so the result is never null.
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // Declared before m_window, so the folder is removed only after the window is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settingsFile;
    std::unique_ptr<TMainFormTalvoSplit> m_window;
    // Not owned: it points into the object handed to the window in makeWindow and must not be used
    // once m_window is reset.
    RecordingDialogs* m_dialogs = nullptr;
};

void TestFavorites::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Standard locations for settings and data then lead to test folders, not to those of the user
    // running the tests.
    QStandardPaths::setTestModeEnabled(true);
}

void TestFavorites::init()
{
    // Replaces the folder of the test before, which is deleted with all its files, so no stored
    // list carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settingsFile = m_dir->filePath(QStringLiteral("config/talvosplit.ini"));
    // Written before any window exists, because the window made later opens this same settings
    // file.
    SettingsKey(m_settingsFile).WriteBool(QStringLiteral("Settings"), QStringLiteral("RestoreAssociations"), false);
    // Every path counts as lying on a fixed drive, so the results do not depend on how the
    // machine's volumes are mounted.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
}

void TestFavorites::cleanup()
{
    // The window goes first, while the drive type override is still in force and the temporary
    // folder still exists.
    m_window.reset();
    SetDriveTypeOverride(nullptr);
}

void TestFavorites::makeWindow()
{
    TMainFormOptions options;
    options.programFolder = m_dir->filePath(QStringLiteral("bin"));
    options.settingsFile = m_settingsFile;
    options.dataFolder = m_dir->filePath(QStringLiteral("share"));
    auto dialogs = std::make_unique<RecordingDialogs>();
    // Taken before the move below, after which the local pointer is null.
    m_dialogs = dialogs.get();
    options.dialogs = std::move(dialogs);
    // options is moved because it holds a unique_ptr and cannot be copied. From here on the
    // window's side owns the dialogs.
    m_window = std::make_unique<TMainFormTalvoSplit>(std::move(options));
}

QString TestFavorites::folder(const QString& name) const
{
    // Kept apart from config, bin and share, so a test's folders never mix with the window's own.
    // mkpath also succeeds when the folder exists.
    const QString path = m_dir->filePath(QStringLiteral("files/") + name);
    QDir().mkpath(path);
    return path;
}

void TestFavorites::select(const char* tree, const QString& path)
{
    auto* shellTree = child<ShellTree>(tree);
    // A check that fails here returns from select only; the test is marked as failed but its
    // caller goes on.
    QVERIFY2(shellTree->setPath(path), qPrintable(path));
    // Retries while events are processed, as the tree may reach the path only after setPath has
    // returned.
    QTRY_COMPARE(shellTree->path(), path);
}

// "caption|hint" for each item.
QStringList TestFavorites::menuItems(const char* menu) const
{
    QStringList items;
    // The items come in menu order, so comparing the list also checks the sorting.
    for (QAction* item : child<QMenu>(menu)->actions())
        items << item->text() + QLatin1Char('|') + item->toolTip();
    return items;
}

void TestFavorites::storedListsAreRead_data()
{
    QTest::addColumn<QString>("stored");
    // The four rows hold the same two entries, b before a, and differ only in their line breaks.
    QTest::newRow("CR LF after each") << "b=/y\r\na=/x\r\n";
    QTest::newRow("no final line break") << "b=/y\r\na=/x";
    QTest::newRow("LF") << "b=/y\na=/x\n";
    QTest::newRow("CR") << "b=/y\ra=/x";
}

void TestFavorites::storedListsAreRead()
{
    QFETCH(QString, stored);
    SettingsKey(m_settingsFile).WriteString(QStringLiteral("TargetData"), QStringLiteral("Favorites"), stored);
    makeWindow();
    // Stored as b, a and shown as a, b: the menu is sorted, whatever the order in the settings.
    QCOMPARE(menuItems("pmTargetFavorites"), (QStringList { "a|/x", "b|/y" }));
    QVERIFY(child<QToolButton>("btnTargetFavorites")->isEnabled());
    // Only the target list was stored, so the source side's button stays disabled with its empty
    // list.
    QVERIFY(!child<QToolButton>("btnSourceFavorites")->isEnabled());
    QVERIFY(!child<QMenu>("pmTargetFavorites")->actions().at(0)->icon().isNull());
    m_window.reset();
    // Once the window is gone the settings hold the normal form: sorted, with CR LF after every
    // entry, even if the text was read with LF, CR or no final break.
    QCOMPARE(SettingsKey(m_settingsFile).ReadString(QStringLiteral("TargetData"), QStringLiteral("Favorites"), {}),
             QStringLiteral("a=/x\r\nb=/y\r\n"));
}

void TestFavorites::additions_data()
{
    // Titles given to the folder "Work", one after another; what the menu then holds (P is the
    // folder's path) and the messages shown.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("duplicates");
    QTest::newRow("first") << QStringList { "work" } << QStringList { "work|P" } << 0;
    // The second title differs only in case and names the same folder, so it is refused with one
    // message and the first spelling stays.
    QTest::newRow("same title in other case") << QStringList { "work", "Work" } << QStringList { "work|P" } << 1;
    // One folder may stand in the list under two titles.
    QTest::newRow("other title") << QStringList { "work", "Projects" } << QStringList { "Projects|P", "work|P" } << 0;
    QTest::newRow("sorted without case") << QStringList { "beta", "Alpha" } << QStringList { "Alpha|P", "beta|P" } << 0;
    // In a menu caption a single "&" marks the shortcut letter, so it is doubled to appear as
    // typed.
    QTest::newRow("ampersand shown as typed") << QStringList { "R&D" } << QStringList { "R&&D|P" } << 0;
    // An empty title stands for a cancelled dialog: nothing is added and no message appears.
    QTest::newRow("cancelled") << QStringList { "" } << QStringList {} << 0;
}

void TestFavorites::additions()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, items);
    QFETCH(int, duplicates);
    const QString work = folder(QStringLiteral("Work"));
    makeWindow();
    QVERIFY(!child<QToolButton>("btnSourceFavorites")->isEnabled());
    select("shtSourceData", work);
    auto* add = child<QToolButton>("btnSourceAddToFavorites");
    QVERIFY(add->isEnabled());
    m_dialogs->favoriteTitles = titles;
    for (int i = 0; i < titles.size(); ++i)
        add->click();
    // The title was asked for at every click, including the one that ends as a duplicate, and each
    // time with the selected folder.
    QCOMPARE(m_dialogs->favoriteFolders, QStringList(titles.size(), work));

    // Puts the real path in place of P: "work|P" becomes "work|" and the path of the folder Work.
    items.replaceInStrings(QStringLiteral("|P"), QLatin1Char('|') + work);
    QCOMPARE(menuItems("pmSourceFavorites"), items);
    QCOMPARE(child<QToolButton>("btnSourceFavorites")->isEnabled(), !items.isEmpty());
    QCOMPARE(m_dialogs->lines(),
             QStringList(duplicates, QStringLiteral("Error: This folder is already in your Favorites.")));
    // Written at once, before the window closes.
    QStringList entries;
    // Turns the menu's items back into stored entries: the hint is cut off, "&&" becomes "&" again
    // and "=" joins title and path, so "R&&D|P" is expected as "R&D=P". The doubling belongs to
    // the caption alone.
    for (const QString& item : std::as_const(items))
        entries << item.section(QLatin1Char('|'), 0, 0).replace(QLatin1String("&&"), QLatin1String("&")) + QLatin1Char('=') + work;
    QCOMPARE(FavoritesFromText(SettingsKey(m_settingsFile).ReadString(QStringLiteral("SourceData"), QStringLiteral("Favorites"), {})),
             entries);
}

void TestFavorites::foldersDifferingInCaseAreTwo()
{
    const QString upper = folder(QStringLiteral("Work"));
    const QString lower = folder(QStringLiteral("work"));
    makeWindow();
    auto* add = child<QToolButton>("btnSourceAddToFavorites");
    // The same title for both folders, so only the case of the paths tells the entries apart.
    m_dialogs->favoriteTitles = QStringList { "work", "work" };
    select("shtSourceData", upper);
    add->click();
    select("shtSourceData", lower);
    add->click();
    // No message: a duplicate needs the same title, in whatever case, and exactly the same path.
    QCOMPARE(m_dialogs->lines(), QStringList());
    QCOMPARE(menuItems("pmSourceFavorites").size(), 2);
}

void TestFavorites::targetListIsItsOwn()
{
    const QString work = folder(QStringLiteral("Work"));
    makeWindow();
    select("shtSourceData", work);
    select("shtTargetData", work);
    // Folder and title are the same on both sides. If the sides shared one list, the second click
    // would raise the duplicate message.
    m_dialogs->favoriteTitles = QStringList { "work", "work" };
    child<QToolButton>("btnSourceAddToFavorites")->click();
    child<QToolButton>("btnTargetAddToFavorites")->click();
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(menuItems("pmTargetFavorites"), QStringList { "work|" + work });
    QCOMPARE(SettingsKey(m_settingsFile).ReadString(QStringLiteral("TargetData"), QStringLiteral("Favorites"), {}),
             QStringLiteral("work=%1\r\n").arg(work));
}

void TestFavorites::choosingAFavorite_data()
{
    // The stored entry (F is a folder whose name holds "=", G one that is gone) and where the
    // source tree goes (empty: it stays where it was).
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("goes");
    QTest::newRow("path with =") << "Sets=F" << "Sets" << true;
    // An entry is cut at its first "=". This one gives the title "a" and a path starting with
    // "b=", which is no folder, so the tree stays; "Sets=F" keeps the "=" inside its path.
    QTest::newRow("title with =") << "a=b=F" << "a" << false;
    QTest::newRow("vanished folder") << "Old=G" << "Old" << false;
}

void TestFavorites::choosingAFavorite()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    QFETCH(bool, goes);
    const QString withSign = folder(QStringLiteral("x=y"));
    const QString gone = folder(QStringLiteral("gone"));
    const QString start = folder(QStringLiteral("start"));
    // The letters are replaced together with their "=", so the last sign of the entry remains the
    // one in front of the path.
    entry.replace(QLatin1String("=F"), QLatin1Char('=') + withSign).replace(QLatin1String("=G"), QLatin1Char('=') + gone);
    SettingsKey(m_settingsFile).WriteString(QStringLiteral("SourceData"), QStringLiteral("Favorites"), entry);
    // Making the folder and removing it gives a path that is well formed but certainly not there
    // when the window reads the list.
    QVERIFY(QDir(gone).removeRecursively());
    makeWindow();
    select("shtSourceData", start);
    const QList<QAction*> items = child<QMenu>("pmSourceFavorites")->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0)->text(), caption);
    items.at(0)->trigger();
    QCOMPARE(child<ShellTree>("shtSourceData")->path(), goes ? withSign : start);
    // A favorite that leads nowhere is passed over without a message.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestFavorites::desktopButtons()
{
    const QString start = folder(QStringLiteral("start"));
    // The desktop folder may not exist on the machine that runs the tests, and the tree could not
    // go there.
    QDir().mkpath(ShellTree::desktopPath());
    makeWindow();
    for (const char* name : { "Source", "Target" }) {
        const QByteArray tree = QByteArray("sht") + name + "Data";
        // Each tree starts in another folder, so the button has to move it for the comparison to
        // pass.
        select(tree.constData(), start);
        child<QToolButton>((QByteArray("btn") + name + "Desktop").constData())->click();
        QTRY_COMPARE(child<ShellTree>(tree.constData())->path(), ShellTree::desktopPath());
    }
}

// ----- The dialog ----------------------------------------------------------------------------

void TestFavorites::proposedTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("folder") << "/home/u/Work/Projects" << "Projects";
    // The root has no last path part to propose, so it gets a title of its own; a mounted volume
    // is named like any folder.
    QTest::newRow("root") << "/" << "Disk /";
    QTest::newRow("volume root") << "/media/usb" << "usb";
    // Nothing follows the last slash, so the proposal is empty and OK starts disabled.
    QTest::newRow("trailing slash") << "/home/u/Work/" << "";
}

void TestFavorites::proposedTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    TAddToFavoritesForm form(path);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("edTitle"))->text(), title);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("edPath"))->text(), path);
    QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("edPath"))->isReadOnly());
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled(), !title.isEmpty());
}

void TestFavorites::okFollowsTheTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one character") << "W" << true;
    QTest::newRow("with spaces") << "My work" << true;
    // The stored lists end a title at the first "=", so "a=b" would be read back as the title "a"
    // and a wrong path.
    QTest::newRow("with =") << "a=b" << false;
}

void TestFavorites::okFollowsTheTitle()
{
    QFETCH(QString, title);
    QFETCH(bool, enabled);
    TAddToFavoritesForm form(QStringLiteral("/home/u/Work"));
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("edTitle"));
    // Removes the proposed "Work", so OK depends on the typed text alone. For the empty row no key
    // follows and this clearing decides.
    edit->clear();
    QTest::keyClicks(edit, title);
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled(), enabled);
}

void TestFavorites::askFavoriteTitleKeys_data()
{
    QTest::addColumn<QString>("typed");     // replaces the proposed title first, when not empty
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("title");
    QTest::newRow("Enter takes the proposal") << "" << int(Qt::Key_Return) << true << "Projects";
    QTest::newRow("Enter takes one character") << "P" << int(Qt::Key_Return) << true << "P";
    QTest::newRow("Esc cancels") << "" << int(Qt::Key_Escape) << false << "";
}

void TestFavorites::askFavoriteTitleKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, confirmed);
    QFETCH(QString, title);
    // The dialog's own event loop answers the keys once it is up.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TAddToFavoritesForm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("edTitle"));
        if (!typed.isEmpty()) {
            edit->clear();
            QTest::keyClicks(edit, typed);
        }
        QTest::keyClick(edit, Qt::Key(key));
        // If the key did not close the dialog, this does; otherwise AskFavoriteTitle would never
        // return and the test would hang.
        if (form->isVisible())
            form->reject();
    });
    // Shows that the answer is written in every case: cancelling leaves an empty title, not the
    // old text.
    QString answer = QStringLiteral("stale");
    QCOMPARE(AskFavoriteTitle(QStringLiteral("/home/u/Projects"), answer), confirmed);
    QCOMPARE(answer, title);
}

QTEST_MAIN(TestFavorites)
#include "tst_favorites.moc"
