// Where a window opens: a saved place and size, or a designed size, brought onto a screen that
// is there now. Screens change between starts (a laptop without its monitor, a larger font
// that made the window grow), and a window partly off its screen hides its buttons.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

// The frame to open at. saved is the window's place (its frame's top-left corner) and its inner
// size; frame the title bar and borders the window manager adds around the inner size;
// available the usable areas of the screens (without panels). The window goes to the screen
// that holds the middle of saved, else the one it overlaps most, else the first one; its inner
// size shrinks to what that area holds with the frame, and the frame is moved wholly into it.
QRect PlaceOnScreen(const QRect& saved, const QMargins& frame, const QList<QRect>& available);

class QWidget;

// The frame the window manager is taken to add while a window has not been shown yet: a title
// bar and thin borders.
QMargins AssumedWindowFrame(const QWidget& window);
// Moves and sizes the top-level window by PlaceOnScreen over the screens there are now: from
// its own place with keepPlace, else into the middle of the primary screen.
void FitOnScreens(QWidget& window, bool keepPlace);
