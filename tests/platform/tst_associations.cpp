// The file types registered with the desktop, in temporary data folders: the package, the
// desktop entry and the icons, what the desktop's own tools make of them (xdg-mime, gio,
// desktop-file-validate), and folders that cannot be written.

#include "Associations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The desktop's tools see only the temporary data folder (and the system's own types).
QProcessEnvironment desktopEnvironment(const QString& dataFolder, const QString& desktop)
{
    // The test's values replace those inherited from the system environment, while PATH and the
    // rest stay, so the tools are still found.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder);
    // The data folder also heads the system list, so a lookup through either variable reaches the
    // types registered there.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), dataFolder + QLatin1String(":/usr/share"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    return environment;
}

// Gives the trimmed standard output, or a "<failed: ...>" text holding the standard error, so a
// QCOMPARE on the result fails and shows the reason. A program that cannot be started ends up
// there too, since waitForFinished is then false.
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failing QVERIFY returns from this helper only: the failure is recorded, but the calling
    // test runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Lists the types in the order of the package; a package that cannot be opened gives an empty
// list.
QStringList packageTypes(const QString& dataFolder)
{
    QFile file(dataFolder + QLatin1String("/mime/packages/talvosplit.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList types;
    const QString text = QString::fromUtf8(file.readAll());
    // The text before the first tag is dropped by mid(1). Every later part begins with the type's
    // name and is cut at the next quote, so the type attribute must come first in its tag and be
    // in double quotes.
    for (const QString& part : text.split(QLatin1String("<mime-type type=\"")).mid(1))
        types << part.section(QLatin1Char('"'), 0, 0);
    return types;
}

} // namespace

class TestAssociations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileTypesTable();
    void everyTypeIsRecognised_data();
    void everyTypeIsRecognised();
    void desktopEntryOpensTheProgramWithTheFile_data();
    void desktopEntryOpensTheProgramWithTheFile();
    void splitFileTypeAloneKeepsTheOtherTypes();
    void unwritableFolderIsSkipped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies below m_dir but is not created by init(), so a registration has to make it.
    QString m_data;
};

void TestAssociations::initTestCase()
{
    // A skip here skips all the tests of the class, not just one.
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        QSKIP("shared-mime-info is not installed (tools/setup.sh installs it)");
}

// Runs before each test and again for each data row, so no registration is seen by the next one.
// Replacing the pointer deletes the previous folder from the disk.
void TestAssociations::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->filePath(QStringLiteral("share"));
}

void TestAssociations::fileTypesTable()
{
    const QList<TalvoFileType> types = TalvoFileTypes();
    // .tvo, .dos and ten numbered blocks. A mismatch returns here, which keeps the indexes below,
    // up to types[11], within the list.
    QCOMPARE(types.size(), 12);
    QCOMPARE(types[0].extension, QStringLiteral(".tvo"));
    QCOMPARE(types[0].description, QStringLiteral("Talvo split file"));
    QCOMPARE(types[0].iconResource, QStringLiteral("MAINICONTVO"));
    QCOMPARE(types[1].extension, QStringLiteral(".dos"));
    QCOMPARE(types[1].description, QStringLiteral("DOS"));
    QCOMPARE(types[1].iconResource, QStringLiteral("MAINICONDOS"));
    // Block n shows icon 1 + n mod 4 of the resource order MAINICON, MAINICON000 ... 003.
    const char* const ordinals[] = { "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th" };
    // The .tvo file is the first block, so number n is block n + 1: n = 1 stands at index 2, has
    // the extension .001 and is called "2nd".
    for (int n = 1; n <= 10; ++n) {
        const TalvoFileType& type = types[n + 1];
        QCOMPARE(type.extension, QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
        QCOMPARE(type.description, QStringLiteral("%1 block of a split file").arg(QLatin1String(ordinals[n - 1])));
        // The icons repeat every four blocks: n = 3 gives MAINICON003, n = 4 gives MAINICON000 and
        // n = 10 gives MAINICON002.
        QCOMPARE(type.iconResource, QStringLiteral("MAINICON00%1").arg(n % 4));
    }
}

void TestAssociations::everyTypeIsRecognised_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("first block") << "my data.tvo" << "application/x-talvosplit" << "Talvo split file";
    // The extension has to match whatever its case.
    QTest::newRow("upper case") << "DATA.TVO" << "application/x-talvosplit" << "Talvo split file";
    QTest::newRow("DOS first block") << "data.dos" << "application/x-talvosplit-dos" << "DOS";
    QTest::newRow("block 1") << "data.001" << "application/x-talvosplit-001" << "2nd block of a split file";
    QTest::newRow("block 10") << "data.010" << "application/x-talvosplit-010" << "11th block of a split file";
}

void TestAssociations::everyTypeIsRecognised()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(QString, description);
    // No program exists at this path; the registration must succeed all the same.
    QVERIFY(RegisterFileTypes({ m_data, m_dir->filePath(QStringLiteral("bin/talvosplit")) }));
    QVERIFY(QFile::exists(m_data + QLatin1String("/mime/mime.cache")));

    const QString path = m_dir->filePath(file);
    // The length is given because the content holds a zero byte, where a plain C string would end.
    // All rows share these bytes, so only the file's name can tell the types apart.
    writeFile(path, QByteArray("TVOv110\x01\x02\x03\x00\xff", 12));
    // xdg-mime asks gio on GNOME; its generic way asks file(1), which knows no user types.
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("xdg-mime needs gio (libglib2.0-bin) to read the user's types");
    const QProcessEnvironment environment = desktopEnvironment(m_data, QStringLiteral("GNOME"));
    QCOMPARE(run(QStringLiteral("xdg-mime"), { QStringLiteral("query"), QStringLiteral("filetype"), path }, environment),
             type);
    // update-mime-database took the description and the icon from the package.
    QFile derived(QStringLiteral("%1/mime/%2.xml").arg(m_data, type));
    // The type's own slash makes the subfolder: application/x-talvosplit is read from
    // mime/application/x-talvosplit.xml.
    QVERIFY(derived.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(derived.readAll());
    QVERIFY2(text.contains(QStringLiteral("<comment>%1</comment>").arg(description)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("<icon name=\"")), qPrintable(text));
}

