#pragma once

#include "platform/KeyEvents.h"
#include "platform/Timers.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class Defaults;
class Platform;
}

// Saves a copied image as a PNG file by the ordinary paste gesture in the file manager: a
// Command-V there while the clipboard holds an image and no files, and no text field has the
// focus, is taken away from the file manager and the image is written into the folder its front
// window shows, then the new file is selected. Works through a session-wide key filter, which
// needs accessibility trust; the permission monitor switches it on and off with sync().
//
// Main thread only: the filter runs on the main thread inside the event stream, so everything it
// asks before deciding delays that key press. The saving runs on a later turn of the main loop.
class FinderImagePaster : public QObject {
    Q_OBJECT

public:
    explicit FinderImagePaster(platform::Platform& platform, QObject* parent = nullptr);
    ~FinderImagePaster() override;

    // Installs the key filter when trusted, removes it when trust is gone. The filter is there
    // whenever the process is trusted; the setting is tested per key press.
    void sync(bool trusted);
    bool isActive() const { return m_tapInstalled; }

    // The "finderImagePaste" setting; on when absent or not a Boolean.
    static bool isEnabled(platform::Defaults& defaults);
    static void setEnabled(platform::Defaults& defaults, bool enabled);

    // The key filter's decision: true passes the event on, false takes it away and saves the
    // image on a later turn of the main loop.
    bool handle(platform::TapEventType type, const platform::KeyEvent& event);

    // Writes the clipboard's image into the file manager's folder (or the Desktop) and selects it.
    void saveClipboardImage();

    // The first free "붙여넣은 이미지 <date>.png", then "… 2.png", "… 3.png", … in folder.
    QString uniqueURL(const QString& folder) const;

    // "붙여넣은 이미지 " + the date as "yyyy-MM-dd a h.mm.ss" in Korean (오전/오후, 12-hour clock).
    // timeZone is an IANA identifier; empty means the user's own.
    static QString imageBaseName(double secondsSince1970, const QByteArray& timeZone = {});

    // The roles of focused elements that take text: a paste there stays a text paste.
    static bool isTextEntryRole(const QString& role);

    // The notification that tells where an image went when the file manager's folder could not
    // be told; a click on it opens that folder.
    static inline const QString savedElsewhereIdentifier = QStringLiteral("finder-image-saved-elsewhere");
    // Opens the folder of the last such notification when it is the one clicked.
    void notificationClicked(const QString& identifier);

Q_SIGNALS:
    // The paste gesture in the file manager was decided: saving (the key taken away) or not.
    void pasteDecided(bool saving);
    // An image file was written (fallback: into the Desktop for want of the shown folder).
    void imageSaved(const QString& path, bool fallback);
    // The file manager was asked to select the saved file.
    void selectionAsked(const QString& path);

private:
    bool installTap();
    void stop();
    std::optional<QByteArray> clipboardPNG();
    bool clipboardHasImageOnly();
    bool isEditingText(qint64 processId);
    // The folder to save into, or none when the image must not be written anywhere; fallback
    // tells whether it is the Desktop for want of the file manager's folder.
    std::optional<QString> targetFolder(bool* fallback);
    void tellSavedElsewhere(const QString& path);
    void showAutomationHelp();

    platform::Platform& m_platform;
    bool m_tapInstalled { false };
    bool m_shownAutomationHelp { false };
    // Each saved file is selected a moment after it was written, once the file manager shows it.
    platform::TimerGroup m_selections;
    QString m_elsewhereFolder; // of the last notification that an image went elsewhere
};
