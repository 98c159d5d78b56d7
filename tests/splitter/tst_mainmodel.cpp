// The main window's model without the window: for each kind of selected file, mode, block
// size, comment and target volume, the panel's figures, whether Go shows, why not, and what
// it does.

#include "BlockSizes.h"
#include "MainModel.h"
#include "SetMaker.h"

#include "DriveInfo.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// False if the file cannot be opened or not all bytes are accepted. An existing file is replaced.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of size bytes with holes: the model reads sizes, never the data.
bool makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

std::string enginePath(const QString& path)
{
    // The engine takes paths as byte strings, so the name is encoded as the file system expects
    // it.
    return QFile::encodeName(path).toStdString();
}

// Writes value at offset at, lowest byte first, as Windows program headers store numbers: 240
// becomes F0 00 00 00. The four bytes must lie inside the array, which is not extended.
void put32(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A Windows program's image as a self-uniting block for Windows starts with: PE32+ headers and
// one section, 1,536 bytes in all, which the set's header follows.
QByteArray windowsProgram()
{
    // 0x600 is 1,536 bytes: headers up to 0x200, filler to 0x400, then the section's data to the
    // end.
    QByteArray bytes(0x600, '\xCC');
    bytes.replace(0, 0x200, QByteArray(0x200, '\0'));
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The field at 0x3C tells where the PE signature starts, here 0x80; the offsets below count on
    // that place.
    put32(bytes, 0x3C, 0x80);
    // The length is given because the text contains zero bytes, which would end it after "PE".
    bytes.replace(0x80, 4, QByteArray("PE\0\0", 4));
    // One write fills two 16-bit fields: the low half 0x8664 is the machine, the high half 1 the
    // number of sections.
    put32(bytes, 0x84, 0x00018664);        // x86-64, one section
    put32(bytes, 0x94, 240);               // the optional header's size
    put32(bytes, 0x98, 0x20B);             // PE32+
    // The section table follows the optional header: 0x98 + 240 = 0x188. A change of the header's
    // size has to be made here too.
    const int section = 0x98 + 240;
    bytes.replace(section, 5, ".text");
    put32(bytes, section + 0x08, 0x200);   // virtual size
    put32(bytes, section + 0x0C, 0x1000);
    put32(bytes, section + 0x10, 0x200);   // raw size
    // Raw offset 0x400 plus raw size 0x200 is 0x600, the array's length. The image therefore ends
    // where its headers say, and whatever is appended begins right there.
    put32(bytes, section + 0x14, 0x400);   // raw offset
    return bytes;
}

} // namespace

// Lets these types serve as columns of the test tables, whose cells are kept as QVariant.
Q_DECLARE_METATYPE(MainModel::State)
Q_DECLARE_METATYPE(MainModel::GoAction)
Q_DECLARE_METATYPE(DriveType)

class TestMainModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelAndGo_data();
    void panelAndGo();
    void uniteRows_data();
    void uniteRows();
    void lastBlockRowStaysOnceShown();
    void invalidSizeFallsBackToFirstPreset_data();
    void invalidSizeFallsBackToFirstPreset();
    void frozenFiguresWaitForTheRun();
    void presetsCarryTheirNames();
    void sizeTextAsTheCommandLineTakesIt_data();
    void sizeTextAsTheCommandLineTakesIt();
    void halfTypedSizeWaitsUntilTheBoxIsLeft();
    void tooLargeSizeNamesTheLimit_data();
    void tooLargeSizeNamesTheLimit();
    void filesAUniteStartsFrom_data();
    void filesAUniteStartsFrom();
    void guessedNameIsTheUsersToChange_data();
    void guessedNameIsTheUsersToChange();
    void targetLineNamesTheFolderWhileGoShows();

private:
    // The sizes the model can fall back on when a size is refused. Tests that expect such a
    // replacement, like 737,280,000, must hand them over with setPresetSizes first.
    static QStringList presets()
    {
        QStringList list;
        FillBlockSizes(list, false);
        return list;
    }
    QString path(const QString& name) const { return m_files->filePath(name); }
    // The file a row of the table selects: "folder", "cut" (a set's first block cut short),
    // "name:size" for a plain file.
    QString makeSelection(const QString& kind);
    void select(MainModel& model, const QString& source, DriveType drive, bool target = true);

    std::unique_ptr<QTemporaryDir> m_files;
    QString m_programFolder;
    // The override set in init reads this at each call, so a test changes the volume's type by
    // assigning here. The model learns of it when it next asks.
    DriveType m_drive = DriveType::Fixed;
};

void TestMainModel::initTestCase()
{
    // The expected figures are written with commas as group separators, whatever the machine's
    // locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestMainModel::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    m_programFolder = path(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(m_programFolder));
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("set"))));
    // Captures this, so cleanup has to remove it before the test object goes away.
    SetDriveTypeOverride([this](const QString&) { return m_drive; });
}

void TestMainModel::cleanup()
{
    SetDriveTypeOverride(nullptr);
}

