// The program's file types on a freedesktop desktop: a shared-mime-info package naming ".tvo",
// ".dos" and ".001" to ".010", a desktop entry that opens ".tvo" files in talvosplit, and the
// icons in the user's hicolor theme, all under the user's data folder. Every file is written
// only when its content differs, and the desktop's caches are rebuilt (update-mime-database,
// update-desktop-database, when installed) only after a change.
#pragma once

#include <QList>
#include <QString>

struct AssociationTarget {
    // The data folder that receives mime/, applications/ and icons/; empty: the user's
    // ($XDG_DATA_HOME, else ~/.local/share, as QStandardPaths gives it).
    QString dataFolder;
    // The program the desktop entry starts; empty: the running program.
    QString programFile;
};

// One file type: its media type, the extension it is known by, its description and the
// program icon (by resource name) its files show.
struct TalvoFileType {
    QString mimeType;
    QString extension;      // with its dot: ".tvo"
    QString description;
    QString iconResource;   // "MAINICONTVO", "MAINICON000" ...
    QString iconName;       // its name in the icon theme
};

// The ".tvo" type, then ".dos", then ".001" to ".010" in ascending order. The types are
// "application/x-talvosplit", "application/x-talvosplit-dos" and "application/x-talvosplit-001"
// ...: one media type per extension, since a type carries one description and one icon.
QList<TalvoFileType> TalvoFileTypes();

// Writes the ".tvo" type (keeping the other types already in the package), the desktop entry
// and their icons. Files or folders that cannot be written are skipped without a message; the
// result tells whether everything was written.
bool RegisterSplitFileType(const AssociationTarget& target = {});
// Writes every type of TalvoFileTypes, the desktop entry and the icons, as above.
bool RegisterFileTypes(const AssociationTarget& target = {});

// argument as one argument of a desktop entry's Exec key, quoted and escaped by the Desktop
// Entry rules (reserved characters inside double quotes, "%" doubled, then the string escapes
// of the key file), so any path arrives whole and unchanged.
QString DesktopExecArgument(const QString& argument);
