#include "WindowPlacement.h"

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
