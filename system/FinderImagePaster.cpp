/*
 * Works in two stages split by the event loop. The key filter, put in and taken out by sync(),
 * passes its events to handle(), which only decides; a press it takes away queues
 * saveClipboardImage() for a later turn. That step reads the clipboard afresh, finds a folder,
 * picks a free name, writes the PNG and asks for its selection 300 ms later. When the shown folder
 * is unknown the Desktop stands in, and a notification tells where the image went. m_tapInstalled
 * is the state that sync(), stop() and handle() share.
 */
#include "FinderImagePaster.h"

#include "brand/AppInfo.h"

#include "platform/Keys.h"
#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "store/Preferences.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QUrl>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <variant>

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16, so the units are copied as they are; the explicit length means the
    // ICU buffer needs no terminator.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

FinderImagePaster::FinderImagePaster(platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_selections(platform.timers())
{
}

FinderImagePaster::~FinderImagePaster() { stop(); }

bool FinderImagePaster::isEnabled(platform::Defaults& defaults) { return Preferences(defaults).finderImagePaste(); }

void FinderImagePaster::setEnabled(platform::Defaults& defaults, bool enabled)
{
    Preferences(defaults).setFinderImagePaste(enabled);
}

// May be called repeatedly with the same value: an installed filter is not installed twice, and
// the removal is logged only when there was one to remove. After a failed installTap() the flag is
// still false, so the next sync(true) tries again.
void FinderImagePaster::sync(bool trusted)
{
    if (trusted) {
        if (!m_tapInstalled)
            installTap();
        return;
    }
    if (m_tapInstalled) {
        stop();
        m_platform.log().info(QStringLiteral("Finder image paste stopped: Accessibility permission was removed"));
    }
}

bool FinderImagePaster::installTap()
{
    if (!m_platform.accessibility().isTrusted())
        return false;
    // The filter holds a guarded pointer, so an event that reaches it after this object is gone is
    // passed on instead of being handled.
    QPointer<FinderImagePaster> self(this);
    const bool installed = m_platform.keyEvents().installTap([self](platform::TapEventType type, const platform::KeyEvent& event) {
        return !self || self->handle(type, event);
    });
    if (!installed) {
        m_platform.log().error(QStringLiteral("event tap could not be created"));
        return false;
    }
    m_tapInstalled = true;
    m_platform.log().info(QStringLiteral("Finder image paste is active"));
    return true;
}

void FinderImagePaster::stop()
{
    if (!m_tapInstalled)
        return;
    m_platform.keyEvents().removeTap();
    m_tapInstalled = false;
}

bool FinderImagePaster::handle(platform::TapEventType type, const platform::KeyEvent& event)
{
    using namespace platform::keys;
    // These two types report that the filter was switched off, not a key press. Without
    // enableTap() no later paste would be noticed; after stop() it must stay off, hence the flag.
    if (type == platform::TapEventType::disabledByTimeout || type == platform::TapEventType::disabledByUserInput) {
        if (m_tapInstalled)
            m_platform.keyEvents().enableTap();
        return true;
    }
    // Each test is cheaper than the next; the later ones ask other processes and delay the key.
    if (type != platform::TapEventType::keyDown || !event.down)
        return true;
    if (!isEnabled(m_platform.defaults()))
        return true;
    if (event.keyCode != ansiV)
        return true;
    // A held key saves one image, from its first press; the repeats are passed on.
    if (event.autorepeat)
        return true;
    // Caps Lock, the function key and the keypad bit are not modifiers of the gesture.
    if ((event.flags & modifierFlagsMask) != commandFlag)
        return true;
    const std::optional<platform::RunningApplication> front = m_platform.workspace().frontmostApplication();
    if (!front || !front->bundleIdentifier || !m_platform.fileManager().isFileManager(*front->bundleIdentifier))
        return true;
    // The clipboard is tested first, so the focused element is asked for only when there is an
    // image to save. This is the one refusal that emits pasteDecided(false); the earlier returns
    // are silent.
    if (!clipboardHasImageOnly() || isEditingText(front->processId)) {
        Q_EMIT pasteDecided(false);
        return true;
    }

    m_platform.log().info(QStringLiteral("⌘V in Finder with image on clipboard → saving file"));
    // Encoding, the folder lookup and the disk write would hold up the key press, so they wait for
    // a later turn. The clipboard may change in between; saveClipboardImage() beeps if the image
    // is gone by then.
    QMetaObject::invokeMethod(this, &FinderImagePaster::saveClipboardImage, Qt::QueuedConnection);
    Q_EMIT pasteDecided(true);
    return false;
}

// Looks at the offered types without fetching the image itself. Text beside the image does not
// count against it here; isEditingText() weighs that when the focus is unknown.
bool FinderImagePaster::clipboardHasImageOnly()
{
    platform::Pasteboard& pasteboard = m_platform.pasteboard();
    const QStringList types = pasteboard.types();
    if (types.isEmpty())
        return false;
    if (!types.contains(platform::PasteboardType::png) && !types.contains(platform::PasteboardType::tiff))
        return false;
    // Copied files also carry an icon image; those go to the file manager's own paste.
    return !pasteboard.canReadFileURLs();
}

bool FinderImagePaster::isTextEntryRole(const QString& role)
{
    // The accessibility roles first (a dialog of the file manager takes the keys too: it is
    // never the file view); then the AT-SPI role names the desktop reports
    // for the elements that take typed text (a rename field, the location bar, the search entry).
    static const QStringList roles {
        QStringLiteral("AXTextField"),   QStringLiteral("AXTextArea"), QStringLiteral("AXComboBox"),
        QStringLiteral("AXDialog"),      QStringLiteral("text"),       QStringLiteral("entry"),
        QStringLiteral("password text"), QStringLiteral("paragraph"),  QStringLiteral("editbar"),
        QStringLiteral("terminal"),      QStringLiteral("combo box"),  QStringLiteral("document text"),
        QStringLiteral("text box"),      QStringLiteral("search box"),
    };
    return roles.contains(role);
}

bool FinderImagePaster::isEditingText(qint64 processId)
{
    // A reported role settles the question either way: with a role outside the list, the image is
    // saved even if the clipboard also holds text.
    if (const std::optional<QString> role = m_platform.accessibility().focusedElementRole(processId))
        return isTextEntryRole(*role);
    // No answer (the file manager tells nothing of its focus): when the clipboard also holds
    // text, the key goes on to the file manager. A text pasted where a file was meant is undone
    // with one key; a file written into the folder instead of a rename is not.
    return m_platform.pasteboard().types().contains(platform::PasteboardType::string);
}

// PNG data is returned byte for byte, without decoding it; only a clipboard that has no PNG but a
// TIFF goes through QImage and is encoded anew. None when neither is there or the conversion
// fails.
std::optional<QByteArray> FinderImagePaster::clipboardPNG()
{
    platform::Pasteboard& pasteboard = m_platform.pasteboard();
    if (std::optional<QByteArray> png = pasteboard.data(platform::PasteboardType::png))
        return png;
    const std::optional<QByteArray> bitmap = pasteboard.data(platform::PasteboardType::tiff);
    if (!bitmap)
        return std::nullopt;
    const QImage image = QImage::fromData(*bitmap);
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image))
        return std::nullopt;
    return png;
}

