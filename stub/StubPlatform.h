// What the stub needs of the system beyond the engine's file layer. StubPlatformPosix.cpp
// implements it here; another system brings its own file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The length of the program image at the head of imageFile, which is where a self-uniting
// set's header starts; 0 when it cannot be read.
int32_t StubImageSize(const std::string& imageFile);

// The launcher's copy of the stub, written and checked, ready to start.
struct TLaunchCopy {
    // Where the copy lies: named in a message when it cannot be started.
    std::string path;
    // What to start: runs exactly the file that was checked.
    std::string program;
    // Held open until the start is done; StubReleaseLaunchCopy closes it.
    intptr_t handle = -1;
};

// Writes the first imageSize bytes of imageFile as the user's own copy of the stub and checks
// it. Throws EFileError, with a message that names the path, when that fails.
TLaunchCopy StubWriteLaunchCopy(const std::string& imageFile, int64_t imageSize);
void StubReleaseLaunchCopy(TLaunchCopy& copy);

// Where the folder browser starts: the user's desktop folder when it exists, else the home
// folder.
std::string StubBrowseStartFolder();

// Starts program with the arguments, without a shell and without waiting for it: true when
// the program runs.
bool StubStartDetached(const std::string& program, const std::vector<std::string>& arguments);

// The running program's own full path. Where /proc is not mounted, the full path of argv0
// when it names a file (a program started by a path); else empty.
std::string StubProgramPath(const char* argv0);

