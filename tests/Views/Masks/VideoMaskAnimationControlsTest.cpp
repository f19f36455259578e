/*
 * Checks the mask animation controls by working real widgets and reading the edited project back
 * from the store. AnimationHarness opens a project whose first clip carries a polygon mask,
 * selects it and moves the playhead. The tests then find a visible widget by its text, tool tip or
 * accessible name, act on it, call settle() so that queued work and Qt events run, and compare the
 * stored mask. The last test puts a whole MaskPanel in place of the controls and keeps using the
 * same helpers, since they search whatever `panel` holds.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "Views/Masks/VideoMaskAnimationControls.hpp"

namespace kavri::test {
namespace {

// The movie clip "인터뷰" (0–5 s) selected with one polygon mask, the playhead at 1 s.
struct AnimationHarness : PanelHarness {
    LayerMask outline;
    MaskComponent polygon = MaskComponent::defaultVideoShape(MaskTool::polygon);
    AnimationHarness() {
        StudioProject p = videoProject();
        p.assets.mutableAt(0).width = 1920;
        p.assets.mutableAt(0).height = 1080;
        // The mask holds a copy of `polygon` with the same id, which is why outline.id and
        // polygon.id can select the stored shape further down.
        outline.components = {polygon};
        p.clips.mutableAt(0).masks = CowList<LayerMask>{outline};
        open(p, "마스크", [](std::shared_ptr<StudioStore> s) { return new VideoMaskAnimationControls(s); });
        store->selectedClip = p.clips[0].id;
        store->selectVideoMask(outline.id, polygon.id);
        store->playheadTime = 1;
        settle();
    }
    // Work on the main queue can post Qt events and the other way round, so the two are drained in
    // turn, four times over, before a test looks at the result.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            queue->runUntilIdle();
            QApplication::processEvents();
        }
    }
    // isVisibleTo() asks whether a widget would show if the panel did, so explicitly hidden rows
    // are skipped whether or not the panel itself is on screen. Gives nullptr when nothing
    // matches.
    template <class W>
    W* find(const std::function<bool(W*)>& match) const {
        for (W* w : panel->findChildren<W*>())
            if (w->isVisibleTo(panel.get()) && match(w)) return w;
        return nullptr;
    }
    QAbstractButton* button(const QString& textOrHelp) const {
        return find<QAbstractButton>([&](QAbstractButton* b) { return b->text() == textOrHelp || b->toolTip() == textOrHelp; });
    }
    // A missing label gives an empty string, so a comparison fails with a message instead of
    // dereferencing null.
    QString keyCount() const {
        QLabel* l = find<QLabel>([](QLabel* w) { return w->objectName() == QStringLiteral("videoMaskKeyframeCount"); });
        return l ? l->text() : QString();
    }
    const MaskComponent& stored() const { return store->project->clips[0].masks->at(0).components.at(0); }
};

TEST(VideoMaskAnimationControlsView, TheCurrentFrameTabKeysEditsAndTheRowsEditThroughTheStore) {
    AnimationHarness h;
    QAbstractButton* whole = h.button(QStringLiteral("전체 구간"));
    QAbstractButton* frame = h.button(QStringLiteral("현재 프레임"));
    ASSERT_TRUE(whole && frame);
    EXPECT_TRUE(whole->isChecked());
    EXPECT_EQ(h.keyCount(), QStringLiteral("형상 키프레임 0"));

    // Vertices change only while the outline has no shape keys.
    ASSERT_TRUE(h.button(QStringLiteral("이 점과 다음 점 사이에 추가")));
    h.button(QStringLiteral("이 점과 다음 점 사이에 추가"))->click();
    h.settle();
    // The default polygon starts with four points; one insertion makes five.
    EXPECT_EQ(h.stored().points.size(), 5u);

    frame->click();
    h.settle();
    EXPECT_TRUE(*h.store->videoMaskFrameEditing);
    ASSERT_TRUE(h.button(QStringLiteral("현재 프레임")));
    EXPECT_TRUE(h.button(QStringLiteral("현재 프레임"))->isChecked());

    h.button(QStringLiteral("현재 형상 키프레임 추가"))->click();
    h.settle();
    ASSERT_TRUE(h.stored().animation);
    EXPECT_EQ(h.stored().animation->shapeKeyframes.size(), 1u);
    EXPECT_EQ(h.keyCount(), QStringLiteral("형상 키프레임 1"));
    QAbstractButton* remove = h.button(QStringLiteral("꼭짓점 삭제"));
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->isEnabled()) << "a keyed outline keeps its vertex count";

    h.button(QStringLiteral("현재 키프레임 삭제"))->click();
    h.settle();
    // Deleting the last key leaves the animation itself in place with an empty list, so it can
    // still be dereferenced here.
    EXPECT_TRUE(h.stored().animation->shapeKeyframes.empty());
    EXPECT_EQ(h.keyCount(), QStringLiteral("형상 키프레임 0"));
    // Read back without settle(): the click changes the store flag directly.
    h.button(QStringLiteral("전체 구간"))->click();
    EXPECT_FALSE(*h.store->videoMaskFrameEditing);
}

TEST(VideoMaskAnimationControlsView, NumericFieldsEditTheShownShapeAndTheMaskValues) {
    AnimationHarness h;
    auto field = [&](const QString& name) {
        return h.find<StudioNumberField>([&](StudioNumberField* f) { return f->accessibleName() == name; });
    };
    auto type = [&](const QString& name, const QString& text) {
        StudioNumberField* f = field(name);
        ASSERT_TRUE(f) << name.toStdString();
        // On a Qt line edit setText() clears the modified mark, so the mark has to be set after it
        // and before commit().
        f->setText(text);
        f->setModified(true);  // as typing does
        f->commit();
        h.settle();
    };
    ASSERT_TRUE(field(QStringLiteral("점 X / Y % X")));
    // Fields show percentages of the stored fractions: 0.3 reads as 30, and typing 20 below stores
    // 0.2.
    EXPECT_EQ(field(QStringLiteral("점 X / Y % X"))->value(), 30);
    type(QStringLiteral("점 X / Y % X"), QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(h.stored().points[0].x, 0.2);
    type(QStringLiteral("경도 %"), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(h.stored().hardness, 0.4);
    type(QStringLiteral("페더 %"), QStringLiteral("80"));
    EXPECT_DOUBLE_EQ(h.store->project->clips[0].masks->at(0).feather, 0.5) << "at most 50 %";
    type(QStringLiteral("섀도우"), QStringLiteral("-3"));
    // The typed -3 is held at the lower limit, -1.
    EXPECT_DOUBLE_EQ(h.store->project->clips[0].masks->at(0).adjustments.shadows, -1);

    QAbstractButton* hide = h.button(QStringLiteral("클립 가리기"));
    ASSERT_TRUE(hide);
    hide->click();
    h.settle();
    EXPECT_EQ(h.store->project->clips[0].masks->at(0).effect, MaskEffect::visibility);
    EXPECT_FALSE(field(QStringLiteral("섀도우"))) << "a hiding mask has no adjustments";
    QAbstractButton* invert = h.button(QStringLiteral("반전"));
    ASSERT_TRUE(invert);
    invert->click();
    h.settle();
    EXPECT_TRUE(h.store->project->clips[0].masks->at(0).inverted);
}

TEST(VideoMaskAnimationControlsView, TheClipMaskListDeletesARowsMaskAndShowsTheSelectedMasksControls) {
    AnimationHarness h;
    // The new panel shares the store, so the selection made by the harness carries over to it.
    h.panel.reset(new MaskPanel(h.store));
    h.panel->resize(330, 1400);
    h.panel->show();
    h.settle();
    EXPECT_TRUE(h.find<VideoMaskAnimationControls>([](VideoMaskAnimationControls*) { return true; }));
    QAbstractButton* remove = h.button(QStringLiteral("마스크 삭제"));
    ASSERT_TRUE(remove);
    remove->click();
    h.settle();
    // The clip keeps its mask list, now empty, and the selection is cleared along with the mask.
    EXPECT_TRUE(h.store->project->clips[0].masks->empty());
    EXPECT_FALSE(*h.store->selectedMask);
    EXPECT_FALSE(h.button(QStringLiteral("현재 프레임"))) << "nothing to edit without a mask";
    EXPECT_FALSE(h.button(QStringLiteral("마스크 삭제")));
}

}  // namespace
}  // namespace kavri::test
