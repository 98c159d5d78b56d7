// The main window's stored settings offscreen: a fresh account, stored values and damaged ones,
// the filters, the maximized round trip and the file associations written at start. Settings
// live in a temporary file, associations in a temporary data folder.

#include "DriveInfo.h"
#include "Main.h"
#include "SettingsKey.h"
#include "ShellTree.h"

#include <QComboBox>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// Runs the main window over a temporary settings file and reads from its controls what it made of
// the values there. Each test first writes its values, then calls makeWindow, since the window
// takes them up while it is built. Destroying the window through m_window stores its own state, so
// the file is read after that reset. Controls are looked up by object name and type, which ties
// these tests to the names used in the window.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshAccount();
    void storedValuesAreApplied();
    void damagedValuesGiveDefaults();
    void storedFilters_data();
    void storedFilters();
    void maximizedRoundTrip();

private:
    void makeWindow();
    void write(const QString& section, const QString& ident, const QString& value)
    {
        // The key object is a temporary and gone at the end of the statement, before a window
        // opens the same file.
        SettingsKey(m_settingsFile).WriteString(section, ident, value);
    }
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        // Ending the program here lets callers use the result without a null check. A control of
        // the right name but another type counts as missing too.
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QStringList filterItems() const;
    // Lies under the data folder handed to the window, so its existence tells whether the
    // associations were written.
    QString packageFile() const { return m_data + QLatin1String("/mime/packages/talvosplit.xml"); }

    std::unique_ptr<QTemporaryDir> m_config;
    QString m_settingsFile;
    QString m_data;
    std::unique_ptr<TMainFormTalvoSplit> m_window;
};

void TestSettings::initTestCase()
{
    // The expected sizes are grouped with commas, as in 1,457,664, whatever the locale of the
    // machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettings::init()
{
    // Runs before each test and each data row; replacing the QTemporaryDir deletes the previous
    // folder, so no settings carry over.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    m_settingsFile = m_config->filePath(QStringLiteral("talvosplit.ini"));
    m_data = m_config->filePath(QStringLiteral("share"));
    // The same answer for any path keeps the drives of the machine out of the result.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
}

void TestSettings::cleanup()
{
    // The window goes first, while the folder it stores into and the drive override are still
    // there.
    m_window.reset();
    SetDriveTypeOverride(nullptr);
}

void TestSettings::makeWindow()
{
    TMainFormOptions options;
    options.programFolder = m_config->filePath(QStringLiteral("bin"));
    options.settingsFile = m_settingsFile;
    options.dataFolder = m_data;
    // The new window is built before the assignment destroys an old one, which would then store
    // its state too late to be read. Tests that make a second window therefore reset m_window
    // first.
    m_window = std::make_unique<TMainFormTalvoSplit>(std::move(options));
}

QStringList TestSettings::filterItems() const
{
    auto* box = child<QComboBox>("cbFilter");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i) + QLatin1Char('|') + box->itemData(i).toString();
    return items;
}

