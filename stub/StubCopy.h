// The launcher's copy of the stub: where it goes and how it is written.
#pragma once

#include <cstdint>
#include <string>

// The launcher's copy: its path, and a read-only descriptor of the very file that was written
// and checked. Started through DescriptorProgram(fd), that file runs and no other, whatever
// happens to the path meanwhile. The caller closes fd.
struct TStubCopy {
    std::string path;
    int fd = -1;
};

// Writes the first imageSize bytes of programFile as "talvostub.exe" into the folder
// "talvostub" of $XDG_RUNTIME_DIR (when it is set, absolute and a folder of this user that
// nobody else can write to) or else of the user's cache folder ($XDG_CACHE_HOME when it is an
// absolute path, else ~/.cache), and returns it. The folder is made owner-only (0700) when it
// is missing; an existing one must be a real folder of this user that nobody else can write
// to. The bytes go to a new temporary file that is then renamed over the name, so a link
// planted under that name is replaced, never followed; the copy is then opened again and must
// be this user's regular, owner-only file with exactly the image's bytes.
// Throws EFileError when the folder is refused or a file cannot be read, written or checked;
// no partial copy stays behind.
TStubCopy WriteStubCopy(const std::string& programFile, int64_t imageSize);

// The program path that starts the file open as fd in a child process that inherits fd.
std::string DescriptorProgram(int fd);

// Called, when set, with the copy's path once it stands under its name and before it is opened
// again and checked: a test changes the copy there, as another process could, to see the check
// refuse it. The program never sets it.
extern void (*g_stubCopyWritten)(const std::string& path);
