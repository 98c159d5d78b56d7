// Conversions between the window's texts and the engine's: engine paths are the file
// system's bytes, engine texts (extension, comment, messages) are UTF-8.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

// The stub program's file, looked for in the program's own folder.
inline constexpr const char* kStubFileName = "talvostub.exe";

inline std::string toEnginePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

inline QString fromEnginePath(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

inline QString fromEngineText(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
