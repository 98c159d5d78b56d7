// The command-line forms of talvosplit: "/split source folder size [/ver100] [/dos]" and
// "/unite first folder". Runs without any display.
#pragma once

#include <string>
#include <vector>

// args are the program's arguments without the program name. Returns the exit status:
// 0 when the work was done, 1 when it failed, 2 when the command line was not understood.
int RunCommandLine(const std::vector<std::string>& args);
