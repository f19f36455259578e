/*
 * Tests the controls that limit an effect to part of its clip: they show clip seconds, while the
 * project stores times on the clip's own clock. RangeHarness builds the project, opens the view on
 * it and reads the range back out of the store, so the tests check what was written as well as
 * what is displayed. They drive the view through clicks, typed numbers, direct calls and store
 * changes. With this clip, clip second s is stored as 12 + 2 * s.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "Platform/Interface/StudioNumberField.hpp"
#include "Store/EditorTransport.hpp"
#include "Views/Effects/EffectTimeRangeControlsView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// The selected clip starts at 3 s on the timeline, lasts 5 s and runs its clock from 12 s at
// rate 2 (a movie at double speed); it carries one vignette. 25 frames per second.
struct RangeHarness : PanelHarness {
    Uuid clipID, effectID;
    explicit RangeHarness(Workspace workspace = Workspace::video) {
        StudioProject p = videoProject();
        p.workspace = workspace;
        p.frameRate = 25;
        TimelineClip& clip = p.clips.mutableAt(0);
        clip.start = 3;
        clip.sourceIn = 12;
        clip.playbackRate = 2;
        EditorEffect vignette;
        vignette.kind = EffectKind::vignette;
        clip.effects = CowList<EditorEffect>{vignette};
        // Both ids must be set before open(), because the factory passed to it reads them through
        // `this`.
        clipID = clip.id;
        effectID = vignette.id;
        // The first clip ends at 3 + 5 = 8 s, so the second one follows it without a gap or an
        // overlap.
        p.clips.mutableAt(1).start = 8;
        open(p, "색상", [this](std::shared_ptr<StudioStore> s) {
            s->selectedClip = clipID;
            return new EffectTimeRangeControlsView(s, effectID, true);
        });
        panel->resize(320, 240);
        QApplication::processEvents();
    }
    EffectTimeRangeControlsView& view() const { return *static_cast<EffectTimeRangeControlsView*>(panel.get()); }
    // Reads the range from the project by clip and effect id. The result is nullopt for an effect
    // without a range, and also when the clip or effect is not found.
    std::optional<EffectTimeRange> stored() const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == clipID && c.effects)
                for (const EditorEffect& e : *c.effects)
                    if (e.id == effectID) return e.timeRange;
        return std::nullopt;
    }
    void expectStored(double start, double end) const {
        // A failed ASSERT leaves this helper but not the calling test; it keeps the lines below
        // from reading an empty optional.
        ASSERT_TRUE(stored().has_value());
        EXPECT_NEAR(stored()->start, start, 1e-9);
        EXPECT_NEAR(stored()->end, end, 1e-9);
    }
};

TEST(EffectTimeRangeControlsView, RangeModeStoresTheWholeClipOnItsClockAndWholeClipClearsIt) {
    RangeHarness h;
    EffectTimeRangeControlsView& v = h.view();
    ASSERT_TRUE(v.showsGroup());
    EXPECT_EQ(v.summary()->text(), QStringLiteral("전체"));
    EXPECT_TRUE(v.wholeClipSegment()->isChecked());
    EXPECT_FALSE(v.startField()->isVisible());
    const std::size_t steps = h.undoCount();
    QTest::mouseClick(v.rangeSegment(), Qt::LeftButton);
    // Clip seconds 0 to 5 become 12 + 2 * 0 = 12 and 12 + 2 * 5 = 22.
    h.expectStored(12, 22);
    EXPECT_EQ(h.undoCount(), steps + 1);
    EXPECT_EQ(v.summary()->text(), QStringLiteral("0–5초"));
    EXPECT_TRUE(v.rangeSegment()->isChecked());
    EXPECT_TRUE(v.startField()->isVisible());
    EXPECT_FALSE(v.outsideMark()->isVisible());

    QTest::mouseClick(v.wholeClipSegment(), Qt::LeftButton);
    EXPECT_FALSE(h.stored().has_value());
    EXPECT_EQ(v.summary()->text(), QStringLiteral("전체"));
    QTest::mouseClick(v.wholeClipSegment(), Qt::LeftButton);
    EXPECT_EQ(h.undoCount(), steps + 2) << "choosing the mode it has changes nothing";
}

TEST(EffectTimeRangeControlsView, TypedEdgesAndThePlayheadMoveTheRangeInClipSeconds) {
    RangeHarness h;
    EffectTimeRangeControlsView& v = h.view();
    v.chooseMode(true);
    h.type(QStringLiteral("효과 끝 시간"), QStringLiteral("3"));
    // The typed 3 is a clip second: 12 + 2 * 3 = 18.
    h.expectStored(12, 18);
    h.type(QStringLiteral("효과 시작 시간"), QStringLiteral("4"));
    h.expectStored(12 + 2 * 2.96, 18);  // a frame before the end
    EXPECT_EQ(v.summary()->text(), QLocale().toString(2.96, 'f', 2) + QStringLiteral("–3초"));
    h.type(QStringLiteral("효과 시작 시간"), QStringLiteral("-2"));
    // A start before the clip is held at clip second 0, which is 12 on the clock.
    h.expectStored(12, 18);

    h.store->playheadTime = 1.0;  // before the clip, at clip second -2
    v.setEdgeFromPlayhead(EffectRangeEdge::end);
    h.expectStored(12, 12 + 2 * 0.04);  // the end a frame after the start
    h.store->playheadTime = 7.5;
    QTest::mouseClick(v.endFromPlayhead(), Qt::LeftButton);
    // The playhead is a timeline time: 7.5 - 3 = 4.5 clip seconds, stored as 12 + 2 * 4.5 = 21.
    h.expectStored(12, 21);
    const std::size_t steps = h.undoCount();
    QTest::mouseClick(v.rangeSegment(), Qt::LeftButton);
    h.expectStored(12, 21);
    EXPECT_EQ(h.undoCount(), steps) << "choosing the mode it has keeps the typed range";
    EXPECT_TRUE(v.rangeSegment()->isChecked());
    EXPECT_EQ(v.endFromPlayhead()->accessibleName(), QStringLiteral("재생바로 효과 끝 지정"));
    EXPECT_EQ(v.startFromPlayhead()->toolTip(), QStringLiteral("재생바 위치를 효과 시작으로 지정"));
}

TEST(EffectTimeRangeControlsView, ARangeOutsideTheClipIsMarkedAndStaleControlsWriteNothing) {
    RangeHarness h;
    EffectTimeRangeControlsView& v = h.view();
    h.store->setEffectTimeRange(h.effectID, EffectTimeRange{30, 40});
    EXPECT_TRUE(v.outsideMark()->isVisible());
    EXPECT_EQ(v.outsideMark()->toolTip(), QStringLiteral("현재 클립 밖"));
    EXPECT_TRUE(v.outsideNote()->isVisible());
    // On the clip, 30 and 40 are seconds 9 and 14. Both lie past its 5 s, so the summary holds
    // each edge at 5 while the stored range stays as it is.
    EXPECT_EQ(v.summary()->text(), QStringLiteral("5–5초"));

    // Shown for one document session, the group writes nothing once the window opened another.
    h.store->session = Uuid::random();
    // Tries the three ways of writing in turn: mode, typed edge and playhead. The stored 30 to 40
    // has to survive them all, and refresh() then ties the view to the new session.
    v.chooseMode(false);
    v.commitEdge(EffectRangeEdge::start, 1);
    v.setEdgeFromPlayhead(EffectRangeEdge::start);
    h.expectStored(30, 40);
    v.refresh();
    v.chooseMode(false);
    EXPECT_FALSE(h.stored().has_value()) << "shown again for the new session";
}

TEST(EffectTimeRangeControlsView, ShowsNothingWithoutATimelineClipThatHoldsTheEffect) {
    RangeHarness h;
    EXPECT_TRUE(h.view().isVisible());
    // No events are processed between a store change and its check here, so the view has to answer
    // from the current store state at once.
    h.store->selectedClip = h.store->project->clips[1].id;
    EXPECT_FALSE(h.view().showsGroup()) << "another clip without the effect";
    h.store->selectedClip = h.clipID;
    EXPECT_TRUE(h.view().showsGroup());
    h.store->isBusy = true;
    EXPECT_FALSE(h.view().showsGroup());
}

}  // namespace
}  // namespace kavri::test
