#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The program's colours in the desktop's light or dark scheme: one set for each, chosen for
// contrast, shared by the QML views (through Theme) and by Qt's widgets (the tray menu, tool tips
// and Qt's dialogs, through the application palette, which also feeds SystemPalette). The
// platform tells which scheme the desktop asks for; everything that draws follows a change
// while the program runs. Main thread only.
class Appearance final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor field READ field NOTIFY changed)
    Q_PROPERTY(QColor button READ button NOTIFY changed)

public:
    struct Colors {
        QColor primary;     // body text and symbols
        QColor secondary;   // captions, details, hints
        QColor accent;      // the selection, matched characters, pinned symbols
        QColor background;  // behind every view
        QColor orange;      // the pause banner's symbol and tint
        QColor destructive; // actions that delete
        QColor field;       // behind text fields, pickers and menus
        QColor button;      // the face of buttons and pickers
    };
    // How strongly the selected row is filled with the accent colour.
    static constexpr double selectedFillOpacity = 0.28;
    // How strongly the pause banner is tinted with orange.
    static constexpr double bannerOpacity = 0.12;

    static Appearance& shared();
    // Keeps the module's C++ types (this one) in a program linked from static libraries; every
    // view that uses Theme calls it before its engine loads.
    static void keepQmlTypes();
    static Appearance* create(QQmlEngine*, QJSEngine*);

    static Colors colors(bool dark);
    static QPalette palette(bool dark);
    // The WCAG contrast ratio of two opaque colours, from 1 to 21.
    static double contrast(const QColor& a, const QColor& b);
    // `top` at `opacity` over the opaque `bottom`.
    static QColor blend(const QColor& top, double opacity, const QColor& bottom);

    bool isDark() const { return m_dark; }
    // Switches the scheme and the application palette with it.
    void setDark(bool dark);

    QColor primary() const { return m_colors.primary; }
    QColor secondary() const { return m_colors.secondary; }
    QColor accent() const { return m_colors.accent; }
    QColor background() const { return m_colors.background; }
    QColor orange() const { return m_colors.orange; }
    QColor destructive() const { return m_colors.destructive; }
    QColor field() const { return m_colors.field; }
    QColor button() const { return m_colors.button; }

signals:
    void changed();

private:
    Appearance();

    bool m_dark { false };
    Colors m_colors;
};