void TestSettings::freshAccount()
{
    makeWindow();
    QCOMPARE(child<QComboBox>("cbBytes")->currentText(), QStringLiteral("1,457,664"));
    QCOMPARE(child<QComboBox>("cbMode")->currentIndex(), 0);
    QCOMPARE(filterItems(), (QStringList { "All Files|*.*", "Talvo split File|*.tvo", "WinSplit File|*.wsp",
                                           "Windows Media Audio File|*.wma" }));
    QCOMPARE(child<QComboBox>("cbFilter")->currentIndex(), 0);
    QCOMPARE(child<ShellTree>("shtSourceData")->fileMask(), QStringLiteral("*.*"));
    for (const char* tree : { "shtSourceData", "shtTargetData" }) {
        QVERIFY(child<ShellTree>(tree)->showHidden());
        QVERIFY(!child<ShellTree>(tree)->showVirtualFolders());
        QVERIFY(!child<ShellTree>(tree)->hotTracking());
    }
    QVERIFY(child<QToolButton>("btnSourceDesktop")->autoRaise());
    QVERIFY(!child<QToolButton>("btnSourceFavorites")->isEnabled());
    QVERIFY(!child<QToolButton>("btnTargetFavorites")->isEnabled());
    QVERIFY2(QFile::exists(packageFile()), "associations are written while RestoreAssociations is missing");

    m_window.reset();
    QSettings stored(m_settingsFile, QSettings::IniFormat);
    // No "Settings" group: the window leaves values that were never stored unstored, so its
    // defaults stay defaults.
    QCOMPARE(stored.childGroups(), (QStringList { "MainWindow", "SourceData", "TargetData" }));
    for (const char* ident : { "Left", "Top", "Height", "Width", "Maximized", "SortMode", "SortType" })
        QVERIFY2(stored.contains(QLatin1String("MainWindow/") + QLatin1String(ident)), ident);
    QCOMPARE(stored.value(QStringLiteral("MainWindow/Maximized")).toString(), QStringLiteral("0"));
    QCOMPARE(stored.value(QStringLiteral("SourceData/Favorites")).toString(), QString());
    // value() reads alike for an empty and a missing key; contains() tells them apart.
    QVERIFY(stored.contains(QStringLiteral("TargetData/Favorites")));
}

void TestSettings::storedValuesAreApplied()
{
    const QString settings = QStringLiteral("Settings");
    // Each value differs from what freshAccount finds, so a stored value that was ignored would
    // show.
    write(settings, QStringLiteral("ShowHiddenFiles"), QStringLiteral("0"));
    write(settings, QStringLiteral("ShowVirtualFolders"), QStringLiteral("1"));
    write(settings, QStringLiteral("HotTrack"), QStringLiteral("1"));
    write(settings, QStringLiteral("FlatBtns"), QStringLiteral("0"));
    write(settings, QStringLiteral("RestoreAssociations"), QStringLiteral("0"));
    write(settings, QStringLiteral("DefaultBlockSize"), QStringLiteral("102400"));
    write(settings, QStringLiteral("SplitMode"), QStringLiteral("3"));
    makeWindow();
    for (const char* tree : { "shtSourceData", "shtTargetData" }) {
        QVERIFY(!child<ShellTree>(tree)->showHidden());
        QVERIFY(child<ShellTree>(tree)->showVirtualFolders());
        QVERIFY(child<ShellTree>(tree)->hotTracking());
    }
    QVERIFY(!child<QToolButton>("btnTargetDesktop")->autoRaise());
    QVERIFY(!QFile::exists(packageFile()));
    QCOMPARE(child<QComboBox>("cbBytes")->currentText(), QStringLiteral("102,400"));
    QCOMPARE(child<QComboBox>("cbMode")->currentIndex(), 3);

    // Closing writes none of these: they belong to the settings dialog.
    m_window.reset();
    QCOMPARE(SettingsKey(m_settingsFile).ReadString(settings, QStringLiteral("SplitMode"), {}), QStringLiteral("3"));
}

void TestSettings::damagedValuesGiveDefaults()
{
    const QString settings = QStringLiteral("Settings");
    // Not a number, so the default applies, and hidden files are shown; reading it as "off" would
    // hide them.
    write(settings, QStringLiteral("ShowHiddenFiles"), QStringLiteral("no"));
    // A number, but outside the modes of the box: the first mode is used. The sort mode below
    // falls back to Name in the same way.
    write(settings, QStringLiteral("SplitMode"), QStringLiteral("7"));
    write(QStringLiteral("MainWindow"), QStringLiteral("SortMode"), QStringLiteral("9"));
    write(QStringLiteral("MainWindow"), QStringLiteral("Width"), QStringLiteral("wide"));
    makeWindow();
    QVERIFY(child<ShellTree>("shtSourceData")->showHidden());
    QCOMPARE(child<QComboBox>("cbMode")->currentIndex(), 0);
    QCOMPARE(child<ShellTree>("shtSourceData")->sortType(), ShellTree::SortType::Name);
    QCOMPARE(m_window->width(), 720);   // the window's own width
}

