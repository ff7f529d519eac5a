#include "platform/desktop/x11/DesktopStatusArea.h"
#include "TestSupport.h"
#include "platform/desktop/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::DesktopStatusArea;

namespace {

QByteArray trayColors(std::initializer_list<quint32> words)
{
    QByteArray raw(int(words.size() * 4), '\0');
    std::memcpy(raw.data(), std::data(words), raw.size());
    return raw;
}

} // namespace

// The tray's hint is twelve 16-bit colour values; its first three are the icons' colour. A
// short or out-of-range value is no hint at all rather than a wrong colour.
TEST(DesktopStatusAreaTest, TrayHintGivesTheNormalColour)
{
    const quint32 light = 0xf0f0, dark = 0x2020;
    EXPECT_EQ(DesktopStatusArea::colorFromTrayHint(trayColors({ light, light, light, 0xffff, 0, 0, 0xffff, 0x8000, 0, 0, 0xffff, 0 })),
              QColor::fromRgba64(light, light, light));
    EXPECT_EQ(DesktopStatusArea::colorFromTrayHint(trayColors({ dark, 0x1000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 })),
              QColor::fromRgba64(dark, 0x1000, 0));
    EXPECT_EQ(DesktopStatusArea::colorFromTrayHint(trayColors({ light, light, light })), std::nullopt);
    EXPECT_EQ(DesktopStatusArea::colorFromTrayHint(trayColors({ 0x10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 })), std::nullopt);
    EXPECT_EQ(DesktopStatusArea::colorFromTrayHint({}), std::nullopt);
}

// Without a hint from the tray, the desktop's scheme chooses: a dark scheme asks for the light
// mark, a light one for the dark mark, and no scheme for nothing.
TEST(DesktopStatusAreaTest, ColourSchemeChoosesTheMarkWithoutATray)
{
    class FixedScheme final : public platform::ColorScheme {
    public:
        std::optional<Scheme> scheme;
        std::optional<Scheme> preferred() override { return scheme; }
        void setChangeHandler(std::function<void()>) override { }
    } scheme;
    platform::X11Session session; // no display here: only the scheme speaks
    DesktopStatusArea area(session, scheme);
    EXPECT_EQ(area.markColor(), std::nullopt);
    scheme.scheme = platform::ColorScheme::Scheme::dark;
    EXPECT_EQ(area.markColor(), platform::markColorOnDark());
    scheme.scheme = platform::ColorScheme::Scheme::light;
    EXPECT_EQ(area.markColor(), platform::markColorOnLight());
}

// A tray without a hint is judged by its pixels beside the icon: their median, so a few pixels
// of a neighbouring icon do not decide.
TEST(DesktopStatusAreaTest, BackgroundPixelsChooseTheMark)
{
    const QList<QRgb> dark(40, qRgb(0x20, 0x20, 0x20));
    QList<QRgb> darkWithNeighbour = dark;
    darkWithNeighbour.append(QList<QRgb>(8, qRgb(0xff, 0xff, 0xff)));
    EXPECT_EQ(DesktopStatusArea::colorForBackground(dark), platform::markColorOnDark());
    EXPECT_EQ(DesktopStatusArea::colorForBackground(darkWithNeighbour), platform::markColorOnDark());
    EXPECT_EQ(DesktopStatusArea::colorForBackground(QList<QRgb>(40, qRgb(0xf0, 0xf0, 0xf0))), platform::markColorOnLight());
    EXPECT_EQ(DesktopStatusArea::colorForBackground(QList<QRgb>(40, qRgb(0x3d, 0x6e, 0xc8))), platform::markColorOnDark());
    EXPECT_EQ(DesktopStatusArea::colorForBackground({}), std::nullopt);
}