QString TestMainModel::makeSelection(const QString& kind)
{
    if (kind == QLatin1String("folder"))
        return path(QStringLiteral("set"));
    if (kind == QLatin1String("cut")) {
        // A first block whose header breaks off after its signature.
        const QString source = path(QStringLiteral("photo.jpg"));
        if (!writeAll(source, QByteArray(30000, 'p')))
            qFatal("cannot write the source");
        // MakeSet writes the whole set and returns the path of its first block, the file a user
        // would select.
        const QString first = QString::fromStdString(
            MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240));
        if (!QFile::resize(first, 20))
            qFatal("cannot cut the first block");
        return first;
    }
    // "photo.jpg:1000000" gives the name photo.jpg and a size of 1,000,000 bytes.
    const QString name = kind.section(QLatin1Char(':'), 0, 0);
    const qint64 size = kind.section(QLatin1Char(':'), 1, 1).toLongLong();
    if (!makeFile(path(name), size))
        qFatal("cannot make %s", qPrintable(name));
    return path(name);
}

void TestMainModel::select(MainModel& model, const QString& source, DriveType drive, bool target)
{
    // Set before the target, because the model may ask for the volume's type as soon as it is
    // given the folder.
    m_drive = drive;
    model.setTarget(target ? path(QStringLiteral("out")) : QString());
    model.setSource(source);
}

void TestMainModel::panelAndGo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<DriveType>("drive");
    QTest::addColumn<bool>("stub");            // the mode's stub lies beside the program
    QTest::addColumn<MainModel::State>("state");
    QTest::addColumn<QString>("blocks");       // row 1's value
    QTest::addColumn<QString>("last");         // row 4's value; empty while hidden
    QTest::addColumn<bool>("go");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<MainModel::GoAction>("action");
    QTest::addColumn<QStringList>("errors");

    using S = MainModel::State;
    using A = MainModel::GoAction;
    const DriveType fixed = DriveType::Fixed;
    // The header takes 34 bytes and the extension ".dat" 4 more, so the file of 2,915,290 bytes
    // and its 38 bytes of header fill two blocks of 1,457,664 to the last byte.
    const QString exact = QStringLiteral("exact.dat:%1").arg(2 * 1457664 - 34 - 4);
    const QString oneBlock = QStringLiteral("The file fits in one block of this size: nothing to split.");
    QTest::newRow("folder") << "folder" << 0 << "1,457,664" << "" << fixed << false << S::NoFile << "" << ""
                            << false << "" << A::None << QStringList();
    // 1,000,038 bytes with the header still fit in 1,457,664. Go is hidden though the action is
    // Split, and row 4 stays hidden with a single block.
    QTest::newRow("one block: header counted") << "photo.jpg:1000000" << 0 << "1,457,664" << "" << fixed << false
                                               << S::Split << "1" << "" << false << oneBlock << A::Split
                                               << QStringList();
    QTest::newRow("last block exactly full") << exact << 0 << "1,457,664" << "" << fixed << false << S::Split << "2"
                                             << "1,457,664 bytes" << true << "" << A::Split << QStringList();
    // "é" is two bytes in the header: the split needs a third block of them.
    QTest::newRow("comment bytes counted") << exact << 0 << "1,457,664" << "é" << fixed << false << S::Split << "3"
                                           << "2 bytes" << true << "" << A::Split << QStringList();
    // Only 34 bytes are added here, neither the comment nor 4 bytes for the extension: 2,915,324
    // less one block of 1,457,664 leaves 1,457,660.
    QTest::newRow("version 1.0 carries no comment") << exact << 2 << "1,457,664" << "é" << fixed << false << S::Split
                                                    << "2" << "1,457,660 bytes" << true << "" << A::Split
                                                    << QStringList();
    // The raw bytes alone are cut: 3,000,000 less two blocks of 1,024,000 leaves 952,000.
    QTest::newRow("WinSplit, no header") << "song.wav:3000000" << 3 << "1,024,000" << "" << fixed << false
                                         << S::Split << "3" << "952,000 bytes" << true << "" << A::Split
                                         << QStringList();
    // The stub written by the test has 90,000 bytes. With it and the 38 of the header there are
    // 3,090,038 bytes: three full blocks and 18,038 in a fourth.
    QTest::newRow("self-uniting counts the stub") << "song.wav:3000000" << 4 << "1,024,000" << "" << fixed << true
                                                  << S::Split << "4" << "18,038 bytes" << true << "" << A::Split
                                                  << QStringList();
    // Without the stub the model raises the error and goes over to the default mode, so the header
    // is counted and the stub is not: 3,000,038 less 2,048,000 leaves 952,038.
    QTest::newRow("self-uniting without stub falls back") << "song.wav:3000000" << 4 << "1,024,000" << "" << fixed
                                                          << false << S::Split << "3" << "952,038 bytes" << true
                                                          << "" << A::Split
                                                          << QStringList { "File 'TALVOSTUB.EXE' not found in base path." };
    QTest::newRow("self-uniting for Windows counts its stub") << "song.wav:3000000" << 5 << "1,024,000" << "" << fixed
                                                              << true << S::Split << "4" << "18,038 bytes" << true
                                                              << "" << A::Split << QStringList();
    QTest::newRow("self-uniting for Windows without its stub") << "song.wav:3000000" << 5 << "1,024,000" << "" << fixed
                                                               << false << S::Split << "3" << "952,038 bytes" << true
                                                               << "" << A::Split
                                                               << QStringList { "File 'TALVOSTUB-WIN64.EXE' not found in base path." };
    // Row 4, shown for the earlier figures, stays.
    QTest::newRow("no block size") << "song.wav:3000000" << 3 << " " << "" << fixed << false << S::Split << "?" << "?"
                                   << false << "Enter the size of block." << A::Split << QStringList();
    // The volume only hides Go and gives the reason; the figures are worked out as for any other
    // target.
    QTest::newRow("read-only target") << "song.wav:3000000" << 3 << "1,024,000" << "" << DriveType::CDRom << false
                                      << S::Split << "3" << "952,000 bytes" << false
                                      << "The New Data folder is on a read-only volume." << A::Split << QStringList();
    QTest::newRow("RAM disk target") << "song.wav:3000000" << 3 << "1,024,000" << "" << DriveType::RamDisk << false
                                     << S::Split << "3" << "952,000 bytes" << false
                                     << "The New Data folder is on a RAM disk, which is lost at shutdown."
                                     << A::Split << QStringList();
    // At the header's limit and one byte past it.
    QTest::newRow("2,147,483,647 bytes with a header") << "big.img:2147483647" << 0 << "681,984,000" << "" << fixed
                                                       << false << S::Split << "4" << "101,531,685 bytes" << true
                                                       << "" << A::Split << QStringList();
    // The file is one byte too large for a header, so no figures are given and row 4 never
    // appears.
    QTest::newRow("2,147,483,648 bytes with a header") << "big.img:2147483648" << 0 << "681,984,000" << "" << fixed
                                                       << false << S::Split << "?" << "" << false
                                                       << "Files over 2,147,483,647 bytes split only in DOS-compatible or WinSplit compatible mode."
                                                       << A::Split << QStringList();
    // The same size is allowed without a header: 2,147,483,648 less three blocks of 681,984,000
    // leaves 101,531,648.
    QTest::newRow("2,147,483,648 bytes, WinSplit") << "big.img:2147483648" << 3 << "681,984,000" << "" << fixed
                                                   << false << S::Split << "4" << "101,531,648 bytes" << true << ""
                                                   << A::Split << QStringList();
    // A file with the signature is taken for a set even when its header cannot be read, so the
    // state and the action are Unite, not Split, and only Go is missing.
    QTest::newRow("first block cut short") << "cut" << 0 << "1,457,664" << "" << fixed << false << S::Unite << ""
                                           << "" << false
                                           << "This file has no block set header that Talvo split can read."
                                           << A::Unite << QStringList();
}

