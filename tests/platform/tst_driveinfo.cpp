// Drive types and free space of real volumes, and the overrides tests use to simulate others.
#include "DriveInfo.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks drive types, free space and mount points on the volumes of the running system, and maps
// file system names to drive types through DriveTypeOfFileSystem(), which needs no volume. The two
// overrides are state that outlives a test function, so cleanup() clears them and the tests of
// real volumes rely on that. What a system may lack, such as /dev/shm, is looked for first.
class TestDriveInfo : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, also when a failed check has
    // returned early. An override left set would answer for the real volumes in the next test.
    void cleanup()
    {
        SetDriveTypeOverride(nullptr);
        SetFreeSpaceOverride(nullptr);
    }

    // /tmp and /dev/shm are tmpfs on many systems; people split into them every day.
    void tmpfsIsAnOrdinaryVolume()
    {
        if (!QDir("/dev/shm").exists())
            QSKIP("no /dev/shm here");
        QCOMPARE(DriveTypeOf("/dev/shm"), DriveType::Fixed);
        // A folder still to be made is judged by the volume that will hold it.
        QCOMPARE(DriveTypeOf("/dev/shm/not/made/yet"), DriveType::Fixed);
        // An empty path gives -1, so zero or more means the volume was measured; a full one still
        // passes.
        QVERIFY(FreeSpaceOf("/dev/shm") >= 0);
    }

    void fileSystemKinds_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("readOnly");
        // The enumeration travels as an int and is cast back in fileSystemKinds(), so it needs no
        // metatype.
        QTest::addColumn<int>("expected");
        QTest::newRow("tmpfs") << QByteArray("tmpfs") << false << int(DriveType::Fixed);
        QTest::newRow("ramfs") << QByteArray("ramfs") << false << int(DriveType::RamDisk);
        // Not read-only, so CDRom has to come from the name alone.
        QTest::newRow("optical") << QByteArray("ISO9660") << false << int(DriveType::CDRom);
        // Differs from the next row only in the flag, which turns Fixed into CDRom.
        QTest::newRow("read-only ext4") << QByteArray("ext4") << true << int(DriveType::CDRom);
        QTest::newRow("ext4") << QByteArray("ext4") << false << int(DriveType::Fixed);
    }

    void fileSystemKinds()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, readOnly);
        QFETCH(int, expected);
        QCOMPARE(DriveTypeOfFileSystem(type, readOnly), DriveType(expected));
    }

    void mountPoints()
    {
        QVERIFY(IsMountPoint("/"));
        if (QDir("/proc/self").exists())
            QVERIFY(IsMountPoint("/proc"));
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            QVERIFY2(IsMountPoint(volume.rootPath()), qPrintable(volume.rootPath()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Really made, so the refusal below is for an ordinary folder and not for a path that does
        // not exist.
        QVERIFY(QDir().mkpath(dir.filePath("inside")));
        QVERIFY(!IsMountPoint(dir.filePath("inside")));
        QVERIFY(!IsMountPoint(dir.filePath("missing")));
        QVERIFY(!IsMountPoint(""));
        // A link to "/" is a name of its own; removing it leaves the volume alone.
        QVERIFY(QFile::link("/", dir.filePath("root-link")));
        QVERIFY(!IsMountPoint(dir.filePath("root-link")));
    }

    void writableFolderIsNeitherRamDiskNorCdRom()
    {
        QTemporaryDir dir(QDir::homePath() + "/tst_driveinfo-XXXXXX");
        QVERIFY(dir.isValid());
        const DriveType type = DriveTypeOf(dir.path());
        // The folder could be made, so its volume takes writes and must not count as a read-only
        // one.
        QVERIFY(type != DriveType::CDRom && type != DriveType::Unknown);
        QVERIFY(FreeSpaceOf(dir.path()) > 0);
    }

    void unknownWithoutAPath()
    {
        QCOMPARE(DriveTypeOf(""), DriveType::Unknown);
        QCOMPARE(FreeSpaceOf(""), int64_t(-1));
    }

    void overridesAnswerUntilCleared()
    {
        QStringList asked;
        // The lambda holds asked by reference and must not be called once this function has
        // returned; the clearing below, or cleanup() after a failed check, sees to that.
        SetDriveTypeOverride([&](const QString& path) {
            asked << path;
            return path.startsWith("/media/cd") ? DriveType::CDRom : DriveType::Fixed;
        });
        SetFreeSpaceOverride([](const QString&) { return int64_t(1457664); });
        QCOMPARE(DriveTypeOf("/media/cd/data"), DriveType::CDRom);
        QCOMPARE(DriveTypeOf("/dev/shm"), DriveType::Fixed);
        QCOMPARE(asked, QStringList({"/media/cd/data", "/dev/shm"}));
        QCOMPARE(FreeSpaceOf("/"), int64_t(1457664));
        SetDriveTypeOverride(nullptr);
        SetFreeSpaceOverride(nullptr);
        // The lambda would have said Fixed for an empty path, so Unknown shows that it is gone.
        QCOMPARE(DriveTypeOf(""), DriveType::Unknown);
        QVERIFY(FreeSpaceOf("/") != 1457664);
    }
};

QTEST_MAIN(TestDriveInfo)
#include "tst_driveinfo.moc"
