// The file layer on Windows: paths arrive as UTF-8 and go to the system's UTF-16 calls.
// Every handle is opened with full sharing, so a file another handle holds open can still be
// renamed or deleted (the unite's temporary file is put in place that way).
#include "FileLayer.h"
#include "ElfImage.h"
#include "ExtendedPath.h"

#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The fa bits have the same values as the system's FILE_ATTRIBUTE_ ones, so they pass both ways
// without translation. faDirectory is left out because it cannot be set on a file; StatAttributes
// adds it when it reads.
constexpr uint32_t kAttributeBits = faReadOnly | faHidden | faSysFile | faArchive;
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

std::wstring wide(const std::string& text)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures, the second fills. With the size given, no terminator is
    // counted in length. Flag 0 lets malformed UTF-8 through as replacement characters instead of
    // failing.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(std::max(length, 0)), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

// A path as the system's calls take it: paths that come out longer than a plain path may be, once
// made full, go in their extended form; shorter ones exactly as given.
std::wstring systemPath(const std::string& path)
{
    std::wstring given = wide(path);
    if (given.empty())
        return given;
    const DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    // With no buffer the call returns the size it needs including the terminator, hence the + 1. A
    // failure returns 0 and also ends here, so the caller's own system call gets the path as given
    // and reports what is wrong with it.
    if (length <= kLongestPlainWindowsPath + 1)
        return given;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    // On success the count leaves out the terminator and so is below length. A larger one means
    // the full path grew between the two calls, for instance because the current folder changed.
    if (written == 0 || written >= length)
        return given;
    full.resize(written);
    return ExtendedLengthPath(full);
}

// Takes a size rather than a terminated string, so it serves both std::wstring and the buffers the
// system fills. An unpaired surrogate comes out as a replacement character, so a file name holding
// one does not convert back to the same name.
std::string narrow(const wchar_t* text, size_t size)
{
    if (size == 0)
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(std::max(length, 0)), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, int(size), result.data(), length, nullptr, nullptr);
    return result;
}

// The system's text for an error code, as UTF-8 without the trailing line break.
std::string systemText(DWORD error)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, which is why a pointer to the pointer is cast. IGNORE_INSERTS keeps placeholders
    // such as %1 as text, since no arguments are passed for them.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? narrow(buffer, length) : "System error " + std::to_string(error) + ".";
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reads the thread's last error, so it has to be called straight after the call that failed;
// another system call in between may overwrite the code.
EFileError lastError(EFileError::Kind kind, const std::string& path)
{
    return EFileError(kind, path, systemText(::GetLastError()));
}

HANDLE openPath(const std::string& path, DWORD access, DWORD flags)
{
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(systemPath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

FileIdentity identityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info))
        return {};
    // A file is told apart by its volume's serial number and the 64-bit index it has there. The
    // failure return above leaves valid false, and such an identity equals nothing, not even
    // another failed one.
    return { info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true };
}

FileIdentity identityOfPath(const std::string& path, DWORD extraFlags)
{
    // Access 0 asks for metadata only, so the contents need not be readable. BACKUP_SEMANTICS is
    // what lets CreateFileW open a folder.
    const HANDLE handle = openPath(path, 0, FILE_FLAG_BACKUP_SEMANTICS | extraFlags);
    const FileIdentity identity = identityOfHandle(handle);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    return identity;
}

timespec toTimespec(const FILETIME& time)
{
    const int64_t ticks = int64_t((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) - kEpochDifference;
    int64_t seconds = ticks / 10000000;
    int64_t rest = ticks % 10000000;
    // Division rounds towards zero, but the nanoseconds of a timespec may not be negative. One
    // tick before 1970 gives seconds 0 and rest -1, which becomes seconds -1 and rest 9999999,
    // that is 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    return { time_t(seconds), long(rest * 100) };
}

FILETIME toFiletime(const timespec& time)
{
    // The reverse of toTimespec; what lies below 100 ns is cut off. One second and 250 ns after
    // 1970 gives 10000000 + 2 + kEpochDifference ticks. Seconds of -1 with 999999900 ns give -1
    // tick before the epoch is added, the value toTimespec started from.
    const uint64_t ticks = uint64_t(int64_t(time.tv_sec) * 10000000 + time.tv_nsec / 100 + kEpochDifference);
    return { DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32) };
}

} // namespace

std::wstring WideText(const std::string& text)
{
    return wide(text);
}

std::string Utf8Text(const std::wstring& text)
{
    return narrow(text.data(), text.size());
}

TFileHandle TFile::noHandle()
{
    return INVALID_HANDLE_VALUE;
}