void TestMainModel::panelAndGo()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(QString, size);
    QFETCH(QString, comment);
    QFETCH(DriveType, drive);
    QFETCH(bool, stub);
    QFETCH(MainModel::State, state);
    QFETCH(QString, blocks);
    QFETCH(QString, last);
    QFETCH(bool, go);
    QFETCH(QString, reason);
    QFETCH(MainModel::GoAction, action);
    QFETCH(QStringList, errors);
    // Only the mode's own stub is there: the Linux stub never stands in for the Windows one.
    const QString stubName = mode == 5 ? QStringLiteral("talvostub-win64.exe") : QStringLiteral("talvostub.exe");
    const QString otherStub = mode == 5 ? QStringLiteral("talvostub.exe") : QStringLiteral("talvostub-win64.exe");
    // The stub must be in place before the model is made and given the mode, as a missing one
    // raises the error and changes the mode.
    if (stub)
        QVERIFY(writeAll(QDir(m_programFolder).filePath(stubName), QByteArray(90000, 'S')));
    else if (mode == 5)
        QVERIFY(writeAll(QDir(m_programFolder).filePath(otherStub), QByteArray(90000, 'S')));
    MainModel model(m_programFolder);
    model.setPresetSizes(presets());
    QStringList raised;
    // Connected before the first setter, so an error raised at any step of the setup is counted.
    connect(&model, &MainModel::errorRaised, this, [&](const QString& text) { raised << text; });
    model.setMode(mode);
    // A valid size first, the row's own size last. In the "no block size" row, 3,000,000 bytes
    // make three blocks of this size, which shows row 4; the blank size then turns its value into
    // "?".
    model.setSizeText(QStringLiteral("1,457,664"));
    select(model, makeSelection(file), drive);
    model.setComment(comment);
    model.setSizeText(size);

    QCOMPARE(model.state(), state);
    QCOMPARE(model.row(0).value, blocks);
    // A hidden row counts as empty, whatever value it may still hold.
    QCOMPARE(model.row(3).shown ? model.row(3).value : QString(), last);
    QCOMPARE(model.goShown(), go);
    QCOMPARE(model.goReason(), reason);
    QCOMPARE(model.goAction(), action);
    // The whole list is compared, so an error repeated at a later setter would fail too.
    QCOMPARE(raised, errors);
    // The two rows without a stub: the model has to have left the mode that was set.
    if (!errors.isEmpty() && state == MainModel::State::Split)
        QCOMPARE(model.mode(), SplitMode::Default);
    // The progress range follows the figures: none while they are unknown.
    QCOMPARE(model.blockCount(), blocks.toLongLong());
}

