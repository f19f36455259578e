/*
 * Checks the zoom transition's controls in the effects panel: which rows each phase shows, how
 * typed values are converted and limited, and how slider drags and the fit button change the
 * stored settings. The settings keep their times on the effect's clock while the rows show
 * timeline seconds, so several tests follow one value through both units. Rendered frames then
 * confirm that a setting really moves the fade, read from the alpha of the centre pixel.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include "Effects/EffectRenderer.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Views/Effects/ZoomTransitionControlsView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri::test {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::makeImage;
using imaging::testing::pixelAt;

// The effects panel over a zoom transition added to the video project's 5 s movie clip, whose
// clock runs at `rate` (so the transition spans 5 × rate clock seconds).
struct ZoomHarness : PanelHarness {
    Uuid effectID;
    explicit ZoomHarness(double rate = 1) {
        StudioProject p = videoProject();
        // The rate is set before the project opens and before the effect is added, because the new
        // transition takes its clock span from the clip: 5 s at rate 2 gives 10.
        if (rate != 1) p.clips.mutableAt(0).playbackRate = rate;
        open(std::move(p), "효과", [](std::shared_ptr<StudioStore> s) { return new EffectsPanel(s); });
        store->selectedClip = store->project->clips[0].id;
        QApplication::processEvents();
        effectID = *store->addEffect(EffectKind::zoomTransition);
        QApplication::processEvents();
    }
    // Returns a copy of the current settings, so call it again after each change. It expects the
    // first clip to have effects and this one to hold zoom settings.
    ZoomTransitionSettings settings() const {
        for (const EditorEffect& e : *store->project->clips[0].effects)
            if (e.id == effectID) return *e.zoomTransition;
        throw std::runtime_error("the effect is gone");
    }
    ZoomTransitionControlsView* controls() const {
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<ZoomTransitionControlsView*>(w); found && w->isVisibleTo(panel.get()))
                return found;
        return nullptr;
    }
    void click(const QString& name) {
        // Searching for QAbstractButton lets one helper press the phase buttons, the check box and
        // the group's disclosure alike.
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        QApplication::processEvents();
    }
    bool shows(const QString& name) const { return find<QWidget>(name) != nullptr; }
    QString curveText(const QString& name) const {
        auto* picker = find<QComboBox>(name);
        // A missing picker yields an empty string, so the comparison in the test fails instead of
        // following a null pointer.
        return picker ? picker->currentText() : QString();
    }
    // The clip's effects over a flat opaque grey frame at an effect-clock time.
    Image rendered(double time) const {
        // With the same grey everywhere, zoom and blur have no detail to move at the centre, which
        // leaves its alpha to show the fade.
        const Image frame = makeImage(32, 32, [](int, int) { return Color{0.5f, 0.5f, 0.5f, 1}; });
        const auto effects = *store->project->clips[0].effects;
        EffectRenderContext context;
        context.time = time;
        return renderEditorEffects(frame, std::vector<EditorEffect>(effects.begin(), effects.end()), context);
    }
};

TEST(ZoomTransitionControls, ThePhaseChoosesTheRowsAndChangesTheRenderedFrame) {
    ZoomHarness h;
    ASSERT_NE(h.controls(), nullptr);
    EXPECT_EQ(h.settings().phase, ZoomTransitionPhase::both);
    for (const char* row : {"등장 시간", "등장 곡선", "퇴장 시간", "퇴장 곡선", "흐림", "확대", "페이드 함께", "경계에 맞춤"})
        EXPECT_TRUE(h.shows(QString::fromUtf8(row))) << row;
    EXPECT_FALSE(h.shows(QStringLiteral("가로"))) << "the centre starts folded";
    EXPECT_EQ(h.find<QPushButton>(QStringLiteral("경계에 맞춤"))->toolTip(),
              QStringLiteral("잘라낸 클립의 현재 시작과 끝으로 효과를 옮깁니다. 시간은 유지하며 짧은 클립에서는 줄입니다."));
    EXPECT_EQ(pixelAt(h.rendered(0), 16, 16).a, 0) << "the entrance starts fully faded";
    // Both transitions last 0.4 s here, so at 2.5 s the entrance is long over and the exit hasn't
    // begun.
    EXPECT_EQ(pixelAt(h.rendered(2.5), 16, 16).a, 1);

    h.click(QStringLiteral("나가기"));
    EXPECT_EQ(h.settings().phase, ZoomTransitionPhase::exit);
    EXPECT_FALSE(h.shows(QStringLiteral("등장 시간")));
    EXPECT_FALSE(h.shows(QStringLiteral("등장 곡선")));
    EXPECT_TRUE(h.shows(QStringLiteral("퇴장 시간")));
    EXPECT_EQ(pixelAt(h.rendered(0), 16, 16).a, 1) << "without an entrance the first frame is whole";
    EXPECT_EQ(pixelAt(h.rendered(5), 16, 16).a, 0) << "the exit ends fully faded";

    h.click(QStringLiteral("들어오기"));
    EXPECT_EQ(h.settings().phase, ZoomTransitionPhase::entrance);
    EXPECT_TRUE(h.shows(QStringLiteral("등장 시간")));
    EXPECT_FALSE(h.shows(QStringLiteral("퇴장 시간")));
    EXPECT_FALSE(h.shows(QStringLiteral("퇴장 곡선")));
    EXPECT_EQ(pixelAt(h.rendered(5), 16, 16).a, 1);

    h.click(QStringLiteral("페이드 함께"));
    EXPECT_FALSE(h.settings().fades);
    // The phase is still the entrance and time 0 is its start, where the alpha was 0 with the fade
    // on.
    EXPECT_EQ(pixelAt(h.rendered(0), 16, 16).a, 1) << "zoomed but not faded";
}

TEST(ZoomTransitionControls, DurationsShowInTimelineSecondsAndTheirChangeMovesTheTransition) {
    ZoomHarness h(2);
    h.click(QStringLiteral("들어오기"));
    const ZoomTransitionSettings s = h.settings();
    EXPECT_DOUBLE_EQ(s.clockSpan, 10);
    EXPECT_DOUBLE_EQ(s.entranceDuration, 0.8);
    auto* field = h.find<StudioNumberField>(QStringLiteral("등장 시간"));
    ASSERT_NE(field, nullptr);
    // The field divides by the rate on display and multiplies on entry. The slider's limits
    // convert the same way: 10 / 2 = 5 at the top, and 0.001 stands for 0.002 on the clock.
    EXPECT_DOUBLE_EQ(field->value(), 0.4) << "0.8 clock seconds at rate 2";
    auto* slider = h.find<ContinuousSlider>(QStringLiteral("등장 시간"));
    EXPECT_DOUBLE_EQ(slider->lower(), 0.001);
    EXPECT_DOUBLE_EQ(slider->upper(), 5);

    const float before = pixelAt(h.rendered(0.6), 16, 16).a;
    EXPECT_LT(before, 1) << "0.6 clock seconds into a 0.8-second entrance";
    h.type(QStringLiteral("등장 시간"), QStringLiteral("0.2"));
    // 0.2 timeline seconds × 2 = 0.4 on the clock, so the frame at 0.6, which was still inside the
    // old entrance, is now past it.
    EXPECT_DOUBLE_EQ(h.settings().entranceDuration, 0.4);
    EXPECT_EQ(pixelAt(h.rendered(0.6), 16, 16).a, 1) << "a shorter entrance is over by then";

    h.type(QStringLiteral("등장 시간"), QStringLiteral("50"));
    // 50 × 2 = 100 is cut to the span of 10. With only the entrance active it may fill the whole
    // span; with both phases on, the two have to share it.
    EXPECT_DOUBLE_EQ(h.settings().entranceDuration, 10) << "held to the span, in clock seconds";
    h.type(QStringLiteral("등장 시간"), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(h.settings().entranceDuration, 0.002);

    h.type(QStringLiteral("흐림"), QStringLiteral("150"));
    EXPECT_EQ(h.settings().blur, 100);
    h.type(QStringLiteral("확대"), QStringLiteral("250"));
    // Zoom is typed in percent and stored as a fraction: 250 would be 2.5 and is held to 2.
    EXPECT_EQ(h.settings().zoom, 2);
    // The centre's rows are folded at first, so the group has to be opened before its field can be
    // found.
    h.click(QStringLiteral("중심"));
    h.type(QStringLiteral("가로"), QStringLiteral("37.5"));
    EXPECT_DOUBLE_EQ(h.settings().center.x, 0.375);
}

TEST(ZoomTransitionControls, BothPhasesShareTheSpanAndTheCurvePickerNamesPresets) {
    ZoomHarness h;
    StudioProject p = *h.store->project;
    ZoomTransitionSettings short1 = h.settings();
    short1.clockSpan = 1;
    // The last value misses the preset's 1 by 0.01, enough for the picker to call it a custom
    // curve.
    short1.entranceCurve = {0.42, 0, 0.58, 0.99};
    p.clips.mutableAt(0).effects->mutableAt(0).zoomTransition = short1;
    h.store->project = p;
    QApplication::processEvents();
    EXPECT_EQ(h.curveText(QStringLiteral("등장 곡선")), QStringLiteral("사용자 곡선"));
    EXPECT_EQ(h.curveText(QStringLiteral("퇴장 곡선")), QStringLiteral("점점 빠르게"));

    h.type(QStringLiteral("등장 시간"), QStringLiteral("0.9"));
    // 0.9 and the exit's 0.4 add up to 1.3, more than the span of 1. Both are divided by 1.3,
    // giving about 0.692 and 0.308, which keeps their ratio and fills the span exactly.
    EXPECT_DOUBLE_EQ(h.settings().entranceDuration, 0.9 / 1.3);
    EXPECT_DOUBLE_EQ(h.settings().exitDuration, 0.4 / 1.3);

    auto* picker = h.find<QComboBox>(QStringLiteral("등장 곡선"));
    const int smooth = picker->findText(QStringLiteral("부드럽게"));
    ASSERT_GE(smooth, 0);
    picker->setCurrentIndex(smooth);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself; without it the choice would not be reported as the user's.
    picker->activated(smooth);  // as the user's choice reports it
    QApplication::processEvents();
    EXPECT_EQ(h.settings().entranceCurve, (MotionTimingCurve{0.42, 0, 0.58, 1}));
    EXPECT_EQ(picker->findText(QStringLiteral("사용자 곡선")), -1) << "the custom item goes once a preset is chosen";
    EXPECT_EQ(picker->currentText(), QStringLiteral("부드럽게"));
}

TEST(ZoomTransitionControls, ASliderDragIsOneStepAndEndsWhenTheTargetChanges) {
    ZoomHarness h;
    const std::size_t steps = h.undoCount();
    h.drag(QStringLiteral("흐림"), {40, 50, 60});
    EXPECT_NEAR(h.settings().blur, 60, 1);
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), steps + 1);
    h.store->applyUndoRedo(false);
    QApplication::processEvents();
    // One undo goes back past all three positions of the drag to the blur the effect started with.
    EXPECT_EQ(h.settings().blur, 35);

    auto* slider = h.find<ContinuousSlider>(QStringLiteral("흐림"));
    ZoomTransitionControlsView* controls = h.controls();
    // Press and move are sent without a release, so the edit is still open when the revision
    // changes below.
    sliderPointer(slider, QEvent::MouseButtonPress, slider->thumbCentre());
    sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 70));
    EXPECT_TRUE(controls->isEditing());
    const std::size_t before = h.undoCount();
    h.store->editingCancellationRevision = *h.store->editingCancellationRevision + 1;
    EXPECT_FALSE(controls->isEditing());
    EXPECT_FALSE(h.store->editing);
    EXPECT_EQ(h.undoCount(), before + 1) << "the drag so far is one step";
    sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 90));
    // The slider still receives the pointer at 90, but the stored blur has to stay near the 70
    // that was committed.
    EXPECT_NEAR(h.settings().blur, 70, 1) << "the rest of the drag writes nothing";
    sliderPointer(slider, QEvent::MouseButtonRelease, sliderPosition(*slider, 90));
}

TEST(ZoomTransitionControls, FittingMovesTheTransitionOntoTheTrimmedClip) {
    ZoomHarness h;
    StudioProject p = *h.store->project;
    // Trims the clip to source seconds 1 … 1.5 behind the panel's back. The transition keeps its
    // old clock range until the button is pressed, and the undo count is taken only after this
    // change.
    p.clips.mutableAt(0).sourceIn = 1;
    p.clips.mutableAt(0).duration = 0.5;
    h.store->project = p;
    QApplication::processEvents();
    const std::size_t steps = h.undoCount();
    h.click(QStringLiteral("경계에 맞춤"));
    const ZoomTransitionSettings s = h.settings();
    EXPECT_DOUBLE_EQ(s.clockStart, 1);
    EXPECT_DOUBLE_EQ(s.clockSpan, 0.5);
    // 0.4 + 0.4 = 0.8 no longer fits into 0.5, so the durations shrink until together they fill
    // the span.
    EXPECT_NEAR(s.entranceDuration + s.exitDuration, 0.5, 1e-9) << "the durations shrink to fit the shorter clip";
    EXPECT_EQ(h.undoCount(), steps + 1);
    // The effect clock follows the source, so the trimmed clip's first frame is at time 1, not 0.
    EXPECT_EQ(pixelAt(h.rendered(1), 16, 16).a, 0) << "the entrance now starts at the clip's new first frame";
}

}  // namespace
}  // namespace kavri::test
