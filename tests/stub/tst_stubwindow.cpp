// The stub program in both roles, on sets written by the full engine with the built stub:
// the launcher's question and copy, and the uniting window from the set's data to the result.
#include "Main.h"
#include "TestDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kStub = QStringLiteral(TALVOSTUB_PATH);
// What the window shows for a missing value. The test data use the same text to mean that there is
// no extension or comment.
const QString kNoFile = QStringLiteral("no file selected");

// The same seed gives the same bytes in every run, so a failure can be repeated. Each byte is the
// low eight bits of one draw.
QByteArray patternBytes(qint64 count, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// A file that cannot be opened reads as empty. Comparing two missing files would therefore
// succeed, so one side of a comparison should be known content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Splits source into folder as a self-uniting set with the built stub; gives the first block.
QString makeSet(const QString& source, const QString& folder, qint64 blockSize, const QString& comment = {})
{
    // The set is written by a separate helper program. A failure there is only logged; the path
    // returned is then whatever the helper printed, and the calling test notices it by its own
    // checks.
    QProcess split;
    split.start(QStringLiteral(MAKE_STUB_SET_PATH),
                { source, folder, QString::number(blockSize), kStub, comment });
    if (!split.waitForFinished(-1) || split.exitCode() != 0)
        qWarning() << "make_stub_set failed:" << split.readAllStandardError();
    // The helper prints the path of the first block, followed by white space that is trimmed off.
    return QString::fromLocal8Bit(split.readAllStandardOutput()).trimmed();
}

qint64 stubLength()
{
    return QFileInfo(kStub).size();
}

// The bytes ahead of the data in a self-uniting first block.
qint64 headerLength(const QString& ext, const QString& comment)
{
    // Stub, a fixed record of 34 bytes, then extension and comment. Lengths are counted in UTF-8
    // bytes, not characters: ".doc" without a comment gives the stub's length + 38.
    return stubLength() + 34 + ext.toUtf8().size() + comment.toUtf8().size();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a link is reported as a link. 0 means that there is
    // nothing at the path.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The window owns the dialogs object; the plain pointer beside it is for setting answers and
// reading what was shown, and is valid only as long as the window lives.
struct Stub {
    TestDialogs* dialogs = nullptr;
    std::unique_ptr<TMainFormTalvoUnite> window;
};

// The window of a copy started with first as its parameter, shown offscreen.
Stub openWindow(const QString& first, const std::function<void(TestDialogs&)>& setup = {})
{
    // The setup runs before the window is made, since the window may already show a message while
    // it is being constructed.
    auto dialogs = std::make_unique<TestDialogs>();
    if (setup)
        setup(*dialogs);
    Stub stub;
    // Taken before the move below, after which the local pointer is empty.
    stub.dialogs = dialogs.get();
    TStubProgram program;
    // The program is the bare stub and the set comes as its only parameter, just as the launcher
    // starts its copy.
    program.ImageFile = kStub;
    program.FileName = kStub;
    program.Params = QStringList { first };
    stub.window = std::make_unique<TMainFormTalvoUnite>(program, std::move(dialogs));
    stub.window->show();
    return stub;
}

// Progress positions the bar took during a unite.
QList<int> uniteAndWatch(Stub& stub, const QString& destination)
{
    // Filled while click() runs, as the whole unite takes place inside that call. valueChanged
    // reports only real changes, so a value set twice appears once. The connection refers to this
    // local list, so the unite has to be the last thing that moves the bar.
    QList<int> positions;
    QObject::connect(stub.window->ProgressBar1, &QProgressBar::valueChanged,
                     [&positions](int value) { positions << value; });
    stub.window->edDestDir->setText(destination);
    stub.window->btnUnite->click();
    return positions;
}

} // namespace

// States of the cache or of the program before the launcher runs. launcher() prepares each of them
// on disk; Fresh, PlainStub and StartFails need no preparation there.
enum class CacheSetup {
    Fresh, PlainStub, PlantedLink, LinkedFolder, FolderOthersWrite, StartFails, GroupWritableCache,
    RuntimeFolder, ForeignFolder
};
// Makes the enum known to QVariant, which addColumn and QFETCH need to carry it in a test table.
Q_DECLARE_METATYPE(CacheSetup)

class TestStubWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void launcher_data();
    void launcher();
    void showsSetInfo_data();
    void showsSetInfo();
    void fileWithoutSetShowsNothing_data();
    void fileWithoutSetShowsNothing();
    void unitesFiveBlocksIntoNewNestedFolder();
    void thousandBlocksKeepTheBarInRange();
    void nextDiskRequest_data();
    void nextDiskRequest();
    void failedUniteIsReportedAborted_data();
    void failedUniteIsReportedAborted();
    void destinationEntry();

private:
    QTemporaryDir m_dir;
    // Made once in initTestCase and shared by launcher and destinationEntry, neither of which may
    // change it.
    QString m_block;     // report.exe: a one-block set of report.doc
};