void TestMainModel::uniteRows_data()
{
    QTest::addColumn<int>("kind");             // SetKind
    QTest::addColumn<QString>("comment");
    QTest::addColumn<DriveType>("drive");
    QTest::addColumn<QStringList>("captions");   // of the rows shown
    QTest::addColumn<bool>("go");
    QTest::addColumn<QString>("reason");
    const QStringList all { "Total of Blocks:", "Size of Original:", "Extension of Original:",
                            "Size of Last Block:", "Attributes of Original:", "Date & Time of Original:" };
    QTest::newRow("default set with a comment") << int(SetKind::Default) << "holiday" << DriveType::Fixed << all
                                                << true << "";
    // The first four captions: this kind of set gives no attributes and no date.
    QTest::newRow("version 1.0 set") << int(SetKind::Version10) << "" << DriveType::Fixed << all.mid(0, 4) << true
                                     << "";
    // Without a header there is no size of the last block to show either, which leaves the first
    // three captions.
    QTest::newRow("WinSplit set") << int(SetKind::WinSplit) << "" << DriveType::Fixed << all.mid(0, 3) << true << "";
    // All rows are still shown, since reading the set does not depend on the target.
    QTest::newRow("read-only target") << int(SetKind::Default) << "" << DriveType::CDRom << all << false
                                      << "The New Data folder is on a read-only volume.";
}

void TestMainModel::uniteRows()
{
    QFETCH(int, kind);
    QFETCH(QString, comment);
    QFETCH(DriveType, drive);
    QFETCH(QStringList, captions);
    QFETCH(bool, go);
    QFETCH(QString, reason);
    const QString source = path(QStringLiteral("photo.jpg"));
    QVERIFY(writeAll(source, QByteArray(30000, 'p')));
    const QString first = QString::fromStdString(MakeSet(SetKind(kind), enginePath(source),
                                                         enginePath(path(QStringLiteral("set"))), 10240,
                                                         comment.toStdString()));
    MainModel model(m_programFolder);
    select(model, first, drive);

    QCOMPARE(model.state(), MainModel::State::Unite);
    QStringList shown;
    for (const PanelRow& row : model.rows()) {
        if (row.shown)
            shown << row.caption;
    }
    QCOMPARE(shown, captions);
    // 30,000 bytes and the short header stay under 30,720, so they make three blocks of 10,240.
    QCOMPARE(model.blockCount(), 3);
    QCOMPARE(model.row(0).value, QStringLiteral("3"));
    // WinSplit blocks have no header that could record the extension, so its row is not compared
    // for them.
    if (SetKind(kind) != SetKind::WinSplit)
        QCOMPARE(model.row(2).value, QStringLiteral(".jpg"));
    // Called without an argument, setComment returns the comment stored in the set; with one, as
    // further down, it sets the comment typed for a split.
    QCOMPARE(model.setComment(), comment);
    QCOMPARE(model.goShown(), go);
    QCOMPARE(model.goReason(), reason);
    QCOMPARE(model.goAction(), MainModel::GoAction::Unite);
    // Verify writes nothing and needs no target.
    QVERIFY(model.verifyShown());
    // The set's figures stand until the selection changes.
    model.setSizeText(QStringLiteral("1,024"));
    model.setComment(QStringLiteral("typed"));
    // The typed comment belongs to a split and must not cover the one read from the set.
    QCOMPARE(model.setComment(), comment);
    QCOMPARE(model.row(0).value, QString::number(model.blockCount()));
}

void TestMainModel::lastBlockRowStaysOnceShown()
{
    MainModel model(m_programFolder);
    // 15,000 bytes and 38 of header make two blocks of 10,240, which brings up row 4.
    model.setSizeText(QStringLiteral("10,240"));
    select(model, makeSelection(QStringLiteral("data.bin:15000")), DriveType::Fixed);
    QVERIFY(model.row(3).shown);
    // Now all 15,038 bytes fit in one block. Row 4 stays and shows that block's size, where a file
    // that starts with one block has no such row.
    model.setSizeText(QStringLiteral("20,480"));
    QCOMPARE(model.row(0).value, QStringLiteral("1"));
    QVERIFY(model.row(3).shown);
    QCOMPARE(model.row(3).value, QStringLiteral("15,038 bytes"));
    // Another file starts without it.
    select(model, makeSelection(QStringLiteral("other.bin:15000")), DriveType::Fixed);
    QVERIFY(!model.row(3).shown);
}

void TestMainModel::invalidSizeFallsBackToFirstPreset_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");   // the size text afterwards
    // Headers record the block size in 31 bits; the raw kinds take up to FAT32's largest file.
    QTest::newRow("header, 2,147,483,647") << 0 << "2147483647" << "2147483647";
    // One byte past the limit of 31 bits. The text is replaced by a preset that fits a header, not
    // by the largest of the list.
    QTest::newRow("header, 2,147,483,648") << 0 << "2147483648" << "737,280,000";
    QTest::newRow("raw, 4,294,967,295") << 3 << "4294967295" << "4294967295";
    QTest::newRow("raw, 4,294,967,296") << 3 << "4294967296" << "4,294,967,295";
    // 4GiB is 4,294,967,296 bytes, the same number as in the row above, so a unit leads to the
    // same refusal.
    QTest::newRow("unit past the raw limit") << 3 << "4GiB" << "4,294,967,295";
}

