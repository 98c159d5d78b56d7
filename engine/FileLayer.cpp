/*
 * Does the file work on Linux through system calls: opening, reading, writing, copying, and asking
 * about or changing folder entries. TFile owns one descriptor; failures to open, read or write are
 * thrown as EFileError, while the yes-or-no queries on paths answer false. To build a file unseen,
 * a caller takes one from CreateTemporaryFor, writes it, sets its mode and times while it is still
 * open, and ends with PutInPlace, which gives it the final name and closes it. The test switch and
 * the read stop check are plain globals without a lock, so set them before other threads use
 * files.
 */
#include "FileLayer.h"

#include "ElfImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <utility>

namespace {


} // namespace

TFileHandle TFile::noHandle()
{
    return -1;
}

// Descriptor 0 is a valid one, so only negative numbers count as closed.
bool TFile::isOpen() const
{
    return m_fd >= 0;
}

// A destructor cannot report a failed close, so a writer that must know of one calls close()
// first.
TFile::~TFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so only one of the two objects closes the descriptor. Closed twice,
// the number might by then belong to a file another thread has opened.
TFile::TFile(TFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_unnamed(std::exchange(other.m_unnamed, false))
{
}

TFile& TFile::operator=(TFile&& other) noexcept
{
    // Without this test, assigning a file to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_unnamed = std::exchange(other.m_unnamed, false);
    }
    return *this;
}

TFile TFile::OpenRead(const std::string& path)
{
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The flag is taken off again once the file is known to be
    // regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw EFileError(EFileError::Kind::Open, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw EFileError(EFileError::Kind::Open, path, error);
    }
    // The type comes from the open descriptor, not the path, so it describes the very file that
    // will be read.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            throw EFileError(EFileError::Kind::Open, path, EISDIR);
        throw EFileError(EFileError::Kind::Open, path, "It is not a regular file.");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return TFile(fd, path);
}

// O_EXCL makes this fail if the name exists at all, even as a dangling link. The umask still takes
// its bits from 0777 or 0666, and the file is open for writing only.
TFile TFile::CreateNew(const std::string& path, bool executable)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          executable ? 0777 : 0666);
    if (fd < 0)
        throw EFileError(EFileError::Kind::Create, path, errno);
    return TFile(fd, path);
}

namespace {

// The path through which an unnamed file's descriptor can be linked into a folder.
std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A hidden name for a file that becomes finalPath: in its folder, named after it (cut so the
// name stays within NAME_MAX), with a random part that attempt varies.
std::string temporaryName(const std::string& finalPath, int attempt)
{
    const auto slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    // In bytes: a dot, 200 of the name, 9 of suffix and 5 of ".part" make 215, under the limit of
    // 255.
    if (base.size() > 200)
        base.resize(200);
    uint32_t random = 0;
    // If the system gives no random bytes, the process id sets processes apart and attempt gives
    // each retry another name.
    if (::getrandom(&random, sizeof random, 0) != sizeof random)
        random = static_cast<uint32_t>(::getpid()) * 2654435761u + static_cast<uint32_t>(attempt);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", random);
    // For /a/b.txt and the random value 0x1f this gives /a/.b.txt.0000001f.part.
    return folder + "." + base + suffix + ".part";
}

bool g_nameTemporaryFiles = false;

} // namespace

void NameTemporaryFilesForTesting(bool named)
{
    g_nameTemporaryFiles = named;
}

// The file is made in the folder of finalPath because links and renames cannot cross file systems.
// It has mode 0600 until SetNewFileMode widens it. An unnamed file carries finalPath as its path,
// a named one its temporary path, which PutInPlace later renames from.
TFile TFile::CreateTemporaryFor(const std::string& finalPath)
{
    const auto slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    // Unnamed where the file system has O_TMPFILE and /proc can link the descriptor later;
    // a file system that refuses (EOPNOTSUPP, EISDIR on old kernels, ...) gets a named file.
    int unnamed = -1;
    // When the switch skips the open below, the errno tests further down must not see a value left
    // by some earlier call.
    errno = EOPNOTSUPP;
    if (!g_nameTemporaryFiles)
        unnamed = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        // Without a usable /proc the file could never be given a name, so it is dropped and a
        // named one is made instead.
        if (::access(descriptorPath(unnamed).c_str(), F_OK) == 0) {
            TFile file(unnamed, finalPath);
            file.m_unnamed = true;
            return file;
        }
        ::close(unnamed);
    } else if (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT || errno == ENOENT) {
        // A named file in the same folder would meet these errors too, so they are reported at
        // once; other errors lead on to the loop.
        throw EFileError(EFileError::Kind::Create, finalPath, errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = temporaryName(finalPath, attempt);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return TFile(fd, path);
        // Only a name already taken is worth another try.
        if (errno != EEXIST)
            throw EFileError(EFileError::Kind::Create, finalPath, errno);
    }
    throw EFileError(EFileError::Kind::Create, finalPath, EEXIST);
}

// The caller keeps fd and must still close it. Both descriptors share one file position, so
// reading through one moves the other.
TFile TFile::Duplicate(int fd, const std::string& name)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw EFileError(EFileError::Kind::Open, name, errno);
    return TFile(copy, name);
}

