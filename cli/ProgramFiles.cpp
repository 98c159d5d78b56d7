/*
 * Works out where the running program lies and looks for a companion file first beside it, then in
 * a private library folder. Folders pass between the functions ending in a separator, so a file
 * name can simply be appended. FindStub starts from ProgramFolder and leaves the search to
 * FindProgramFile, which gives the first path that isFile accepts.
 */
#include "ProgramFiles.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#ifdef _WIN32
#include "FileLayer.h"
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

std::string withSlash(std::string folder)
{
#ifdef _WIN32
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '\\';
#else
    if (folder.empty() || folder.back() != '/')
        folder += '/';
#endif
    return folder;
}

bool isFile(const std::string& path)
{
#ifdef _WIN32
    return FileExists(path);
#else
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

} // namespace

std::string ProgramFolder()
{
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return ".\\";
        // A path that was cut short returns the full buffer size, so only a smaller length proves
        // that all of it arrived; otherwise the buffer doubles and the call is repeated.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::string path = Utf8Text(buffer);
    return path.substr(0, path.find_last_of("\\/") + 1);
#else
    char buffer[PATH_MAX];
    // Resolving the link means a program started through a symbolic link gets the folder of the
    // real file.
    if (!::realpath("/proc/self/exe", buffer))
        return "./";
    const std::string path(buffer);
    return path.substr(0, path.rfind('/') + 1);
#endif
}

std::string PrivateProgramFolder(const std::string& programFolder)
{
    // The joined path is tidied as text alone, so the folder need not exist.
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
