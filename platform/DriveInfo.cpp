#include "DriveInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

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

// A folder that is about to be made is judged by the volume of its nearest existing parent.
QString existingPart(const QString& path)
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
    return p;
}

QStorageInfo volumeOf(const QString& path)
{
    const QString p = existingPart(path);
    if (p.isEmpty())
        return {};
    QStorageInfo info(p);
    return info.isValid() ? info : QStorageInfo();
}

// Where the mount table does not show the volume (a chroot, some containers), the file system
// itself still tells its kind and its free space.
struct StatFsAnswer {
    bool valid = false;
    DriveType type = DriveType::Unknown;
    int64_t available = -1;
};

StatFsAnswer statFsOf(const QString& path)
{
    const QString p = existingPart(path);
    struct statfs fs {};
    if (p.isEmpty() || ::statfs(QFile::encodeName(p).constData(), &fs) != 0)
        return {};
    StatFsAnswer answer;
    answer.valid = true;
    answer.available = int64_t(fs.f_bavail) * int64_t(fs.f_bsize);
    constexpr long kIsoFs = 0x9660, kUdf = 0x15013346, kRamFs = static_cast<long>(0x858458f6);
    const long type = long(fs.f_type);
    const QByteArray name = type == kIsoFs ? "iso9660" : type == kUdf ? "udf" : type == kRamFs ? "ramfs" : "";
    answer.type = DriveTypeOfFileSystem(name, fs.f_flags & ST_RDONLY);
    return answer;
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
        return statFsOf(path).type;
    const QByteArray type = volume.fileSystemType().toLower();
    const DriveType byKind = DriveTypeOfFileSystem(type, volume.isReadOnly());
    if (byKind != DriveType::Fixed)
        return byKind;
    static const QByteArrayList network{"nfs", "nfs4", "cifs", "smb", "smbfs", "smb3",
                                        "fuse.sshfs", "sshfs", "9p", "afs", "ncpfs"};
    if (network.contains(type))
        return DriveType::Network;
    if (isRemovableDevice(volume.device()))
        return DriveType::Removable;
    return DriveType::Fixed;
}

DriveType DriveTypeOfFileSystem(const QByteArray& type, bool readOnly)
{
    const QByteArray kind = type.toLower();
    if (readOnly || kind == "iso9660" || kind == "udf")
        return DriveType::CDRom;
    if (kind == "ramfs")
        return DriveType::RamDisk;
    return DriveType::Fixed;
}

bool IsMountPoint(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (folder == QLatin1String("/"))
        return true;
    struct stat self {};
    struct stat parent {};
    const QByteArray name = QFile::encodeName(folder);
    // A link is only a name: removing it leaves whatever it points to.
    if (::lstat(name.constData(), &self) != 0 || S_ISLNK(self.st_mode) || !S_ISDIR(self.st_mode))
        return false;
    const QByteArray up = QFile::encodeName(QFileInfo(folder).path());
    if (::stat(up.constData(), &parent) == 0 && (parent.st_dev != self.st_dev || parent.st_ino == self.st_ino))
        return true;
    // A bind mount of a folder of the same volume keeps its device; the mount table knows it.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(volume.rootPath());
        if (root == folder || root == canonical)
            return true;
    }
    return false;
}

int64_t FreeSpaceOf(const QString& path)
{
    if (freeSpaceOverride())
        return freeSpaceOverride()(path);
    const QStorageInfo volume = volumeOf(path);
    return volume.isValid() ? volume.bytesAvailable() : statFsOf(path).available;
}

void SetDriveTypeOverride(std::function<DriveType(const QString& path)> override)
{
    driveTypeOverride() = std::move(override);
}

void SetFreeSpaceOverride(std::function<int64_t(const QString& path)> override)
{
    freeSpaceOverride() = std::move(override);
}
