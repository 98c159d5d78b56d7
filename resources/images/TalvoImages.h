// The program's icons and tool bitmaps, by their resource names: the icons "MAINICON",
// "MAINICON000" to "MAINICON003", "MAINICONTVO", "MAINICONDOS" (in this order, which the file
// associations count in), and the tool bitmaps "TB_AZ", "TB_ZA", "TB_NEW_FOLDER",
// "TB_FAVORITES", "TB_ADD_TO_FAVORITES", "TB_WHATS_THIS", "TB_DESKTOP2K", "TB_DESKTOP98",
// "TB_DESKTOP95", "TB_BY_TYPE_AZ", "TB_BY_TYPE_ZA", "TB_BY_SIZE_AZ", "TB_BY_SIZE_ZA",
// "TB_BY_DATE_AZ", "TB_BY_DATE_ZA", and the 32 pixel pictures "SETS_TOOLS", "SETS_VIEW",
// "SETS_STARTUP", "SETS_SPLIT", which TalvoBitmap(name) gives like the tool bitmaps. Bitmaps
// and pictures carry real transparency.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStringList>

// An icon with its 16, 32 and 48 pixel images; a null icon for an unknown name.
QIcon TalvoIcon(const QString& name);
// A tool bitmap; a null pixmap for an unknown name.
QPixmap TalvoBitmap(const QString& name);
// A tool bitmap as an icon with its image for screens of twice the density; a null icon for
// an unknown name.
QIcon TalvoToolIcon(const QString& name);
// The icon names in resource order.
QStringList TalvoIconNames();
// The file behind an icon's image of the given size (16, 32, 48 or 256), for the desktop's
// icon theme (a resource path, to be copied out); empty when there is none (256 is not drawn).
QString TalvoIconFile(const QString& name, int size);
