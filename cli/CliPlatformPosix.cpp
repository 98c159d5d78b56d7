/*
 * Implements the command line's streams, text output and stop signals with POSIX calls.
 * CatchStopRequests installs a handler that records the first signal's number, which StopRequest
 * then reports to the running command. After cleaning up, the command calls EndByStopRequest,
 * which raises that signal again under its default action.
 */
#include "CliPlatform.h"

#include <csignal>
#include <cstdarg>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stopRequest = 0;

extern "C" void onStopSignal(int signal)
{
    // A second one is not waited for: the program ends at once.
    if (g_stopRequest != 0) {
        // Without the default action back first, the raise would lead here again. The signal is
        // blocked inside its own handler, so it strikes on return.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_stopRequest = signal;
}

} // namespace

int StandardInputDescriptor()
{
    return STDIN_FILENO;
}

int StandardOutputDescriptor()
{
    return STDOUT_FILENO;
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void PutText(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintText(std::FILE* stream, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
}

void CatchStopRequests()
{
    // The zeroed flags leave out SA_RESTART, so a read waiting on a pipe fails with EINTR instead
    // of resuming.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction previous {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int StopRequest()
{
    return g_stopRequest;
}

const char* StopRequestName(int request)
{
    switch (request) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

int EndByStopRequest(int request)
{
    std::signal(request, SIG_DFL);
    std::raise(request);
    // Reached only if the signal did not end the process; SIGINT (2) gives 130, as shells report
    // it.
    return 128 + request;
}

void IgnoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}
