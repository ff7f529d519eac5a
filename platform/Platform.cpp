/*
 * Fallback answers for the four services a platform may leave unimplemented. Each accessor keeps
 * one stateless object in a function-local static, built at the first call and shared by every
 * Platform that does not override that accessor. Change handlers given to these objects are
 * dropped, so nobody is ever called back.
 */
#include "Platform.h"
#include "QtKeys.h"

Q_LOGGING_CATEGORY(appLogCategory, "com.tavrilo.app")

namespace platform {

StatusArea& Platform::statusArea()
{
    class SilentStatusArea final : public StatusArea {
    public:
        bool isAvailable() override { return true; }
        std::optional<QColor> markColor() override { return std::nullopt; }
        void setChangeHandler(std::function<void()>) override { }
    };
    static SilentStatusArea silent;
    return silent;
}

ColorScheme& Platform::colorScheme()
{
    class SilentColorScheme final : public ColorScheme {
    public:
        // An empty optional compares unequal to Scheme::dark, so prefersDark() answers false.
        std::optional<Scheme> preferred() override { return std::nullopt; }
        void setChangeHandler(std::function<void()>) override { }
    };
    static SilentColorScheme silent;
    return silent;
}

KeyTranslation& Platform::keyTranslation()
{
    class QtKeyTranslation final : public KeyTranslation {
    public:
        // Passes no position code, so the layout decides: a key that types "&" has no row and
        // gives -1.
        KeyEvent keyEventFromQt(const QKeyEvent& event) override { return QtKeys::keyEventFromQt(event); }
    };
    static QtKeyTranslation qtKeys;
    return qtKeys;
}

WindowHints& Platform::windowHints()
{
    class NoWindowHints final : public WindowHints {
    public:
        void keepOnAllDesktops(QWindow&) override { }
        bool compositorRunning() override { return true; }
        std::optional<QList<ScreenStrut>> strutsWithoutWorkArea() override { return std::nullopt; }
    };
    static NoWindowHints none;
    return none;
}

} // namespace platform
