/*
 * Calls from the program are answered from public fields, which a test may change between calls.
 * In the other direction, handlers the program installs are kept in private members, and methods
 * such as press(), click() and change() run them directly, so their work is done when the method
 * returns. Nothing here starts a thread or waits, except that a text recognition can be held until
 * another thread releases it; that class alone has a lock.
 */
#pragma once

// The smaller in-process services: each does what a test sets and records what was asked.

#include "platform/Accessibility.h"
#include "platform/Dialogs.h"
#include "platform/FileManager.h"
#include "platform/HotKeys.h"
#include "platform/KeyEvents.h"
#include "platform/KeyTranslation.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/QtKeys.h"
#include "platform/StatusArea.h"
#include "platform/TextRecognition.h"
#include "platform/WindowHints.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include <functional>

namespace platform {

class MemoryAccessibility final : public Accessibility {
public:
    bool isTrusted() override { return trusted; }
    bool trustFixedWhileConnected() override { return trustFixed; }
    // Asking does not grant anything: trusted stays as it is until a test changes it, and the
    // answer is its present value.
    bool requestTrust() override { ++prompts; return trusted; }
    std::optional<QString> focusedElementRole(qint64 processId) override
    {
        roleQueries.append(processId);
        return focusedRole;
    }

    bool trusted { true };
    bool trustFixed { false };
    int prompts { 0 };
    QList<qint64> roleQueries; // the process ids asked about, in order
    std::optional<QString> focusedRole;
};

// Two separate paths: post() collects what the program types, and press() feeds the installed tap.
// A posted event does not come back through the tap.
class MemoryKeyEvents final : public KeyEvents {
public:
    bool post(const KeyEvent& event) override
    {
        if (refusePost)
            return false;
        posted.append(event);
        return true;
    }
    bool installTap(std::function<bool(TapEventType, const KeyEvent&)> handler) override
    {
        // A refused installation leaves an earlier handler and tapEnabled as they were.
        if (refuseTap)
            return false;
        m_tap = std::move(handler);
        tapEnabled = true;
        return true;
    }
    bool hasTap() const override { return bool(m_tap); }
    void enableTap() override { tapEnabled = true; }
    void removeTap() override { m_tap = nullptr; tapEnabled = false; }

    // Sends a key press through the tap as the session would; true when it was passed on.
    bool press(const KeyEvent& event, TapEventType type = TapEventType::keyDown)
    {
        // Without a tap, the press counts as passed on. With one, its handler decides, whatever
        // tapEnabled says.
        return !m_tap || m_tap(type, event);
    }

    QList<KeyEvent> posted;
    bool refusePost { false }; // as a session in which no program may type
    bool refuseTap { false };
    bool tapEnabled { false };

private:
    std::function<bool(TapEventType, const KeyEvent&)> m_tap;
};

// No key positions in process: the key is the one Qt names, as on a US layout.
class MemoryKeyTranslation final : public KeyTranslation {
public:
    KeyEvent keyEventFromQt(const QKeyEvent& event) override { return QtKeys::keyEventFromQt(event); }
};

class MemoryWindowHints final : public WindowHints {
public:
    // Only the address is kept, so an entry may outlast its window: compare it with a known window
    // rather than dereference it.
    void keepOnAllDesktops(QWindow& window) override { keptOnAllDesktops.append(&window); }
    bool compositorRunning() override { return compositor; }
    std::optional<QList<ScreenStrut>> strutsWithoutWorkArea() override { return struts; }

    QList<const QWindow*> keptOnAllDesktops; // once per showing, in order
    bool compositor { true };
    std::optional<QList<ScreenStrut>> struts; // none: the window manager publishes a work area
};

// Registrations are kept by ref, and press() searches them by combination. The handler takes no
// argument, so it is the same call whichever registered combination was pressed.
class MemoryHotKeys final : public HotKeys {
public:
    struct Combination {
        int keyCode;
        quint32 modifiers;
        bool operator==(const Combination&) const = default;
    };

