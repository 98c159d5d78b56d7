/*
 * Keeps settings as text in an INI file through one owned QSettings object. Integer and boolean
 * calls are layered on the string ones, so key building, fallback to a default and the flush to
 * disk each happen in one place.
 */
#include "SettingsKey.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

QString keyOf(const QString& section, const QString& ident)
{
    return section + QLatin1Char('/') + ident;
}

} // namespace

SettingsKey::SettingsKey() : SettingsKey(defaultFile()) {}

SettingsKey::SettingsKey(const QString& iniFile)
    : m_settings(new QSettings(iniFile, QSettings::IniFormat))
{
}

SettingsKey::~SettingsKey()
{
    delete m_settings;
}

QString SettingsKey::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Vonteq/talvosplit.ini");
}

QString SettingsKey::fileName() const
{
    return m_settings->fileName();
}

QString SettingsKey::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    // An absent key gives def; a value stored as empty text comes back empty.
    const QVariant value = m_settings->value(keyOf(section, ident));
    return value.isValid() ? value.toString() : def;
}

int SettingsKey::ReadInteger(const QString& section, const QString& ident, int def) const
{
    bool ok = false;
    // The empty text passed for a missing value fails to parse, as does 3000000000, which
    // overflows int; both end in def.
    const int value = ReadString(section, ident, QString()).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

bool SettingsKey::ReadBool(const QString& section, const QString& ident, bool def) const
{
    // Stored "true" is no integer and gives def, while "-1" reads as true.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool SettingsKey::ValueExists(const QString& section, const QString& ident) const
{
    return m_settings->contains(keyOf(section, ident));
}

void SettingsKey::WriteString(const QString& section, const QString& ident, const QString& value)
{
    m_settings->setValue(keyOf(section, ident), value);
    // Besides writing, sync merges in changes other processes made to the file.
    m_settings->sync();
}

void SettingsKey::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void SettingsKey::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}
