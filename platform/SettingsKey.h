// The program's settings: one INI file in the user's configuration folder, read and written
// in the manner of a registry key whose subkeys are sections. Every value is stored as text.
#pragma once

#include <QString>

class QSettings;

class SettingsKey {
public:
    // The default file is Vonteq/talvosplit.ini in QStandardPaths::GenericConfigLocation
    // ($XDG_CONFIG_HOME, normally ~/.config); tests pass a file of their own.
    SettingsKey();
    explicit SettingsKey(const QString& iniFile);
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    static QString defaultFile();
    QString fileName() const;

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Missing, or not a whole decimal number (an optional sign, spaces around it allowed): def.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // An integer as above; true when it is not 0.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    bool ValueExists(const QString& section, const QString& ident) const;

    // Writing a value creates its section; the file is written at once.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);   // "1" or "0"

private:
    QSettings* m_settings;
};