void TestMainModel::invalidSizeFallsBackToFirstPreset()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    MainModel model(m_programFolder);
    model.setPresetSizes(presets());
    model.setMode(mode);
    model.setSizeText(QStringLiteral("1,457,664"));
    select(model, makeSelection(QStringLiteral("data.bin:3000000")), DriveType::Fixed);
    // Both spies are set up after the preparation, so they count only what the typed size causes.
    QSignalSpy errors(&model, &MainModel::errorRaised);
    QSignalSpy replaced(&model, &MainModel::sizeTextReplaced);
    model.setSizeText(typed);

    // A text that is kept unchanged marks an accepted size. A refused one must give one error and
    // one replacement, the signal that lets the size box show the new text.
    const bool refused = kept != typed;
    QCOMPARE(errors.size(), refused ? 1 : 0);
    QCOMPARE(replaced.size(), refused ? 1 : 0);
    QCOMPARE(model.sizeText(), kept);
    // The figures are those of the size kept.
    QCOMPARE(model.row(0).value, QStringLiteral("1"));
}

void TestMainModel::presetsCarryTheirNames()
{
    // Each name stands beside a figure of the list, the list runs largest first, and a size
    // a byte off a named one has no name.
    const QStringList list = presets();
    QStringList named;
    // The largest value of the type, so the first preset passes the check for a falling order.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const QString& preset : list) {
        int64_t size = 0;
        QVERIFY(ReadBlockSize(preset, size));
        // Strictly smaller each time, which also rules out the same size twice.
        QVERIFY2(size < previous, qPrintable(preset));
        previous = size;
        if (!BlockSizeName(size).isEmpty())
            named << preset + QStringLiteral(" ") + BlockSizeName(size);
        // 1,457,664 is let through because a neighbour of it in the list would reach the named
        // size by one step; no other preset may.
        QVERIFY(BlockSizeName(size + 1).isEmpty() || size + 1 == 1457664);
        QVERIFY(BlockSizeName(size - 1).isEmpty() || size - 1 == 1457664);
    }
    QCOMPARE(named, (QStringList { "4,294,967,295 FAT32 largest file", "737,280,000 CD 700 MB",
                                   "681,984,000 CD 650 MB", "18,750,000 e-mail 25 MB", "1,457,664 floppy 1.44 MB" }));
}

void TestMainModel::sizeTextAsTheCommandLineTakesIt_data()
{
    // What is typed into the box for a file "name:size" in mode; the block size and the number
    // of blocks, or the reason Go gives while the figures are unknown ("" for none).
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("blockSize");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("reason");
    const int dos = int(SplitMode::DOS);
    // 700 × 1,048,576 = 734,003,200, so 1,000,000,000 bytes need two blocks. Read as plain bytes
    // it would give more than a million.
    QTest::newRow("700M is 700 MiB, not 700 bytes") << "big.iso:1000000000" << dos << "700M" << qint64(734003200) << "2" << "";
    // 300 × 1,000,000: three full blocks and 100,000,000 bytes in a fourth.
    QTest::newRow("MB counts in thousands") << "big.iso:1000000000" << dos << "300MB" << qint64(300000000) << "4" << "";
    QTest::newRow("a name") << "big.iso:1000000000" << dos << "cd700" << qint64(737280000) << "2" << "";
    QTest::newRow("group separators still read") << "big.iso:1000000000" << dos << "500,000,000" << qint64(500000000) << "2" << "";
    // 1,000,000 bytes and the 38 of the header with ".bin" make five blocks of 200,008.
    QTest::newRow("pieces with a header") << "data.bin:1000000" << 0 << "pieces:5" << qint64(200008) << "5" << "";
    // The word is read in any case. No header is added in this mode, so 1,000,000 / 4 = 250,000
    // exactly.
    QTest::newRow("pieces of a raw set") << "data.bin:1000000" << dos << "PIECES:4" << qint64(250000) << "4" << "";
    QTest::newRow("pieces, as many as bytes") << "tiny.bin:10" << dos << "pieces:10" << qint64(1) << "10" << "";
    // Ten bytes cannot fill eleven blocks. The block size is then 0 and the count "?", while the
    // reason tells why.
    QTest::newRow("pieces, one past the bytes") << "tiny.bin:10" << dos << "pieces:11" << qint64(0) << "?"
                                                << "The file cannot be cut into 11 blocks: each block must hold at least 1 byte(s).";
    // Blocks of 2 bytes make 5 of them and blocks of 1 byte make 10; no size lies between, so the
    // reason names these two numbers.
    QTest::newRow("pieces no block size makes") << "tiny.bin:10" << dos << "pieces:6" << qint64(0) << "?"
                                                << "The file cannot be cut into exactly 6 blocks of one size; 5 or 10 blocks can be made.";
    // 100 bytes and a 38-byte header in four blocks of 35: the first holds no data behind it.
    QTest::newRow("pieces too small for the header") << "tiny.bin:100" << 0 << "pieces:4" << qint64(0) << "?"
                                                     << "The file cannot be cut into 4 blocks: each block must hold at least 39 byte(s).";
    // A unit still being typed gives only a reason at Go; no error is raised and the text stays.
    QTest::newRow("a half-typed unit") << "data.bin:1000000" << 0 << "1Gi" << qint64(0) << "?"
                                       << "The block size '1Gi' has an unknown unit 'Gi'; write bytes (1457664), a unit "
                                          "(700M, 4GB, 1GiB), a name (floppy, cd650, cd700, dvd, fat32) or pieces:N.";
}

