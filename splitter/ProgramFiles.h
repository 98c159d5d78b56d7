// Where talvosplit finds the files it ships with. Qt-free: the command line uses it before
// any window exists.
#pragma once

#include <string>

// The folder of the running program, with its "/".
std::string ProgramFolder();

// The stub program file fileName ("talvostub.exe", "talvostub-win64.exe") that a self-uniting
// split copies in front of its first block: its path, or empty when it is nowhere to be found.
// Every place a stub may be installed is looked up here and nowhere else.
std::string FindStub(const std::string& fileName);
