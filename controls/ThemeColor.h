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

// The palette the own controls draw with. A dark palette (light text on a dark window) often
// comes from a style sheet or a theme that sets the window, text and button colours only and
// leaves the bevel colours of a light palette behind: a light grey strip under light text.
// For such a palette the bevel colours are made again from the window and text colours, so
// that the tab strip lies darker than the window and its captions and edges read on it. A
// light palette is used as it is.
inline QPalette OwnControlPalette(QPalette palette)
{
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const QColor window = palette.color(group, QPalette::Window);
        const QColor text = palette.color(group, QPalette::WindowText);
        if (window.lightness() >= text.lightness())
            continue;
        const auto towardText = [&](float share) {
            return QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * share,
                                    window.greenF() + (text.greenF() - window.greenF()) * share,
                                    window.blueF() + (text.blueF() - window.blueF()) * share);
        };
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::Dark, window.darker(160));
        palette.setColor(group, QPalette::Shadow, window.darker(300));
        palette.setColor(group, QPalette::Light, towardText(0.7f));
        palette.setColor(group, QPalette::Midlight, towardText(0.35f));
    }
    return palette;
}