bool TFile::isOpen() const
{
    return m_fd != INVALID_HANDLE_VALUE;
}

// A failure to close goes unreported here, as a destructor must not throw; call close() where late
// write errors matter.
TFile::~TFile()
{
    if (isOpen())
        ::CloseHandle(m_fd);
}

// The source is left without a handle, so only one object closes it. m_unnamed needs no transfer,
// since nothing on Windows sets it.
TFile::TFile(TFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, INVALID_HANDLE_VALUE))
    , m_path(std::move(other.m_path))
{
}

TFile& TFile::operator=(TFile&& other) noexcept
{
    // Without this test a self-assignment would close the handle and then keep its stale value.
    if (this != &other) {
        if (isOpen())
            ::CloseHandle(m_fd);
        m_fd = std::exchange(other.m_fd, INVALID_HANDLE_VALUE);
        m_path = std::move(other.m_path);
    }
    return *this;
}

TFile TFile::OpenRead(const std::string& path)
{
    // Without BACKUP_SEMANTICS the system refuses to open a folder, so folders already fail at
    // this call.
    const HANDLE handle = openPath(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        throw lastError(EFileError::Kind::Open, path);
    // Pipes and consoles can be opened by name as well; only disk files pass. No TFile owns the
    // handle yet, so it is closed by hand before the throw.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw EFileError(EFileError::Kind::Open, path, "It is not a regular file.");
    }
    return TFile(handle, path);
}

// The executable flag is ignored, as Windows has no such permission bit to set here. CREATE_NEW
// makes the check for an existing entry and the creation one step, so no other process can slip a
// file in between.
TFile TFile::CreateNew(const std::string& path, bool)
{
    const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw lastError(EFileError::Kind::Create, path);
    return TFile(handle, path);
}

// Windows files always have a name.
void NameTemporaryFilesForTesting(bool) {}

TFile TFile::CreateTemporaryFor(const std::string& finalPath)
{
    // The folder part keeps its delimiter, so the temporary file lands beside the final one and
    // can be renamed without changing volume. "out\a.txt" gives "out\.a.txt.1234abcd.part" for a
    // seed of 1234abcd; "C:a.txt" splits after the colon and stays relative to that drive's
    // current folder.
    const auto at = finalPath.find_last_of(kPathDelimiters);
    const std::string folder = at == std::string::npos ? std::string() : finalPath.substr(0, at + 1);
    std::string base = at == std::string::npos ? finalPath : finalPath.substr(at + 1);
    // The parts added below take 15 characters, so the name has at most 215 and stays under the
    // usual limit of 255. A cut inside a multi-byte character is harmless: wide() turns the broken
    // piece into the same replacement characters at each use of the path.
    if (base.size() > 200)
        base.resize(200);
    LARGE_INTEGER counter {};
    ::QueryPerformanceCounter(&counter);
    // The counter and the process number together make it unlikely that two processes working in
    // one folder start from the same seed.
    uint32_t seed = uint32_t(counter.QuadPart) ^ (::GetCurrentProcessId() * 2654435761u);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The multiplier is 1 modulo 4 and the increment is odd, so the sequence runs through all
        // 32-bit values before it repeats: no two of the 100 attempts try the same name.
        seed = seed * 1664525u + 1013904223u;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", seed);
        const std::string path = folder + "." + base + suffix + ".part";
        // The hidden attribute belongs to the file and survives a rename. SetNewFileMode replaces
        // it, so that call is what makes the finished file visible.
        const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return TFile(handle, path);
        const DWORD error = ::GetLastError();
        // Only a name already taken is worth another attempt; other errors would come back each
        // time. The message names finalPath, which the user knows, not the temporary name.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw EFileError(EFileError::Kind::Create, finalPath, systemText(error));
    }
    throw EFileError(EFileError::Kind::Create, finalPath, systemText(ERROR_FILE_EXISTS));
}

TFile TFile::Duplicate(int fd, const std::string& name)
{
    const auto original = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // The copy refers to the same open file as fd, so both share one file position: reading
    // through one moves the other. FALSE keeps the copy from being inherited by child processes.
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (original == INVALID_HANDLE_VALUE
        || !::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS))
        throw lastError(EFileError::Kind::Open, name);
    return TFile(copy, name);
}

int64_t TFile::size() const
{
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(m_fd, &size))
        throw lastError(EFileError::Kind::Read, m_path);
    return size.QuadPart;
}

FileIdentity TFile::identity() const
{
    return identityOfHandle(m_fd);
}