int64_t TFile::size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw EFileError(EFileError::Kind::Read, m_path, errno);
    return st.st_size;
}

// Inode numbers are unique only within a device, so both are kept. A failure gives a default
// FileIdentity and no exception.
FileIdentity TFile::identity() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return {};
    return { static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true };
}

void TFile::seek(int64_t offset)
{
    if (::lseek(m_fd, offset, SEEK_SET) < 0)
        throw EFileError(EFileError::Kind::Read, m_path, errno);
}

int64_t TFile::position() const
{
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        throw EFileError(EFileError::Kind::Read, m_path, errno);
    return at;
}

namespace {

// Asked only when a signal interrupts a read: true ends the read with an EINTR error, false or no
// function at all tries again.
bool (*g_readStopCheck)() = nullptr;

// Reads count bytes at offset, or where the file stands when offset is negative: fewer only at
// the file's end.
int64_t readFully(int fd, const std::string& path, void* buffer, int64_t count, int64_t offset)
{
    auto* at = static_cast<char*>(buffer);
    int64_t done = 0;
    // One call may return less than asked before the end of the file, so only 0 counts as the end.
    // Asked for 100 bytes, it may get 60 and then 40.
    while (done < count) {
        const size_t want = static_cast<size_t>(count - done);
        // pread leaves the file position alone, so done has to be added to the offset by hand;
        // read moves on by itself.
        const ssize_t got = offset < 0 ? ::read(fd, at + done, want) : ::pread(fd, at + done, want, offset + done);
        if (got < 0) {
            if (errno == EINTR && !(g_readStopCheck && g_readStopCheck()))
                continue;
            throw EFileError(EFileError::Kind::Read, path, errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Writes count bytes at offset, or where the file stands when offset is negative.
void writeFully(int fd, const std::string& path, const void* buffer, int64_t count, int64_t offset)
{
    const auto* at = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const size_t want = static_cast<size_t>(count - done);
        const ssize_t put = offset < 0 ? ::write(fd, at + done, want) : ::pwrite(fd, at + done, want, offset + done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError(EFileError::Kind::Write, path, errno);
        }
        // Trying again after a write of 0 bytes could loop forever, so it is reported as a full
        // disk.
        if (put == 0)
            throw EFileError(EFileError::Kind::Write, path, ENOSPC);
        done += put;
    }
}

} // namespace

void SetReadStopCheck(bool (*check)())
{
    g_readStopCheck = check;
}

// Starts at the file position and moves it. A result below count means the end of the file.
int64_t TFile::read(void* buffer, int64_t count)
{
    return readFully(m_fd, m_path, buffer, count, -1);
}

// Leaves the file position as it was. offset must not be negative, since the helper takes that to
// mean the file position; the same holds for writeAllAt.
int64_t TFile::readAt(void* buffer, int64_t count, int64_t offset) const
{
    return readFully(m_fd, m_path, buffer, count, offset);
}

void TFile::writeAllAt(const void* buffer, int64_t count, int64_t offset)
{
    writeFully(m_fd, m_path, buffer, count, offset);
}

void TFile::writeAll(const void* buffer, int64_t count)
{
    writeFully(m_fd, m_path, buffer, count, -1);
}

// EINVAL says that this kind of file cannot be synchronised, which is not a lost write, so it
// passes.
void TFile::flushData()
{
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        throw EFileError(EFileError::Kind::Write, m_path, errno);
}

// Only starts the writing and ignores the outcome; flushData is the call that waits and reports
// errors.
void TFile::startWriteBack(int64_t offset, int64_t count)
{
    ::sync_file_range(m_fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

void TFile::close()
{
    if (m_fd < 0)
        return;
    // Forgotten before the call, because Linux frees the descriptor even when close fails. A
    // second close() or the destructor then does nothing, and EINTR needs no retry.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        throw EFileError(EFileError::Kind::Write, m_path, errno);
}

// The null offsets make the kernel use and advance both file positions, so CopyThroughBuffer can
// take over in the middle of a copy. The result is below count only if src ends early.
int64_t CopyBytes(TFile& src, TFile& dst, int64_t count, std::vector<char>& spare)
{
    int64_t done = 0;
    while (done < count) {
        // Steps of at most 1 GiB: a copy of 2.5 GiB takes at least three calls.
        const size_t want = static_cast<size_t>(std::min<int64_t>(count - done, int64_t(1) << 30));
        const ssize_t put = ::copy_file_range(src.fd(), nullptr, dst.fd(), nullptr, want, 0);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // These say that the kernel will not copy between this pair of files, so plain reads
            // and writes do the rest. With 3 of 10 bytes done, the buffer copies 7 and the sum is
            // returned.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                || errno == EBADF || errno == ETXTBSY || errno == EPERM)
                return done + CopyThroughBuffer(src, dst, count - done, spare);
            if (errno == EIO)
                throw EFileError(EFileError::Kind::Read, src.path(), errno);
            throw EFileError(EFileError::Kind::Write, dst.path(), errno);
        }
        if (put == 0) {
            // Some file systems answer 0 instead of an error; only a true end of the source
            // may end the copy early.
            if (done == 0)
                return CopyThroughBuffer(src, dst, count, spare);
            break;
        }
        done += put;
    }
    return done;
}

// stat follows links, so a link to a regular file counts and a dangling one does not.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at the entry itself, so a dangling link still counts as taking the name.
bool EntryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

FileIdentity IdentityOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return { static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true };
}

// Identifies a link itself, where IdentityOf identifies what it points to.
FileIdentity EntryIdentityOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return {};
    return { static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true };
}

// statx is used because plain stat has no creation time. On failure times and isDirectory are left
// untouched.
bool StatFileTimes(const std::string& path, FileTimesUtc& times, bool& isDirectory)
{
    struct statx sx {};
    if (path.empty()
        || ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
                   STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) != 0)
        return false;
    isDirectory = S_ISDIR(sx.stx_mode);
    auto toSpec = [](const statx_timestamp& t) { return timespec { t.tv_sec, t.tv_nsec }; };
    times.accessed = toSpec(sx.stx_atime);
    times.modified = toSpec(sx.stx_mtime);
    // Not every file system records a creation time; the mask tells whether the field was filled.
    times.created = (sx.stx_mask & STATX_BTIME) ? toSpec(sx.stx_btime) : times.modified;
    return true;
}

// Builds Windows-style attributes from the mode and the name. A regular file .rc with mode 0444
// gets faArchive, faReadOnly and faHidden.
bool StatAttributes(const std::string& path, uint32_t& attributes)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    uint32_t bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= faDirectory;
    else if (S_ISREG(st.st_mode))
        bits |= faArchive;
    // Looks at the owner's write bit alone, not at whether this process may write.
    if ((st.st_mode & S_IWUSR) == 0)
        bits |= faReadOnly;
    std::string name = path;
    // Without this "/a/.b/" would have an empty last part and not count as hidden. A lone "/" is
    // kept.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const auto slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // "." and ".." are ways to name a folder, not hidden names.
    if (base.size() > 1 && base[0] == '.' && base != "..")
        bits |= faHidden;
    attributes = bits;
    return true;
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool StatSize(const std::string& path, int64_t& size)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    size = st.st_size;
    return true;
}

