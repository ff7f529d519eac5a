/*
 * Checks how DesktopColorScheme settles on dark, light or no preference from the GTK_THEME
 * variable, the GTK and KDE settings files and the desktop portal's setting. Each test that builds
 * a scheme first prepares a temporary settings folder and the environment, since the sources must
 * be in place before the object is created. The file tests give it a bus name that was never
 * opened, so no portal can answer. The portal tests use a private bus and a fake service, and wait
 * with waitFor because replies, signals and file changes arrive while events are processed.
 */
#include "platform/desktop/freedesktop/DesktopColorScheme.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

using platform::ColorScheme;
using platform::DesktopColorScheme;
using testsupport::FakeService;
using testsupport::PrivateBus;
using testsupport::waitFor;
using Scheme = ColorScheme::Scheme;

namespace {

// Creates missing parent folders first. A failed ASSERT here marks the test as failed but returns
// only from this helper, so the calling test carries on.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    // As settings tools do: a new file renamed over the old one.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // The rename happens in commit(). Until then the old file stays at the path, so a reader sees
    // the old contents or the new, never half of them.
    ASSERT_TRUE(file.commit());
}

struct FileCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    // Null means the file is not created at all, which differs from an empty file.
    const char* gtk3;
    const char* kdeglobals;
    std::optional<Scheme> expected;
};

class ColorSchemeFiles : public ::testing::TestWithParam<FileCase> { };

} // namespace

// The GTK settings speak before KDE's colours; a theme's dark form, the prefer-dark switch and a
// dark window background all mean dark; malformed or missing values tell nothing.
TEST_P(ColorSchemeFiles, SchemeFromTheSettingsFiles)
{
    const FileCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::ScopedEnvironment env;
    // A value inherited from the session running the tests would outrank settings.ini and decide
    // the file cases.
    env.unset("GTK_THEME");
    if (c.gtk3)
        writeFile(root.filePath(QStringLiteral("gtk-3.0/settings.ini")), c.gtk3);
    if (c.kdeglobals)
        writeFile(root.filePath(QStringLiteral("kdeglobals")), c.kdeglobals);
    DesktopColorScheme scheme(QDBusConnection(QString()), root.path());
    EXPECT_EQ(scheme.preferred(), c.expected);
}

