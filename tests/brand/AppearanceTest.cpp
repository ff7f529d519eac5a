/*
 * Checks the colour sets for the dark and light schemes against minimum contrast ratios, then
 * checks the switch between them. Each contrast row picks its colours by member pointer, so the
 * same table runs on both sets, and the ground is computed before the ratio is taken. The last
 * test works on the shared Appearance object, so its steps depend on the state left by the ones
 * before.
 */
#include "brand/Appearance.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct ContrastCase {
    const char* name;
    // A pointer to member names the colour without fixing the scheme; it is resolved only in the
    // test body, against the set for dark or light.
    QColor Appearance::Colors::*text;
    // What the text stands on: the background, or a tint of it.
    QColor Appearance::Colors::*tint;
    // Read only when tint is set; rows on the plain background pass nullptr and 0.
    double tintOpacity;
    double atLeast;
};

class AppearanceContrast : public ::testing::TestWithParam<std::tuple<bool, ContrastCase>> { };

} // namespace

TEST_P(AppearanceContrast, ReachesItsFigure)
{
    const auto& [dark, c] = GetParam();
    const Appearance::Colors colors = Appearance::colors(dark);
    // For bodyOnSelection the ground is the accent laid over the background at
    // selectedFillOpacity; for body the null tint leaves the background itself.
    const QColor ground = c.tint ? Appearance::blend(colors.*c.tint, c.tintOpacity, colors.background)
                                 : colors.background;
    EXPECT_GE(Appearance::contrast(colors.*c.text, ground), c.atLeast) << (dark ? "dark " : "light ") << c.name;
}

// Combine pairs both schemes with each of the 13 rows, which gives 26 tests.
INSTANTIATE_TEST_SUITE_P(
    Brand, AppearanceContrast,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            ContrastCase { "body", &Appearance::Colors::primary, nullptr, 0, 7 },
            ContrastCase { "bodyOnSelection", &Appearance::Colors::primary, &Appearance::Colors::accent,
                           Appearance::selectedFillOpacity, 7 },
            ContrastCase { "bodyOnBanner", &Appearance::Colors::primary, &Appearance::Colors::orange,
                           Appearance::bannerOpacity, 7 },
            ContrastCase { "secondary", &Appearance::Colors::secondary, nullptr, 0, 4.5 },
            ContrastCase { "secondaryOnSelection", &Appearance::Colors::secondary, &Appearance::Colors::accent,
                           Appearance::selectedFillOpacity, 4.5 },
            ContrastCase { "secondaryOnBanner", &Appearance::Colors::secondary, &Appearance::Colors::orange,
                           Appearance::bannerOpacity, 4.5 },
            ContrastCase { "match", &Appearance::Colors::accent, nullptr, 0, 4.5 },
            ContrastCase { "orange", &Appearance::Colors::orange, nullptr, 0, 4.5 },
            ContrastCase { "destructive", &Appearance::Colors::destructive, nullptr, 0, 4.5 },
            ContrastCase { "bodyOnField", &Appearance::Colors::primary, &Appearance::Colors::field, 1, 7 },
            ContrastCase { "destructiveOnField", &Appearance::Colors::destructive, &Appearance::Colors::field, 1, 4.5 },
            ContrastCase { "bodyOnButton", &Appearance::Colors::primary, &Appearance::Colors::button, 1, 7 },
            ContrastCase { "destructiveOnButton", &Appearance::Colors::destructive, &Appearance::Colors::button, 1,
                           4.5 })),
    [](const auto& info) {
        // Test names must be unique and hold only letters, digits and underscores, so a row's name
        // has to keep to these too; the first row gives light_body and dark_body.
        return std::string(std::get<0>(info.param) ? "dark_" : "light_") + std::get<1>(info.param).name;
    });

// The selected row's fill stands out from the background; the figures come from the WCAG formula.
TEST(AppearanceTest, SelectionVisibleAndContrastFormula)
{
    for (bool dark : { false, true }) {
        const Appearance::Colors colors = Appearance::colors(dark);
        const QColor fill = Appearance::blend(colors.accent, Appearance::selectedFillOpacity, colors.background);
        EXPECT_GE(Appearance::contrast(fill, colors.background), 1.4) << dark;
    }
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(Appearance::contrast(Qt::black, Qt::white), 21.0, 0.01);
    // This grey has a luminance of about 0.184, so 1.05 / 0.234 gives 4.48, just under the 4.5
    // asked of secondary text.
    EXPECT_NEAR(Appearance::contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

// Switching the scheme tells the views and gives Qt's widgets and SystemPalette the same colours.
TEST(AppearanceTest, SwitchingSetsTheApplicationPalette)
{
    Appearance& appearance = Appearance::shared();
    QSignalSpy changed(&appearance, &Appearance::changed);
    appearance.setDark(true);
    EXPECT_TRUE(appearance.isDark());
    // Exactly one signal here requires the shared object to be light when the test begins.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(appearance.background(), Appearance::colors(true).background);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Appearance::colors(true).background);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::ToolTipText), Appearance::colors(true).primary);
    // Setting the scheme already in use must not signal again, so the count stays at 1.
    appearance.setDark(true);
    EXPECT_EQ(changed.count(), 1);
    appearance.setDark(false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::WindowText), Appearance::colors(false).primary);
}
