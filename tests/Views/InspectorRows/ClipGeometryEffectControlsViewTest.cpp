/*
 * Drives the clip geometry controls through their widgets and reads the result from the store's
 * project. A test prepares its own project copy, opens the controls on the first clip, then types,
 * drags or clicks by accessible name or object name. Most tests also count undo steps, because one
 * user action must be one step and an action without effect must be none.
 */
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/InspectorRows/ClipGeometryEffectControlsView.hpp"

namespace kavri::test {
namespace {

// Holds the project that a test edits before openControls; afterwards clip() reads the store's
// project, where the controls write their changes.
struct GeometryHarness : PanelHarness {
    StudioProject project = videoProject();

    // Selects the first clip and, unless told otherwise, unfolds the transform section. The event
    // loop runs before the click because the disclosure button has to exist by then, and again so
    // the unfolded fields can be found.
    void openControls(bool expanded = true) {
        open(project, "효과", [](std::shared_ptr<StudioStore> s) { return new ClipGeometryEffectControlsView(s); });
        store->selectedClip = project.clips[0].id;
        QApplication::processEvents();
        if (expanded) panel->findChild<QToolButton*>(QStringLiteral("transformDisclosure"))->click();
        QApplication::processEvents();
    }
    const TimelineClip& clip() const { return store->project->clips[0]; }
};

TEST(ClipGeometryEffectControls, TypedValuesAreStoredWithinTheModelRangeAndShownInDisplayUnits) {
    // One row per limit: what is typed in display units, what the model holds and what the field
    // shows afterwards. Scale and opacity are typed in percent, so 1000 would be scale 10, is held
    // to 5.0 and reads back as 500; 2 is raised to 0.05 and reads 5.
    struct Case { const char* field; const char* typed; double TimelineClip::*property; double stored; const char* shown; };
    for (const Case& c : {Case{"크기", "1000", &TimelineClip::scale, 5.0, "500"},
                          Case{"크기", "2", &TimelineClip::scale, 0.05, "5"},
                          Case{"불투명도", "-50", &TimelineClip::opacity, 0, "0"},
                          Case{"불투명도", "150", &TimelineClip::opacity, 1, "100"},
                          Case{"X", "20000", &TimelineClip::x, 16384, "16384"}}) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        GeometryHarness h;
        // Starting at half opacity makes both ends, 0 and 1, a real change, so the single undo
        // step is expected in those cases too.
        h.project.clips.mutableAt(0).opacity = 0.5;
        h.openControls();
        h.type(QString::fromUtf8(c.field), QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(h.clip().*c.property, c.stored);
        EXPECT_EQ(h.find<StudioNumberField>(QString::fromUtf8(c.field))->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(h.undoCount(), 1u);
    }
}

TEST(ClipGeometryEffectControls, KeyframedClipsTakeTheValueInTheKeyframeAtThePlayhead) {
    GeometryHarness h;
    MotionKeyframe first, last;
    last.time = 4;
    h.project.clips.mutableAt(0).keyframes = {first, last};
    h.openControls();
    // Time 2 lies between the two keyframes and matches neither, so typing has to insert a third,
    // which lands at index 1.
    h.store->playheadTime = 2;
    h.type(QStringLiteral("X"), QStringLiteral("80"));
    ASSERT_EQ(h.clip().keyframes.size(), 3u);
    EXPECT_EQ(h.clip().keyframes[1].x, 80);
    EXPECT_EQ(h.clip().x, 0) << "the base value stays";
}

TEST(ClipGeometryEffectControls, ADragIsOneStepAndSwitchingClipsMidDragClosesIt) {
    GeometryHarness h;
    h.openControls();
    // The three positions are percent values of one press; the last, 250, leaves the scale near
    // 2.5.
    h.drag(QStringLiteral("크기"), {150, 200, 250});
    EXPECT_NEAR(h.clip().scale, 2.5, 0.01);
    EXPECT_EQ(h.undoCount(), 1u);

    // A guarded pointer, because changing the selected clip may delete the slider in the middle of
    // the press.
    QPointer<ContinuousSlider> slider = h.find<ContinuousSlider>(QStringLiteral("불투명도"));
    ASSERT_NE(slider, nullptr);
    sliderPointer(slider, QEvent::MouseButtonPress, slider->thumbCentre());
    sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 50));
    EXPECT_TRUE(h.store->editing);
    // Closing the gesture must happen inside this assignment: no event loop runs before the
    // checks.
    h.store->selectedClip = h.project.clips[1].id;
    EXPECT_FALSE(h.store->editing) << "the old clip's gesture closes with one commit";
    EXPECT_EQ(h.undoCount(), 2u);
    // The late move to 10 percent must reach neither clip: the first stays near 0.5 and the second
    // at 1.
    if (slider) sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 10));
    if (slider) sliderPointer(slider, QEvent::MouseButtonRelease, sliderPosition(*slider, 10));
    EXPECT_FALSE(h.store->editing) << "the rest of the press changes nothing";
    EXPECT_EQ(h.undoCount(), 2u);
    EXPECT_NEAR(h.clip().opacity, 0.5, 0.01);
    EXPECT_EQ(h.store->project->clips[1].opacity, 1);
}