void TestMainModel::sizeTextAsTheCommandLineTakesIt()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(qint64, blockSize);
    QFETCH(QString, blocks);
    QFETCH(QString, reason);
    MainModel model(m_programFolder);
    model.setPresetSizes(presets());
    model.setMode(mode);
    model.setSizeText(QStringLiteral("1,457,664"));
    select(model, makeSelection(file), DriveType::Fixed);
    QSignalSpy errors(&model, &MainModel::errorRaised);
    model.setSizeText(typed);

    // None of these texts raises an error or is replaced while typed, not even those that give no
    // block size.
    QCOMPARE(errors.size(), 0);
    QCOMPARE(model.sizeText(), typed);
    QCOMPARE(model.blockSize(), blockSize);
    QCOMPARE(model.row(0).value, blocks);
    QCOMPARE(model.goReason(), reason);
    QCOMPARE(model.goShown(), reason.isEmpty());
}

void TestMainModel::halfTypedSizeWaitsUntilTheBoxIsLeft()
{
    MainModel model(m_programFolder);
    model.setPresetSizes(presets());
    select(model, makeSelection(QStringLiteral("data.bin:3000000")), DriveType::Fixed);
    QSignalSpy errors(&model, &MainModel::errorRaised);
    QSignalSpy replaced(&model, &MainModel::sizeTextReplaced);
    // Each step of typing "pieces:3" is let be while typed.
    for (const char* step : { "p", "pie", "pieces", "pieces:", "pieces:3" })
        model.setSizeText(QLatin1String(step));
    // The steps before the last are no sizes yet, and still no message interrupts the typing.
    QCOMPARE(errors.size(), 0);
    QCOMPARE(model.row(0).value, QStringLiteral("3"));
    // Leaving the box with a readable size changes nothing.
    model.leaveSizeText();
    QCOMPARE(errors.size(), 0);

    // Unreadable too, but nothing happens until the box is left; then the error comes once and a
    // preset takes the text's place.
    model.setSizeText(QStringLiteral("12x"));
    QCOMPARE(errors.size(), 0);
    model.leaveSizeText();
    QCOMPARE(errors.size(), 1);
    // The first argument of the first signal. Only the start is compared, the line that introduces
    // the error and the beginning of its cause.
    QVERIFY(errors[0][0].toString().startsWith(QLatin1String("Specified size of block is invalid.\nThe block size '12x'")));
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(model.sizeText(), QStringLiteral("737,280,000"));
    // The figures follow the replacement: 3,000,038 bytes fit in one block of 737,280,000.
    QCOMPARE(model.row(0).value, QStringLiteral("1"));
}

void TestMainModel::tooLargeSizeNamesTheLimit_data()
{
    // A size the raw kinds take, then the mode switched to; the message and the size kept.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::newRow("2,147,483,647 to a header") << "2147483647" << 0 << "" << "2147483647";
    QTest::newRow("2,147,483,648 to a header") << "2147483648" << 0
        << "Blocks with a header hold at most 2,147,483,647 bytes. The size of block is now 737,280,000." << "737,280,000";
    QTest::newRow("4GB to version 1.0") << "4GB" << int(SplitMode::Version10)
        << "Blocks with a header hold at most 2,147,483,647 bytes. The size of block is now 737,280,000." << "737,280,000";
    // Such a text is worked out anew for the file and the mode: with a header, two blocks of
    // 1,500,019 bytes, far below the limit.
    QTest::newRow("pieces follow the file") << "pieces:2" << 0 << "" << "pieces:2";
}

