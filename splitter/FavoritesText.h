// The favorites lists as the settings store them.
#pragma once

#include <QString>
#include <QStringList>

// The favorites list as stored: each "title=path" entry followed by CR LF; read back split at
// CR, LF or CR LF, empty lines dropped.
QStringList FavoritesFromText(const QString& text);
QString FavoritesToText(const QStringList& favorites);
