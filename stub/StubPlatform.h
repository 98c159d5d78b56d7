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


// The user's home folder, what a destination's leading "~" stands for: $HOME here (Windows:
// %USERPROFILE%), else the system's record of it.
std::string StubHomeFolder();

// path made absolute against the current folder; unchanged when it is absolute already.
std::string StubAbsolutePath(const std::string& path);

// Ctrl-C, SIGTERM and SIGHUP while a unite runs. The handlers are installed once, by
// StubCatchStopSignals(); outside a unite the signals end the program as usual. Within one
// (from StubArmStopSignals(true) to StubArmStopSignals(false)) the handler only records the
// signal, so that the unite can end by its own way out and take its temporary file with it:
// StubStopSignal() gives the recorded signal (0 for none) and the descriptor of
// StubStopSignalDescriptor() becomes readable, to wake a prompt that waits for input.
// StubEndBySignal() then ends the program by that signal, as if it had never been caught.
// Systems without these signals record none.
void StubCatchStopSignals();
void StubArmStopSignals(bool armed);
int StubStopSignal();
int StubStopSignalDescriptor();
void StubEndBySignal(int signal);