// The names come in the order of the folder listing, unsorted. A folder that cannot be opened
// gives an empty list, just as an empty one does.
std::vector<std::string> FolderEntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(listing);
    }
    return names;
}

// Resolves links and relative parts, which needs the folder to exist; otherwise the result is
// empty. A result ends in exactly one "/", also for the root.
std::string ResolvedFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    if (!::realpath(folder.empty() ? "." : folder.c_str(), resolved))
        return {};
    std::string result = resolved;
    if (result.back() != '/')
        result += '/';
    return result;
}

bool LocalTimeOf(time_t utcSeconds, tm& local)
{
    return ::localtime_r(&utcSeconds, &local) != nullptr;
}

int32_t ElfImageSizeOfOpenFile(const TFile& file)
{
    return ElfImageSizeOfFile(file.fd());
}

int32_t ElfImageSizeOfBytes(std::string_view file)
{
    return ElfImageSizeOfMemory(file);
}

// Removes a link itself and not its target. Folders need RemoveFolder, which takes only empty
// ones.
void RemoveEntry(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        throw EFileError(EFileError::Kind::Delete, path, errno);
}

std::string MakeOwnFolder(const std::string& folder)
{
    std::string pattern = (folder.empty() ? std::string(".") : folder);
    if (pattern.back() != '/')
        pattern += '/';
    pattern += ".talvosplit-XXXXXX";
    // mkdtemp writes the chosen letters over the six X in place, so it needs a writable copy with
    // its own end mark. The folder it makes is open to its owner only.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw EFileError(EFileError::Kind::CreateFolder, pattern, errno);
    return std::string(name.data()) + "/";
}

