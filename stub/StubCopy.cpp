/*
 * Writes the program image to a private per-user folder and returns an open descriptor of the
 * checked result. WriteStubCopy picks the base folder, reads the image into memory, and has
 * openCopyFolder create and check the folder. From then on files are opened, renamed and removed
 * relative to that folder's descriptor, so a path changed meanwhile cannot redirect them. The
 * bytes go to a temporary file, which is renamed into place, reopened and compared with the image
 * in memory. Descriptors sit in Fd objects, so an exception at any step closes them.
 */
#include "StubCopy.h"

#include "FileLayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kFolderName = "talvostub";
constexpr const char* kCopyName = "talvostub.exe";

// $XDG_RUNTIME_DIR is owner-only by definition; still, it is taken only when it is so.
std::string runtimeHome()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is ignored like a missing one; the empty result sends WriteStubCopy on to
    // cacheHome.
    if (!runtime || runtime[0] != '/')
        return {};
    struct stat st {};
    if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return {};
    return runtime;
}

std::string cacheHome()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    // The user database is asked only when HOME is unset or empty.
    if (!home || !*home) {
        const passwd* entry = ::getpwuid(::geteuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home)
        throw EFileError(EFileError::Kind::CreateFolder, "~/.cache", "The home folder is not known.");
    return std::string(home) + "/.cache";
}

// Sole owner of a descriptor, with -1 for none. Copying is deleted because two owners would close
// the same number twice, the second time perhaps after it was reused.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who must close it; the destructor then finds -1.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Makes every missing folder of path, as the cache folder should be: owner-only.
void makeFolders(const std::string& path)
{
    // For "/home/u/.cache" this makes "/home", "/home/u" and then the whole path. Searching from 1
    // skips the leading slash, which would otherwise give an empty first part.
    for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        // EEXIST also comes back for a plain file of that name; the O_DIRECTORY open in
        // openCopyFolder is what rejects it.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw EFileError(EFileError::Kind::CreateFolder, part, errno);
        if (at == std::string::npos)
            break;
    }
}

// The copy folder, opened without following a link, after checking that it is this user's
// own and that nobody else can write into it. The folder above it may be writable by others
// (a 0775 ~/.cache): what runs is the descriptor of the checked copy, never a path.
int openCopyFolder(const std::string& base, const std::string& folder)
{
    makeFolders(base);
    struct stat st {};
    Fd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.get() < 0)
        throw EFileError(EFileError::Kind::Open, base, errno);
    if (::mkdirat(baseFd.get(), kFolderName, 0700) != 0 && errno != EEXIST)
        throw EFileError(EFileError::Kind::CreateFolder, folder, errno);
    Fd folderFd(::openat(baseFd.get(), kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folderFd.get() < 0) {
        // Saved at once, since later calls may change errno. A link can show up as either ELOOP or
        // ENOTDIR when O_NOFOLLOW and O_DIRECTORY are combined.
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            throw EFileError(EFileError::Kind::Refused, folder, "It is not a folder but a link or a file.");
        throw EFileError(EFileError::Kind::Open, folder, error);
    }
    // The checks read the open descriptor, so they apply to the very folder used afterwards. Mode
    // 0755 passes, 0775 is refused.
    if (::fstat(folderFd.get(), &st) != 0)
        throw EFileError(EFileError::Kind::Open, folder, errno);
    if (st.st_uid != ::geteuid())
        throw EFileError(EFileError::Kind::Refused, folder, "The folder belongs to another user.");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw EFileError(EFileError::Kind::Refused, folder, "Other users can write to this folder.");
    return folderFd.release();
}

std::string temporaryName()
{
    static std::mt19937_64 generator { std::random_device {}() };
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(".") + kCopyName + ".";
    // The name need not be unique, because O_EXCL detects a clash and the caller tries another.
    // The -1 leaves out the string's terminating null, which gives 36 characters to choose from.
    for (int i = 0; i < 10; ++i)
        name += kLetters[generator() % (sizeof(kLetters) - 1)];
    return name;
}

