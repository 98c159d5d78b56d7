#include "CommandLine.h"
#include "WindowEntry.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// The folder of the running program, with its "/".
std::string programFolder()
{
    char buffer[PATH_MAX];
    if (!::realpath("/proc/self/exe", buffer))
        return "./";
    std::string path(buffer);
    return path.substr(0, path.rfind('/') + 1);
}

int runWindow(int argc, char* argv[])
{
    const std::string module = programFolder() + TALVO_WINDOW_MODULE;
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

    // Two or more arguments: the command line, before any GUI object exists.
    if (argc >= 3)
        return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return runWindow(argc, argv);
}
