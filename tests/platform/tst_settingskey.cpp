// The settings key over an INI file: defaults, text that is not a number, booleans, and the
// file as written.
#include "SettingsKey.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Tests SettingsKey against real INI files in a temporary folder, in both directions. Raw text
// written by writeIni() is read back as integer, boolean and string, and values written through a
// key are checked in the file's text and through a second key. Each data row gets a file of its
// own, so no row sees another's values. QStandardPaths is put into test mode before the test
// functions run, which keeps the default file away from the user's own configuration.
class TestSettingsKey : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Gives the path of the new file, or an empty string if it could not be opened or took fewer
    // bytes than given; the caller has to check for that.
    QString writeIni(const QByteArray& text)
    {
        const QString file = m_dir.filePath(QString("given-%1.ini").arg(++m_files));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return {};
        return file;
    }
    // Qt Test runs all rows on one object, so the count goes on from row to row: given-1.ini,
    // given-2.ini and so on.
    int m_files = 0;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void defaultFileIsInTheConfigurationFolder()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(SettingsKey::defaultFile(), config + "/Vonteq/talvosplit.ini");
        SettingsKey key;
        QCOMPARE(key.fileName(), SettingsKey::defaultFile());
    }

    void readsStoredText_data()
    {
        QTest::addColumn<QByteArray>("stored");   // the value line under [Settings], or none
        QTest::addColumn<int>("integer");         // ReadInteger with default 7
        QTest::addColumn<bool>("boolean");        // ReadBool with default true
        QTest::addColumn<QString>("string");      // ReadString with default "def"
        QTest::newRow("missing") << QByteArray() << 7 << true << "def";
        QTest::newRow("number") << QByteArray("V=1457664") << 1457664 << true << "1457664";
        QTest::newRow("zero") << QByteArray("V=0") << 0 << false << "0";
        // A number other than 0 reads as true, also below zero.
        QTest::newRow("negative") << QByteArray("V=-3") << -3 << true << "-3";
        // The quotes belong to the INI syntax and protect the spaces: the string keeps them, the
        // integer is read without them.
        QTest::newRow("spaces around") << QByteArray("V=\" 12 \"") << 12 << true << " 12 ";
        // An empty value still exists, so the string is empty and not "def"; as a number it is
        // unreadable and gives the default 7.
        QTest::newRow("empty") << QByteArray("V=") << 7 << true << "";
        // True is the default here, not the meaning of the word.
        QTest::newRow("letters") << QByteArray("V=yes") << 7 << true << "yes";
        // The whole text has to be a number; the leading 12 is not taken.
        QTest::newRow("number then letters") << QByteArray("V=12abc") << 7 << true << "12abc";
        QTest::newRow("decimal point") << QByteArray("V=1.5") << 7 << true << "1.5";
        QTest::newRow("hexadecimal") << QByteArray("V=0x10") << 7 << true << "0x10";
        // One more than the largest 32-bit int, 2147483647: the default comes back instead of a
        // wrapped value.
        QTest::newRow("too large") << QByteArray("V=2147483648") << 7 << true << "2147483648";
    }

    void readsStoredText()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        QFETCH(QString, string);
        // The same name in a second section catches a lookup that ignores sections: the "missing"
        // row would then read 99 instead of 7.
        const QString file = writeIni("[Settings]\n" + stored + "\n[Other]\nV=99\n");
        QVERIFY(!file.isEmpty());
        const SettingsKey key(file);
        QCOMPARE(key.ValueExists("Settings", "V"), !stored.isEmpty());
        QCOMPARE(key.ReadInteger("Settings", "V", 7), integer);
        QCOMPARE(key.ReadBool("Settings", "V", true), boolean);
        QCOMPARE(key.ReadString("Settings", "V", "def"), string);
        // The rows above use true as the default, so this shows that false is passed through as
        // well.
        QCOMPARE(key.ReadBool("Settings", "Missing", false), false);
    }

    void writesTextIntoNewSections()
    {
        // Neither sub nor folder exists yet, so writing has to make both.
        const QString file = m_dir.filePath("sub/folder/written.ini");
        {
            SettingsKey key(file);
            key.WriteInteger("MainWindow", "Left", -20);
            key.WriteBool("MainWindow", "Maximized", true);
            key.WriteBool("Settings", "HotTrack", false);
            // The equals signs and line ends have a meaning of their own in an INI file; the value
            // must still come back unchanged below.
            key.WriteString("SourceData", "Favorites", "Home=/home/a=b\r\nData=/data\r\n");
            // Written at once: the file is complete while the key is still open.
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(in.readAll());
            QVERIFY2(text.contains("[MainWindow]\nLeft=-20\nMaximized=1\n"), qPrintable(text));
            QVERIFY2(text.contains("[Settings]\nHotTrack=0\n"), qPrintable(text));
            // Only the start is compared, which leaves open how the line ends are escaped.
            QVERIFY2(text.contains("[SourceData]\nFavorites="), qPrintable(text));
        }
        const SettingsKey again(file);
        // The defaults in these checks differ from the stored values, so a failed lookup cannot
        // pass for a good one.
        QCOMPARE(again.ReadInteger("MainWindow", "Left", 0), -20);
        QCOMPARE(again.ReadBool("MainWindow", "Maximized", false), true);
        QCOMPARE(again.ReadBool("Settings", "HotTrack", true), false);
        QCOMPARE(again.ReadString("SourceData", "Favorites", ""), QString("Home=/home/a=b\r\nData=/data\r\n"));
        QCOMPARE(again.ReadString("MainWindow", "Left", ""), QString("-20"));
    }
};

QTEST_MAIN(TestSettingsKey)
#include "tst_settingskey.moc"
