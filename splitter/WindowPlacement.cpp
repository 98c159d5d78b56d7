#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

int64_t overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
}

} // namespace

QRect PlaceOnScreen(const QRect& saved, const QMargins& frame, const QList<QRect>& available)
{
    if (available.isEmpty())
        return saved;
    const QRect outer(saved.topLeft(), saved.size().grownBy(frame));
    const QRect* screen = nullptr;
    for (const QRect& area : available) {
        if (area.contains(outer.center())) {
            screen = &area;
            break;
        }
    }
    if (!screen) {
        screen = &available.first();
        for (const QRect& area : available) {
            if (overlap(area, outer) > overlap(*screen, outer))
                screen = &area;
        }
    }
    const QSize room = screen->size().shrunkBy(frame);
    const QSize inner(std::clamp(saved.width(), 1, std::max(room.width(), 1)),
                      std::clamp(saved.height(), 1, std::max(room.height(), 1)));
    const QSize outerSize = inner.grownBy(frame);
    const int left = std::clamp(saved.left(), screen->left(), std::max(screen->left(), screen->right() + 1 - outerSize.width()));
    const int top = std::clamp(saved.top(), screen->top(), std::max(screen->top(), screen->bottom() + 1 - outerSize.height()));
    return QRect(QPoint(left, top), inner);
}

QMargins AssumedWindowFrame(const QWidget& window)
{
    if (window.isVisible()) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                               frame.bottom() - inner.bottom());
        // None yet: the window manager has not told its frame, or there is none; a frame
        // taken too large only keeps the window a little further from the screen's edges.
        if (!margins.isNull())
            return margins;
    }
    // A title bar of the font's height and some, and borders of a few pixels.
    const int title = window.fontMetrics().height() + 12;
    return QMargins(4, title, 4, 4);
}

void FitOnScreens(QWidget& window, bool keepPlace)
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    // The primary screen first: a window without a place of its own opens there.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.prepend(primary->availableGeometry());
    if (!keepPlace) {
        // In the middle of the primary screen, whole: a window manager may put a new window
        // anywhere, a part of it past the screen's bottom edge.
        const QMargins frame = AssumedWindowFrame(window);
        QRect placed = PlaceOnScreen(QRect(areas.value(0).topLeft(), window.size()), frame, areas.mid(0, 1));
        const QSize outer = placed.size().grownBy(frame);
        placed.moveTopLeft(areas.value(0).center() - QPoint(outer.width() / 2, outer.height() / 2));
        placed = PlaceOnScreen(placed, frame, areas.mid(0, 1));
        window.move(placed.topLeft());
        window.resize(placed.size());
        return;
    }
    const QRect placed = PlaceOnScreen(QRect(window.pos(), window.size()), AssumedWindowFrame(window), areas);
    window.move(placed.topLeft());
    window.resize(placed.size());
}