// Returns none only after a beep has sounded, here or in showAutomationHelp(), so the caller must
// not beep again. An answer that is not an existing folder is treated like a failed lookup and
// leads to the Desktop.
std::optional<QString> FinderImagePaster::targetFolder(bool* fallback)
{
    *fallback = false;
    const std::variant<QString, platform::FolderLookupError> folder = m_platform.fileManager().insertionFolder();
    if (const QString* path = std::get_if<QString>(&folder)) {
        if (QFileInfo(*path).isDir())
            return *path;
        m_platform.log().error(QStringLiteral("Finder folder lookup failed: ") + *path + QStringLiteral(" is not a folder"));
    } else {
        const platform::FolderLookupError& error = std::get<platform::FolderLookupError>(folder);
        m_platform.log().error(QStringLiteral("Finder folder lookup failed: ") + error.description);
        switch (error.kind) {
        // A refused permission does not fall back to the Desktop: the user is told how to allow
        // the lookup, and nothing is written.
        case platform::FolderLookupError::Kind::notAllowed:
            showAutomationHelp();
            return std::nullopt;
        case platform::FolderLookupError::Kind::other:
            break;
        }
    }
    // The folder could not be told: the Desktop, and nowhere else when the user has none.
    const QString desktop = m_platform.paths().desktop();
    if (desktop.isEmpty()) {
        m_platform.workspace().beep();
        return std::nullopt;
    }
    *fallback = true;
    return desktop;
}