void TestStubWindow::initTestCase()
{
    // The expected sizes have commas, as in "1,457,664 bytes", so the result must not depend on
    // the tester's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_dir.isValid());
    const QString source = m_dir.filePath(QStringLiteral("report.doc"));
    QVERIFY(writeAll(source, patternBytes(10000, 1)));
    // A block limit of 1 GiB puts stub, header and 10,000 bytes into a single file.
    m_block = makeSet(source, m_dir.path(), 1 << 30);
    QCOMPARE(QFileInfo(m_block).fileName(), QStringLiteral("report.exe"));
}

// The flags follow the order of events: the question, the copy, the start, the error. starts means
// that a start was tried, so "copy does not start" has starts and showsError both true. A refused
// cache folder stops earlier, with neither copy nor start.
void TestStubWindow::launcher_data()
{
    QTest::addColumn<CacheSetup>("setup");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("writesCopy");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("showsError");

    QTest::newRow("plain stub") << CacheSetup::PlainStub << true << false << false << false << false;
    QTest::newRow("answered No") << CacheSetup::Fresh << false << true << false << false << false;
    QTest::newRow("answered Yes") << CacheSetup::Fresh << true << true << true << true << false;
    QTest::newRow("planted link") << CacheSetup::PlantedLink << true << true << true << true << false;
    QTest::newRow("linked folder") << CacheSetup::LinkedFolder << true << true << false << false << true;
    QTest::newRow("folder others write") << CacheSetup::FolderOthersWrite << true << true << false << false << true;
    QTest::newRow("copy does not start") << CacheSetup::StartFails << true << true << true << true << true;
    // A cache folder made with umask 002 is the norm on many systems; what runs is the checked
    // copy's descriptor, so it is accepted.
    QTest::newRow("cache folder 0775") << CacheSetup::GroupWritableCache << true << true << true << true << false;
    QTest::newRow("runtime folder") << CacheSetup::RuntimeFolder << true << true << true << true << false;
    // Giving a folder to another user takes root's rights, so this row exists only when the tests
    // run as root.
    if (::geteuid() == 0)
        QTest::newRow("folder of another user") << CacheSetup::ForeignFolder << true << true << false << false << true;
}

