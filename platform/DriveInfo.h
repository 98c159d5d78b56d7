// What the windows need to know about the volume that holds a path.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

enum class DriveType { Unknown, Fixed, Removable, CDRom, RamDisk, Network };

// The type of the volume holding path: CDRom for a read-only volume or an optical file system
// (iso9660, udf), RamDisk for ramfs. tmpfs is an ordinary volume here: many systems mount /tmp
// on it, and people split into it every day.
DriveType DriveTypeOf(const QString& path);
// The type a volume of file system type (as the mount table names it) has by its kind alone;
// Fixed for any other kind, which DriveTypeOf then tells apart further.
DriveType DriveTypeOfFileSystem(const QByteArray& type, bool readOnly);
// Whether path is where a volume is mounted: "/", a mount point of the mount table, or a folder
// that lies on another device than its parent. Such a folder must never be emptied as a whole.
bool IsMountPoint(const QString& path);
// Bytes available to this user on the volume holding path; -1 when unknown.
int64_t FreeSpaceOf(const QString& path);

// Tests replace the answers: set a function to simulate volumes, or nullptr to use the system.
void SetDriveTypeOverride(std::function<DriveType(const QString& path)> override);
void SetFreeSpaceOverride(std::function<int64_t(const QString& path)> override);
