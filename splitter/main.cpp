#include "CommandLine.h"
#include "ProgramFiles.h"
#include "WindowEntry.h"

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

int runWindow(int argc, char* argv[])
{
    const std::string folder = ProgramFolder();
    const std::string module = FindProgramFile(folder, TALVO_WINDOW_MODULE);
    if (module.empty()) {
        std::fprintf(stderr, "talvosplit: the window module %s is neither in %s nor in %s.\n", TALVO_WINDOW_MODULE,
                     folder.c_str(), PrivateProgramFolder(folder).c_str());
        return 1;
    }
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "talvosplit: cannot load the window module: %s\n", ::dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<int (*)(int, char**)>(::dlsym(handle, TALVO_WINDOW_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "talvosplit: the window module %s is damaged.\n", module.c_str());
        return 1;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    // A write past the file-size limit must fail with an error the engine reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);

    // The command line runs before any GUI object exists. Qt's own options ("-style Fusion")
    // are the window's: they reach it whole, and a file beside them still opens the window.
    const std::vector<std::string> args = WithoutToolkitOptions({ argv + 1, argv + argc });
    if (IsCommandLine(args))
        return RunCommandLine(args);
    return runWindow(argc, argv);
}
