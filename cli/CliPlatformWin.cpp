// The command line's system calls on Windows: the console takes UTF-16 text, Ctrl+C and
// Ctrl+Break arrive through a console control handler, and the standard streams carry bytes.
#include "CliPlatform.h"
#include "FileLayer.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdarg>
#include <vector>

namespace {

constexpr int kCtrlC = 1;
constexpr int kCtrlBreak = 2;
constexpr int kConsoleClosed = 3;
// How a program Ctrl+C ended exits on Windows.
constexpr UINT kControlCExit = 0xC000013A;

std::atomic<int> g_stopRequest { 0 };
// Set once a stopped command has cleaned up: the system ends the process as soon as the handler
// of a closing console returns, so that handler waits for it.
HANDLE g_cleanedUp = nullptr;

HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

BOOL WINAPI onControl(DWORD type)
{
    int request = 0;
    switch (type) {
    case CTRL_C_EVENT: request = kCtrlC; break;
    case CTRL_BREAK_EVENT: request = kCtrlBreak; break;
    case CTRL_CLOSE_EVENT: case CTRL_LOGOFF_EVENT: case CTRL_SHUTDOWN_EVENT: request = kConsoleClosed; break;
    default: return FALSE;
    }
    int none = 0;
    // A second one is not waited for: the system's own handler ends the program at once.
    if (!g_stopRequest.compare_exchange_strong(none, request))
        return FALSE;
    if (request == kConsoleClosed && g_cleanedUp)
        ::WaitForSingleObject(g_cleanedUp, 4000);
    return TRUE;
}

} // namespace

int StandardInputDescriptor()
{
    ::_setmode(0, _O_BINARY);
    return 0;
}

int StandardOutputDescriptor()
{
    std::fflush(stdout);
    ::_setmode(1, _O_BINARY);
    return 1;
}

bool IsTerminal(std::FILE* stream)
{
    return consoleOf(stream) != nullptr;
}

void PutText(std::FILE* stream, const std::string& text)
{
    const HANDLE console = consoleOf(stream);
    if (!console) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = WideText(text);
    DWORD written = 0;
    if (!wide.empty())
        ::WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
}

void PrintText(std::FILE* stream, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::string text(size_t(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
        PutText(stream, text);
    }
    va_end(again);
}

void CatchStopRequests()
{
    if (!g_cleanedUp)
        g_cleanedUp = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

int StopRequest()
{
    return g_stopRequest.load();
}

const char* StopRequestName(int request)
{
    switch (request) {
    case kCtrlC: return "Ctrl+C";
    case kCtrlBreak: return "Ctrl+Break";
    case kConsoleClosed: return "the console closing";
    default: return "a stop request";
    }
}

int EndByStopRequest(int)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_cleanedUp)
        ::SetEvent(g_cleanedUp);
    ::ExitProcess(kControlCExit);
    return 1;
}

void IgnoreBrokenPipe()
{
    // Windows has no such signal: a write to a closed pipe fails with an error.
}