void TFile::seek(int64_t offset)
{
    LARGE_INTEGER to {};
    to.QuadPart = offset;
    if (offset < 0 || !::SetFilePointerEx(m_fd, to, nullptr, FILE_BEGIN))
        throw lastError(EFileError::Kind::Read, m_path);
}

int64_t TFile::position() const
{
    LARGE_INTEGER none {};
    LARGE_INTEGER at {};
    // A move by zero bytes from the current place changes nothing and returns the position.
    if (!::SetFilePointerEx(m_fd, none, &at, FILE_CURRENT))
        throw lastError(EFileError::Kind::Read, m_path);
    return at.QuadPart;
}

int64_t TFile::read(void* buffer, int64_t count)
{
    auto* at = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // ReadFile counts in 32 bits, so larger requests go in pieces of at most 1 GiB; 2.5 GiB
        // takes at least three calls.
        const DWORD want = DWORD(std::min<int64_t>(count - done, 1 << 30));
        DWORD got = 0;
        if (!::ReadFile(m_fd, at + done, want, &got, nullptr))
            throw lastError(EFileError::Kind::Read, m_path);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t TFile::readAt(void* buffer, int64_t count, int64_t offset) const
{
    auto* at = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const DWORD want = DWORD(std::min<int64_t>(count - done, 1 << 30));
        // The offset travels with the request, split into two 32-bit halves: 5 GiB, or
        // 0x140000000, becomes Offset 0x40000000 and OffsetHigh 1.
        OVERLAPPED where {};
        where.Offset = DWORD(uint64_t(offset + done));
        where.OffsetHigh = DWORD(uint64_t(offset + done) >> 32);
        DWORD got = 0;
        if (!::ReadFile(m_fd, at + done, want, &got, &where)) {
            // A read with an explicit offset at or past the end fails with this error, where a
            // plain read succeeds with zero bytes. Both mean the end, so the bytes gathered so far
            // are returned.
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            throw lastError(EFileError::Kind::Read, m_path);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void TFile::writeAllAt(const void* buffer, int64_t count, int64_t offset)
{
    const auto* at = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const DWORD want = DWORD(std::min<int64_t>(count - done, 1 << 30));
        OVERLAPPED where {};
        where.Offset = DWORD(uint64_t(offset + done));
        where.OffsetHigh = DWORD(uint64_t(offset + done) >> 32);
        DWORD put = 0;
        if (!::WriteFile(m_fd, at + done, want, &put, &where))
            throw lastError(EFileError::Kind::Write, m_path);
        // Success with nothing written would keep the loop going forever, so it is reported as a
        // full disk.
        if (put == 0)
            throw EFileError(EFileError::Kind::Write, m_path, systemText(ERROR_DISK_FULL));
        done += put;
    }
}

void TFile::writeAll(const void* buffer, int64_t count)
{
    const auto* at = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const DWORD want = DWORD(std::min<int64_t>(count - done, 1 << 30));
        DWORD put = 0;
        if (!::WriteFile(m_fd, at + done, want, &put, nullptr))
            throw lastError(EFileError::Kind::Write, m_path);
        if (put == 0)
            throw EFileError(EFileError::Kind::Write, m_path, systemText(ERROR_DISK_FULL));
        done += put;
    }
}

void TFile::flushData()
{
    if (::FlushFileBuffers(m_fd))
        return;
    // Windows flushes only through a handle that may write; a file opened to read (to flush
    // what another handle wrote) is flushed through a writing handle of its own.
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED)
        throw EFileError(EFileError::Kind::Write, m_path, systemText(error));
    // The file is reopened from its handle, not its path, so this reaches the same file even if it
    // has been renamed since.
    const HANDLE writer = ::ReOpenFile(m_fd, GENERIC_WRITE, kShareAll, 0);
    // The first error is reported, as it says why the flush itself was refused.
    if (writer == INVALID_HANDLE_VALUE)
        throw EFileError(EFileError::Kind::Write, m_path, systemText(error));
    const bool flushed = ::FlushFileBuffers(writer);
    // Taken before CloseHandle, which may overwrite the last error.
    const DWORD flushError = ::GetLastError();
    ::CloseHandle(writer);
    if (!flushed)
        throw EFileError(EFileError::Kind::Write, m_path, systemText(flushError));
}

void TFile::startWriteBack(int64_t, int64_t)
{
    // Windows writes back by itself; FlushFileBuffers in flushData waits for the rest.
}

