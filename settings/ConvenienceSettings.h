#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace platform {
class Platform;
}

// The two switches of the conveniences: saving a copied image as a file in the file manager,
// and starting at login. Each switch shows what the system holds afterwards, not what was
// asked, so a refused change springs back.
//
// Main thread only.
class ConvenienceSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings model.")
    Q_PROPERTY(bool finderPaste READ finderPaste NOTIFY finderPasteChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)

public:
    explicit ConvenienceSettings(platform::Platform& platform, QObject* parent = nullptr);

    bool finderPaste() const { return m_finderPaste; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    // Reads the login item's state again: the user may change it outside the program.
    void refresh();

    Q_INVOKABLE void setFinderPaste(bool enabled);
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);

signals:
    void finderPasteChanged();
    void launchAtLoginChanged();

private:
    bool isLoginItemEnabled() const;
    void setLaunchAtLoginState(bool enabled);

    platform::Platform& m_platform;
    bool m_finderPaste { true };
    bool m_launchAtLogin { false };
};
