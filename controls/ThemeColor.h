#pragma once

#include <QColor>
#include <QPalette>

// A colour property of the own controls: either a fixed colour or one of the
// platform's named colours, which is looked up in the widget's palette at paint
// time so the controls follow the desktop theme.
class ThemeColor
{
public:
    ThemeColor(const QColor &color) : m_rgb(color.rgb()) {}
    ThemeColor(Qt::GlobalColor color) : ThemeColor(QColor(color)) {}

    static constexpr ThemeColor fromRole(QPalette::ColorRole role) { return ThemeColor(role); }

    bool isRole() const { return m_role != QPalette::NoRole; }
    QPalette::ColorRole role() const { return m_role; }

    QColor resolve(const QPalette &palette) const
    {
        return isRole() ? palette.color(m_role) : QColor::fromRgb(m_rgb);
    }

    friend constexpr bool operator==(const ThemeColor &, const ThemeColor &) = default;

private:
    constexpr explicit ThemeColor(QPalette::ColorRole role) : m_role(role) {}

    QRgb m_rgb = 0;
    QPalette::ColorRole m_role = QPalette::NoRole;
};

inline constexpr ThemeColor clBtnFace = ThemeColor::fromRole(QPalette::Button);
inline constexpr ThemeColor clBtnShadow = ThemeColor::fromRole(QPalette::Dark);
inline constexpr ThemeColor clBtnHighlight = ThemeColor::fromRole(QPalette::Light);
inline constexpr ThemeColor cl3DLight = ThemeColor::fromRole(QPalette::Midlight);
inline constexpr ThemeColor cl3DDkShadow = ThemeColor::fromRole(QPalette::Shadow);