// The launcher does all its work in the window's constructor: it asks, writes the stub without the
// set's data into the cache folder and starts that copy with the block as parameter. The test
// prepares the folders first and then inspects what was left behind.
void TestStubWindow::launcher()
{
    QFETCH(CacheSetup, setup);
    QFETCH(bool, answerYes);
    QFETCH(bool, asks);
    QFETCH(bool, writesCopy);
    QFETCH(bool, starts);
    QFETCH(bool, showsError);

    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    // Where the copy is expected: a runtime folder, when there is one, goes before the cache
    // folder.
    const QString cache = setup == CacheSetup::RuntimeFolder ? runtime : home.filePath(QStringLiteral("cache"));
    const QString folder = cache + QStringLiteral("/talvostub");
    const QString copy = folder + QStringLiteral("/talvostub.exe");
    const QString victim = home.filePath(QStringLiteral("victim"));
    // The environment belongs to the whole process and outlasts a row, so both variables are set
    // or cleared anew each time.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    if (setup == CacheSetup::RuntimeFolder) {
        QVERIFY(QDir().mkpath(runtime));
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    } else {
        // Otherwise the runtime folder of the tester's session, or of an earlier row, would be
        // used in place of the cache.
        qunsetenv("XDG_RUNTIME_DIR");
    }
    // The file and the folder that the links below point to. Both have to be untouched at the end,
    // which shows that nothing was written through a link.
    QVERIFY(writeAll(victim, "keep me"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("elsewhere"))));
    if (setup == CacheSetup::PlantedLink) {
        QVERIFY(QDir().mkpath(folder));
        // The folder is closed to others, so the link in it is the only thing out of order. The
        // launcher has to put a real file in the link's place.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(victim, copy));
    } else if (setup == CacheSetup::LinkedFolder) {
        QVERIFY(QDir().mkpath(cache));
        // Here the folder itself is the link, and the launcher has to refuse it with an error.
        QVERIFY(QFile::link(home.filePath(QStringLiteral("elsewhere")), folder));
    } else if (setup == CacheSetup::GroupWritableCache) {
        QVERIFY(QDir().mkpath(cache));
        // Set explicitly, because the mode mkpath gives depends on the umask. Only the parent
        // folder is writable by the group; the launcher makes the talvostub folder in it.
        QCOMPARE(::chmod(QFile::encodeName(cache).constData(), 0775), 0);
    } else if (setup == CacheSetup::ForeignFolder) {
        // Another user's folder, with that user's program in it, in a cache anyone can write.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeAll(copy, "#!/bin/sh\necho foreign\n"));
        QCOMPARE(::chmod(QFile::encodeName(cache).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
        // Any user other than the one running the test will do as owner. Program and folder both
        // change hands, so neither may be used or replaced.
        QCOMPARE(::chown(QFile::encodeName(copy).constData(), 65534, 65534), 0);
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    } else if (setup == CacheSetup::FolderOthersWrite) {
        QVERIFY(QDir().mkpath(folder));
        // The owner is right, but anyone could exchange the program in it, so the folder is
        // refused.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }

    // The plain stub carries no set behind its image, so it has nothing to ask about and must
    // touch nothing.
    const QString program = setup == CacheSetup::PlainStub ? kStub : m_block;
    auto owned = std::make_unique<TestDialogs>();
    // The window takes over the object, but it stays where it is, so this reference is good while
    // the window lives.
    TestDialogs& dialogs = *owned;
    dialogs.answerYes = answerYes;
    dialogs.startSucceeds = setup != CacheSetup::StartFails;
    // No parameters means the launcher's role. Everything checked below has already happened when
    // the constructor returns.
    TMainFormTalvoUnite window(TStubProgram { program, program, {} }, std::move(owned));

    QVERIFY(window.isLauncher());
    // The image ends where the stub ends, even when the running file is a block with header and
    // data behind it.
    QCOMPARE(window.ImageSize, stubLength());
    QCOMPARE(dialogs.questions, asks ? QStringList { "Talvo unite|Do you want to processing 'report.exe' file." }
                                     : QStringList());
    // The link test matters: a link still in place would be read through to its target and could
    // be taken for a file.
    QCOMPARE(QFileInfo(copy).isFile() && !QFileInfo(copy).isSymLink() && readAll(copy) == readAll(kStub), writesCopy);
    if (writesCopy) {
        QVERIFY(readAll(copy) == readAll(kStub));
        QVERIFY(modeOf(copy) & S_IXUSR);
        // Whatever the umask, the folder has to be closed to group and others.
        QCOMPARE(modeOf(folder) & 0777, mode_t(0700));
        // Exactly one entry, hidden files counted, so no temporary file of the copying is left.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "talvostub.exe" });
    }
    const QList<QStringList> expectedStarts = starts ? QList<QStringList> { { copy, m_block } } : QList<QStringList>();
    QCOMPARE(dialogs.started, expectedStarts);
    QCOMPARE(dialogs.messages.size(), showsError ? 1 : 0);
    if (showsError)
        QCOMPARE(dialogs.messages.front().caption, QStringLiteral("Error"));
    QCOMPARE(readAll(victim), QByteArray("keep me"));
    // In the linked-folder row a copy written in spite of the link would turn up here.
    QVERIFY(QDir(home.filePath(QStringLiteral("elsewhere"))).isEmpty());
    // Without a yes the launcher must not even create its folder.
    if (!asks || !answerYes)
        QVERIFY(!QFileInfo::exists(folder));
}

// The CRLF of the stored comment has to become a plain line break in the memo. The second row has
// neither extension nor comment and expects the placeholder text for both.
void TestStubWindow::showsSetInfo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("extText");
    QTest::addColumn<QString>("memoText");

    QTest::newRow("report.doc") << "report.doc" << qint64(1457664) << "first line\r\nsecond line"
                                << "1,457,664 bytes" << ".doc" << "first line\nsecond line";
    QTest::newRow("no extension, no comment") << "report" << qint64(5000) << ""
                                              << "5,000 bytes" << kNoFile << kNoFile;
}

void TestStubWindow::showsSetInfo()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, comment);
    QFETCH(QString, sizeText);
    QFETCH(QString, extText);
    QFETCH(QString, memoText);

    QTemporaryDir dir;
    const QString source = dir.filePath(name);
    QVERIFY(writeAll(source, patternBytes(size, 2)));
    // The placeholder is only what the window shows; the header then holds an empty extension.
    const QString ext = extText == kNoFile ? QString() : extText;
    const qint64 blockSize = headerLength(ext, comment) + 400000;
    // Division rounded up. For the 5,000-byte row, header and data fit into a block with room for
    // 400,000 data bytes, so the result is 1.
    const qint64 blocks = (size + headerLength(ext, comment) + blockSize - 1) / blockSize;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("set"))));
    const QString first = makeSet(source, dir.filePath(QStringLiteral("set")), blockSize, comment);

    Stub stub = openWindow(first);
    TMainFormTalvoUnite& w = *stub.window;
    QVERIFY(stub.dialogs->messages.isEmpty());
    QCOMPARE(w.windowTitle(), name);
    QCOMPARE(QGuiApplication::applicationDisplayName(), name);
    QCOMPARE(w.laTotal->text(), QString::number(blocks));
    QVERIFY(w.laTotal->isEnabled());
    QCOMPARE(w.laSize->text(), sizeText);
    QCOMPARE(w.laExt->text(), extText);
    QCOMPARE(w.laExt->isEnabled(), extText != kNoFile);
    QCOMPARE(w.edComment->toPlainText(), memoText);
    QCOMPARE(w.edComment->isEnabled(), memoText != kNoFile);
    // QRect::right() is left + width - 1, so adding 1 gives the actual right edge.
    QCOMPARE(w.laSize->geometry().right() + 1, 331);
    // The bar counts 100 steps for each block.
    QCOMPARE(w.ProgressBar1->maximum(), int(blocks * 100));
    QCOMPARE(w.laDestDir->text(), QStringLiteral("&Destination Directory (if not exists will be created):"));
}

