// Conversions between the window's texts and the engine's, in one place for every window:
// engine paths are the file system's bytes, engine texts (extension, comment, messages, the
// errors it throws) are UTF-8.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <exception>
#include <string>

// The stub program's file, beside the program or in its private library folder (FindProgramFile).
inline constexpr const char* kStubFileName = "talvostub.exe";
// The stub at the head of a self-uniting set for Windows.
inline constexpr const char* kWindowsStubFileName = "talvostub-win64.exe";

inline std::string toEnginePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

inline QString fromEnginePath(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

inline std::string toEngineText(const QString& text)
{
    return text.toStdString();
}

inline QString fromEngineText(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What an engine failure says, for a message box.
inline QString fromEngineError(const std::exception& failure)
{
    return QString::fromUtf8(failure.what());
}
