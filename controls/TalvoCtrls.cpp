/*
 * Draws a bevel from its stored shape, style and margins. Setters store a new value and ask for a
 * repaint, and paintEvent then works out colours and coordinates afresh from those fields and the
 * present size. The margins object is a child of its bevel and reaches it by its changed() signal
 * alone, which the constructor ties to update().
 */
#include "TalvoCtrls.h"

#include "PixelLines.h"
#include "ThemeColor.h"

#include <QPainter>

using PixelLines::bevelRect;
using PixelLines::line;

TTalvoBevelMargins::TTalvoBevelMargins(TTalvoBevel *bevel) : QObject(bevel) {}

void TTalvoBevelMargins::store(int &field, int value)
{
    if (value == field)
        return;
    field = value < 0 ? 0 : value;
    emit changed();
}

TTalvoBevel::TTalvoBevel(QWidget *parent)
    : QWidget(parent), m_margins(new TTalvoBevelMargins(this))
{
    resize(50, 50);
    connect(m_margins, &TTalvoBevelMargins::changed, this, qOverload<>(&QWidget::update));
}

void TTalvoBevel::setShape(TBevelShape shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

void TTalvoBevel::setStyle(TBevelStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void TTalvoBevel::paintEvent(QPaintEvent *)
{
    if (m_shape == bsSpacer)
        return;

    const QPalette own = OwnControlPalette(palette());
    const QColor shadow = clBtnShadow.resolve(own);
    const QColor highlight = clBtnHighlight.resolve(own);
    // c1 goes to the outer, upper or left stroke and c2 to its neighbour; the raised style only
    // swaps the two.
    const QColor c1 = m_style == bsLowered ? shadow : highlight;
    const QColor c2 = m_style == bsLowered ? highlight : shadow;
    const int w = width();
    const int h = height();
    const int L = m_margins->Left();
    const int T = m_margins->Top();
    const int R = m_margins->Right();
    const int B = m_margins->Bottom();

    QPainter p(this);
    switch (m_shape) {
    case bsBox:
        bevelRect(p, L, T, w - 1 - R, h - 1 - B, c1, c2);
        break;
    case bsFrame:
        // The two rectangles lie one pixel apart: at width 50 without margins, c2 runs from 1 to
        // 49 and c1 from 0 to 48. c1 is drawn last and so wins where they cross.
        bevelRect(p, L + 1, T + 1, w - 1 - R, h - 1 - B, c2, c2);
        bevelRect(p, L, T, w - 2 - R, h - 2 - B, c1, c1);
        break;
    case bsTopLine:
        line(p, L, T, w - R, T, c1);
        line(p, L, T + 1, w - R, T + 1, c2);
        break;
    case bsBottomLine:
        // At height 50 with no bottom margin the lines take rows 48 and 49, the last two inside
        // the widget.
        line(p, L, h - B - 2, w - R, h - B - 2, c1);
        line(p, L, h - B - 1, w - R, h - B - 1, c2);
        break;
    case bsLeftLine:
        line(p, L, T, L, h - B, c1);
        line(p, L + 1, T, L + 1, h - B, c2);
        break;
    case bsRightLine:
        line(p, w - R - 2, T, w - R - 2, h - B, c1);
        line(p, w - R - 1, T, w - R - 1, h - B, c2);
        break;
    case bsSpacer:
        break;
    }
}
