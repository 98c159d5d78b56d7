#include "FileLayer.h"

#include <cstring>

namespace {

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

EFileError::EFileError(Kind kind, const std::string& path, const std::string& reason)
    : std::runtime_error(message(kind, path, reason))
    , m_kind(kind)
    , m_path(path)
{
}