// In gtkLightTheme the KDE background 20,20,20 is dark, yet light is expected: a GTK theme name
// settles the question. In gtkPreferDark the same Adwaita name gives dark, because the switch
// overrides a light name. 300 is above the channel maximum of 255, so that colour counts as
// missing instead of being clamped.
INSTANTIATE_TEST_SUITE_P(
    Desktop, ColorSchemeFiles,
    ::testing::Values(
        FileCase { "nothing", nullptr, nullptr, std::nullopt },
        FileCase { "gtkDarkTheme", "[Settings]\ngtk-theme-name=Adwaita-dark\n", nullptr, Scheme::dark },
        FileCase { "gtkQuotedDarkTheme", "[Settings]\ngtk-theme-name = \"Arc-Dark\"\n", nullptr, Scheme::dark },
        FileCase { "gtkLightTheme", "[Settings]\ngtk-theme-name=Adwaita\n",
                   "[Colors:Window]\nBackgroundNormal=20,20,20\n", Scheme::light },
        FileCase { "gtkPreferDark", "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n",
                   nullptr, Scheme::dark },
        FileCase { "gtkOtherGroup", "[Other]\ngtk-theme-name=Adwaita-dark\n", nullptr, std::nullopt },
        FileCase { "kdeDark", nullptr,
                   "[General]\nColorScheme=BreezeDark\n\n[Colors:Window]\nBackgroundNormal=32,35,38\n", Scheme::dark },
        FileCase { "kdeLight", nullptr, "[Colors:Window]\nBackgroundNormal=239,240,241\n", Scheme::light },
        FileCase { "kdeMalformed", nullptr, "[Colors:Window]\nBackgroundNormal=12,x\n", std::nullopt },
        FileCase { "kdeOutOfRange", nullptr, "[Colors:Window]\nBackgroundNormal=300,0,0\n", std::nullopt }),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(DesktopColorSchemeTest, GtkThemeVariableAndNames)
{
    // The variable's name:variant form and a theme name ending in -Dark both mean dark. A blank
    // name gives no answer, where any other name without a dark form would read as light.
    EXPECT_EQ(DesktopColorScheme::fromGtkTheme(QStringLiteral("Adwaita:dark")), Scheme::dark);
    EXPECT_EQ(DesktopColorScheme::fromGtkTheme(QStringLiteral("Yaru-Dark")), Scheme::dark);
    EXPECT_EQ(DesktopColorScheme::fromGtkTheme(QStringLiteral("Adwaita")), Scheme::light);
    EXPECT_EQ(DesktopColorScheme::fromGtkTheme(QStringLiteral("  ")), std::nullopt);

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::ScopedEnvironment env;
    // Variable and file disagree on purpose: dark can only have come from the variable.
    env.set("GTK_THEME", "Adwaita:dark");
    writeFile(root.filePath(QStringLiteral("gtk-3.0/settings.ini")), "[Settings]\ngtk-theme-name=Adwaita\n");
    DesktopColorScheme scheme(QDBusConnection(QString()), root.path());
    EXPECT_EQ(scheme.preferred(), Scheme::dark);
}

// The portal's setting comes first; "no preference" hands over to the files; a change of the
// portal's setting and of a file while running are both followed and told.
TEST(DesktopColorSchemeTest, PortalFirstAndChangesWhileRunning)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::ScopedEnvironment env;
    env.unset("GTK_THEME");
    // The file says light and the portal will say dark, so each hand-over between the two shows in
    // preferred().
    writeFile(root.filePath(QStringLiteral("gtk-3.0/settings.ini")), "[Settings]\ngtk-theme-name=Adwaita\n");

    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Only the colour-scheme key gets a value. A request for another method, group or key gets an
    // error, and the wait for dark below would then time out.
    FakeService portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"),
                       QStringLiteral("/org/freedesktop/portal/desktop"), [](const QDBusMessage& call) {
                           if (call.member() != QLatin1String("Read")
                               || call.arguments().value(0) != QStringLiteral("org.freedesktop.appearance")
                               || call.arguments().value(1) != QStringLiteral("color-scheme"))
                               return call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                            QStringLiteral("no such key"));
                           // As the portal answers Read: the value wrapped twice.
                           return call.createReply(
                               QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u))))));
                       });
    DesktopColorScheme scheme(bus.connect(QStringLiteral("client")), root.path());
    int changes = 0;
    scheme.setChangeHandler([&] { ++changes; });
    // No wait has run since the scheme was created, so the portal's reply is still unhandled. A
    // constructor that blocked for it would already say dark here.
    EXPECT_EQ(scheme.preferred(), Scheme::light); // the file, until the portal answers
    ASSERT_TRUE(waitFor([&] { return scheme.preferred() == Scheme::dark; }, 5000));
    EXPECT_TRUE(waitFor([&] { return changes == 1; }, 5000));

    // The signal carries its value wrapped once, unlike the doubly wrapped reply to Read, so both
    // depths have to be unwrapped.
    const auto announce = [&](uint value) {
        portal.emitSignal(QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"),
                          { QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QVariant::fromValue(QDBusVariant(QVariant(value))) });
    };
    announce(2);
    ASSERT_TRUE(waitFor([&] { return scheme.preferred() == Scheme::light && changes == 2; }, 5000));
    announce(0); // no preference: the file's light theme, so nothing changes to tell
    // Had the 0 before it been told as a change, this 1 would bring the count to 4 and the wait
    // for dark with exactly 3 would fail.
    announce(1);
    ASSERT_TRUE(waitFor([&] { return scheme.preferred() == Scheme::dark && changes == 3; }, 5000));
    announce(0);
    ASSERT_TRUE(waitFor([&] { return scheme.preferred() == Scheme::light && changes == 4; }, 5000));

    // The portal's last word was 0, so the file decides. The save replaces the file by a rename,
    // so the new contents must be noticed although the old file is gone.
    writeFile(root.filePath(QStringLiteral("gtk-3.0/settings.ini")), "[Settings]\ngtk-theme-name=Adwaita-dark\n");
    ASSERT_TRUE(waitFor([&] { return scheme.preferred() == Scheme::dark; }, 10000));
    EXPECT_TRUE(waitFor([&] { return changes == 5; }, 5000));
}

// The portal is not started for the question: a portal the bus could start is left alone, and
// one that starts later is read when it comes.
TEST(DesktopColorSchemeTest, PortalIsAskedOnlyWhileItRuns)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::ScopedEnvironment env;
    env.unset("GTK_THEME");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString started = root.filePath(QStringLiteral("portal-started"));
    {
        // The inner block closes the file, so the service description is fully on disk before the
        // scheme joins the bus. Starting the service would leave the marker file behind.
        QFile service(bus.serviceFolder() + QStringLiteral("/org.freedesktop.portal.Desktop.service"));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/sh -c 'touch " + started.toUtf8()
                      + "'\n");
    }
    DesktopColorScheme scheme(bus.connect(QStringLiteral("client")), root.path());
    EXPECT_EQ(scheme.preferred(), std::nullopt);

    // No SettingChanged signal is sent in this test, so dark can only come from a Read made once
    // the name has an owner.
    FakeService portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"),
                       QStringLiteral("/org/freedesktop/portal/desktop"), [](const QDBusMessage& call) {
                           return call.createReply(
                               QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u))))));
                       });
    ASSERT_TRUE(waitFor([&] { return scheme.preferred() == Scheme::dark; }, 5000));
    EXPECT_FALSE(QFileInfo::exists(started)) << "the bus was asked to start the portal";
}