void TestSettings::storedFilters_data()
{
    QTest::addColumn<QStringList>("stored");   // FilterCount, then Filter1 ... (empty: left out)
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    // None of the four shows all files, so such an entry is appended at index 4 and selected.
    QTest::newRow("four of the user's") << QStringList { "4", "Text|*.txt", "Pictures|*.png;*.jpg", "Sets|*.tvo", "Archives|*.zip" }
                                        << QStringList { "Text|*.txt", "Pictures|*.png;*.jpg", "Sets|*.tvo", "Archives|*.zip", "All Files|*.*" }
                                        << 4;
    // Another case in the title and "*" for "*.*" still count as the all-files entry: none is
    // added, and the stored one at index 1 is selected.
    QTest::newRow("all files among them") << QStringList { "2", "Sets|*.tvo", "ALL FILES|*" }
                                          << QStringList { "Sets|*.tvo", "ALL FILES|*" } << 1;
    // The count promises two but Filter2 is absent; its place is kept by an "Error" entry showing
    // all files.
    QTest::newRow("missing value") << QStringList { "2", "Sets|*.tvo", "" }
                                   << QStringList { "Sets|*.tvo", "Error|*.*", "All Files|*.*" } << 2;
    // Without a bar the whole value is the mask and the title stays empty, hence the leading bar
    // in the expected item.
    QTest::newRow("no bar, two bars") << QStringList { "2", "*.dat", "A|b|c" }
                                      << QStringList { "|*.dat", "A|b|c", "All Files|*.*" } << 2;
    // An unreadable count brings back the four built-in filters and ignores Filter1. The count 0
    // below is readable and leaves only All Files.
    QTest::newRow("count not a number") << QStringList { "many", "Sets|*.tvo" }
                                        << QStringList { "All Files|*.*", "Talvo split File|*.tvo", "WinSplit File|*.wsp",
                                                         "Windows Media Audio File|*.wma" } << 0;
    QTest::newRow("no filters") << QStringList { "0" } << QStringList { "All Files|*.*" } << 0;
}

void TestSettings::storedFilters()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    write(QStringLiteral("Settings"), QStringLiteral("FilterCount"), stored.at(0));
    // Element 0 is the count, so the index of each further element is also the number in its key.
    for (int n = 1; n < stored.size(); ++n) {
        if (!stored.at(n).isEmpty())
            write(QStringLiteral("Settings"), QStringLiteral("Filter%1").arg(n), stored.at(n));
    }
    makeWindow();
    QCOMPARE(filterItems(), items);
    QCOMPARE(child<QComboBox>("cbFilter")->currentIndex(), selected);
    // Everything after the first bar is the mask: "ALL FILES|*" gives "*".
    QCOMPARE(child<ShellTree>("shtSourceData")->fileMask(), items.at(selected).section(QLatin1Char('|'), 1));
}

void TestSettings::maximizedRoundTrip()
{
    makeWindow();
    // Leaves a known normal size in the file for the next window to start from.
    m_window->resize(700, 450);
    m_window.reset();

    makeWindow();
    m_window->showMaximized();
    QTRY_VERIFY(m_window->isMaximized());
    m_window.reset();
    {
        SettingsKey key(m_settingsFile);
        QCOMPARE(key.ReadString(QStringLiteral("MainWindow"), QStringLiteral("Maximized"), {}), QStringLiteral("1"));
        // The normal size is stored even though the window closed maximized; with the maximized
        // size there would be nothing to return to.
        QCOMPARE(key.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 0), 700);
        QCOMPARE(key.ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Height"), 0), 450);
    }

    makeWindow();
    // The state is already set before the window is shown, so it opens maximized. The 700 by 450
    // must survive beneath it for showNormal.
    QVERIFY(m_window->windowState() & Qt::WindowMaximized);
    m_window->show();
    QTRY_VERIFY(m_window->isMaximized());
    m_window->showNormal();
    QTRY_COMPARE(m_window->size(), QSize(700, 450));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
