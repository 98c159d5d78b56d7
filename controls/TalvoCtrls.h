#pragma once

#include <QObject>
#include <QWidget>

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TTalvoBevel;

// Insets of a bevel's drawing from its four sides. Negative values are stored
// as 0; every change repaints the bevel.
class TTalvoBevelMargins : public QObject
{
    Q_OBJECT
public:
    explicit TTalvoBevelMargins(TTalvoBevel *bevel);

    int Bottom() const { return m_bottom; }
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int Top() const { return m_top; }
    void setBottom(int value) { store(m_bottom, value); }
    void setLeft(int value) { store(m_left, value); }
    void setRight(int value) { store(m_right, value); }
    void setTop(int value) { store(m_top, value); }

signals:
    void changed();

private:
    void store(int &field, int value);

    int m_bottom = 0;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
};

// A 3-D box, frame or edge line drawn inside the widget's bounds, inset by the
// margins, or nothing at all (bsSpacer) so that the bevel only takes up space
// between laid-out panels. It paints no background of its own: whatever lies
// beneath shows through. The two colours follow the palette (Dark for the
// shadow, Light for the highlight).
class TTalvoBevel : public QWidget
{
    Q_OBJECT
public:
    explicit TTalvoBevel(QWidget *parent = nullptr);

    TTalvoBevelMargins *Margins() const { return m_margins; }
    TBevelShape Shape() const { return m_shape; }
    void setShape(TBevelShape shape);
    TBevelStyle Style() const { return m_style; }
    void setStyle(TBevelStyle style);

    QSize sizeHint() const override { return QSize(50, 50); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TTalvoBevelMargins *m_margins;
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};
