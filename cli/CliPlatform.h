// What the command line asks of the system beyond files: the standard streams, whether one is a
// terminal, text written to them, and the stop requests of the user (signals on POSIX systems,
// Ctrl+C and Ctrl+Break on a Windows console). CliPlatformPosix.cpp and CliPlatformWin.cpp
// implement it; the engine's file layer does the rest.
#pragma once

#include <cstdio>
#include <string>

// The descriptors of standard input and output, as the engine's SourceDescriptor and
// TargetDescriptor take them; they carry bytes unchanged.
int StandardInputDescriptor();
int StandardOutputDescriptor();

// Whether stream is a terminal (on Windows, a console).
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to stream: as it is to a file or pipe, and as the console shows it when
// stream is one on Windows.
void PutText(std::FILE* stream, const std::string& text);
// The same, formatted as printf does.
#ifdef __MINGW32__
void PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
void PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

// Turns the requests to stop (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break and the
// console closing) into StopRequest(), for the running command to end itself cleanly. A
// request the caller ignores stays ignored; a second one ends the program at once.
void CatchStopRequests();
// The request that came, 0 while none did.
int StopRequest();
// How messages name a request.
const char* StopRequestName(int request);
// Ends the program as the request would have ended it; returns only where it cannot.
int EndByStopRequest(int request);

// A reader of standard output that goes away is a write error the command reports, not the
// end of the program.
void IgnoreBrokenPipe();
