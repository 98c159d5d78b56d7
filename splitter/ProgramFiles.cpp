/*
 * Locates the running program through Linux's /proc and looks for stub files beside it.
 */
#include "ProgramFiles.h"

#include "FileLayer.h"

#include <climits>
#include <cstdlib>

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    if (!::realpath("/proc/self/exe", buffer))
        return "./";
    const std::string path(buffer);
    // Keeps the slash: "/opt/x/prog" gives "/opt/x/", ready for a name.
    return path.substr(0, path.rfind('/') + 1);
}

std::string FindStub(const std::string& fileName)
{
    const std::string beside = ProgramFolder() + fileName;
    if (FileExists(beside))
        return beside;
    return {};
}
