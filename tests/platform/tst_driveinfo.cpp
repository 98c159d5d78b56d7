// Drive types and free space of real volumes, and the overrides tests use to simulate others.
#include "DriveInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestDriveInfo : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        SetDriveTypeOverride(nullptr);
        SetFreeSpaceOverride(nullptr);
    }

    void ramDiskAndItsFolders()
    {
        if (!QDir("/dev/shm").exists())
            QSKIP("no /dev/shm here");
        QCOMPARE(DriveTypeOf("/dev/shm"), DriveType::RamDisk);
        // A folder still to be made is judged by the volume that will hold it.
        QCOMPARE(DriveTypeOf("/dev/shm/not/made/yet"), DriveType::RamDisk);
        QVERIFY(FreeSpaceOf("/dev/shm") >= 0);
    }

    void writableFolderIsNeitherRamDiskNorCdRom()
    {
        QTemporaryDir dir(QDir::homePath() + "/tst_driveinfo-XXXXXX");
        QVERIFY(dir.isValid());
        const DriveType type = DriveTypeOf(dir.path());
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
        QCOMPARE(DriveTypeOf(""), DriveType::Unknown);
        QVERIFY(FreeSpaceOf("/") != 1457664);
    }
};

QTEST_MAIN(TestDriveInfo)
#include "tst_driveinfo.moc"
