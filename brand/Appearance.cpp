#include "brand/Appearance.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include <cmath>

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

// Generated with the QML module: registers Appearance as its type.
void qml_register_types_Sorvel_Brand();

void Appearance::keepQmlTypes()
{
    // Nothing else names the registration, which a static library would then leave out.
    volatile auto registerTypes = &qml_register_types_Sorvel_Brand;
    Q_UNUSED(registerTypes);
}

Appearance::Appearance()
    : m_colors(colors(false))
{
}

Appearance& Appearance::shared()
{
    static Appearance* instance = new Appearance; // lives as long as the process: QML holds it
    return *instance;
}

Appearance* Appearance::create(QQmlEngine*, QJSEngine*)
{
    Appearance* instance = &shared();
    // Every engine gets the one instance, and no engine may delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

Appearance::Colors Appearance::colors(bool dark)
{
    // Body text reaches 7:1 on the background, the selected row and the pause banner; secondary
    // text, the accent, the orange (it also words warnings) and the destructive red 4.5:1 on the
    // background, secondary text also on the selected row (tests/brand checks the figures).
    if (dark)
        return {
            QColor(0xf2, 0xf2, 0xf2), QColor(0xb8, 0xb8, 0xbe), QColor(0x5a, 0xa9, 0xff), QColor(0x1f, 0x1f, 0x22),
            QColor(0xff, 0x9f, 0x0a), QColor(0xff, 0x80, 0x78), QColor(0x2c, 0x2c, 0x30), QColor(0x3a, 0x3a, 0x3e)
        };
    return { QColor(0x1d, 0x1d, 0x1f), QColor(0x50, 0x50, 0x56), QColor(0x0a, 0x5c, 0xd0), QColor(0xf4, 0xf4, 0xf6),
             QColor(0xb0, 0x54, 0x00), QColor(0xc4, 0x2b, 0x1c), QColor(0xff, 0xff, 0xff), QColor(0xe6, 0xe6, 0xea) };
}

QPalette Appearance::palette(bool dark)
{
    const Colors c = colors(dark);
    const QColor button = c.button;
    QPalette p(button, c.background);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, c.primary);
        p.setColor(group, QPalette::Base, c.field);
        p.setColor(group, QPalette::AlternateBase, blend(c.primary, 0.05, c.field));
        p.setColor(group, QPalette::Text, c.primary);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, c.primary);
        p.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        p.setColor(group, QPalette::Highlight, c.accent);
        p.setColor(group, QPalette::HighlightedText, dark ? QColor(0x10, 0x10, 0x12) : QColor(Qt::white));
        p.setColor(group, QPalette::ToolTipBase, c.field);
        p.setColor(group, QPalette::ToolTipText, c.primary);
        p.setColor(group, QPalette::PlaceholderText, c.secondary);
        p.setColor(group, QPalette::Link, c.accent);
        p.setColor(group, QPalette::LinkVisited, c.accent);
    }
    const QColor disabled = blend(c.primary, 0.38, c.background);
    for (QPalette::ColorRole role :
         { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText })
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Window, c.background);
    p.setColor(QPalette::Disabled, QPalette::Base, c.background);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(c.accent, 0.5, c.background));
    return p;
}

double Appearance::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Appearance::blend(const QColor& top, double opacity, const QColor& bottom)
{
    return QColor::fromRgbF(float(top.redF() * opacity + bottom.redF() * (1 - opacity)),
                            float(top.greenF() * opacity + bottom.greenF() * (1 - opacity)),
                            float(top.blueF() * opacity + bottom.blueF() * (1 - opacity)));
}

void Appearance::setDark(bool dark)
{
    // The palette is set even when the scheme stays: the first call replaces the style's own.
    m_colors = colors(dark);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setPalette(palette(dark));
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}
