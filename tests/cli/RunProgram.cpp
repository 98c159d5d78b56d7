/*
 * Starts programs as child processes for the tests and turns their end into a RunResult. The run
 * functions share one helper that forks, redirects the child's streams, executes the program and
 * waits. The signalling function has its own fork, because it must watch the child through /proc
 * while it works, stop it and signal it at a chosen moment. Standard error goes to stderr.txt in
 * the scratch folder and is read back after the child has ended, so each run overwrites the text
 * of the one before.
 */
#include "RunProgram.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

RunResult run(const std::vector<std::string>& argv, const TempDir& scratch, rlim_t fileSizeLimit,
              const std::string& outPath, bool noDisplay, const std::string& inPath = {})
{
    const std::string errPath = scratch / "stderr.txt";
    const pid_t pid = ::fork();
    // The child never returns from this block: it becomes the program or leaves through _exit with
    // 127, without running the test process's exit handlers.
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        if (!inPath.empty()) {
            const int in = ::open(inPath.c_str(), O_RDONLY);
            ::dup2(in, 0);
        }
        if (!outPath.empty()) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
        }
        if (noDisplay) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
        }
        // 0 sets no limit. Soft and hard limit are equal, so an unprivileged program cannot raise
        // its own again.
        if (fileSizeLimit) {
            const rlimit limit { fileSizeLimit, fileSizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // execvp finds the end of the arguments by this null.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    // The shell's convention: a child killed by signal 9 gives 137. A status of 127 can also mean
    // that the program could not be started.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = ReadFile(errPath);
    return result;
}

} // namespace

RunResult runTalvosplit(const std::vector<std::string>& args, const TempDir& scratch, rlim_t fileSizeLimit)
{
    std::vector<std::string> argv { TALVOSPLIT_PATH };
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, scratch, fileSizeLimit, {}, true);
}

RunResult runTalvosplit(const std::vector<std::string>& args, const TempDir& scratch, const RunIo& io)
{
    std::vector<std::string> argv { io.program.empty() ? std::string(TALVOSPLIT_PATH) : io.program };
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, scratch, 0, io.out, true, io.in);
}

RunResult runTool(const std::vector<std::string>& argv, const TempDir& scratch, const std::string& outPath)
{
    // The display variables stay as inherited here, unlike in the talvosplit runs.
    return run(argv, scratch, 0, outPath, false);
}

namespace {

// Whether the process has a file of folder open.
bool hasFileOpenIn(pid_t pid, const std::string& folder)
{
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range, and so false.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const auto target = std::filesystem::read_symlink(fd.path(), error).string();
        // The added slash keeps "/tmp/a" from matching "/tmp/ab/x". Searching back from position 0
        // tests the start of the path alone.
        if (!error && target.rfind(folder + "/", 0) == 0)
            return true;
    }
    return false;
}

} // namespace

RunResult runTalvosplitSignalledAtWork(const std::vector<std::string>& args, const TempDir& scratch,
                                       const std::string& folder, int signal, bool& caught)
{
    const std::string errPath = scratch / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // A test run in the background may have inherited these as ignored.
        for (int stop : { SIGINT, SIGTERM, SIGHUP })
            std::signal(stop, SIG_DFL);
        std::vector<char*> argv { const_cast<char*>(TALVOSPLIT_PATH) };
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    caught = false;
    bool reaped = false;
    while (!hasFileOpenIn(pid, folder)) {
        // Looks without waiting, so the loop also ends when the program finishes before it opens a
        // file there.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // The child is collected and its status is final; its pid must not be signalled or
            // waited for again.
            reaped = true;
            break;
        }
    }
    if (!reaped) {
        // Stopped, the program cannot close its file between the look and the signal. Whatever
        // the look finds, the program is continued: a stopped child is never waited for.
        ::kill(pid, SIGSTOP);
        // WUNTRACED makes the wait return for a stop as well. If the child ended instead, status
        // already holds its end and the block is skipped.
        if (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
            if (hasFileOpenIn(pid, folder)) {
                // A second look, as the file may have been closed before the stop took hold. A
                // signal sent now stays pending until SIGCONT, unless it is one that acts on a
                // stopped process.
                caught = true;
                ::kill(pid, signal);
            }
            ::kill(pid, SIGCONT);
            ::waitpid(pid, &status, 0);
        }
    }
    // A signal that came while the program was ending its last file finds the work done: the
    // program rightly ends as it would have, and the caller tries again.
    if (caught && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        caught = false;
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.err = ReadFile(errPath);
    return result;
}
