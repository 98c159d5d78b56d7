// What the stub needs of Windows beyond the engine's file layer.
#include "StubPlatform.h"

#include "FileLayer.h"
#include "PeImage.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::wstring modulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A buffer that is too small gets a cut-off name and a return value equal to its size, so
        // only a shorter length is complete; 260 characters grow to 520, and so on.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The headers of the running program as the loader mapped them at its base. The loader maps
// at least the first page, which holds them.
int32_t mappedImageSize()
{
    const auto* base = reinterpret_cast<const uint8_t*>(::GetModuleHandleW(nullptr));
    constexpr uint64_t kMapped = 4096;
    return PeImageSize([base](uint64_t offset, void* buffer, size_t count) {
        // The subtraction keeps the test free of overflow for huge counts: at offset 4000, 96
        // bytes pass and 97 are refused.
        if (!base || offset > kMapped || count > kMapped - offset)
            return false;
        std::memcpy(buffer, base + offset, count);
        return true;
    }, -1);
}

// Command-line quoting as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (wchar_t ch : argument) {
        // Backslashes are held back until the next character shows what they mean. Before a quote
        // they are doubled and one more is added: one backslash and a quote come out as three
        // backslashes and the quote. Before anything else they stay as they are.
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += ch;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// Upper and lower case count as equal, as is usual for Windows file names. Another spelling of the
// same file, such as a short name, counts as different, and StubImageSize then reads the file
// instead of the mapped headers.
bool samePath(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

void throwLast(EFileError::Kind kind, const std::string& path)
{
    wchar_t* buffer = nullptr;
    const DWORD error = ::GetLastError();
    // No arguments are passed for the inserts in system messages, so they must be ignored. The
    // call allocates the buffer, which LocalFree gives back.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string reason = length > 0 ? Utf8Text(std::wstring(buffer, length)) : "System error " + std::to_string(error) + ".";
    if (buffer)
        ::LocalFree(buffer);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    throw EFileError(kind, path, reason);
}

// Opens name in the temporary folder for a new copy, replacing an earlier one. A copy that
// still runs cannot be replaced; the next free name is taken then.
HANDLE createCopy(const std::wstring& folder, std::wstring& path)
{
    for (int attempt = 1; attempt <= 9; ++attempt) {
        path = folder + (attempt == 1 ? std::wstring(L"talvostub.exe")
                                      : L"talvostub-" + std::to_wstring(attempt) + L".exe");
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a sharing violation leads to the next name, talvostub-2.exe up to talvostub-9.exe;
        // any other failure goes back at once. path holds the last name tried, for the caller's
        // message.
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_SHARING_VIOLATION)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

int32_t StubImageSize(const std::string& imageFile)
{
    if (samePath(WideText(imageFile), modulePath()))
        return mappedImageSize();
    return PeImageSize(imageFile);
}

TLaunchCopy StubWriteLaunchCopy(const std::string& imageFile, int64_t imageSize)
{
    std::vector<char> image(size_t(std::max<int64_t>(imageSize, 0)));
    {
        TFile own = TFile::OpenRead(imageFile);
        if (own.read(image.data(), imageSize) != imageSize)
            throw EFileError(EFileError::Kind::Read, imageFile, "The file is shorter than its program image.");
    }

    wchar_t temp[MAX_PATH + 1] {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    // A result above MAX_PATH is the size that would have been needed, not a length written. The
    // folder comes with its final backslash, so createCopy appends the name directly.
    if (length == 0 || length > MAX_PATH)
        throwLast(EFileError::Kind::Create, "talvostub.exe");
    std::wstring path;
    const HANDLE out = createCopy(temp, path);
    const std::string copyPath = Utf8Text(path);
    if (out == INVALID_HANDLE_VALUE)
        throwLast(EFileError::Kind::Create, copyPath);
    DWORD written = 0;
    const bool ok = ::WriteFile(out, image.data(), DWORD(image.size()), &written, nullptr)
        && written == image.size() && ::FlushFileBuffers(out);
    // CloseHandle may replace the last error, so it is saved here and put back before throwLast
    // reads it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(out);
    if (!ok) {
        ::SetLastError(error);
        throwLast(EFileError::Kind::Write, copyPath);
    }

    // Reopened so that no one can write or delete it until the copy has been started, and
    // checked: what is started is exactly what was written.
    const HANDLE copy = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE)
        throwLast(EFileError::Kind::Open, copyPath);
    // One byte more than expected, so that a longer file shows up as a larger count.
    std::vector<char> back(image.size() + 1);
    DWORD got = 0;
    const bool read = ::ReadFile(copy, back.data(), DWORD(back.size()), &got, nullptr);
    if (!read || got != image.size() || !std::equal(image.begin(), image.end(), back.begin())) {
        ::CloseHandle(copy);
        throw EFileError(EFileError::Kind::Refused, copyPath, "The copy does not match the program it was made of.");
    }
    // path and program are the same here: the open handle shares reading only, which holds the
    // file in place until StubReleaseLaunchCopy.
    return { copyPath, copyPath, reinterpret_cast<intptr_t>(copy) };
}

void StubReleaseLaunchCopy(TLaunchCopy& copy)
{
    if (copy.handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(copy.handle));
    copy.handle = -1;
}

std::string StubHomeFolder()
{
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (length > 1) {
        std::wstring home(length, L'\0');
        home.resize(::GetEnvironmentVariableW(L"USERPROFILE", home.data(), length));
        if (!home.empty())
            return Utf8Text(home);
    }
    wchar_t folder[MAX_PATH] {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return Utf8Text(folder);
    return {};
}

std::string StubAbsolutePath(const std::string& path)
{
    const std::wstring wide = WideText(path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (path.empty() || length == 0)
        return path;
    std::wstring full(length, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return full.empty() ? path : Utf8Text(full);
}

// The Windows stub has no console: nothing sends it these signals.
void StubCatchStopSignals() {}
void StubArmStopSignals(bool) {}
int StubStopSignal() { return 0; }
int StubStopSignalDescriptor() { return -1; }
void StubEndBySignal(int) {}

std::string StubBrowseStartFolder()
{
    wchar_t folder[MAX_PATH] {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder))
        && FolderExists(Utf8Text(folder)))
        return Utf8Text(folder);
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return Utf8Text(folder);
    return {};
}

bool StubStartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::wstring application = WideText(program);
    // The program path is given twice: as the application, so that Windows need not split the line
    // at a space to find it, and as the first quoted argument, which the child reads as its own
    // name.
    std::wstring commandLine = quoted(application);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(WideText(argument));
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process {};
    // CreateProcessW may write into the command line, hence the mutable buffer. FALSE keeps the
    // launcher's handles out of the child, including the one on the checked copy.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

std::string StubProgramPath(const char*)
{
    return Utf8Text(modulePath());
}
