// What the windows need to know about the volume that holds a path.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

enum class DriveType { Unknown, Fixed, Removable, CDRom, RamDisk, Network };

// The type of the volume holding path: CDRom for a read-only volume or an optical file system
// (iso9660, udf), RamDisk for tmpfs or ramfs.
DriveType DriveTypeOf(const QString& path);
// Bytes available to this user on the volume holding path; -1 when unknown.
int64_t FreeSpaceOf(const QString& path);

// Tests replace the answers: set a function to simulate volumes, or nullptr to use the system.
void SetDriveTypeOverride(std::function<DriveType(const QString& path)> override);
void SetFreeSpaceOverride(std::function<int64_t(const QString& path)> override);
