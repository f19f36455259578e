/*
 * These tests check the video scopes panel and the plot view inside it. Small sample lists are
 * analysed by the real engine into snapshots, which are handed to the panel or straight to the
 * plot; labels, menus, settings and painted pixels are then compared. The panel is mostly tested
 * without being shown, so visibility is asked relative to the panel itself. Mode and display
 * settings reach the plot as one state value, and that state decides whether a redraw is needed.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "Views/Color/ScopePlotView.hpp"
#include "Views/Color/VideoScopesPanel.hpp"

namespace kavri::test {
namespace {

// A snapshot of a few samples: grey, plus whatever the case adds.
std::shared_ptr<const VideoScopeSnapshot> snapshotOf(std::vector<std::array<float, 3>> colours,
                                                     ScopeSignal signal = ScopeSignal::rec709) {
    // The list is taken by value, so adding the grey leaves the caller's list alone. It also means
    // that even an empty list gives one sample to analyse.
    colours.push_back({0.5f, 0.5f, 0.5f});
    std::vector<float> samples;
    // Flattens the colours to RGBA with full alpha. They form an image one row high, as wide as
    // there are colours: two extra colours give 3 × 1.
    for (const auto& c : colours) samples.insert(samples.end(), {c[0], c[1], c[2], 1.0f});
    return std::make_shared<const VideoScopeSnapshot>(
        VideoScopesEngine::analyze(samples, static_cast<int>(colours.size()), 1, signal));
}

// Lists the visible titles without separators. A submenu counts as one entry, by its own title.
QStringList entries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

// isVisibleTo tells whether a child would be visible if the panel were shown. Plain isVisible
// would be false for each child here, as the panel never appears.
TEST(VideoScopesPanel, StartsInWaveformModeWaitingForAFrame) {
    VideoScopesPanel panel;
    panel.resize(420, 300);
    EXPECT_EQ(panel.mode(), ScopeDisplayMode::waveform);
    EXPECT_EQ(panel.traceBrightness(), 0.9);
    EXPECT_TRUE(panel.colorVectors());
    EXPECT_FALSE(panel.skinReference());
    EXPECT_EQ(panel.vectorZoom(), 1.0);
    EXPECT_EQ(panel.modeButton()->text(), QStringLiteral("웨이브폼"));
    EXPECT_EQ(panel.modeButton()->toolTip(), QStringLiteral("스코프 종류"));
    EXPECT_EQ(panel.settingsButton()->toolTip(), QStringLiteral("스코프 표시 설정"));
    EXPECT_EQ(panel.waitingLabel()->text(), QStringLiteral("프레임 대기"));
    EXPECT_TRUE(panel.waitingLabel()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.plot()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.signalLabel()->isVisibleTo(&panel)) << "no signal label before the first snapshot";
    EXPECT_FALSE(panel.warningsRow()->isVisibleTo(&panel));
}

TEST(VideoScopesPanel, ASnapshotShowsThePlotSignalAndOnlyTheWarningsItHas) {
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> extra;
        ScopeSignal signal;
        bool warnings;
        QString below, above;
        bool outside;
    };
    // The counts are per sample, not per channel. In the last case 1.4 in all three channels
    // counts once and 1.05 in red alone counts once, giving 2 above; only the 1.4 sample is far
    // enough out for the separate label. The added grey lies in range and adds to none of them.
    const std::vector<Case> cases{
        {"all in range", {{0.2f, 0.3f, 0.4f}}, ScopeSignal::rec709, false, {}, {}, false},
        {"only below 0 %", {{-0.05f, 0.2f, 0.2f}}, ScopeSignal::hlg2020, true, "1", "0", false},
        {"far out", {{1.4f, 1.4f, 1.4f}, {1.05f, 0.5f, 0.5f}}, ScopeSignal::rec709, true, "0", "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoScopesPanel panel;
        panel.setSnapshot(snapshotOf(c.extra, c.signal));
        EXPECT_TRUE(panel.plot()->isVisibleTo(&panel));
        EXPECT_FALSE(panel.waitingLabel()->isVisibleTo(&panel));
        EXPECT_TRUE(panel.signalLabel()->isVisibleTo(&panel));
        EXPECT_EQ(panel.signalLabel()->text(), QString::fromStdString(scopeSignalLabel(c.signal)));
        EXPECT_EQ(panel.warningsRow()->isVisibleTo(&panel), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(panel.belowLabel()->text(), c.below);
            EXPECT_EQ(panel.aboveLabel()->text(), c.above);
            EXPECT_EQ(panel.outsideLabel()->isVisibleTo(&panel), c.outside);
            if (c.outside) { EXPECT_EQ(panel.outsideLabel()->text(), QStringLiteral("범위 밖 1")); }
        }
        // HDR signals are labelled in code values and others in IRE. The second case uses HLG, so
        // both texts are covered.
        const QString scale = scopeSignalIsHDR(c.signal) ? QStringLiteral("코드값 % · 니트 아님") : QStringLiteral("IRE · 0–100 기준");
        EXPECT_TRUE(panel.plot()->toolTip().startsWith(QString::number(panel.snapshot()->sampleWidth) + QStringLiteral(" × 1 표본 · ") + scale));
    }

    // Clearing the snapshot waits again.
    VideoScopesPanel panel;
    panel.setSnapshot(snapshotOf({}));
    panel.setSnapshot(nullptr);
    EXPECT_TRUE(panel.waitingLabel()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.plot()->isVisibleTo(&panel));
}

// The settings menu depends on the mode: waveform and parade offer trace brightness alone, while
// vector mode adds three entries. The vector settings themselves are kept when the mode changes.
TEST(VideoScopesPanel, TheSettingsMenuOffersVectorSettingsOnlyInVectorMode) {
    VideoScopesPanel panel;
    EXPECT_EQ(entries(panel.settingsMenu()), QStringList{QStringLiteral("신호 밝기")});
    panel.setMode(ScopeDisplayMode::parade);
    EXPECT_EQ(panel.modeButton()->text(), QStringLiteral("RGB 파레이드"));
    EXPECT_EQ(entries(panel.settingsMenu()), QStringList{QStringLiteral("신호 밝기")});
    panel.setMode(ScopeDisplayMode::vectors);
    EXPECT_EQ(entries(panel.settingsMenu()),
              (QStringList{QStringLiteral("신호 밝기"), QStringLiteral("컬러 신호"), QStringLiteral("피부색 참고선"), QStringLiteral("벡터 확대")}));

    // Choosing from the menus changes the settings; vector settings survive other modes.
    QMenu* menu = panel.settingsMenu();
    // These indices count raw actions, separators included, unlike entries(). A separator or a new
    // entry among the first four would shift them. The same menu pointer serves all three choices,
    // so it must survive each change of setting.
    menu->actions()[1]->trigger();  // colour vectors off
    menu->actions()[3]->menu()->actions()[1]->trigger();  // 2×
    menu->actions()[0]->menu()->actions()[0]->trigger();  // low brightness
    EXPECT_FALSE(panel.colorVectors());
    EXPECT_EQ(panel.vectorZoom(), 2.0);
    EXPECT_EQ(panel.traceBrightness(), 0.55);
    // Switches mode through the mode button's menu as well, then passes through waveform before
    // returning to vectors. The plot's own state is checked too, as it has to receive the zoom and
    // not just the panel.
    panel.modeButton()->menu()->actions().back()->trigger();
    panel.setMode(ScopeDisplayMode::waveform);
    panel.setMode(ScopeDisplayMode::vectors);
    EXPECT_FALSE(panel.colorVectors());
    EXPECT_EQ(panel.vectorZoom(), 2.0);
    EXPECT_EQ(panel.plot()->state().vectorZoom, 2.0);
}

// The panel has to be shown first, since the last check uses isVisible to prove that closing
// reports to the callback and hides nothing by itself.
TEST(VideoScopesPanel, CloseCallsTheActionOnceAndLeavesHidingToTheWindow) {
    VideoScopesPanel panel;
    int closes = 0;
    panel.setOnClose([&] { ++closes; });
    panel.show();
    EXPECT_EQ(panel.closeButton()->toolTip(), QStringLiteral("스코프 닫기"));
    EXPECT_EQ(panel.closeButton()->accessibleName(), QStringLiteral("스코프 닫기"));
    panel.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(panel.isVisible());
}

// setState returns true when the new state calls for a redraw. Snapshots are told apart by their
// id, not by address or content: a copy at another address causes no redraw, while the same
// content under a new id does.
TEST(ScopePlotView, RedrawsOnlyForANewSnapshotOrAChangedSetting) {
    ScopePlotView plot;
    const auto first = snapshotOf({{1, 0, 0}});
    ScopePlotView::State state{first};
    EXPECT_TRUE(plot.setState(state));
    EXPECT_FALSE(plot.setState(state));
    state.brightness = 1.0;
    EXPECT_TRUE(plot.setState(state));
    // Same content, new id: a new snapshot.
    state.snapshot = std::make_shared<const VideoScopeSnapshot>(*first);
    EXPECT_FALSE(plot.setState(state)) << "a copy keeps its id";
    auto again = std::make_shared<VideoScopeSnapshot>(*first);
    again->id = Uuid::random();
    state.snapshot = again;
    EXPECT_TRUE(plot.setState(state));
    EXPECT_EQ(plot.accessibleName(), QStringLiteral("웨이브폼"));
    EXPECT_TRUE(plot.accessibilityValue().startsWith(QStringLiteral("Rec.709, 최소 ")));
    EXPECT_TRUE(plot.accessibilityValue().endsWith(QStringLiteral(", IRE · 0–100 기준")));
}

// Paints each mode twice, with and without the density pictures, and compares total brightness.
// Scales and labels are the same in both, so any extra light comes from the traces.
TEST(ScopePlotView, TracesAreDrawnFromTheSnapshotPicturesInEveryMode) {
    // The same analysis with and without its pictures: only the traces differ.
    const auto traced = snapshotOf({{1, 0, 0}, {0.1f, 0.8f, 0.3f}, {0.9f, 0.9f, 0.9f}});
    auto bare = std::make_shared<VideoScopeSnapshot>(*traced);
    for (ScopeDensityMap* map : {&bare->luma, &bare->red, &bare->green, &bare->blue, &bare->vectors}) {
        map->image.reset();
        map->colorImage.reset();
    }
    // Returns the summed grey value of a 400 × 300 painting and passes out the top right pixel. A
    // new QImage has undefined contents, so the sum relies on paint covering the whole area. The
    // painter is ended before the pixels are read.
    const auto light = [](const std::shared_ptr<const VideoScopeSnapshot>& snapshot, ScopeDisplayMode mode, QColor* corner) {
        ScopePlotView plot;
        plot.setState({snapshot, mode, 1.0});
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        plot.paint(painter, QSizeF(400, 300));
        painter.end();
        *corner = image.pixelColor(399, 0);
        long long sum = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) sum += qGray(image.pixel(x, y));
        return sum;
    };
    for (ScopeDisplayMode mode : kAllScopeDisplayModes) {
        SCOPED_TRACE(scopeDisplayModeName(mode));
        QColor corner;
        const long long withTraces = light(traced, mode, &corner);
        // The background level is 0.028 × 255 = 7.14, rounded to 7. It is checked before the
        // second call to light, which overwrites corner.
        EXPECT_EQ(corner.red(), static_cast<int>(std::lround(0.028 * 255))) << "the dark canvas";
        EXPECT_GT(withTraces, light(bare, mode, &corner));
    }
}

}  // namespace
}  // namespace kavri::test