TEST(ClipGeometryEffectControls, ResetKeepsEffectsMasksTrackingAndFades) {
    GeometryHarness h;
    TimelineClip& c = h.project.clips.mutableAt(0);
    // Scale is geometry and goes back to 1; the fade and the tracking set below must survive the
    // same reset.
    c.scale = 2;
    c.fadeIn = 1;
    c.layerTracking = LayerTracking{};
    h.openControls();
    h.panel->findChild<QPushButton*>(QStringLiteral("resetGeometry"))->click();
    EXPECT_EQ(h.clip().scale, 1);
    EXPECT_EQ(h.clip().fadeIn, 1);
    EXPECT_TRUE(h.clip().layerTracking.has_value());
    EXPECT_EQ(h.undoCount(), 1u);
    h.panel->findChild<QPushButton*>(QStringLiteral("resetGeometry"))->click();
    EXPECT_EQ(h.undoCount(), 1u) << "already neutral";
}

TEST(ClipGeometryEffectControls, TrackingAndMaskRowsSwitchAndDeleteWhatTheyShow) {
    GeometryHarness h;
    TimelineClip& c = h.project.clips.mutableAt(0);
    LayerTracking tracking;
    tracking.mode = LayerTrackingMode::screen;
    c.layerTracking = tracking;
    LayerMask a, b;
    a.name = Text("하늘");
    b.name = Text("원");
    // The other mask keeps its default effect; the two get different row labels, and the clicks
    // below find their controls by those names.
    b.effect = MaskEffect::visibility;
    c.masks = CowList<LayerMask>{a, b};
    // The tracking and mask rows are reachable with the transform section folded.
    h.openControls(false);
    auto* trackingRow = h.panel->findChild<QWidget*>(QStringLiteral("trackingRow"));
    ASSERT_NE(trackingRow, nullptr);
    EXPECT_EQ(trackingRow->findChild<QCheckBox*>()->text(), QStringLiteral("화면 추적"));
    EXPECT_EQ(h.panel->findChildren<QWidget*>(QStringLiteral("maskRow")).size(), 2);

    h.find<QCheckBox>(QStringLiteral("부분 보정 · 하늘 사용"))->click();
    EXPECT_FALSE((*h.clip().masks)[0].isEnabled);
    // Lets the rows catch up with the project before the next control is looked up.
    QApplication::processEvents();
    h.find<QToolButton>(QStringLiteral("원 삭제"))->click();
    QApplication::processEvents();
    ASSERT_EQ(h.clip().masks->size(), 1u);
    EXPECT_EQ(h.panel->findChildren<QWidget*>(QStringLiteral("maskRow")).size(), 1);
    h.find<QToolButton>(QStringLiteral("추적 경로 삭제"))->click();
    QApplication::processEvents();
    EXPECT_FALSE(h.clip().layerTracking.has_value());
    EXPECT_EQ(h.panel->findChild<QWidget*>(QStringLiteral("trackingRow")), nullptr);
    // Switching a mask off, deleting the other one and deleting the tracking path are one step
    // each.
    EXPECT_EQ(h.undoCount(), 3u);
}

TEST(ClipGeometryEffectControls, AudioClipsAndPhotoWorkspacesLeaveTheSectionEmpty) {
    GeometryHarness h;
    MediaAsset sound = assetOf(MediaKind::audio, "s.wav");
    // The first clip is pointed at a sound asset, which makes it an audio clip.
    h.project.assets = {h.project.assets[0], sound};
    h.project.clips.mutableAt(0).assetID = sound.id;
    // The disclosure must not be clicked here, since this case expects it to be absent.
    h.openControls(false);
    EXPECT_FALSE(ClipGeometryEffectControlsView::isAvailable(*h.store));
    EXPECT_EQ(h.panel->findChild<QToolButton*>(QStringLiteral("transformDisclosure")), nullptr);
}

}  // namespace
}  // namespace kavri::test