void TFile::close()
{
    if (!isOpen())
        return;
    // The member is emptied before the close, so a throw here does not lead the destructor to
    // close the same handle again, and a second close() does nothing. m_path stays for messages
    // and for PutInPlace.
    const HANDLE handle = std::exchange(m_fd, INVALID_HANDLE_VALUE);
    if (!::CloseHandle(handle))
        throw lastError(EFileError::Kind::Write, m_path);
}

int64_t CopyBytes(TFile& src, TFile& dst, int64_t count, std::vector<char>& spare)
{
    return CopyThroughBuffer(src, dst, count, spare);
}

bool FileExists(const std::string& path)
{
    const DWORD attributes
        = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EntryExists(const std::string& path)
{
    // The attributes are those of the link itself, so a link whose target is gone still counts as
    // an entry.
    return !path.empty() && ::GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileIdentity IdentityOf(const std::string& path)
{
    return identityOfPath(path, 0);
}

FileIdentity EntryIdentityOf(const std::string& path)
{
    // OPEN_REPARSE_POINT opens a link itself instead of what it points to.
    return identityOfPath(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

bool StatFileTimes(const std::string& path, FileTimesUtc& times, bool& isDirectory)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    // On failure times and isDirectory keep what the caller had in them.
    if (path.empty() || !::GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    times.created = toTimespec(data.ftCreationTime);
    times.accessed = toTimespec(data.ftLastAccessTime);
    times.modified = toTimespec(data.ftLastWriteTime);
    return true;
}

bool StatAttributes(const std::string& path, uint32_t& attributes)
{
    const DWORD bits = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(systemPath(path).c_str());
    if (bits == INVALID_FILE_ATTRIBUTES)
        return false;
    // Bits the engine does not know are dropped: an archived, compressed file with 0x820 yields
    // 0x20.
    attributes = bits & (kAttributeBits | faDirectory);
    return true;
}

bool FolderExists(const std::string& path)
{
    const DWORD attributes
        = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StatSize(const std::string& path, int64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (path.empty() || !::GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4 GiB.
    size = int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return true;
}

std::vector<std::string> FolderEntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::string pattern = folder;
    // "src" becomes "src\*", while "" stays empty and gives "*", the current folder. "C:" already
    // ends in a delimiter and lists that drive's current folder, not its root.
    if (!pattern.empty() && !std::strchr(kPathDelimiters, pattern.back()))
        pattern += kPathDelimiter;
    WIN32_FIND_DATAW entry {};
    const HANDLE find = ::FindFirstFileW(systemPath(pattern + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already delivered the first entry, so it is handled before the next is
    // asked for.
    do {
        const std::string name = narrow(entry.cFileName, std::wcslen(entry.cFileName));
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

std::string ResolvedFolder(const std::string& folder)
{
    const std::wstring path = wide(folder.empty() ? std::string(".") : folder);
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    // GetFullPathNameW works on the text of the path and also succeeds for a folder that does not
    // exist, so that is checked separately.
    if (!FolderExists(narrow(full.data(), full.size())))
        return {};
    std::string result = narrow(full.data(), full.size());
    // The root of a drive, "C:\", already ends in the delimiter.
    if (result.back() != '\\')
        result += '\\';
    return result;
}

bool LocalTimeOf(time_t utcSeconds, tm& local)
{
    // Microsoft's localtime_s takes the result first and returns an error number, for instance for
    // moments before 1970.
    return ::localtime_s(&local, &utcSeconds) == 0;
}

// Windows runs no ELF programs, but a self-uniting set for Linux made there, or brought there,
// is read and united like any other.
int32_t ElfImageSizeOfOpenFile(const TFile& file)
{
    // The reader callback counts a short read as a failure, so a header cut off by the end of the
    // file is never taken as whole. A read error means "no image" to the caller, not an exception.
    try {
        return ElfImageSizeOfReader(file.size(), [&file](uint64_t offset, void* bytes, size_t count) {
            return file.readAt(bytes, int64_t(count), int64_t(offset)) == int64_t(count);
        });
    } catch (const EFileError&) {
        return 0;
    }
}

int32_t ElfImageSizeOfBytes(std::string_view file)
{
    return ElfImageSizeOfMemory(file);
}

void RemoveEntry(const std::string& path)
{
    // DeleteFileW does not remove folders, which need RemoveFolder, and it refuses read-only
    // files.
    if (!::DeleteFileW(systemPath(path).c_str()))
        throw lastError(EFileError::Kind::Delete, path);
}

std::string MakeOwnFolder(const std::string& folder)
{
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '\\' && base.back() != '/')
        base += '\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Milliseconds since the system started, modulo a million, then the process number and the
        // attempt: ".talvosplit-456789-4321-0". A name already taken leads to the next attempt
        // number; other errors end the search at once.
        const std::string path = base + ".talvosplit-" + std::to_string(::GetTickCount64() % 1000000) + "-"
            + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(attempt);
        if (::CreateDirectoryW(systemPath(path).c_str(), nullptr))
            return path + "\\";
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            throw EFileError(EFileError::Kind::CreateFolder, path, systemText(::GetLastError()));
    }
    throw EFileError(EFileError::Kind::CreateFolder, base, systemText(ERROR_ALREADY_EXISTS));
}

void RemoveFolder(const std::string& path)
{
    // The system refuses a folder that still has entries, so contents must be removed first.
    if (!::RemoveDirectoryW(systemPath(path).c_str()))
        throw EFileError(EFileError::Kind::Delete, path, systemText(::GetLastError()));
}

// Windows lets few users make symbolic links: a hard link stands in, else a link is refused.
void MakeLink(const std::string& target, const std::string& path)
{
    // The system takes the new name first and the existing file second, the reverse of this
    // function's order. A hard link needs both on one volume and cannot point to a folder; those
    // cases throw.
    if (!::CreateHardLinkW(systemPath(path).c_str(), systemPath(target).c_str(), nullptr))
        throw EFileError(EFileError::Kind::Create, path, systemText(::GetLastError()));
}

void MakeFolder(const std::string& path)
{
    if (::CreateDirectoryW(systemPath(path).c_str(), nullptr))
        return;
    const DWORD error = ::GetLastError();
    // A folder that is already there counts as success, also when another process made it just
    // now; a file of that name does not. Missing parent folders are not created, so callers go
    // from the outermost inwards.
    if (error == ERROR_ALREADY_EXISTS && FolderExists(path))
        return;
    throw EFileError(EFileError::Kind::CreateFolder, path, systemText(error));
}

void SetFileTimes(const TFile& file, const timespec& created, const timespec& accessed, const timespec& modified)
{
    const FILETIME creation = toFiletime(created);
    const FILETIME access = toFiletime(accessed);
    const FILETIME write = toFiletime(modified);
    // Seconds of -1 in created mean that the creation time is not known; the null pointer then
    // leaves it as it is. The handle must have been opened for writing, as by CreateNew or
    // CreateTemporaryFor.
    if (!::SetFileTime(file.handle(), created.tv_sec != -1 ? &creation : nullptr, &access, &write))
        throw lastError(EFileError::Kind::SetInfo, file.path());
}

void SetNewFileMode(const TFile& file, uint32_t attributes)
{
    FILE_BASIC_INFO info {};
    // Zero attributes would mean "leave unchanged", so NORMAL is set to clear the hidden bit of a
    // temporary file. The times left at zero in info are likewise unchanged, so times set earlier
    // survive this call.
    info.FileAttributes = (attributes & kAttributeBits) != 0 ? (attributes & kAttributeBits) : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(file.handle(), FileBasicInfo, &info, sizeof info))
        throw lastError(EFileError::Kind::SetInfo, file.path());
}

void PutInPlace(TFile& file, const std::string& to, bool replace)
{
    // Windows files always have a name: the temporary one is closed, then renamed.
    const std::string from = file.path();
    // A late write error surfaces here, before the file gets its final name; the temporary file
    // then stays under its own name for the caller to remove.
    file.close();
    PutInPlace(from, to, replace);
}

void PutInPlace(const std::string& from, const std::string& to, bool replace)
{
    // WRITE_THROUGH returns only once the move has reached the disk. Copying is not allowed by
    // these flags, so a move to another volume fails rather than leaving a half-written file under
    // the final name.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), flags))
        return;
    const DWORD error = ::GetLastError();
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        throw EFileError(EFileError::Kind::Exists, to, "Another file of that name appeared meanwhile.");
    throw EFileError(EFileError::Kind::Create, to, systemText(error));
}

TLargeBuffer::TLargeBuffer(size_t size) : m_size(size)
{
    // An empty buffer is valid: data() is null and the destructor has nothing to release.
    if (size == 0)
        return;
    // Large pages need a privilege a user rarely has: committed pages, which start as zeros.
    void* data = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!data)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(data);
}

TLargeBuffer::~TLargeBuffer()
{
    // MEM_RELEASE frees the whole reservation and requires a size of 0 with the address
    // VirtualAlloc returned.
    if (m_data)
        ::VirtualFree(m_data, 0, MEM_RELEASE);
}

// ReadFile is not interrupted by a console's Ctrl+C: nothing to check.
void SetReadStopCheck(bool (*)())
{
}