void TestAssociations::desktopEntryOpensTheProgramWithTheFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "bin";
    QTest::newRow("spaces") << "my programs/bin";
    // Quotes, "$" and backticks need escaping inside a quoted Exec argument; the other characters
    // need the quotes around it.
    QTest::newRow("reserved characters") << "a \"quoted\" $HOME `x` 'y' (z) #1 & ; | < > ~ * ?";
    // The folder's real name is: back\slash \" x. A backslash is escaped twice in an entry, once
    // for the Exec quoting and once for the string value.
    QTest::newRow("backslash") << "back\\slash \\\" x";
    // An unescaped "%f" in the path would be taken for the placeholder of the file.
    QTest::newRow("percent") << "100% %f";
}

void TestAssociations::desktopEntryOpensTheProgramWithTheFile()
{
    QFETCH(QString, folder);
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("gio (libglib2.0-bin) is not installed");
    // A stand-in for talvosplit that records its arguments, one a line.
    const QString programFolder = m_dir->filePath(folder);
    QVERIFY(QDir().mkpath(programFolder));
    const QString program = programFolder + QLatin1String("/talvosplit");
    const QString record = m_dir->filePath(QStringLiteral("arguments.txt"));
    // The first line is the number of arguments, so a file name split at its space would show as
    // more than 1. arg() fills in "%1" only and leaves the shell's "%s" alone.
    writeFile(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n").arg(record).toUtf8());
    // A newly written file is not executable, and gio could not start it.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QVERIFY(RegisterSplitFileType({ m_data, program }));
    const QString entry = m_data + QLatin1String("/applications/talvosplit.desktop");
    // The validator prints nothing for a valid entry, hence the empty text expected. Without the
    // tool only this check is left out and the test goes on.
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), { entry }, QProcessEnvironment::systemEnvironment()),
                 QString());
    if (folder.contains(QLatin1Char('%'))) {
        // gio looks for the program before it turns "%%" back into "%", so it cannot start a
        // program under such a path; the entry itself follows the rules.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll())
                    .contains(QStringLiteral("\nExec=\"%1/100%% %%f/talvosplit\" %f\n").arg(m_dir->path())));
        return;
    }
    // The space and the "$1" must reach the program unsplit and unexpanded, as one argument.
    const QString file = m_dir->filePath(QStringLiteral("a set $1.tvo"));
    writeFile(file, "TVOv110");
    // The result is not looked at: what counts is the record the started program leaves.
    run(QStringLiteral("gio"), { QStringLiteral("launch"), entry, file },
        desktopEnvironment(m_data, QStringLiteral("GNOME")));
    QFile arguments(record);
    // gio does not wait for the program, so the record is polled for. The shell creates the file
    // empty before printf fills it, so its existence alone would be too early.
    QTRY_VERIFY(arguments.exists() && arguments.size() > 0);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()), QStringLiteral("1\n%1\n").arg(file));
}

void TestAssociations::splitFileTypeAloneKeepsTheOtherTypes()
{
    QVERIFY(RegisterSplitFileType({ m_data, QStringLiteral("/opt/talvo/talvosplit") }));
    // The single registration writes the .tvo type and none of the other eleven.
    QCOMPARE(packageTypes(m_data), QStringList { QStringLiteral("application/x-talvosplit") });
    for (const char* size : { "16x16", "32x32", "48x48" }) {
        QVERIFY(QFile::exists(QStringLiteral("%1/icons/hicolor/%2/mimetypes/application-x-talvosplit.png")
                                  .arg(m_data, QLatin1String(size))));
        QVERIFY(QFile::exists(QStringLiteral("%1/icons/hicolor/%2/apps/talvosplit.png").arg(m_data, QLatin1String(size))));
    }
    QVERIFY(!QFile::exists(m_data + QLatin1String("/icons/hicolor/16x16/mimetypes/application-x-talvosplit-dos.png")));

    QVERIFY(RegisterFileTypes({ m_data, QStringLiteral("/opt/talvo/talvosplit") }));
    QCOMPARE(packageTypes(m_data).size(), 12);
    QVERIFY(QFile::exists(m_data + QLatin1String("/icons/hicolor/48x48/mimetypes/application-x-talvosplit-block003.png")));
    // Registering the one type after the full set must not shrink the package back to that type:
    // all 12 stay.
    QVERIFY(RegisterSplitFileType({ m_data, QStringLiteral("/opt/talvo/talvosplit") }));
    QCOMPARE(packageTypes(m_data).size(), 12);
}

void TestAssociations::unwritableFolderIsSkipped()
{
    // A regular file where the data folder should be: nothing below it can be made, not even by root.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    writeFile(blocker, "x");
    QVERIFY(!RegisterFileTypes({ blocker + QLatin1String("/share"), QStringLiteral("/opt/talvosplit") }));
    // The failed registration has not replaced the file with a folder.
    QVERIFY(QFileInfo(blocker).isFile());
}

QTEST_GUILESS_MAIN(TestAssociations)
#include "tst_associations.moc"