// exists stands for a regular file that can be read, so it is false for the FIFO too. A readable
// file without a set keeps its name in the title; one that cannot be opened leaves the title
// empty.
void TestStubWindow::fileWithoutSetShowsNothing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fifo");
    QTest::newRow("no signature behind the image") << true << "junk" << false;
    QTest::newRow("file cannot be opened") << false << "" << false;
    // Opening a FIFO for reading would wait for a writer before any window shows.
    QTest::newRow("FIFO") << false << "" << true;
}

void TestStubWindow::fileWithoutSetShowsNothing()
{
    QFETCH(bool, exists);
    QFETCH(QString, title);
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    // The same path serves the three rows: a file of arbitrary bytes, nothing at all, or a FIFO.
    const QString junk = dir.filePath(QStringLiteral("junk.exe"));
    if (exists)
        QVERIFY(writeAll(junk, patternBytes(stubLength() + 5000, 3)));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(junk).constData(), 0600), 0);

    Stub stub = openWindow(junk);
    TMainFormTalvoUnite& w = *stub.window;
    QCOMPARE(w.windowTitle(), title);
    for (QLabel* value : { w.laTotal, w.laSize, w.laExt }) {
        QCOMPARE(value->text(), kNoFile);
        QVERIFY(!value->isEnabled());
    }
    // A file without a set is no error by itself and brings no message. Only one that cannot be
    // opened does, and the message has to name it.
    QCOMPARE(stub.dialogs->messages.size(), exists ? 0 : 1);
    if (!exists)
        QVERIFY(stub.dialogs->messages.front().text.contains(junk));
}

