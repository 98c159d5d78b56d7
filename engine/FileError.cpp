// The parts of the file layer both systems share: its error, and the copy through a buffer.
#include "FileLayer.h"

#include <algorithm>
#include <cstring>

namespace {

// The switch has no default, so the return after it serves a value outside the listed kinds.
const char* kindText(EFileError::Kind kind)
{
    switch (kind) {
    case EFileError::Kind::Open: return "Cannot open file";
    case EFileError::Kind::Create: return "Cannot create file";
    case EFileError::Kind::Read: return "Cannot read file";
    case EFileError::Kind::Write: return "Cannot write file";
    case EFileError::Kind::Delete: return "Cannot delete file";
    case EFileError::Kind::CreateFolder: return "Cannot create folder";
    case EFileError::Kind::SetInfo: return "Cannot set the times or attributes of file";
    case EFileError::Kind::Refused: return "Refused to use file";
    case EFileError::Kind::Exists: return "Cannot put in place file";
    }
    return "File error";
}

// Open, a.txt and strerror's text for ENOENT give: Cannot open file "a.txt". No such file or
// directory.
std::string message(EFileError::Kind kind, const std::string& path, const std::string& reason)
{
    return std::string(kindText(kind)) + " \"" + path + "\". " + reason;
}

} // namespace

EFileError::EFileError(Kind kind, const std::string& path, int errorNumber)
    : std::runtime_error(message(kind, path, std::strerror(errorNumber)))
    , m_kind(kind)
    , m_path(path)
    , m_errno(errorNumber)
{
}

// For failures with no errno behind them, where the caller words the reason itself.
EFileError::EFileError(Kind kind, const std::string& path, const std::string& reason)
    : std::runtime_error(message(kind, path, reason))
    , m_kind(kind)
    , m_path(path)
{
}


// Copies from where src stands to where dst stands and returns the bytes copied, fewer than count
// if src ends first. spare only grows, so one vector can serve many copies.
int64_t CopyThroughBuffer(TFile& src, TFile& dst, int64_t count, std::vector<char>& spare)
{
    // At most 1 MiB at a time, and no more than the copy needs.
    constexpr int64_t kSpareSize = 1 << 20;
    // A count of 0 still asks for 1 byte, so spare is not empty; 3 MiB asks for 1 MiB and takes
    // three rounds.
    const auto wanted = static_cast<size_t>(std::min<int64_t>(kSpareSize, std::max<int64_t>(count, 1)));
    if (spare.size() < wanted)
        spare.resize(wanted);
    int64_t done = 0;
    while (done < count) {
        const int64_t want = std::min<int64_t>(count - done, static_cast<int64_t>(spare.size()));
        const int64_t got = src.read(spare.data(), want);
        dst.writeAll(spare.data(), got);
        done += got;
        // A short read means the source has ended.
        if (got < want)
            break;
    }
    return done;
}
