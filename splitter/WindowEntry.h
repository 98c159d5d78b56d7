// The window half of talvosplit lives in a module of its own that main() loads only when a
// window is wanted: the command line then never maps the GUI toolkit, which keeps its start
// quick and its memory small.
#pragma once

#define TALVO_WINDOW_MODULE "libtalvosplit-window.so"
#define TALVO_WINDOW_ENTRY "TalvoRunWindow"

extern "C" {
// Runs the window until it closes; returns the exit status.
int TalvoRunWindow(int argc, char* argv[]);
}
