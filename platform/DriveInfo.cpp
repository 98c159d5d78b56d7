#include "DriveInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace {

std::function<DriveType(const QString&)>& driveTypeOverride()
{
    static std::function<DriveType(const QString&)> f;
    return f;
}

std::function<int64_t(const QString&)>& freeSpaceOverride()
{
    static std::function<int64_t(const QString&)> f;
    return f;
}

// QStorageInfo needs an existing path: a folder that is about to be made is judged by the
// volume of its nearest existing parent.
QStorageInfo volumeOf(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(p)) {
        const QString up = QFileInfo(p).path();
        if (up == p)
            return {};
        p = up;
    }
    QStorageInfo info(p);
    return info.isValid() ? info : QStorageInfo();
}

// Whether the kernel marks the disk behind a device such as /dev/sdb1 as removable.
bool isRemovableDevice(const QByteArray& device)
{
    if (!device.startsWith("/dev/"))
        return false;
    QString name = QFileInfo(QString::fromLocal8Bit(device)).fileName();
    // A partition's own sysfs folder sits inside its disk's folder.
    const QString partition = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (!partition.isEmpty() && QFile::exists(partition + QStringLiteral("/partition")))
        name = QFileInfo(QFileInfo(partition).path()).fileName();
    QFile flag(QStringLiteral("/sys/block/") + name + QStringLiteral("/removable"));
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

} // namespace

DriveType DriveTypeOf(const QString& path)
{
    if (driveTypeOverride())
        return driveTypeOverride()(path);
    const QStorageInfo volume = volumeOf(path);
    if (!volume.isValid())
        return DriveType::Unknown;
    const QByteArray type = volume.fileSystemType().toLower();
    if (volume.isReadOnly() || type == "iso9660" || type == "udf")
        return DriveType::CDRom;
    if (type == "tmpfs" || type == "ramfs")
        return DriveType::RamDisk;
    static const QByteArrayList network{"nfs", "nfs4", "cifs", "smb", "smbfs", "smb3",
                                        "fuse.sshfs", "sshfs", "9p", "afs", "ncpfs"};
    if (network.contains(type))
        return DriveType::Network;
    if (isRemovableDevice(volume.device()))
        return DriveType::Removable;
    return DriveType::Fixed;
}

int64_t FreeSpaceOf(const QString& path)
{
    if (freeSpaceOverride())
        return freeSpaceOverride()(path);
    const QStorageInfo volume = volumeOf(path);
    return volume.isValid() ? volume.bytesAvailable() : -1;
}

void SetDriveTypeOverride(std::function<DriveType(const QString& path)> override)
{
    driveTypeOverride() = std::move(override);
}

void SetFreeSpaceOverride(std::function<int64_t(const QString& path)> override)
{
    freeSpaceOverride() = std::move(override);
}