void RemoveFolder(const std::string& path)
{
    if (::rmdir(path.c_str()) != 0)
        throw EFileError(EFileError::Kind::Delete, path, errno);
}

// target is stored as given and need not exist; if relative, it counts from the folder that holds
// the link.
void MakeLink(const std::string& target, const std::string& path)
{
    if (::symlink(target.c_str(), path.c_str()) != 0)
        throw EFileError(EFileError::Kind::Create, path, errno);
}

void MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return;
    // stat below may overwrite errno, and the first error is the one to report. A folder already
    // there, or a link to one, counts as success.
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    throw EFileError(EFileError::Kind::CreateFolder, path, error);
}

// The unnamed parameter goes unused: Linux has no call to set a creation time. futimens expects
// the access time first.
void SetFileTimes(const TFile& file, const timespec&, const timespec& accessed, const timespec& modified)
{
    const timespec both[2] = { accessed, modified };
    if (::futimens(file.fd(), both) != 0)
        throw EFileError(EFileError::Kind::SetInfo, file.path(), errno);
}

namespace {

// The process's umask, read without changing it (other threads may create files meanwhile).
mode_t currentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        // The kernel writes the mask in octal, hence %o. Kernels without this line leave found
        // false and lead to the fallback.
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    // umask tells the old mask only by setting a new one, so the old one is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

void SetNewFileMode(const TFile& file, uint32_t attributes)
{
    // fchmod does not apply the umask, so it is taken off here: 0666 with a mask of 022 gives
    // 0644, and faReadOnly turns that into 0444.
    mode_t mode = 0666 & ~currentUmask();
    if (attributes & faReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    if (::fchmod(file.fd(), mode) != 0)
        throw EFileError(EFileError::Kind::SetInfo, file.path(), errno);
}

// The last step for a file from CreateTemporaryFor. On success the file is closed and holds its
// final name.
void PutInPlace(TFile& file, const std::string& to, bool replace)
{
    if (!file.m_unnamed) {
        const std::string from = file.path();
        // Closed before the rename, so a write error that shows only at close keeps the file from
        // getting its final name. The error is thrown again with the name the caller knows.
        try {
            file.close();
        } catch (const EFileError& error) {
            throw EFileError(error.kind(), to, error.errorNumber());
        }
        PutInPlace(from, to, replace);
        return;
    }
    // This path is a link in /proc; AT_SYMLINK_FOLLOW makes linkat name the file behind it and not
    // the link.
    const std::string source = descriptorPath(file.fd());
    if (!replace) {
        // A link never replaces an entry: the name is taken whole or not at all.
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            if (error == EEXIST)
                throw EFileError(EFileError::Kind::Exists, to, "Another file of that name appeared meanwhile.");
            throw EFileError(EFileError::Kind::Create, to, error);
        }
    } else {
        // A name of its own first, then a rename over the old file, so to names either file whole.
        std::string named;
        // linkat cannot replace an entry, so the file needs a temporary name to be renamed from. A
        // taken name is tried again, up to 100 in all.
        for (int attempt = 0; named.empty(); ++attempt) {
            const std::string candidate = temporaryName(to, attempt);
            if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named = candidate;
            else if (errno != EEXIST || attempt == 99)
                throw EFileError(EFileError::Kind::Create, to, errno);
        }
        if (::rename(named.c_str(), to.c_str()) != 0) {
            // The temporary name is removed so no stray file stays behind, and errno is saved from
            // that call.
            const int error = errno;
            ::unlink(named.c_str());
            throw EFileError(EFileError::Kind::Create, to, error);
        }
    }
    file.m_unnamed = false;
    try {
        file.close();
    } catch (const EFileError& error) {
        ::unlink(to.c_str());
        throw EFileError(error.kind(), to, error.errorNumber());
    }
}

// Both paths must lie on one file system, since rename does not copy. With replace set, an
// existing file gives way in a single step.
void PutInPlace(const std::string& from, const std::string& to, bool replace)
{
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw EFileError(EFileError::Kind::Create, to, errno);
        return;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // Only errors saying that the flag or the call is unsupported lead to the other ways; EEXIST
    // and the rest are reported below.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // A file system without an atomic no-replace rename: a hard link fails the same way
        // on an existing name; one without hard links gets a check just before the rename.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return;
        }
        error = errno;
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            // lstat, so that a dangling link also counts as a taken name.
            struct stat st {};
            if (::lstat(to.c_str(), &st) == 0)
                error = EEXIST;
            else if (::rename(from.c_str(), to.c_str()) == 0)
                return;
            else
                error = errno;
        }
    }
    if (error == EEXIST)
        throw EFileError(EFileError::Kind::Exists, to, "Another file of that name appeared meanwhile.");
    throw EFileError(EFileError::Kind::Create, to, error);
}

TLargeBuffer::TLargeBuffer(size_t size) : m_size(size)
{
    // mmap refuses a length of 0, so an empty buffer has no mapping. Otherwise the memory starts
    // out as zeros.
    if (size == 0)
        return;
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint: without transparent huge pages the memory stays in small pages.
    ::madvise(data, size, MADV_HUGEPAGE);
    m_data = static_cast<uint8_t*>(data);
}

// munmap needs the size that was mapped, so m_size must not change during the buffer's life.
TLargeBuffer::~TLargeBuffer()
{
    if (m_data)
        ::munmap(m_data, m_size);
}
