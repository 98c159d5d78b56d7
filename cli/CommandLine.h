// The command-line forms of talvosplit: "/split source folder size [switches]",
// "/unite first folder", "/verify first", and --help and --version. Runs without any display.
#pragma once

#include <string>
#include <vector>

// args without the options the window's toolkit takes for itself ("-style Fusion",
// "-stylesheet=dark.qss", "-platform xcb", "-display :1", "-reverse" ...), with one or two dashes:
// they are the window's, and never make a command line of their own.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& args);

// Whether args (the program's arguments without its name) ask for the command line rather
// than the window: two or more arguments, or one that is --help, --version or a keyword.
bool IsCommandLine(const std::vector<std::string>& args);

// Returns the exit status: 0 when the work was done, 1 when it failed, 2 when the command line
// was not understood.
int RunCommandLine(const std::vector<std::string>& args);

// The text --help prints.
const char* HelpText();