    void installHandler(std::function<void()> onPressed) override { m_handler = std::move(onPressed); ++handlerInstalls; }
    int registerHotKey(int keyCode, quint32 modifiers, quint64& ref) override
    {
        // A refusal leaves ref and the registrations untouched. Only taken is consulted, so a test
        // lists there the combinations that should fail.
        if (taken.contains({ keyCode, modifiers }))
            return -9878; // eventHotKeyExistsErr
        // Refs count up from 1 and are not handed out again after unregistering, so an old ref
        // cannot remove a newer registration.
        ref = ++m_nextRef;
        registered[ref] = { keyCode, modifiers };
        return 0;
    }
    void unregisterHotKey(quint64 ref) override { registered.remove(ref); }
    QString desktopShortcutAdvice() override { return advice; }
    void setAdviceChangedHandler(std::function<void()> handler) override { m_adviceChanged = std::move(handler); }
    bool canAddDesktopShortcut() override { return desktopShortcutOffered; }
    std::optional<QString> addDesktopShortcut(int keyCode, quint32 modifiers) override
    {
        // A text means failure and none means success; a failed request is not recorded in
        // desktopShortcuts.
        if (desktopShortcutFailure)
            return desktopShortcutFailure;
        desktopShortcuts.append({ keyCode, modifiers });
        return std::nullopt;
    }
    // The desktop says something new about the hot key.
    void setAdvice(const QString& text)
    {
        // The new text is stored first, so a handler that asks desktopShortcutAdvice() gets it.
        advice = text;
        if (m_adviceChanged)
            m_adviceChanged();
    }

    // The user presses the combination: the handler runs when it is registered.
    bool press(int keyCode, quint32 modifiers)
    {
        for (const Combination& c : registered)
            if (c == Combination { keyCode, modifiers } && m_handler) {
                m_handler();
                // Returning straight after the handler matters: it may register or unregister
                // keys, which changes the map this loop walks.
                return true;
            }
        return false;
    }

    QList<Combination> taken;
    QMap<quint64, Combination> registered;
    int handlerInstalls { 0 };
    QString advice;
    bool desktopShortcutOffered { false };
    std::optional<QString> desktopShortcutFailure;
    QList<Combination> desktopShortcuts; // added to the desktop's shortcut settings, in order

private:
    std::function<void()> m_handler;
    std::function<void()> m_adviceChanged;
    quint64 m_nextRef { 0 };
};

class MemoryNotifications final : public Notifications {
public:
    // The answer arrives before this call returns, so the caller must have its state ready
    // beforehand.
    void requestAuthorization(std::function<void(bool)> answer) override { ++authorizationRequests; answer(authorized); }
    void add(const Notification& notification) override
    {
        // A notification replaces a delivered one with the same identifier and moves to the end.
        // Two posts under one identifier leave one entry in delivered but raise posts by 2.
        delivered.removeIf([&](const Notification& n) { return n.identifier == notification.identifier; });
        delivered.append(notification);
        ++posts;
    }
    void removeDelivered(const QString& identifier) override
    {
        delivered.removeIf([&](const Notification& n) { return n.identifier == identifier; });
        // Recorded even when no delivered notification had this identifier.
        removals.append(identifier);
    }
    void setClickHandler(std::function<void(const QString&)> handler) override { m_click = std::move(handler); }

    void click(const QString& identifier) { if (m_click) m_click(identifier); }
    bool hasClickHandler() const { return bool(m_click); }

    bool authorized { true };
    int authorizationRequests { 0 };
    int posts { 0 };
    QList<Notification> delivered;
    QStringList removals;

private:
    std::function<void(const QString&)> m_click;
};

// A tray that a test puts there or takes away and tints; change() tells the program.
class MemoryStatusArea final : public StatusArea {
public:
    bool isAvailable() override { return available; }
    std::optional<QColor> markColor() override { return color; }
    void setChangeHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    // Set available or color before calling this, so that a handler asking for them sees the new
    // values.
    void change()
    {
        if (m_handler)
            m_handler();
    }

