// The engine's file layer: every system call on files goes through here, so the rest of the
// engine speaks in paths, byte counts and exceptions of one type. FileLayer.cpp holds the
// POSIX implementation, FileLayerWin.cpp the Windows one (UTF-8 paths, the system's UTF-16
// calls at the boundary).
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Attribute bits as block headers store them.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;

// The one exception type of the engine. what() names the path and the system's reason.
class EFileError : public std::runtime_error {
public:
    enum class Kind { Open, Create, Read, Write, Delete, CreateFolder, SetInfo, Refused, Exists };

    EFileError(Kind kind, const std::string& path, int errorNumber);
    EFileError(Kind kind, const std::string& path, const std::string& reason);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    int errorNumber() const { return m_errno; }

private:
    Kind m_kind;
    std::string m_path;
    int m_errno = 0;
};

#ifdef _WIN32
// Paths take "\\" and "/" as separators, and ":" ends a drive.
constexpr char kPathDelimiter = '\\';
constexpr const char* kPathDelimiters = "\\/:";
using TFileHandle = void*;   // a HANDLE
#else
constexpr char kPathDelimiter = '/';
constexpr const char* kPathDelimiters = "/";
using TFileHandle = int;     // a descriptor
#endif

// Identity of a directory entry's file, to tell whether two paths name the same file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool valid = false;
    bool operator==(const FileIdentity& o) const
    {
        return valid && o.valid && device == o.device && inode == o.inode;
    }
};

// The three times of a file in UTC, as the file system keeps them.
struct FileTimesUtc {
    timespec created {};
    timespec accessed {};
    timespec modified {};
};

