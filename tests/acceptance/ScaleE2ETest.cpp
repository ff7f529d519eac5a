// The whole program on a scaled screen: at 1×, 1.25×, 1.5× and 2× (the X resources' Xft.dpi the
// desktop sets, or QT_SCALE_FACTOR) the panel the hot key opens lies inside the screen's work
// area, its header and footer on screen, wherever the pointer is.
#include "E2ESupport.h"
#include "TestSupport.h"

#include <QRect>

#include <iostream>

#include <gtest/gtest.h>

using testsupport::waitFor;

namespace {

// The harness's screen (SORVEL_E2E_SCREEN's default), with no dock on it.
const QRect workArea(0, 0, 1280, 800);

struct Scale {
    const char* name;
    int dpi;                 // Xft.dpi
    const char* scaleFactor; // QT_SCALE_FACTOR, or none
    double factor;           // the device pixels of one of the panel's pixels
};

void PrintTo(const Scale& scale, std::ostream* out)
{
    *out << scale.name;
}

class ScaleE2ETest : public ::testing::TestWithParam<Scale> {
protected:
    void TearDown() override
    {
        if (HasFailure() && sorvel)
            std::cerr << "sorvel output:\n" << sorvel->output().toStdString() << "\n";
        sorvel.reset();
        qunsetenv("QT_SCALE_FACTOR");
    }
    std::unique_ptr<e2e::Process> sorvel;
};

TEST_P(ScaleE2ETest, PanelFitsTheWorkAreaWhereverThePointerIs)
{
    const Scale scale = GetParam();
    ASSERT_TRUE(e2e::run(QStringLiteral("xrdb"), { QStringLiteral("-merge") },
                         QStringLiteral("Xft.dpi: %1\n").arg(scale.dpi).toUtf8()))
        << "xrdb did not set the resources";
    if (scale.scaleFactor)
        qputenv("QT_SCALE_FACTOR", scale.scaleFactor);
    sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                            e2e::Process::Errors::merge);
    ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000)) << sorvel->output().toStdString();

    // The middle, the corners and the edges, where a panel placed beside the pointer would most
    // easily run over.
    const QPoint pointers[] = { { 640, 400 }, { 4, 4 }, { 1275, 795 }, { 1275, 4 }, { 4, 795 }, { 640, 10 } };
    for (const QPoint pointer : pointers) {
        ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(pointer.x()), QString::number(pointer.y()) }));
        ASSERT_TRUE(e2e::xdotool({ "key", "--clearmodifiers", "super+shift+v" }));
        ASSERT_TRUE(waitFor([] { return e2e::panelWindow().has_value(); }, 15000))
            << "the hot key did not open the panel at " << pointer.x() << "," << pointer.y();
        // Where it lies once the window manager and the panel's own fitting are done: the place
        // it keeps.
        QRect panel;
        ASSERT_TRUE(waitFor(
            [&] {
                const auto now = e2e::panelWindow();
                if (!now)
                    return false;
                const bool settled = now->second == panel;
                panel = now->second;
                return settled && workArea.contains(panel);
            },
            10000))
            << "the panel at " << panel.x() << "," << panel.y() << " " << panel.width() << "×" << panel.height()
            << " is not inside the work area with the pointer at " << pointer.x() << "," << pointer.y();
        // Drawn at the screen's scale (a fresh panel is 460 px wide at 1×), and not shrunk to
        // nothing: room for the header, some rows and the footer.
        EXPECT_NEAR(panel.width(), 460 * scale.factor, 2) << scale.name;
        EXPECT_GE(panel.height(), 300) << scale.name;
        ASSERT_TRUE(e2e::xdotool({ "key", "Escape" }));
        ASSERT_TRUE(waitFor([] { return !e2e::panelWindow().has_value(); }, 10000)) << "Esc did not hide the panel";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleE2ETest,
                         ::testing::Values(Scale { "dpi96", 96, nullptr, 1.0 }, Scale { "dpi120", 120, nullptr, 1.25 },
                                           Scale { "dpi144", 144, nullptr, 1.5 }, Scale { "dpi192", 192, nullptr, 2.0 },
                                           Scale { "factor2", 96, "2", 2.0 }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
