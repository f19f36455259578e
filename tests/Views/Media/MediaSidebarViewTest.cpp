/*
 * Checks the media sidebar's column width, visibility and panel colour against a real store built
 * by the harness. Width limits are tested first as plain numbers, then by moving the divider of a
 * laid-out sidebar and reading back the user defaults. The tests that build a view keep one
 * sidebar alive while they change the store, so later expectations rest on the state left by
 * earlier steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Views/Media/MediaPanel.hpp"
#include "Views/Media/MediaSidebarView.hpp"
#include "MediaViewHarness.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"

namespace kavri::test {
namespace {

TEST(MediaSidebarView, GivesTheColumnItsWidthWithinTheLimits) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double offered;
        double preferred;
        double column;
    };
    // The column may take the offered width less 646, up to 520, but keeps at least 160: 900 − 646
    // gives 254, while 700 − 646 = 54 ends at 160. At 856 the default 210 just fits. NaN and
    // infinity fall back to 210 rather than being clamped, so infinity does not give 520.
    for (const Case& c : {Case{856, 210, 210}, Case{2000, 210, 210}, Case{900, 400, 254}, Case{700, 400, 160},
                          Case{2000, 900, 520}, Case{2000, 100, 160}, Case{2000, kNaN, 210},
                          Case{2000, std::numeric_limits<double>::infinity(), 210}}) {
        SCOPED_TRACE(::testing::Message() << c.offered << " " << c.preferred);
        EXPECT_DOUBLE_EQ(MediaSidebarView::columnWidth(c.offered, c.preferred), c.column);
    }
}

TEST(MediaSidebarView, StoresTheDraggedWidthAndHidesWithTheLibrary) {
    MediaViewHarness h;
    StudioProject p;
    p.workspace = Workspace::video;
    h.open(p);
    auto* content = new QWidget;
    MediaSidebarView sidebar(h.store, content);
    sidebar.resize(900, 600);
    sidebar.show();
    EXPECT_EQ(sidebar.panel()->parentWidget()->width(), 210);
    // The content starts 8 px after the 210 px column, which leaves 900 − 218 = 682.
    EXPECT_EQ(content->geometry(), QRect(218, 0, 682, 600));

    sidebar.divider()->applyValue(700);  // beyond W − 646
    // The limited width is stored, not the 700 that was asked for.
    EXPECT_DOUBLE_EQ(*h.defaults.get<double>("workspace.mediaWidth.v1"), 254);
    EXPECT_EQ(sidebar.panel()->parentWidget()->width(), 254);
    EXPECT_EQ(sidebar.divider()->configuration().label, QStringLiteral("미디어 패널 너비 조절"));

    h.store->switchWorkspace(Workspace::motion);
    EXPECT_FALSE(sidebar.panel()->parentWidget()->isVisibleTo(&sidebar));
    EXPECT_FALSE(sidebar.divider()->isVisibleTo(&sidebar));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 900, 600)) << "the content takes the whole width";
    EXPECT_DOUBLE_EQ(*h.defaults.get<double>("workspace.mediaWidth.v1"), 254) << "the width stays for next time";
}

TEST(MediaSidebarView, PanelSurfaceFollowsTheBackdropInThePhotoWorkspaces) {
    MediaViewHarness h;
    StudioProject p;
    p.workspace = Workspace::video;
    h.open(p);
    MediaSidebarView sidebar(h.store, new QWidget);
    const auto grey = [](double level) { return QColor::fromRgbF(float(level), float(level), float(level)); };
    EXPECT_EQ(sidebar.surfaceColor(), grey(0.105)) << "the standard panel grey where the timeline is";
    p.workspace = Workspace::image;
    h.store->project = p;
    EXPECT_EQ(sidebar.surfaceColor(), grey(0.115)) << "the tone of the default 18 % grey backdrop";
    PhotoBackdropSettings red;
    red.mode = PhotoBackdropMode::color;
    red.red = 1, red.green = 0, red.blue = 0;
    h.store->photoBackdrop->settings = red;
    // A full channel gives 0.145 and an empty one 0.09, so the backdrop only tints the panel.
    EXPECT_EQ(sidebar.surfaceColor(), QColor::fromRgbF(0.145f, 0.09f, 0.09f));
    red.mode = PhotoBackdropMode::board;
    h.store->photoBackdrop->settings = red;
    // The settings still hold pure red, so a blue tint shows that board mode reads boardRGB
    // instead.
    h.store->photoBackdrop->boardRGB = std::vector<double>{0, 0, 1};
    EXPECT_EQ(sidebar.surfaceColor(), QColor::fromRgbF(0.09f, 0.09f, 0.145f)) << "the board photo's tone";
    // The image workspace and the board colour stay set, so this flag alone brings back the
    // standard grey.
    red.harmonizePanels = false;
    h.store->photoBackdrop->settings = red;
    EXPECT_EQ(sidebar.surfaceColor(), grey(0.105)) << "panels not matched to the backdrop";
}

}  // namespace
}  // namespace kavri::test
