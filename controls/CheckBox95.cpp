/*
 * Measures, paints and hit-tests a check box whose caption may wrap. With wrapping on,
 * indicatorRect places the box and textRect gives the caption the rest of the width, and
 * paintEvent draws the two separately. With it off, sizes and hit test come from QCheckBox and the
 * style paints the whole control.
 */
#include "CheckBox95.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TCheckBox95::TCheckBox95(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

TCheckBox95::TCheckBox95(QWidget* parent)
    : QCheckBox(parent)
{
}

void TCheckBox95::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    // The size hints depend on the mode, so the layout has to ask for them again, besides the
    // repaint.
    updateGeometry();
    update();
}

QRect TCheckBox95::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // The box sits level with the first line of the text.
    const int top = qMax(0, (fontMetrics().height() - h) / 2);
    // A box 13 pixels high beside an 18-pixel line starts at (18 - 13) / 2 = 2; one taller than
    // the line starts at 0.
    return QRect(0, top, w, h);
}

QRect TCheckBox95::textRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    // QRect::right() is the last pixel inside, hence the 1: a box 13 wide with a spacing of 6 puts
    // the text at 12 + 1 + 6 = 19.
    const int left = indicatorRect().right() + 1 + spacing;
    return QRect(left, 0, qMax(0, width() - left), height());
}

QSize TCheckBox95::sizeHint() const
{
    if (!m_wordWrap)
        return QCheckBox::sizeHint();
    const int width = qMax(QCheckBox::sizeHint().width(), 100);
    // The height of 10000 only leaves the text room to wrap; the height it really takes is what
    // counts.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, width - indicatorRect().width(), 10000),
                                                  Qt::TextWordWrap | Qt::TextShowMnemonic, this->text());
    return QSize(width, qMax(text.height(), indicatorRect().bottom() + 1));
}

QSize TCheckBox95::minimumSizeHint() const
{
    // Lets a layout squeeze a wrapping caption far below its one-line width.
    return m_wordWrap ? QSize(indicatorRect().width(), indicatorRect().height()) : QCheckBox::minimumSizeHint();
}

void TCheckBox95::paintEvent(QPaintEvent*)
{
    if (!m_wordWrap) {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_CheckBox, option);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton box = option;
    box.rect = indicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    const QRect text = textRect();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(text, flags, palette(), isEnabled(), this->text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame follows the text as wrapped, one pixel wider on each side, and is clipped to
        // the widget.
        focus.rect = fontMetrics().boundingRect(text, flags, this->text()).adjusted(-1, 0, 1, 0) & rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool TCheckBox95::hitButton(const QPoint& pos) const
{
    return m_wordWrap ? rect().contains(pos) : QCheckBox::hitButton(pos);
}
