/*
 * Checks the narrow level meter beside the timeline: its text, its scale arithmetic, its reset
 * buttons and when it ticks. The tests write an AudioMeterDisplay straight into the panel's meter
 * and read the widgets right after, so no sound is played. Transport, project and visibility go
 * through the store, which is backed by defaults held in memory. A panel must be both shown and
 * playing before it ticks, so the harness shows it on construction.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <memory>

#include "Views/Audio/TimelineAudioMeterPanel.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {
namespace {

// The order of the members matters: they are destroyed from the bottom up, so the panel goes
// before the store it watches, and the store before the defaults it holds a pointer to.
struct MeterPanelHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<TimelineAudioMeterPanel> panel;
    int closes = 0;

    MeterPanelHarness() {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = app.folders().applicationSupport;
        // Keeps every test starting from the same state, whatever a session left behind.
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        store->showingHome = false;
        panel = std::make_unique<TimelineAudioMeterPanel>(store);
        // Captures this, so the harness has to stay where it was built.
        panel->closed = [this] { ++closes; };
        panel->resize(80, 260);
        panel->show();
        QApplication::processEvents();
    }
    // Emits aboutToShow by hand, so whatever fills the menu on opening has run before the titles
    // are read, without a popup on the screen.
    QStringList laneMenuItems() {
        QMenu* menu = panel->laneMenuButton()->menu();
        Q_EMIT menu->aboutToShow();
        QStringList titles;
        for (QAction* a : menu->actions()) titles << a->text();
        return titles;
    }
};

TEST(TimelineAudioMeterPanel, ShowsTheIdleStateWithoutAMeteredClip) {
    MeterPanelHarness h;
    EXPECT_EQ(h.panel->width(), 80);
    EXPECT_EQ(h.panel->laneMenuButton()->text(), QStringLiteral("오디오"));
    EXPECT_EQ(h.laneMenuItems(), QStringList{QStringLiteral("선택 따라가기")});
    EXPECT_FALSE(h.panel->laneMenuButton()->menu()->actions().front()->icon().isNull()) << "the checkmark";
    // A minus sign and an infinity sign, the reading for silence.
    EXPECT_EQ(h.panel->readoutButton()->text(), QStringLiteral("\u2212\u221E"));
    EXPECT_EQ(h.panel->leftChannelLabel()->text(), QStringLiteral("L"));
    EXPECT_EQ(h.panel->rightChannelLabel()->text(), QStringLiteral("R"));
    EXPECT_EQ(h.panel->accessibleName(), QStringLiteral("오디오 트랙 레벨"));
    EXPECT_TRUE(h.panel->toolTip().startsWith(QStringLiteral("선택한 오디오 트랙 · PCM 피크/RMS 측정")));
    EXPECT_FALSE(h.panel->isTicking()) << "no ticks while the transport stands";
}

TEST(TimelineAudioMeterPanel, ShowsChannelNumbersForMultiChannelSoundAndTheLargerHold) {
    MeterPanelHarness h;
    struct Case { int channels; double leftHold, rightHold; const char* left; const char* readout; };
    // The readout takes the larger hold, to one decimal. -3.04 beats -20 and reads -3.0; -60 beats
    // -70 but is the bottom of the scale, so it reads as silence; -0.04 beats -12 and keeps its
    // sign as -0.0. Six channels are numbered from 1, while mono is still labelled L.
    for (const Case& c : {Case{6, -3.04, -20, "1", "-3.0"}, Case{2, -70, -60, "L", "\u2212\u221E"},
                          Case{1, -12, -0.04, "L", "-0.0"}}) {
        SCOPED_TRACE(c.channels);
        AudioMeterDisplay d;
        d.channels = c.channels;
        d.leftHold = c.leftHold;
        d.rightHold = c.rightHold;
        // Assigning the display refreshes the labels directly; no event processing is needed
        // before the checks.
        h.panel->meter().display = d;
        EXPECT_EQ(h.panel->leftChannelLabel()->text(), QString::fromUtf8(c.left));
        EXPECT_EQ(h.panel->readoutButton()->text(), QString::fromUtf8(c.readout));
    }
}

TEST(TimelineAudioMeterPanel, PlacesBarsAndScaleOnTheDecibelScale) {
    struct Bar { double db; double fraction; };
    // The bar is linear over 60 dB: -30 gives (60 - 30) / 60 = 0.5. Levels outside the scale are
    // held, so -80 is empty and 6 is full.
    for (const Bar& b : {Bar{0, 1}, Bar{-30, 0.5}, Bar{-60, 0}, Bar{-80, 0}, Bar{6, 1}}) {
        SCOPED_TRACE(b.db);
        EXPECT_DOUBLE_EQ(TimelineAudioMeterPanel::barFraction(b.db), b.fraction);
    }
    struct Label { double mark; double top; };
    // The numbers fit a label 10 high, centred on its mark and kept inside a height of 200. -6
    // lies at 20 and starts at 15; 0 would start at -5 and is held at 0; -60 would start at 195
    // and is held at 190.
    for (const Label& l : {Label{0, 0}, Label{-6, 15}, Label{-60, 190}}) {
        SCOPED_TRACE(l.mark);
        EXPECT_DOUBLE_EQ(TimelineAudioMeterPanel::scaleLabelTop(l.mark, 200), l.top);
    }
}

TEST(TimelineAudioMeterPanel, EitherClipLightOrTheReadoutClearsBothSides) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        // A new panel for each button, because one click clears everything and would leave the
        // next button nothing to prove.
        MeterPanelHarness h;
        AudioMeterDisplay d;
        d.left = d.right = d.leftHold = d.rightHold = 0;
        d.leftClipped = d.rightClipped = true;
        h.panel->meter().display = d;
        EXPECT_TRUE(h.panel->leftClipButton()->property("clipped").toBool());
        QToolButton* buttons[] = {h.panel->leftClipButton(), h.panel->rightClipButton(), h.panel->readoutButton()};
        buttons[which]->click();
        // The click resets levels and holds as well as the clip flags, so the whole display is
        // compared with idle.
        EXPECT_EQ(*h.panel->meter().display, AudioMeterDisplay::idle());
        // Checked on the right side whichever button was clicked, including the left light.
        EXPECT_FALSE(h.panel->rightClipButton()->property("clipped").toBool());
    }
}

TEST(TimelineAudioMeterPanel, TheCloseButtonStoresTheHiddenSetting) {
    MeterPanelHarness h;
    // Nothing has been stored yet, so this is the default: the meter is visible.
    EXPECT_TRUE(TimelineAudioMeterPanel::isVisibleSetting(*h.store));
    h.panel->closeButton()->click();
    // Read from the defaults directly as well as through isVisibleSetting(), so the key and the
    // reader are shown to agree.
    EXPECT_EQ(h.defaults.get<bool>(TimelineAudioMeterPanel::kVisibleKey), false);
    EXPECT_FALSE(TimelineAudioMeterPanel::isVisibleSetting(*h.store));
    EXPECT_EQ(h.closes, 1);
    EXPECT_EQ(h.panel->closeButton()->toolTip(), QStringLiteral("오디오 미터 숨기기"));
}

TEST(TimelineAudioMeterPanel, TicksOnlyWhileShownAndPlayingAndForgetsThePickedLaneWithTheProject) {
    MeterPanelHarness h;
    h.store->shuttleRate = 1.0;
    EXPECT_TRUE(h.panel->isTicking());
    // The rate is still 1 here, so hiding alone stops the ticks and showing alone brings them
    // back.
    h.panel->hide();
    EXPECT_FALSE(h.panel->isTicking());
    h.panel->show();
    EXPECT_TRUE(h.panel->isTicking());
    h.store->shuttleRate = 0.0;
    EXPECT_FALSE(h.panel->isTicking()) << "stopped and at rest";

    h.panel->selectLane(2);
    EXPECT_EQ(h.panel->selectedLane(), 2);
    // A copy of the open project stands for an ordinary edit, which must not drop the picked lane.
    StudioProject same = *h.store->project;
    h.store->project = same;
    EXPECT_EQ(h.panel->selectedLane(), 2);
    // A newly made project counts as another one, so the lane picked in the old project no longer
    // applies.
    StudioProject other;
    h.store->project = other;
    EXPECT_EQ(h.panel->selectedLane(), std::nullopt);
}

}  // namespace
}  // namespace kavri::test
