#include "StubPlatform.h"

#include "ElfImage.h"
#include "StubCopy.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

int32_t StubImageSize(const std::string& imageFile)
{
    return ElfImageSize(imageFile);
}

TLaunchCopy StubWriteLaunchCopy(const std::string& imageFile, int64_t imageSize)
{
    const TStubCopy copy = WriteStubCopy(imageFile, imageSize);
    // The child inherits the descriptor of the checked copy and runs exactly that file.
    ::fcntl(copy.fd, F_SETFD, 0);
    return { copy.path, DescriptorProgram(copy.fd), copy.fd };
}

void StubReleaseLaunchCopy(TLaunchCopy& copy)
{
    if (copy.handle >= 0)
        ::close(int(copy.handle));
    copy.handle = -1;
}

namespace {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// XDG_DESKTOP_DIR of the user's user-dirs.dirs ("$HOME/..." or an absolute path), else
// ~/Desktop.
std::string desktopFolder(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string configHome = config && config[0] == '/' ? config : home + "/.config";
    std::ifstream dirs(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home + "/Desktop";
}

} // namespace

std::string StubBrowseStartFolder()
{
    const std::string home = homeFolder();
    const std::string desktop = desktopFolder(home);
    return isFolder(desktop) ? desktop : home;
}
