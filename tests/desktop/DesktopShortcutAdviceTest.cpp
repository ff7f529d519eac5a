#include "platform/desktop/x11/DesktopHotKeys.h"

#include <gtest/gtest.h>

namespace {

struct AdviceCase {
    const char* name;
    bool wayland;
    const char* desktop;
    const char* mustContain; // empty: no advice at all
};

class ShortcutAdviceTest : public ::testing::TestWithParam<AdviceCase> {};

// The settings tell a Wayland user where the desktop binds a key to the panel's command, in the
// words of that desktop; an X11 session, where the hot key works, gets no advice.
TEST_P(ShortcutAdviceTest, NamesTheDesktopsOwnShortcutSettings)
{
    const AdviceCase& c = GetParam();
    const QString advice = platform::DesktopHotKeys::desktopShortcutAdviceFor(c.wayland, QString::fromUtf8(c.desktop));
    if (!*c.mustContain) {
        EXPECT_TRUE(advice.isEmpty()) << advice.toStdString();
        return;
    }
    EXPECT_TRUE(advice.contains(QStringLiteral("sorvel --show-panel"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QString::fromUtf8(c.mustContain))) << advice.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sessions, ShortcutAdviceTest,
    ::testing::Values(
        AdviceCase { "x11Gnome", false, "GNOME", "" },
        AdviceCase { "gnome", true, "GNOME", "사용자 지정 단축키" },
        AdviceCase { "ubuntuGnome", true, "ubuntu:GNOME", "사용자 지정 단축키" },
        AdviceCase { "sway", true, "sway", "bindsym Mod4+Shift+v exec sorvel --show-panel" },
        AdviceCase { "swayFloating", true, "sway", "floating enable" },
        AdviceCase { "kde", true, "KDE", "시스템 설정" },
        AdviceCase { "unknown", true, "", "단축키 설정" }),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

} // namespace