void writeAll(int fd, const char* bytes, int64_t count, const std::string& path)
{
    while (count > 0) {
        // Writes at most 1 MiB per call, so 2.5 MiB takes at least three. The minimum is taken in
        // 64 bits before the cast, and a short write just continues from where it ended.
        const ssize_t done = ::write(fd, bytes, size_t(std::min<int64_t>(count, 1 << 20)));
        if (done < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as a full disk; retrying it could loop forever.
        if (done <= 0)
            throw EFileError(EFileError::Kind::Write, path, done < 0 ? errno : ENOSPC);
        bytes += done;
        count -= done;
    }
}

} // namespace

void (*g_stubCopyWritten)(const std::string& path) = nullptr;

TStubCopy WriteStubCopy(const std::string& programFile, int64_t imageSize)
{
    std::string base = runtimeHome();
    if (base.empty())
        base = cacheHome();
    const std::string folder = base + "/" + kFolderName;
    const std::string copyPath = folder + "/" + kCopyName;

    TFile source = TFile::OpenRead(programFile);
    // The clamp keeps a negative size from becoming a huge unsigned one. The image is read in full
    // before any folder or file is made, so a short source leaves nothing behind.
    std::vector<char> image(static_cast<size_t>(std::max<int64_t>(imageSize, 0)));
    if (source.read(image.data(), imageSize) < imageSize)
        throw EFileError(EFileError::Kind::Read, programFile, "The file ends before its program image does.");
    source.close();

    const Fd folderFd(openCopyFolder(base, folder));
    std::string temporary;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temporary = temporaryName();
        out.reset(::openat(folderFd.get(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
        // Only a name clash is retried, up to 100 times. errno still comes from openat, as reset
        // has no old descriptor to close here.
        if (out.get() < 0 && errno != EEXIST)
            throw EFileError(EFileError::Kind::Create, folder + "/" + temporary, errno);
    }
    if (out.get() < 0)
        throw EFileError(EFileError::Kind::Create, folder + "/" + temporary, EEXIST);

    try {
        const std::string temporaryPath = folder + "/" + temporary;
        writeAll(out.get(), image.data(), imageSize, temporaryPath);
        // The process's umask may have taken bits off the mode given at creation.
        if (::fchmod(out.get(), 0700) != 0 || ::fsync(out.get()) != 0)
            throw EFileError(EFileError::Kind::Write, temporaryPath, errno);
        // Released first so that the destructor does not close it again, and checked because a
        // write error may surface only at close. The writing descriptor must be gone before the
        // copy runs: Linux refuses to execute a file that is open for writing.
        if (::close(out.release()) != 0)
            throw EFileError(EFileError::Kind::Write, temporaryPath, errno);
        if (::renameat(folderFd.get(), temporary.c_str(), folderFd.get(), kCopyName) != 0)
            throw EFileError(EFileError::Kind::Create, copyPath, errno);
    } catch (...) {
        ::unlinkat(folderFd.get(), temporary.c_str(), 0);
        throw;
    }

    if (g_stubCopyWritten)
        g_stubCopyWritten(copyPath);

    // Opened again from the folder's descriptor and checked byte for byte: this descriptor is
    // what will run.
    Fd copy(::openat(folderFd.get(), kCopyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (copy.get() < 0)
        throw EFileError(EFileError::Kind::Open, copyPath, errno);
    struct stat st {};
    if (::fstat(copy.get(), &st) != 0)
        throw EFileError(EFileError::Kind::Open, copyPath, errno);
    // The mode must be exactly 0700, with no special bits. Requiring the exact size here means the
    // loop below compares the whole file.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700
        || st.st_size != imageSize)
        throw EFileError(EFileError::Kind::Refused, copyPath, "The copy is not the file that was written.");
    std::vector<char> check(image.size());
    size_t done = 0;
    while (done < check.size()) {
        // pread leaves the descriptor's file position at the start, although the whole file is
        // read.
        const ssize_t got = ::pread(copy.get(), check.data() + done, check.size() - done, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EFileError(EFileError::Kind::Read, copyPath, got < 0 ? errno : EIO);
        done += size_t(got);
    }
    if (check != image)
        throw EFileError(EFileError::Kind::Refused, copyPath, "The copy is not the file that was written.");
    return { copyPath, copy.release() };
}

// Descriptor 7 gives "/proc/self/fd/7". The path is resolved in the child, so the descriptor must
// reach it under the same number, with close-on-exec cleared beforehand as runLauncher does.
std::string DescriptorProgram(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}
