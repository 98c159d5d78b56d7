#include "ProgramFiles.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    if (!::realpath("/proc/self/exe", buffer))
        return "./";
    const std::string path(buffer);
    return path.substr(0, path.rfind('/') + 1);
}

std::string PrivateProgramFolder(const std::string& programFolder)
{
    const std::filesystem::path folder = std::filesystem::path(withSlash(programFolder)) / TALVO_PRIVATE_FOLDER_FROM_PROGRAM;
    return withSlash(folder.lexically_normal().string());
}

std::string FindProgramFile(const std::string& programFolder, const std::string& fileName)
{
    for (const std::string& path : { withSlash(programFolder) + fileName, PrivateProgramFolder(programFolder) + fileName }) {
        if (isFile(path))
            return path;
    }
    return {};
}

std::string FindStub(const std::string& fileName)
{
    return FindProgramFile(ProgramFolder(), fileName);
}