// An open file descriptor that closes itself. Reads and writes move whole counts or throw.
class TFile {
public:
    TFile() = default;
    ~TFile();
    TFile(TFile&& other) noexcept;
    TFile& operator=(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Opens a regular file for reading; a folder, FIFO, device or socket is refused at once
    // (the open never waits for a writer).
    static TFile OpenRead(const std::string& path);
    // Creates a new file; never follows or replaces an existing entry (callers erase first).
    static TFile CreateNew(const std::string& path, bool executable = false);
    // Creates a new, owner-only file in the folder of finalPath, to be put in place with
    // PutInPlace once it is complete. Where the file system allows, the file has no name until
    // then (unnamed(); path() is finalPath), so a process killed meanwhile leaves nothing;
    // elsewhere it has a hidden name of its own, which the caller removes if it gives up.
    // Never follows or replaces an entry.
    static TFile CreateTemporaryFor(const std::string& finalPath);
    // A descriptor the process already has (standard input or output, say), on a copy of its
    // own: closing it leaves fd open. name stands for the path in messages.
    static TFile Duplicate(int fd, const std::string& name);

    bool isOpen() const;
    const std::string& path() const { return m_path; }
    // A file of CreateTemporaryFor that has no name in its folder yet.
    bool unnamed() const { return m_unnamed; }
    int64_t size() const;
    FileIdentity identity() const;
    void seek(int64_t offset);
    int64_t position() const;

    // Reads up to count bytes, fewer only at the end of the file.
    int64_t read(void* buffer, int64_t count);
    // Writes every byte or throws: a short write (full disk, quota, size limit) is an error.
    void writeAll(const void* buffer, int64_t count);
    // The same at an offset, leaving the file position alone, so several threads may share
    // one open file.
    int64_t readAt(void* buffer, int64_t count, int64_t offset) const;
    void writeAllAt(const void* buffer, int64_t count, int64_t offset);
    // Forces written data to the disk.
    void flushData();
    // Starts writing count bytes from offset to the disk and returns without waiting, so that
    // the disk works while more is written and a later flushData finds little left to do.
    // Does nothing where the system has no such request; errors come with flushData.
    void startWriteBack(int64_t offset, int64_t count);
    // Closes and reports a failure of the close itself (late write errors on some file systems).
    void close();

    TFileHandle handle() const { return m_fd; }
#ifndef _WIN32
    int fd() const { return m_fd; }
#endif

private:
    TFile(TFileHandle fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    static TFileHandle noHandle();
    TFileHandle m_fd = noHandle();
    std::string m_path;
    bool m_unnamed = false;

    friend void PutInPlace(TFile& file, const std::string& to, bool replace);
};

// Copies up to count bytes from the current position of src to the end of dst, in the kernel
// where the file systems allow it; spare is a caller-owned buffer used otherwise. Returns the
// number of bytes copied, fewer than count only when src ends.
int64_t CopyBytes(TFile& src, TFile& dst, int64_t count, std::vector<char>& spare);
// The same through spare alone (read, then write), for where the system cannot copy by itself.
int64_t CopyThroughBuffer(TFile& src, TFile& dst, int64_t count, std::vector<char>& spare);

// Queries that never throw.
bool FileExists(const std::string& path);      // a file that can be read (not a folder)
bool EntryExists(const std::string& path);     // any directory entry, links not followed
FileIdentity IdentityOf(const std::string& path);      // links followed
FileIdentity EntryIdentityOf(const std::string& path); // links not followed
bool StatFileTimes(const std::string& path, FileTimesUtc& times, bool& isDirectory);
bool StatAttributes(const std::string& path, uint32_t& attributes);
bool FolderExists(const std::string& path);
bool StatSize(const std::string& path, int64_t& size);   // links followed
// The names in a folder ("" is the current one), without "." and ".."; empty when it cannot
// be listed.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// A read of a pipe that a signal interrupts is taken up again, unless check (when set) then
// says the program is to stop: the read then throws EFileError with EINTR, so a stop request
// ends a wait on a pipe that sends nothing.
void SetReadStopCheck(bool (*check)());
// The folder as the file system resolves it (links, "..", relative parts), with a delimiter
// at its end; empty when it cannot be resolved.
std::string ResolvedFolder(const std::string& folder);
// The local time of a moment; false when it has none.
bool LocalTimeOf(time_t utcSeconds, tm& local);
// The length of the ELF program image at the head of an open file, 0 when there is none or
// the platform runs no ELF programs. The file position may move.
int32_t ElfImageSizeOfOpenFile(const TFile& file);
// The same for a file held whole in memory.
int32_t ElfImageSizeOfBytes(std::string_view file);

// Working memory of hundreds of MiB, zeros: backed by large pages where the system gives them,
// so that filling it costs few page faults. Throws std::bad_alloc when there is none.
class TLargeBuffer {
public:
    explicit TLargeBuffer(size_t size);
    ~TLargeBuffer();
    TLargeBuffer(const TLargeBuffer&) = delete;
    TLargeBuffer& operator=(const TLargeBuffer&) = delete;
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Changes that throw EFileError.
void RemoveEntry(const std::string& path);
void MakeFolder(const std::string& path);
// A new, owner-only folder of a name no other has, inside folder; its path, with a delimiter
// at its end.
std::string MakeOwnFolder(const std::string& folder);
// Removes an empty folder.
void RemoveFolder(const std::string& path);
// Makes path a link to the file target (an absolute path).
void MakeLink(const std::string& target, const std::string& path);
#ifdef _WIN32
// UTF-8 and the system's UTF-16, both ways.
std::wstring WideText(const std::string& text);
std::string Utf8Text(const std::wstring& text);
#endif

// Where the platform can set the creation time, it takes created too.
void SetFileTimes(const TFile& file, const timespec& created, const timespec& accessed, const timespec& modified);
// Gives an open file the permissions a new file gets (the process's umask), without any write
// permission when attributes hold faReadOnly. On Windows the file takes the read-only,
// hidden, system and archive bits of attributes.
void SetNewFileMode(const TFile& file, uint32_t attributes);
// Renames a complete file onto its final name. With replace false it never replaces an entry
// that exists by then: that throws EFileError of kind Exists and leaves both files.
void PutInPlace(const std::string& from, const std::string& to, bool replace);
// Gives a complete file of CreateTemporaryFor its final name, as above, and closes it. A named
// file that cannot be put in place is left for the caller to remove; an unnamed one is gone
// once the TFile is.
void PutInPlace(TFile& file, const std::string& to, bool replace);

// The temporary files (CreateTemporaryFor) of one piece of work, each put in place through
// place(). When the holder goes, or at discard(), every one not put in place is closed and,
// where it has a name, removed: work that gives up, is stopped or fails leaves none of them
// behind, also where temporary files have names (Windows, FAT and other file systems).
class TTemporaryFiles {
public:
    TTemporaryFiles() = default;
    ~TTemporaryFiles() { discard(); }
    TTemporaryFiles(const TTemporaryFiles&) = delete;
    TTemporaryFiles& operator=(const TTemporaryFiles&) = delete;

    // A new temporary file for finalPath; the reference holds while the holder does.
    TFile& create(const std::string& finalPath);
    TFile& operator[](size_t index) { return m_files[index].file; }
    size_t size() const { return m_files.size(); }
    // PutInPlace of the file at index.
    void place(size_t index, const std::string& to, bool replace);
    void discard() noexcept;

private:
    struct TEntry {
        TFile file;
        std::string name; // empty for an unnamed file
        bool done = false;
    };
    std::deque<TEntry> m_files;
};

// For tests: temporary files get names of their own, as on a file system without unnamed files.
void NameTemporaryFilesForTesting(bool named);
