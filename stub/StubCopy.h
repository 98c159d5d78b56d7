// The launcher's copy of the stub: where it goes and how it is written.
#pragma once

#include <cstdint>
#include <string>

// Writes the first imageSize bytes of programFile as "talvostub.exe" into the folder
// "talvostub" of the user's cache folder ($XDG_CACHE_HOME when it is an absolute path, else
// ~/.cache) and returns the copy's path. The folder is made owner-only (0700) when it is
// missing; an existing one must be a real folder of this user that nobody else can write to.
// The bytes go to a new temporary file that is then renamed over the name, so a link planted
// under that name is replaced, never followed. The copy can be run by its owner only.
// Throws EFileError when the folder is refused or a file cannot be read or written; no
// partial copy stays behind.
std::string WriteStubCopy(const std::string& programFile, int64_t imageSize);