void TestStubWindow::unitesFiveBlocksIntoNewNestedFolder()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("report.doc"));
    // The first block has room for 20,000 data bytes behind stub and header.
    const qint64 blockSize = headerLength(".doc", {}) + 20000;
    // With the header added, the set is four and a half blocks long: five files, the last one half
    // full.
    const QByteArray original = patternBytes(4 * blockSize + blockSize / 2 - headerLength(".doc", {}), 4);
    QVERIFY(writeAll(source, original));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("set"))));
    const QString first = makeSet(source, dir.filePath(QStringLiteral("set")), blockSize);
    // A file named like a sixth block is no part of the set.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("set/report.005")), "stray"));

    Stub stub = openWindow(first);
    QCOMPARE(stub.window->laTotal->text(), QStringLiteral("5"));
    QCOMPARE(stub.window->ProgressBar1->maximum(), 500);
    // Neither folder exists yet, so the unite has to create both levels.
    const QString destination = dir.filePath(QStringLiteral("new/deeper"));
    const QList<int> positions = uniteAndWatch(stub, destination);

    const QString united = destination + QStringLiteral("/report.doc");
    QVERIFY(readAll(united) == original);
    // No next-disk request or other dialog may appear while all the blocks are in place.
    QCOMPARE(stub.dialogs->dialogsShown, 0);
    QCOMPARE(stub.dialogs->messages.size(), 1);
    QCOMPARE(stub.dialogs->messages.front().icon, QMessageBox::Information);
    QCOMPARE(stub.dialogs->messages.front().caption, QStringLiteral("Uniting is completed"));
    QCOMPARE(stub.dialogs->messages.front().text,
             QStringLiteral("Uniting of the file '%1' from blocks is completed.").arg(united));
    // Guards the index size() - 2 below.
    QVERIFY(positions.size() >= 2);
    // The bar reaches its end, 5 x 100, and only then goes back to 0.
    QCOMPARE(positions.at(positions.size() - 2), 500);
    QCOMPARE(positions.back(), 0);
    QVERIFY(!stub.window->isVisible());
}

void TestStubWindow::thousandBlocksKeepTheBarInRange()
{
    // Blocks smaller than the stub: the first block holds the stub and header only.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("many.bin"));
    const qint64 blockSize = 4096;
    // Header and data together are exactly 1,000 x 4,096 bytes, so the last block is full and no
    // further one begins.
    const QByteArray original = patternBytes(1000 * blockSize - headerLength(".bin", {}), 5);
    QVERIFY(writeAll(source, original));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("set"))));
    const QString first = makeSet(source, dir.filePath(QStringLiteral("set")), blockSize);

    Stub stub = openWindow(first);
    QCOMPARE(stub.window->laTotal->text(), QStringLiteral("1000"));
    const int maximum = stub.window->ProgressBar1->maximum();
    QCOMPARE(maximum, 100000);
    // Not const, because the final return to 0 is taken off before the order is checked.
    QList<int> positions = uniteAndWatch(stub, dir.filePath(QStringLiteral("out")));

    QVERIFY(readAll(dir.filePath(QStringLiteral("out/many.bin"))) == original);
    QCOMPARE(positions.takeLast(), 0);
    QVERIFY(!positions.isEmpty());
    // The bar may stand still or advance, but not go back.
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QVERIFY(positions.back() <= maximum);
    // It also has to get past the middle; staying at a low value would satisfy the checks above.
    QVERIFY(positions.back() > maximum / 2);
}

