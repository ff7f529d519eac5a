/*
 * Fills the tray menu from the state at the moment build() is called: permission, pause, clipboard
 * entries and login item. Nothing here updates the menu afterwards, so it has to be built again to
 * show a change. Clicks go out through the callbacks in Actions, and an empty callback leaves its
 * item visible but without effect. The text helpers in front of build() shorten and escape what
 * the entries show.
 */
#include "app/StatusMenu.h"

#include "brand/AppInfo.h"
#include "platform/Platform.h"
#include "platform/SafeFiles.h"
#include "store/ClipboardStore.h"
#include "store/DataFiles.h"
#include "store/RecordingRules.h"
#include "system/HotKeyManager.h"
#include "system/PermissionMonitor.h"

#include <QDateTime>
#include <QImageReader>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace StatusMenu {

// Counts grapheme clusters, not UTF-16 units, so an emoji made of several code points or a letter
// with a combining mark is never split. With a count of 3, "abcd" stops at position 3 and becomes
// "abc", while "ab" runs out of boundaries at 2 and comes back whole. truncated may be null.
QString firstCharacters(const QString& text, int count, bool* truncated)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int boundaries = 0;
    qsizetype position = 0;
    while (boundaries < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        position = next;
        ++boundaries;
    }
    const bool cut = position < text.size();
    if (truncated)
        *truncated = cut;
    return cut ? text.left(position) : text;
}

QString timeOfDay(const QTime& time, const QLocale& locale)
{
    // Some locales' short form still carries the seconds ("HH:mm:ss" of "C"); a pause end is a
    // time of day to the minute.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator along with the seconds: "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP"
    // becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    format.remove(seconds);
    return locale.toString(time, format.trimmed());
}

// Qt reads a single "&" in a menu title as the mark of a shortcut letter, so "R&D" would lose its
// "&"; doubled, it is shown as typed.
QString escapeMnemonic(const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString entryTitle(const ClipItem& item)
{
    bool truncated = false;
    QString title = firstCharacters(item.preview(), titleLength, &truncated);
    if (truncated)
        title += QStringLiteral("…");
    // Added after the cut, so neither the pin nor the ellipsis counts towards titleLength.
    if (item.pinned)
        title.prepend(QStringLiteral("📌 "));
    return title;
}

QString entryToolTip(const ClipItem& item)
{
    return firstCharacters(item.plainText().value_or(item.text), toolTipLength);
}

namespace {

// Tool tips are shown as rich text so that long ones wrap; the entry's own text is escaped so
// that markup in a copy is shown as it was copied.
QString displayToolTip(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    // pre-wrap keeps the line breaks and runs of spaces of the copy, which rich text would
    // otherwise collapse.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + plain.toHtmlEscaped() + QStringLiteral("</p>");
}

// The thumbnail of an image entry, 18 wide, or a null pixmap when the file cannot be read.
QPixmap thumbnail(const ClipboardStore& store, const ClipItem& item)
{
    if (item.kind != ClipItem::Kind::image)
        return {};
    // Only a plain name inside the images folder is ever read.
    const std::optional<QString> path = store.imagePath(item);
    if (!path)
        return {};
    const std::unique_ptr<QFile> file = platform::openRegularFile(*path, DataFiles::maximumImageBytes);
    if (!file)
        return {};
    QImageReader reader(file.get());
    const QSize size = reader.size();
    const auto heightFor = [](QSize s) {
        // Keeps the proportions at the fixed width: at 18 wide, 1920x1080 gives 10.125, so 10. A
        // 1000x10 strip gives 0.18, which rounds to 0 and is raised to 1, since an image without
        // height would be null. The inner qMax keeps a zero width from dividing.
        return qMax(1, qRound(double(s.height()) * thumbnailWidth / qMax(1, s.width())));
    };
    if (size.isValid() && size.width() > 0) {
        // Decoding straight to the small size keeps a huge image from being unpacked whole.
        reader.setScaledSize(QSize(thumbnailWidth, heightFor(size)));
        const QImage image = reader.read();
        return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    }
    // The reader could not tell the size beforehand, so the image is decoded whole and scaled
    // afterwards.
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image.scaled(thumbnailWidth, heightFor(image.size()), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation));
}

// Escapes the title itself, so callers pass plain text; passing an escaped one would show "&&".
QAction* addAction(QMenu& menu, const QString& title, const std::function<void()>& action)
{
    QAction* item = menu.addAction(escapeMnemonic(title));
    if (action)
        QObject::connect(item, &QAction::triggered, item, [action] { action(); });
    return item;
}

} // namespace

