/*
 * Measures the program image, copies and starts it, finds the user's folders and turns stop
 * signals into a flag, on a POSIX system with /proc. A launch goes from StubWriteLaunchCopy, whose
 * result owns an open descriptor, to StubStartDetached and then StubReleaseLaunchCopy, in that
 * order. The signal functions share two flags and one pipe with the handler: StubCatchStopSignals
 * comes first, StubArmStopSignals brackets the work, and StubEndBySignal ends the process once
 * cleanup is done.
 */
#include "StubPlatform.h"

#include "ElfImage.h"
#include "StubCopy.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // An empty HOME counts as unset; the password entry of the effective user is asked then, and
    // "/" is the last resort.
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
    FILE* dirs = std::fopen((configHome + "/user-dirs.dirs").c_str(), "re");
    std::string found;
    char buffer[4096];
    while (dirs && found.empty() && std::fgets(buffer, sizeof buffer, dirs)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With home /home/u, "$HOME/Desk" becomes /home/u/Desk; a value that is still not absolute
        // is passed over.
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            found = value;
    }
    if (dirs)
        std::fclose(dirs);
    if (!found.empty())
        return found;
    return home + "/Desktop";
}

} // namespace

std::string StubHomeFolder()
{
    return homeFolder();
}

std::string StubAbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    std::string folder(4096, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        // ERANGE means the buffer was too small and is doubled; any other failure gives the path
        // back as it came.
        if (errno != ERANGE)
            return path;
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    // The current folder has no linked folder in it, so a leading ".." is its parent.
    std::string rest = path;
    // Only leading parts are folded: in /a/b, "../c" cuts the folder to /a and gives /a/c. The
    // lower bound of 1 keeps the root's slash, so "../" at / stays at /. A ".." further in is left
    // alone, since the name before it may be a link.
    for (;;) {
        if (rest.compare(0, 2, "./") == 0) {
            rest.erase(0, 2);
        } else if (rest.compare(0, 3, "../") == 0) {
            rest.erase(0, 3);
            folder.erase(std::max<size_t>(folder.rfind('/'), 1));
        } else {
            break;
        }
    }
    return (folder == "/" ? folder : folder + "/") + rest;
}

std::string StubBrowseStartFolder()
{
    const std::string home = homeFolder();
    const std::string desktop = desktopFolder(home);
    return isFolder(desktop) ? desktop : home;
}

bool StubStartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The grandchild runs the program; the pipe closes on its exec and carries errno when the
    // exec failed. The child ends at once, so nobody waits for the program.
    int report[2];
    // Close-on-exec is what signals success: a working exec shuts the last write end, and the read
    // below gets 0 bytes instead of an errno.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(argv[0], argv.data());
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    // The stop-signal handlers are installed without SA_RESTART, so this wait and the read below
    // may return EINTR and are repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // The exit status covers a failed second fork, where the pipe would read empty too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

std::string StubProgramPath(const char* argv0)
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length > 0) {
        path.resize(size_t(length));
        return path;
    }
    // Without a slash argv0 was looked up in PATH, and resolving it against the current folder
    // could name another file.
    char* resolved = argv0 && std::strchr(argv0, '/') ? ::realpath(argv0, nullptr) : nullptr;
    path = resolved ? resolved : "";
    std::free(resolved);
    return path;
}

namespace {

constexpr int kStopSignals[] = { SIGINT, SIGTERM, SIGHUP };
volatile sig_atomic_t g_armed = 0;
volatile sig_atomic_t g_stopSignal = 0;
// Written by the handler, read by a prompt that waits: both ends never block.
int g_stopPipe[2] = { -1, -1 };

extern "C" void onStopSignal(int signal)
{
    // The signal is blocked while its handler runs, so the raised one stays pending and ends the
    // program by its default action on return.
    if (!g_armed) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    // The first signal is kept; later ones still write to the pipe.
    if (g_stopSignal == 0)
        g_stopSignal = signal;
    if (g_stopPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void StubCatchStopSignals()
{
    if (g_stopPipe[0] < 0 && ::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_stopPipe[0] = g_stopPipe[1] = -1;
    for (int signal : kStopSignals) {
        struct sigaction current {};
        // A signal ignored by whoever started the program (nohup, a background job) stays so.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kStopSignals)
            sigaddset(&action.sa_mask, other);
        // No SA_RESTART: a prompt's read comes back with EINTR.
        action.sa_flags = 0;
        ::sigaction(signal, &action, nullptr);
    }
}

void StubArmStopSignals(bool armed)
{
    // Disarming does not clear g_stopSignal, so the caller can still read it after the unite.
    g_armed = armed ? 1 : 0;
}

int StubStopSignal()
{
    return g_stopSignal;
}

int StubStopSignalDescriptor()
{
    return g_stopPipe[0];
}

void StubEndBySignal(int signal)
{
    // Death by a signal skips the usual flush at exit, so buffered output is written first.
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    sigset_t set;
    // A blocked signal would stay pending after raise, so it is unblocked. If the process still
    // lives after that, the exit code follows the shell's habit: 130 for SIGINT (2).
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}