void TestStubWindow::nextDiskRequest_data()
{
    QTest::addColumn<bool>("browseToBlock");
    QTest::newRow("refused") << false;
    QTest::newRow("block found elsewhere") << true;
}

void TestStubWindow::nextDiskRequest()
{
    QFETCH(bool, browseToBlock);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("report.doc"));
    const qint64 blockSize = headerLength(".doc", {}) + 20000;
    // With the header the set is two blocks and 100 bytes long, so report.002 is the third and
    // last block.
    const QByteArray original = patternBytes(2 * blockSize + 100 - headerLength(".doc", {}), 6);
    QVERIFY(writeAll(source, original));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("set"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("disk3"))));
    const QString first = makeSet(source, dir.filePath(QStringLiteral("set")), blockSize);
    const QString moved = dir.filePath(QStringLiteral("disk3/report.002"));
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("set/report.002")), moved));

    // Declared before the window, since the handler writes into it while the window is uniting.
    QString request;
    Stub stub = openWindow(first, [&](TestDialogs& dialogs) {
        dialogs.fileAnswer = moved;
        // The handler stands in for the user and runs later, during the unite. The setup function
        // has returned by then, so browseToBlock is held as a copy.
        dialogs.onNextDisk = [&request, browseToBlock](TNeedDiskForm& form) {
            request = form.laMsg->text() + QLatin1Char('|') + form.edPath->text();
            if (browseToBlock) {
                // Browsing takes the path from fileAnswer, and Continue then goes on with it.
                form.btnBrowse->click();
                form.btnContinue->click();
            } else {
                form.btnAbort->click();
            }
        };
    });
    const QString united = dir.filePath(QStringLiteral("out/report.doc"));
    // The slash at the end must not show up twice in the verdict's path.
    uniteAndWatch(stub, dir.filePath(QStringLiteral("out/")));

    // The request names the block by its number and by the place where it was looked for, beside
    // the others.
    QCOMPARE(request, QStringLiteral("Please insert disk #3 from 3 disks.|") + dir.filePath(QStringLiteral("set/report.002")));
    QCOMPARE(stub.window->Aborted, !browseToBlock);
    QCOMPARE(stub.dialogs->messages.size(), 1);
    const ShownMessage& result = stub.dialogs->messages.front();
    if (browseToBlock) {
        QCOMPARE(result.caption, QStringLiteral("Uniting is completed"));
        QVERIFY(readAll(united) == original);
    } else {
        QCOMPARE(result.icon, QMessageBox::Warning);
        QCOMPARE(result.caption, QStringLiteral("Uniting is aborted"));
        // The verdict names the file that was to be written, although the unite was refused.
        QCOMPARE(result.text, QStringLiteral("Uniting of the file '%1' from blocks is aborted.").arg(united));
    }
    QVERIFY(!stub.window->isVisible());
}

// Each row breaks the unite at another point: the set itself, the destination, the result's name,
// the length of a block, or the header.
void TestStubWindow::failedUniteIsReportedAborted_data()
{
    QTest::addColumn<QString>("case_");
    QTest::newRow("no set behind the image") << "junk";
    QTest::newRow("destination under a file") << "destination";
    QTest::newRow("united file would replace the first block") << "self";
    QTest::newRow("last block cut short") << "short";
    QTest::newRow("comment length grown") << "comment";
}