    bool available { true };
    std::optional<QColor> color;

private:
    std::function<void()> m_handler;
};

// A small state machine over current: registering leads to enabled, or to requiresApproval when
// approvalNeeded is set, and unregistering leads back to notRegistered. Attempts are counted
// before the outcome is known, so failed ones count too.
class MemoryLoginItem final : public LoginItem {
public:
    LoginItemStatus status() override { return current; }
    std::optional<QString> registerItem() override
    {
        ++registrations;
        // On an error both the status and the stale program stay as they were.
        if (registerError)
            return registerError;
        current = approvalNeeded ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
        stale.reset();
        return std::nullopt;
    }
    std::optional<QString> staleProgram() override { return stale; }
    bool isInstalledCopy() override { return installed; }
    std::optional<QString> unregisterItem() override
    {
        ++unregistrations;
        if (unregisterError)
            return unregisterError;
        current = LoginItemStatus::notRegistered;
        return std::nullopt;
    }

    LoginItemStatus current { LoginItemStatus::notRegistered };
    bool approvalNeeded { false };
    std::optional<QString> registerError;
    std::optional<QString> unregisterError;
    std::optional<QString> stale; // what staleProgram() answers until the next registration
    bool installed { true };
    int registrations { 0 };
    int unregistrations { 0 };
};

class MemoryDialogs final : public Dialogs {
public:
    // Answers alerts from the front of answers (alertFirstButton + index), else the first button.
    int run(const Alert& alert) override
    {
        alerts.append(alert);
        // Each queued answer serves one alert: with a single answer queued, the first alert takes
        // it and the second gets alertFirstButton.
        return answers.isEmpty() ? alertFirstButton : answers.takeFirst();
    }
    void notify(const Alert& alert) override { notices.append(alert); }
    void showError(const QString& description) override { errors.append(description); }
    std::optional<QStringList> chooseApplications(const QString& startFolder, const QString& message,
                                                  const QString& prompt) override
    {
        // Each call is kept as three strings: start folder at index 0, message at 1, prompt at 2.
        chooserCalls.append({ startFolder, message, prompt });
        return chosenApplications;
    }

    QList<int> answers;
    QList<Alert> alerts;
    QList<Alert> notices;
    QStringList errors;
    std::optional<QStringList> chosenApplications;
    QList<QStringList> chooserCalls;
};

class MemoryFileManager final : public FileManager {
public:
    bool isFileManager(const QString& bundleIdentifier) override { return bundleIdentifier == identifier; }
    std::variant<QString, FolderLookupError> insertionFolder() override { return folder; }
    void select(const QString& path) override { selected.append(path); }

    QString identifier { QStringLiteral("org.gnome.Nautilus") };
    // Until a test sets a folder, the lookup fails with this error.
    std::variant<QString, FolderLookupError> folder { FolderLookupError { FolderLookupError::Kind::other, QStringLiteral("no window") } };
    QStringList selected;
};

// Answers with the lines (or the error) a test gives; used from the recognition worker thread,
// so the answers are guarded.
class MemoryTextRecognition final : public TextRecognitionEngine {
public:
    std::variant<QStringList, QString> recognize(const QImage& image) override
    {
        QMutexLocker lock(&m_mutex);
        // Counted before any waiting, so a test can watch calls() to learn that a held reading has
        // entered the engine.
        ++m_calls;
        m_sizes.append(image.size());
        // wait() gives up the mutex while it sleeps, which lets release(), answer() and calls()
        // run meanwhile. The condition is checked again after waking, since hold() may have been
        // called before this thread got the mutex back.
        while (m_held)
            m_released.wait(&m_mutex);
        // Read after the wait, so an answer set while the reading was held is the one it returns.
        return m_answer;
    }
    // While held, a reading stays in the engine until released: a long image, as a test needs it.
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_held = true;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_held = false;
        // Wakes every waiting reading, not just one, as several threads may be held.
        m_released.wakeAll();
    }
    void answer(std::variant<QStringList, QString> answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = std::move(answer);
    }
    int calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QList<QSize> sizes()
    {
        QMutexLocker lock(&m_mutex);
        // The list is copied before the lock is let go, so later readings do not change what the
        // caller holds.
        return m_sizes;
    }

private:
    // Guards m_held, m_answer, m_calls and m_sizes; each method takes it before touching them.
    QMutex m_mutex;
    QWaitCondition m_released;
    bool m_held { false };
    std::variant<QStringList, QString> m_answer { QStringList {} };
    int m_calls { 0 };
    QList<QSize> m_sizes;
};

} // namespace platform
