#pragma once

#include <QColor>
#include <QPainter>

// Pixel-exact drawing for the own controls. A line from (x1, y1) to (x2, y2)
// paints the pixels from the first point up to, but not including, the second;
// only horizontal and vertical lines are needed. A rectangle (l, t, r, b)
// covers l <= x < r and t <= y < b.
namespace PixelLines {

inline void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &color)
{
    Q_ASSERT(x1 == x2 || y1 == y2);
    if (y1 == y2) {
        if (x2 > x1)
            p.fillRect(x1, y1, x2 - x1, 1, color);
        else if (x2 < x1)
            p.fillRect(x2 + 1, y1, x1 - x2, 1, color);
    } else {
        if (y2 > y1)
            p.fillRect(x1, y1, 1, y2 - y1, color);
        else
            p.fillRect(x1, y2 + 1, 1, y1 - y2, color);
    }
}

inline void fill(QPainter &p, int l, int t, int r, int b, const QColor &color)
{
    if (r > l && b > t)
        p.fillRect(l, t, r - l, b - t, color);
}

// The line from (l, b) through (l, t) to (r, t) in `first`, then from (r, t)
// through (r, b) to (l, b) in `second`.
inline void bevelRect(QPainter &p, int l, int t, int r, int b, const QColor &first,
                      const QColor &second)
{
    line(p, l, b, l, t, first);
    line(p, l, t, r, t, first);
    line(p, r, t, r, b, second);
    line(p, r, b, l, b, second);
}

} // namespace PixelLines