void TestStubWindow::failedUniteIsReportedAborted()
{
    QFETCH(QString, case_);
    QTemporaryDir dir;
    QString first;
    QString destination = dir.filePath(QStringLiteral("out"));
    if (case_ == "junk") {
        first = dir.filePath(QStringLiteral("junk.exe"));
        // As long as the stub and more, but with no set in it. The window opens without a message,
        // so both messages counted below come from the unite.
        QVERIFY(writeAll(first, patternBytes(stubLength() + 5000, 7)));
    } else {
        // An original named report.exe unites under the name of its own first block.
        const QString name = case_ == "self" ? QStringLiteral("report.exe") : QStringLiteral("report.doc");
        const QString source = dir.filePath(name);
        QVERIFY(writeAll(source, patternBytes(3000, 8)));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("set"))));
        const bool blocks = case_ == "short" || case_ == "comment";
        // In the two-block cases the first block takes 1,000 of the 3,000 data bytes and
        // report.001 the other 2,000. The remaining cases get everything in one file.
        first = makeSet(source, dir.filePath(QStringLiteral("set")), blocks ? headerLength(".doc", {}) + 1000 : 1 << 30);
        if (case_ == "self") {
            // The result would be set/report.exe, the very file being read.
            destination = dir.filePath(QStringLiteral("set"));
        } else if (case_ == "short") {
            // 500 of 2,000 bytes are left, so the data end too early.
            QVERIFY(QFile::resize(dir.filePath(QStringLiteral("set/report.001")), 500));
        } else if (case_ == "comment") {
            // The comment length is the last field of the header record.
            QFile block(first);
            // ReadWrite keeps what is in the file; WriteOnly alone would empty it.
            QVERIFY(block.open(QIODevice::ReadWrite));
            QVERIFY(block.seek(stubLength() + 32));
            // The bytes 40 00 make a length of 64 where 0 was recorded. 64 bytes of data then
            // count as comment, and the data come out 64 short. The explicit size is needed
            // because the second byte is zero.
            QCOMPARE(block.write(QByteArray("\x40\x00", 2)), qint64(2));
        } else {
            // A folder cannot be created below a plain file, so the destination fails.
            QVERIFY(writeAll(dir.filePath(QStringLiteral("plain.txt")), "x"));
            destination = dir.filePath(QStringLiteral("plain.txt/sub"));
        }
        if (blocks) {
            QVERIFY(QDir().mkpath(destination));
            // A result from earlier is in place, and a unite that fails midway must leave it as it
            // was.
            QVERIFY(writeAll(destination + QStringLiteral("/report.doc"), "precious"));
        }
    }
    // Read after the changes made above, so the later comparison sees only what the unite does.
    const QByteArray firstBytes = readAll(first);

    Stub stub = openWindow(first);
    uniteAndWatch(stub, destination);

    const QList<ShownMessage>& messages = stub.dialogs->messages;
    // First the reason as an error, then the verdict, in this order.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).icon, QMessageBox::Critical);
    QCOMPARE(messages.at(0).caption, QStringLiteral("Error"));
    QCOMPARE(messages.at(1).caption, QStringLiteral("Uniting is aborted"));
    QVERIFY(readAll(first) == firstBytes);
    QVERIFY(!stub.window->isVisible());
    // Hidden files are listed too, so a temporary file under a dotted name would be noticed.
    if (case_ == "short" || case_ == "comment")
        QCOMPARE(QDir(destination).entryList(QDir::Files | QDir::Hidden), QStringList { "report.doc" });
    if (QFileInfo::exists(destination + QStringLiteral("/report.doc")))
        QCOMPARE(readAll(destination + QStringLiteral("/report.doc")), QByteArray("precious"));
}

void TestStubWindow::destinationEntry()
{
    // This test never gets as far as uniting, so it can use the shared block.
    Stub stub = openWindow(m_block);
    TMainFormTalvoUnite& w = *stub.window;
    // Spaces count as no destination: the click starts nothing and the window stays open without a
    // message.
    w.edDestDir->setText(QStringLiteral("   "));
    w.btnUnite->click();
    QVERIFY(w.isVisible());
    QVERIFY(stub.dialogs->messages.isEmpty());

    w.btnBrowseTargetDir->click();   // cancelled
    QCOMPARE(w.edDestDir->text(), QStringLiteral("   "));
    // A chosen folder is entered with a slash at its end, whereas the cancelled choice before it
    // left the text alone.
    stub.dialogs->folderAnswer = m_dir.path();
    w.btnBrowseTargetDir->click();
    QCOMPARE(w.edDestDir->text(), m_dir.path() + QLatin1Char('/'));

    // Leaving without a unite gives no verdict, so no message may appear.
    w.btnExit->click();
    QVERIFY(!w.isVisible());
    QVERIFY(stub.dialogs->messages.isEmpty());
}

QTEST_MAIN(TestStubWindow)
#include "tst_stubwindow.moc"