void build(QMenu& menu, ClipboardStore& store, const PermissionMonitor& monitor, platform::Platform& platform,
           const Actions& actions)
{
    menu.clear();
    // clear() keeps the submenus of the last opening: they are children, not actions.
    qDeleteAll(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    // QMenu does not show the tool tips of its actions unless told to.
    menu.setToolTipsVisible(true);

    if (!monitor.isTrusted()) {
        addAction(menu, QStringLiteral("⚠︎ 손쉬운 사용 권한 켜기…"), actions.grantAccessibility);
        menu.addSeparator();
    }

    addAction(menu,
              QStringLiteral("클립보드 기록 열기: ") + HotKeyPresets::title(HotKeyPresets::current(platform.defaults())),
              actions.openPanel);

    if (const std::optional<double> until = RecordingRules::pausedUntil(platform)) {
        QString title = QStringLiteral("기록 다시 시작");
        // The end is in seconds since the epoch, shown in local time. A value of distantFuture or
        // later is a pause without an end, so the title names no time.
        if (*until < platform::distantFuture) {
            const QTime end = QDateTime::fromMSecsSinceEpoch(qint64(*until * 1000)).time();
            title += QStringLiteral(": ") + timeOfDay(end) + QStringLiteral("까지 멈춤");
        }
        addAction(menu, title, actions.resumeRecording);
    } else {
        QMenu* pause = menu.addMenu(QStringLiteral("기록 잠깐 멈춤"));
        const struct {
            const char* title;
            // 0 goes with the choice that lasts until recording is turned on again; it reaches
            // pauseRecording as it is.
            int minutes;
        } choices[] = { { "15분 동안", 15 }, { "1시간 동안", 60 }, { "다시 켤 때까지", 0 } };
        for (const auto& choice : choices) {
            QAction* item = pause->addAction(QString::fromUtf8(choice.title));
            item->setData(choice.minutes);
            const int minutes = choice.minutes;
            if (actions.pauseRecording)
                QObject::connect(item, &QAction::triggered, item,
                                 [action = actions.pauseRecording, minutes] { action(minutes); });
        }
    }

    menu.addSeparator();

    // Two passes put pinned entries first, keep the store's order within each group and share one
    // limit. If maxEntries were 10, 3 pinned entries would leave room for 7 others, and 10 pinned
    // ones for none.
    QList<const ClipItem*> entries;
    for (const ClipItem& item : store.items())
        if (item.pinned && entries.size() < maxEntries)
            entries.append(&item);
    for (const ClipItem& item : store.items())
        if (!item.pinned && entries.size() < maxEntries)
            entries.append(&item);

    if (entries.isEmpty()) {
        menu.addAction(QStringLiteral("아직 복사한 항목이 없습니다"))->setEnabled(false);
    } else {
        for (const ClipItem* entry : entries) {
            QAction* item = menu.addAction(escapeMnemonic(entryTitle(*entry)));
            item->setData(QVariant::fromValue(entry->id));
            item->setToolTip(displayToolTip(entryToolTip(*entry)));
            const QPixmap image = thumbnail(store, *entry);
            if (!image.isNull())
                item->setIcon(QIcon(image));
            // The click comes after build() has returned, so the action keeps a copy of the id and
            // not the pointer to the entry.
            if (actions.pasteFromMenu)
                QObject::connect(item, &QAction::triggered, item,
                                 [action = actions.pasteFromMenu, id = entry->id] { action(id); });
        }
    }

    menu.addSeparator();

    addAction(menu, QStringLiteral("설정 열기…"), actions.openSettings)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* login = addAction(menu, QStringLiteral("로그인할 때 자동 실행"), actions.toggleLogin);
    login->setCheckable(true);
    // Any status other than enabled shows as unticked.
    login->setChecked(platform.loginItem().status() == platform::LoginItemStatus::enabled);

    menu.addSeparator();

    addAction(menu, AppInfo::name() + QStringLiteral(" 종료"), actions.quit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

} // namespace StatusMenu