void FinderImagePaster::saveClipboardImage()
{
    const std::optional<QByteArray> png = clipboardPNG();
    if (!png) {
        m_platform.workspace().beep();
        return;
    }
    bool fallback = false;
    const std::optional<QString> folder = targetFolder(&fallback);
    if (!folder)
        return;
    const QString path = uniqueURL(*folder);

    // NewOnly: a file that appeared since the name was chosen is never overwritten.
    QFile file(path);
    // The tests run in this order and stop at the first failure. A short write counts as one, and
    // flush() brings out errors of buffered data while the file can still be removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(*png) != png->size() || !file.flush()) {
        // Taken before close() and remove(), which would reset the error.
        const QString reason = file.errorString();
        // An open file is the one created here, perhaps half written, and is removed. If the open
        // itself failed, the name may belong to someone else's file, which must stay.
        if (file.isOpen()) {
            file.close();
            file.remove();
        }
        m_platform.workspace().beep();
        m_platform.log().error(QStringLiteral("could not save image: ") + reason);
        return;
    }
    file.close();
    m_platform.log().info(QStringLiteral("saved ") + path);
    if (fallback)
        tellSavedElsewhere(path);
    Q_EMIT imageSaved(path, fallback);

    m_selections.singleShot(std::chrono::milliseconds(300), [this, path] {
        m_platform.fileManager().select(path);
        Q_EMIT selectionAsked(path);
    });
}

void FinderImagePaster::tellSavedElsewhere(const QString& path)
{
    // The user looked at another folder: without a word the file would seem lost.
    const QFileInfo file(path);
    // Only the latest folder is kept, while all these notifications share one identifier: a click
    // on an older one opens the folder of the newest.
    m_elsewhereFolder = file.absolutePath();
    platform::Notification notification;
    notification.identifier = savedElsewhereIdentifier;
    notification.title = QStringLiteral("이미지를 %1 폴더에 저장했습니다").arg(QFileInfo(m_elsewhereFolder).fileName());
    notification.body = QStringLiteral("열린 폴더를 알 수 없어 %1에 “%2”(으)로 저장했습니다. 누르면 폴더가 열립니다.")
                            .arg(QDir::toNativeSeparators(m_elsewhereFolder), file.fileName());
    notification.sound = false;
    platform::whenAuthorized(m_platform.notifications(), this, [this, notification](bool granted) {
        if (granted)
            m_platform.notifications().add(notification);
        else
            m_platform.log().info(QStringLiteral("notifications not allowed: the saved image's folder is not shown"));
    });
}

void FinderImagePaster::notificationClicked(const QString& identifier)
{
    // The folder lives in memory only, so a click before any such save in this run does nothing.
    if (identifier != savedElsewhereIdentifier || m_elsewhereFolder.isEmpty())
        return;
    m_platform.workspace().openURL(QUrl::fromLocalFile(m_elsewhereFolder));
}

// For 0 seconds and the zone "UTC" the result is "붙여넣은 이미지 1970-01-01 오전 12.00.00": midnight is 12
// on this clock. The dots keep colons out of the file name.
QString FinderImagePaster::imageBaseName(double secondsSince1970, const QByteArray& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("yyyy-MM-dd a h.mm.ss"), icu::Locale("ko", "KR"), status);
    // Without a usable formatter the name simply lacks the date; uniqueURL() still numbers it
    // apart from others.
    if (U_FAILURE(status))
        return QStringLiteral("붙여넣은 이미지");
    if (!timeZone.isEmpty())
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone.constData())));
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, hence the factor.
    format.format(secondsSince1970 * 1000.0, text);
    return QStringLiteral("붙여넣은 이미지 ") + fromIcu(text);
}

QString FinderImagePaster::uniqueURL(const QString& folder) const
{
    const QDir dir(folder);
    const QString base = imageBaseName(m_platform.clock().now());
    QString candidate = dir.filePath(base + QStringLiteral(".png"));
    // With "X.png" and "X 2.png" present, n = 2 is taken, n = 3 is free, and "X 3.png" is
    // returned. The name is only looked up, not reserved; the NewOnly open in saveClipboardImage()
    // covers the time until the file is created.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(base + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".png"));
    return candidate;
}

void FinderImagePaster::showAutomationHelp()
{
    // The alert at most once per run; the beep every time.
    m_platform.workspace().beep();
    if (m_shownAutomationHelp)
        return;
    // Set before the alert runs, so a further call while it is open would only beep.
    m_shownAutomationHelp = true;

    m_platform.workspace().activateSelf();
    platform::Alert alert;
    alert.message = QStringLiteral("파일 관리자 제어 권한이 필요합니다");
    alert.informative = QStringLiteral("지금 열린 폴더에 이미지를 저장하려면 세션 D-Bus 정책에서 ")
        + AppInfo::name() + QStringLiteral("이 파일 관리자에 묻는 것을 허용하십시오.");
    // The order matters: the first button is the one compared with alertFirstButton below, and any
    // other answer opens nothing.
    alert.buttons = { QStringLiteral("설정 열기"), QStringLiteral("나중에") };
    if (m_platform.dialogs().run(alert) == platform::alertFirstButton)
        m_platform.workspace().openURL(
            QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")));
}
