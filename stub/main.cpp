// talvostub: without a parameter, the launcher at the head of a self-uniting first block;
// with the path of a first block, the window that unites the set. With no display, or with
// --text, both run in the terminal.
#include "SplitHlp.h"
#include "StubPlatform.h"
#include "StubTerminal.h"
#include "StubWindow.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

int main(int argc, char* argv[])
{
    TStubProgram program;
    bool text = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text") == 0)
            text = true;
        else
            program.Params.push_back(argv[i]);
    }
    // The program reads its own file through /proc; a system without /proc gets the path it
    // was started by.
    program.FileName = StubProgramPath(argv[0]);
    if (::access(program.ImageFile.c_str(), R_OK) != 0 && !program.FileName.empty())
        program.ImageFile = program.FileName;
    // The plain stub file, started by itself, carries no set: end before anything else.
    const int32_t image = StubImageSize(program.ImageFile);
    if (program.Params.empty() && image > 0 && FileSizeOf(program.ImageFile) <= image)
        return 0;

    // Ctrl-C, SIGTERM or SIGHUP during a unite ends it as Abort does, then ends the program.
    StubCatchStopSignals();
    std::setlocale(LC_ALL, "");
    program.ThousandsSeparator = LocaleChar(TLocaleItem::ThousandSeparator, ",");
    std::setlocale(LC_NUMERIC, "C");

    // A Wayland session without XWayland has no display for these windows: the terminal
    // takes over there too.
    if (!text && (named("DISPLAY") || named("WAYLAND_DISPLAY")) && OpenWindowDisplay()) {
        TWindowUi ui;
        TStubCore core(program, ui);
        if (core.isLauncher()) {
            core.runLauncher();
            return 0;
        }
        core.readSet();
        TMainFormTalvoUnite window(core, ui);
        const int status = window.run();
        if (const int signal = StubStopSignal())
            StubEndBySignal(signal);
        return status;
    }

    if (!::isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "talvostub: no display and no terminal: start it on a desktop or in a terminal.\n");
        return 2;
    }
    TTerminalUi ui(stdin, stdout, stderr);
    const int status = RunTerminal(program, ui);
    if (const int signal = StubStopSignal())
        StubEndBySignal(signal);
    return status;
}
