#include "PrivateBus.h"
#include "TestSupport.h"
#include "platform/desktop/DesktopStatusArea.h"
#include "platform/desktop/X11Session.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cstring>

using platform::DesktopStatusArea;
using testsupport::FakeService;
using testsupport::PrivateBus;
using testsupport::waitFor;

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

// The desktop's colour scheme read over the settings portal: dark asks for a light mark, light
// for a dark one, no preference for nothing; a change while running is followed.
TEST(DesktopStatusAreaTest, ColourSchemeFromThePortalAndItsChanges)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeService portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                       [](const QDBusMessage& call) {
                           if (call.member() != QLatin1String("Read") || call.arguments().value(0) != QStringLiteral("org.freedesktop.appearance")
                               || call.arguments().value(1) != QStringLiteral("color-scheme"))
                               return call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
                           // As the portal answers Read: the value wrapped twice.
                           return call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u))))));
                       });
    platform::X11Session session; // no display here: only the portal speaks
    DesktopStatusArea area(session, bus.connect(QStringLiteral("client")));
    int changes = 0;
    area.setChangeHandler([&] { ++changes; });
    ASSERT_TRUE(waitFor([&] { return area.markColor().has_value(); }, 3000));
    EXPECT_EQ(area.markColor(), platform::markColorOnDark());
    EXPECT_EQ(portal.calls(QStringLiteral("Read")).size(), 1);

    const auto announce = [&](uint scheme) {
        portal.emitSignal(QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"),
                          { QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QVariant::fromValue(QDBusVariant(QVariant(scheme))) });
    };
    const int before = changes;
    announce(2);
    ASSERT_TRUE(waitFor([&] { return area.markColor() == platform::markColorOnLight(); }, 3000));
    EXPECT_TRUE(waitFor([&] { return changes > before; }, 1000));
    announce(0);
    EXPECT_TRUE(waitFor([&] { return !area.markColor().has_value(); }, 3000));
    EXPECT_EQ(DesktopStatusArea::colorFromScheme(7), std::nullopt);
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