void TestMainModel::tooLargeSizeNamesTheLimit()
{
    QFETCH(QString, typed);
    QFETCH(int, mode);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    MainModel model(m_programFolder);
    model.setPresetSizes(presets());
    // A mode without a header first, as it accepts sizes up to 4,294,967,295. The switch further
    // down is then what makes the size too large.
    model.setMode(int(SplitMode::WinSplit));
    select(model, makeSelection(QStringLiteral("data.bin:3000000")), DriveType::Fixed);
    model.setSizeText(typed);
    // Created after the size is typed, so an error counted here comes from the change of mode.
    QSignalSpy errors(&model, &MainModel::errorRaised);
    model.setMode(mode);

    QCOMPARE(errors.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(errors[0][0].toString(), message);
    QCOMPARE(model.sizeText(), kept);
}

void TestMainModel::frozenFiguresWaitForTheRun()
{
    MainModel model(m_programFolder);
    model.setMode(int(SplitMode::WinSplit));
    model.setSizeText(QStringLiteral("20,480"));
    select(model, makeSelection(QStringLiteral("data.bin:40000")), DriveType::Fixed);
    // No header in this mode: 40,000 bytes make two blocks of 20,480, or four of 10,240.
    QCOMPARE(model.blockCount(), 2);
    model.setFrozen(true);
    model.setSizeText(QStringLiteral("10,240"));
    QCOMPARE(model.blockCount(), 2);
    // Ending the freeze brings in the size set meanwhile, without a further setter call.
    model.setFrozen(false);
    QCOMPARE(model.blockCount(), 4);
}

void TestMainModel::filesAUniteStartsFrom_data()
{
    QTest::addColumn<QString>("set");        // how the folder "set" is filled
    QTest::addColumn<QString>("selected");   // in it
    QTest::addColumn<MainModel::State>("state");
    QTest::addColumn<QString>("row3");       // caption: value
    QTest::addColumn<bool>("editable");
    using S = MainModel::State;
    // 30,000 bytes in blocks of 10,240: three blocks.
    QTest::newRow("DOS set's .dos, with its .crc") << "dos+crc" << "photo.dos" << S::Unite
                                                   << "File to Create:: photo.jpg" << false;
    QTest::newRow("DOS set's .001, with its .crc") << "dos+crc" << "photo.001" << S::Unite
                                                   << "File to Create:: photo.jpg" << false;
    // Nothing in the set tells the original's full name without the .crc, so "photo" is a guess
    // and the user may change it.
    QTest::newRow("DOS set's .dos alone") << "dos" << "photo.dos" << S::Unite << "File to Create:: photo" << true;
    QTest::newRow("self-uniting for Linux") << "elf" << "photo.exe" << S::Unite << "Extension of Original:: .jpg"
                                            << false;
    QTest::newRow("self-uniting for Windows") << "pe" << "photo.exe" << S::Unite
                                              << "Extension of Original:: .jpg" << false;
    QTest::newRow("pieces from .000, the .000") << "pieces000" << "photo.jpg.000" << S::Unite
                                                << "File to Create:: photo.jpg" << false;
    QTest::newRow("pieces from .000, the .001") << "pieces000" << "photo.jpg.001" << S::Unite
                                                << "File to Create:: photo.jpg" << false;
    // A program with no set behind it is an ordinary file to split, although self-uniting sets
    // also start with an .exe.
    QTest::newRow("a program that is no set") << "program" << "tool.exe" << S::Split << "Extension:: .exe" << false;
}

void TestMainModel::filesAUniteStartsFrom()
{
    QFETCH(QString, set);
    QFETCH(QString, selected);
    QFETCH(MainModel::State, state);
    QFETCH(QString, row3);
    QFETCH(bool, editable);
    const QString source = path(QStringLiteral("photo.jpg"));
    QByteArray original(30000, Qt::Uninitialized);
    // 10,240 is a multiple of 256, so i * 7 alone would repeat the same bytes in every block; i /
    // 300 makes the blocks differ.
    for (int i = 0; i < original.size(); ++i)
        original[i] = char(i * 7 + i / 300);
    QVERIFY(writeAll(source, original));
    const QString folder = path(QStringLiteral("set"));
    const QString elf = path(QStringLiteral("bin/stub.elf"));
    // The running test program serves as the Linux stub, since it is certain to be a real
    // executable. This path exists on Linux only.
    QVERIFY(QFile::copy(QStringLiteral("/proc/self/exe"), elf));
    const QString pe = path(QStringLiteral("bin/stub-win.exe"));
    QVERIFY(writeAll(pe, windowsProgram()));
    if (set.startsWith(QLatin1String("dos"))) {
        // The last argument asks for the .crc file, which the "dos" row leaves out.
        MakeSet(SetKind::DOS, enginePath(source), enginePath(folder), 10240, {}, {}, set.endsWith(QLatin1String("crc")));
    } else if (set == QLatin1String("elf") || set == QLatin1String("pe")) {
        MakeSet(SetKind::SelfUniting, enginePath(source), enginePath(folder), 10240, {},
                enginePath(set == QLatin1String("elf") ? elf : pe));
    } else if (set == QLatin1String("pieces000")) {
        // As "split -d -a 3 -b 10240 photo.jpg photo.jpg." writes them.
        for (int k = 0; k * 10240 < original.size(); ++k)
            QVERIFY(writeAll(QDir(folder).filePath(QStringLiteral("photo.jpg.%1").arg(k, 3, 10, QLatin1Char('0'))),
                             original.mid(k * 10240, 10240)));
    } else {
        // The same executable as the Linux stub, but with nothing appended.
        QVERIFY(QFile::copy(elf, QDir(folder).filePath(QStringLiteral("tool.exe"))));
    }
    MainModel model(m_programFolder);
    select(model, QDir(folder).filePath(selected), DriveType::Fixed);

    QCOMPARE(model.state(), state);
    // The captions end in a colon themselves, hence the two colons in the expected texts.
    QCOMPARE(model.row(2).caption + QStringLiteral(": ") + model.row(2).value, row3);
    QCOMPARE(model.nameToCreateEditable(), editable);
    if (state == MainModel::State::Unite) {
        QVERIFY2(model.goShown(), qPrintable(model.goReason()));
        // Every block on the disk counts: a self-uniting first block carries its stub too.
        QStringList blocks = QDir(folder).entryList(QDir::Files);
        // Checksum files lie beside the blocks but are not counted among them.
        blocks.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".crc")) || name.endsWith(QLatin1String(".sfv")); });
        QCOMPARE(model.blockCount(), blocks.size());
        // The original's size alone, also when the first block carries a stub.
        QCOMPARE(model.row(1).value, QStringLiteral("30,000 bytes"));
        // The last block's figure is that of the file on the disk, also where the stub alone
        // is larger than a block (the test program as the stub).
        if (set == QLatin1String("elf") || set == QLatin1String("pe")) {
            // Digits sort before "e", so photo.exe comes last and the highest numbered block just
            // before it. The Windows stub's 1,536 bytes and the 30,000 of data exceed three
            // blocks, so there are four: .001, .002, .003 and .exe, and index 2 is .003.
            blocks.sort();
            const QFileInfo last(QDir(folder).filePath(blocks.at(blocks.size() - 2)));
            QCOMPARE(last.suffix(), QStringLiteral("%1").arg(blocks.size() - 1, 3, 10, QLatin1Char('0')));
            QCOMPARE(model.row(3).value, QLocale().toString(last.size()) + QStringLiteral(" bytes"));
        }
    }
}

