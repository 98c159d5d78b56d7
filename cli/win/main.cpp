// talvosplit.exe: the command line of talvosplit on Windows. The arguments arrive as UTF-16 and
// reach the command line as UTF-8, as every path in the engine is; there is no window.
#include "CliPlatform.h"
#include "CommandLine.h"
#include "FileLayer.h"

#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

int wmain(int argc, wchar_t* argv[])
{
    // Messages and listings go out as the same bytes as on Linux when redirected: no "\r" added.
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8Text(argv[i]));
    if (!IsCommandLine(args)) {
        PutText(stderr, "talvosplit: this program has no window; give it a command. See talvosplit --help.\n");
        return 2;
    }
    return RunCommandLine(args);
}
