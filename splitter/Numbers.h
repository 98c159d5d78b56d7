// Numbers as the windows write and read them, and the rules of the size boxes that hold them.
// Without widgets: the window's model works with them too; SizeBoxKeys.h applies the key rules
// to a box.
#pragma once

#include "BlockFormat.h"
#include "BlockSizes.h"

#include <QString>
#include <QStringList>

class QFont;
class QKeyEvent;

// The smallest block size the box takes: a version 1.x header without extension or comment.
inline constexpr int kLeastBlockSize = kHeaderRecordSize;

// The average character width of font: the extent of "A"-"Z" and "a"-"z" divided by 52.
int DialogUnit(const QFont& font);
// number with its digits grouped by three with the locale's group separator ("#,##0").
QString FormatNumber(qint64 number);
// text without the locale's group separators and its spaces: what ReadNumber converts.
QString NumberText(const QString& text);
// A number written as FormatNumber writes it (group separators and spaces are ignored) as a
// signed 32-bit integer; false when the text is not one.
bool ReadNumber(const QString& text, int& number);
// text without the blanks and control characters at either end.
QString trimText(const QString& text);
// Whether a size box discards a key typed into it: every printable character but a digit,
// a space and the locale's group separator. Editing keys and shortcuts pass.
bool IsRefusedSizeKey(const QKeyEvent& event);
// The same for the main window's block size box, which also takes what the command line does:
// letters and digits for units and names, ":" of "pieces:5", "." and ",".
bool IsRefusedBlockSizeKey(const QKeyEvent& event);
