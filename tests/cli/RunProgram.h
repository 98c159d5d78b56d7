// Runs a program of the build, or a system tool, as a separate process and reports what it did.
#pragma once

#include "TestFiles.h"

#include <string>
#include <sys/resource.h>
#include <vector>

struct RunResult {
    int status = -1;
    std::string err;
    int signal = 0;     // the signal that ended the program, if one did
};

// Runs talvosplit with no display. fileSizeLimit > 0 caps the size of any file it writes, as a
// full disk would.
RunResult runTalvosplit(const std::vector<std::string>& args, const TempDir& scratch, rlim_t fileSizeLimit = 0);

// Where a run's standard input comes from and its standard output goes (a path each; empty:
// inherited), and which program runs (empty: the built talvosplit).
struct RunIo {
    std::string in;
    std::string out;
    std::string program;
};
RunResult runTalvosplit(const std::vector<std::string>& args, const TempDir& scratch, const RunIo& io);

// Runs a command found on the PATH; standard output goes to outPath when it is given.
RunResult runTool(const std::vector<std::string>& argv, const TempDir& scratch, const std::string& outPath = {});

// Runs talvosplit, holds it still (SIGSTOP) the moment it has a file of folder open, sends it
// signal and lets it go on: so the signal meets a run at work there. caught is false when the
// run ended before that moment came, or when the signal found the work done (it ended with 0).
RunResult runTalvosplitSignalledAtWork(const std::vector<std::string>& args, const TempDir& scratch,
                                       const std::string& folder, int signal, bool& caught);
