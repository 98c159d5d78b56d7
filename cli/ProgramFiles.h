// Where talvosplit finds the files that travel with it: the window module and the stubs. A build
// keeps them beside the program (build/bin/); an installed program keeps them in its private
// library folder (lib/talvosplit/ under the prefix), found relative to the program's own folder
// so that a package unpacked anywhere works as well as one installed under /usr. Every place
// such a file may lie is looked up here and nowhere else.
#pragma once

#include <string>

// The folder of the running program, with its "/"; "./" when the system cannot tell it.
std::string ProgramFolder();

// The private library folder of a program in programFolder (given with or without its "/"),
// with its "/".
std::string PrivateProgramFolder(const std::string& programFolder);

// The file fileName of a program in programFolder: beside the program when it is there, else
// in the private library folder; empty when neither holds it.
std::string FindProgramFile(const std::string& programFolder, const std::string& fileName);

// The stub program file fileName ("talvostub.exe", ...) of the running program that a
// self-uniting split copies in front of its first block; empty when it is nowhere to be found.
std::string FindStub(const std::string& fileName);
