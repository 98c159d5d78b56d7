// A check box whose caption wraps onto several lines: the box at the left, the text beside it
// aligned to the top. Clicking anywhere on it toggles it, and the caption's "&" letter is its
// accelerator, as for a plain check box.
#pragma once

#include <QCheckBox>

class TCheckBox95 : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox95(const QString& text, QWidget* parent = nullptr);
    explicit TCheckBox95(QWidget* parent = nullptr);

    // Off: one line, like QCheckBox.
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRect indicatorRect() const;
    QRect textRect() const;

    bool m_wordWrap = true;
};