void TestMainModel::guessedNameIsTheUsersToChange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");   // empty: Go shows
    const QString notPlain = QStringLiteral("The name of the file to create cannot hold a folder: no \"/\", \".\" or \"..\".");
    QTest::newRow("a name") << "holiday.jpg" << "";
    QTest::newRow("a name with spaces") << "my holiday.jpg" << "";
    QTest::newRow("empty") << "" << "Type the name of the file to create.";
    // Spaces alone count as no name and give the same reason as an empty text.
    QTest::newRow("only spaces") << "  " << "Type the name of the file to create.";
    QTest::newRow("a folder in it") << "sub/holiday.jpg" << notPlain;
    QTest::newRow("a way up") << "../holiday.jpg" << notPlain;
    QTest::newRow("dot dot") << ".." << notPlain;
    QTest::newRow("dot") << "." << notPlain;
}

void TestMainModel::guessedNameIsTheUsersToChange()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    const QString source = path(QStringLiteral("photo.jpg"));
    QVERIFY(writeAll(source, QByteArray(30000, 'p')));
    const QString first = QString::fromStdString(
        MakeSet(SetKind::DOS, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240));
    MainModel model(m_programFolder);
    select(model, first, DriveType::Fixed);
    QVERIFY(model.nameToCreateEditable());
    QSignalSpy changed(&model, &MainModel::changed);
    model.setNameToCreate(typed);

    // One signal for one typed name, also when the name is refused.
    QCOMPARE(changed.size(), 1);
    // A refused name is kept as typed, so the panel shows what the reason speaks of.
    QCOMPARE(model.nameToCreate(), typed);
    QCOMPARE(model.row(2).value, typed);
    QCOMPARE(model.goShown(), reason.isEmpty());
    QCOMPARE(model.goReason(), reason);
    // While a unite runs the name stands, and the same set selected again keeps it; another
    // selection starts from the set's own again.
    model.setNameToCreate(QStringLiteral("other.jpg"));
    model.setFrozen(true);
    // Ignored while frozen, not put off: after the freeze ends the name is still other.jpg.
    model.setNameToCreate(QStringLiteral("during.jpg"));
    QCOMPARE(model.nameToCreate(), QStringLiteral("other.jpg"));
    model.setFrozen(false);
    model.setSource(first);
    QCOMPARE(model.nameToCreate(), QStringLiteral("other.jpg"));
    QCOMPARE(model.row(2).value, QStringLiteral("other.jpg"));
    // Going to another file and back drops the typed name, so the set's own guess returns.
    model.setSource(source);
    model.setSource(first);
    QCOMPARE(model.nameToCreate(), QStringLiteral("photo"));
}

void TestMainModel::targetLineNamesTheFolderWhileGoShows()
{
    const QString out = path(QStringLiteral("out"));
    MainModel model(m_programFolder);
    model.setPresetSizes(presets());
    model.setSizeText(QStringLiteral("10,240"));
    select(model, makeSelection(QStringLiteral("data.bin:30000")), DriveType::Fixed);
    QCOMPARE(model.targetLine(), QStringLiteral("Into: ") + out);
    // A unite names the same folder.
    const QString source = path(QStringLiteral("photo.jpg"));
    QVERIFY(writeAll(source, QByteArray(30000, 'p')));
    // Only the selection changes here; the target set before has to stay in force.
    model.setSource(QString::fromStdString(
        MakeSet(SetKind::Default, enginePath(source), enginePath(path(QStringLiteral("set"))), 10240)));
    QCOMPARE(model.targetLine(), QStringLiteral("Into: ") + out);
    model.setTarget(path(QStringLiteral("set")));
    QCOMPARE(model.targetLine(), QStringLiteral("Into: ") + path(QStringLiteral("set")));
    // Nothing to name where nothing would be written.
    m_drive = DriveType::CDRom;
    // Set again although the folder is the same as at first, so that the model looks at the
    // volume's type, which has just changed.
    model.setTarget(out);
    QVERIFY(!model.goShown());
    QCOMPARE(model.targetLine(), QString());
    m_drive = DriveType::Fixed;
    // Without a target the line is empty even on a fixed drive.
    model.setTarget(QString());
    QCOMPARE(model.targetLine(), QString());
}

QTEST_MAIN(TestMainModel)
#include "tst_mainmodel.moc"
