#include "Platform.h"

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

} // namespace platform
