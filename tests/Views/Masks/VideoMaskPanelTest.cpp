/*
 * Exercises the video mask panel from its widgets down to the stored project.
 * VideoMaskPanelHarness opens a project in the panel, and its helpers find visible widgets, type
 * into fields and trigger menu items, calling settle() after those edits so that the store and the
 * panel agree again. Most checks compare both sides: what the store now holds and what the panel
 * shows. The tests of tracking and automatic selection runs use RealMovie, a small movie file on
 * disk, and wait on the main queue for the runs to come back. The last test looks at the panel
 * body that is chosen by workspace.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

#include "App/CreativePanelHeaderView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "Views/Masks/VideoMaskAnimationControls.hpp"
#include "Views/Masks/VideoMaskPanel.hpp"
#include "support/MediaFixtures.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {
namespace {

// The movie clip "인터뷰" (0–5 s) selected with one polygon mask, the playhead at 1 s, shown in
// the video mask panel.
struct VideoMaskPanelHarness : PanelHarness {
    LayerMask outline;
    MaskComponent polygon = MaskComponent::defaultVideoShape(MaskTool::polygon);
    // `edit` runs after the mask is put in and before the project is opened, so it can reach into
    // masks[0] and the panel never sees the project without its changes. With withMask false the
    // clip has no mask and nothing is selected, so storedMask() and stored() must wait until a
    // test has added one.
    explicit VideoMaskPanelHarness(bool withMask = true, const std::function<void(StudioProject&)>& edit = {}) {
        StudioProject p = videoProject();
        outline.name = Text("윤곽");
        // Set explicitly because the adjustment fields appear only for this effect; a hiding mask
        // has none.
        outline.effect = MaskEffect::adjustments;
        outline.components = {polygon};
        if (withMask) p.clips.mutableAt(0).masks = CowList<LayerMask>{outline};
        if (edit) edit(p);
        open(p, "마스크", [](std::shared_ptr<StudioStore> s) { return new VideoMaskPanel(s); });
        store->selectedClip = p.clips[0].id;
        if (withMask) store->selectVideoMask(outline.id, polygon.id);
        store->playheadTime = 1;
        settle();
    }
    // The cast holds because the harness opens its panel with a function that creates a
    // VideoMaskPanel; a test that put another widget in `panel` would break it.
    VideoMaskPanel& videoPanel() const { return *static_cast<VideoMaskPanel*>(panel.get()); }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            queue->runUntilIdle();
            QApplication::processEvents();
        }
    }
    // Goes over every child widget and tells types apart with dynamic_cast, so it does not depend
    // on W having a Qt meta-object of its own. Widgets hidden within the panel are passed over,
    // and the first match in child order wins.
    template <class W>
    W* first(const std::function<bool(W*)>& match) const {
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<W*>(w); found && w->isVisibleTo(panel.get()) && match(found)) return found;
        return nullptr;
    }
    QAbstractButton* button(const QString& textOrHelp) const {
        return first<QAbstractButton>([&](QAbstractButton* b) { return b->text() == textOrHelp || b->toolTip() == textOrHelp; });
    }
    QLabel* labelNamed(const QString& name) const {
        return first<QLabel>([&](QLabel* l) { return l->objectName() == name; });
    }
    // An absent label reads as an empty string; use labelNamed() where absence itself is the
    // point.
    QString labelText(const QString& name) const {
        QLabel* l = labelNamed(name);
        return l ? l->text() : QString();
    }
    bool showsText(const QString& text) const {
        return first<QLabel>([&](QLabel* l) { return l->text() == text; }) != nullptr;
    }
    StudioNumberField* field(const QString& name) const {
        return first<StudioNumberField>([&](StudioNumberField* f) { return f->accessibleName() == name; });
    }
    // A failed assertion leaves just this helper, not the test, so the lines after the call still
    // run.
    void typeInto(const QString& name, const QString& text) {
        StudioNumberField* f = field(name);
        ASSERT_TRUE(f) << name.toStdString();
        f->setText(text);
        f->setModified(true);  // as typing does
        f->commit();
        settle();
    }
    // The items of a menu button as it opens.
    QStringList menuItems(QToolButton* menuButton) const {
        QStringList items;
        if (!menuButton || !menuButton->menu()) return items;
        // The signal is sent by hand so that a menu that fills itself on opening has its items,
        // without a popup on screen.
        Q_EMIT menuButton->menu()->aboutToShow();
        for (QAction* a : menuButton->menu()->actions())
            if (!a->isSeparator()) items << a->text();
        return items;
    }
    void choose(QToolButton* menuButton, const QString& item) {
        ASSERT_TRUE(menuButton && menuButton->menu());
        Q_EMIT menuButton->menu()->aboutToShow();
        for (QAction* a : menuButton->menu()->actions())
            if (a->text() == item) {
                a->trigger();
                settle();
                // Leaves at once, because the edit may have rebuilt the menu and the remaining
                // action pointers could be stale.
                return;
            }
        ADD_FAILURE() << "no item " << item.toStdString();
    }
    // Asking for a menu as well keeps a plain button with the same title from matching.
    QToolButton* menuTitled(const QString& title) const {
        return first<QToolButton>([&](QToolButton* b) { return b->text() == title && b->menu(); });
    }
    // Looked up in the current project at each call, so it shows the latest edit. The clip must
    // have a mask list, and at() throws if the index is past its end.
    const LayerMask& storedMask(std::size_t i = 0) const { return store->project->clips[0].masks->at(i); }
    const MaskComponent& stored() const { return storedMask().components.at(0); }
};

TEST(VideoMaskPanelView, AnEmptyClipOffersTheShapeToolsAndAToolAddsAHidingMaskWithOneShape) {
    VideoMaskPanelHarness h(false);
    EXPECT_EQ(h.labelText(QStringLiteral("videoMaskTitle")), QStringLiteral("인터뷰"));
    QStringList rows;
    for (QPushButton* b : h.panel->findChildren<QPushButton*>())
        if (b->parentWidget() && b->parentWidget()->objectName() == QStringLiteral("videoMaskCreationList")) rows << b->accessibleName();
    // The order matters as well as the names: the two automatic selections, then the four shapes.
    EXPECT_EQ(rows, (QStringList{"인물 자동", "피사체 자동", "사각형", "방사형", "선형", "다각형"}));
    EXPECT_EQ(h.menuItems(h.menuTitled(QStringLiteral("새 마스크"))), rows) << "the header menu offers the same";
    // The automatic selections come first, behind a divider, and only for a movie's clip.
    const std::vector<VideoMaskPanel::CreationEntry> entries = h.videoPanel().creationEntries(std::nullopt);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[1].dividerAfter);
    // Compared with the store's own answer, so the entry and the store cannot disagree about
    // whether the clip's source is a movie.
    EXPECT_EQ(entries[0].enabled, h.store->videoMaskSourceIsVideo());
    EXPECT_EQ(entries[1].enabled, h.store->videoMaskSourceIsVideo());
    EXPECT_FALSE(entries[0].help.isEmpty());
    EXPECT_TRUE(entries[1].help.contains(QStringLiteral("GrabCut"))) << "a subject other than people is a guess";
    const std::vector<VideoMaskPanel::CreationEntry> added = h.videoPanel().creationEntries(MaskOperation::subtract);
    ASSERT_EQ(added.size(), 6u) << "\"더하기\" and \"빼기\" offer them too";
    EXPECT_EQ(added[1].title, QStringLiteral("피사체 자동"));

    ASSERT_TRUE(h.first<QPushButton>([](QPushButton* b) { return b->accessibleName() == QStringLiteral("사각형"); }));
    h.first<QPushButton>([](QPushButton* b) { return b->accessibleName() == QStringLiteral("사각형"); })->click();
    h.settle();
    ASSERT_TRUE(h.store->project->clips[0].masks);
    ASSERT_EQ(h.store->project->clips[0].masks->size(), 1u);
    // A mask started from the empty panel hides part of the clip; it is not an adjustment mask.
    EXPECT_EQ(h.storedMask().effect, MaskEffect::visibility);
    ASSERT_EQ(h.storedMask().components.size(), 1u);
    EXPECT_EQ(h.stored().tool, MaskTool::rectangle);
    EXPECT_TRUE(h.first<QPushButton>([&](QPushButton* b) {
        return b->objectName() == QStringLiteral("videoMaskName") && b->text() == toQString(h.storedMask().name.str());
    })) << "the list shows the new mask";
    // The creation list gives way to the mask list as soon as the clip has a mask.
    EXPECT_FALSE(h.first<QWidget>([](QWidget* w) { return w->objectName() == QStringLiteral("videoMaskCreationList"); }));

    // Without a selected clip there is nothing to edit.
    h.store->selectedClip = std::nullopt;
    h.settle();
    EXPECT_TRUE(h.showsText(QStringLiteral("선택된 클립 없음")));
    EXPECT_EQ(h.labelText(QStringLiteral("videoMaskTitle")), QStringLiteral("클립 선택"));
    // The header menu stays in place without a clip, merely disabled, which is why it can still be
    // found here.
    EXPECT_FALSE(h.menuTitled(QStringLiteral("새 마스크"))->isEnabled());
}

TEST(VideoMaskPanelView, TheMaskListSelectsEnablesAndDeletesMasksAndTheComponentMenusAddShapes) {
    // The second mask comes after the one the harness selects, so the test starts with the first
    // row selected.
    VideoMaskPanelHarness h(true, [](StudioProject& p) {
        LayerMask second;
        second.name = Text("둘째");
        second.components = {MaskComponent::defaultVideoShape(MaskTool::radial)};
        p.clips.mutableAt(0).masks->push_back(second);
    });
    std::vector<QFrame*> rows;
    for (QFrame* f : h.panel->findChildren<QFrame*>(QStringLiteral("videoMaskRow")))
        if (f->isVisibleTo(h.panel.get())) rows.push_back(f);
    ASSERT_EQ(rows.size(), 2u);
    // Selection is visible only in the style sheet, so the two rows are told apart by comparing
    // theirs.
    EXPECT_NE(rows[0]->styleSheet(), rows[1]->styleSheet()) << "only the selected row is lit";
    EXPECT_TRUE(rows[0]->styleSheet().contains(QStringLiteral("background: #")));

    // The second row's name selects that mask; its check box switches it off.
    QPushButton* name = rows[1]->findChild<QPushButton*>(QStringLiteral("videoMaskName"));
    ASSERT_TRUE(name);
    name->click();
    h.settle();
    EXPECT_EQ(*h.store->selectedMask, h.storedMask(1).id);
    // The rows are collected afresh, since selecting a mask may have rebuilt the list. The row is
    // recognised by its name, which relies on the name being the first push button in it.
    QCheckBox* enabled = nullptr;
    for (QFrame* f : h.panel->findChildren<QFrame*>(QStringLiteral("videoMaskRow")))
        if (f->isVisibleTo(h.panel.get()) && f->findChild<QPushButton*>()->text() == QStringLiteral("둘째")) enabled = f->findChild<QCheckBox*>();
    ASSERT_TRUE(enabled);
    enabled->click();
    h.settle();
    EXPECT_FALSE(h.storedMask(1).isEnabled);

    // "빼기" adds a subtracting shape to the selected mask, shown in "도형 · 위치".
    QToolButton* subtract = h.menuTitled(QStringLiteral("빼기"));
    EXPECT_EQ(h.menuItems(subtract), (QStringList{"인물 자동", "피사체 자동", "사각형", "방사형", "선형", "다각형"}));
    h.choose(subtract, QStringLiteral("선형"));
    // The selected second mask had one shape, so the added one makes two and sits at index 1.
    ASSERT_EQ(h.storedMask(1).components.size(), 2u);
    EXPECT_EQ(h.storedMask(1).components[1].operation, MaskOperation::subtract);
    EXPECT_TRUE(h.button(QStringLiteral("빼기 · ") + toQString(h.storedMask(1).components[1].displayName())));
    EXPECT_TRUE(h.field(QStringLiteral("시작 X / Y X"))) << "the new linear shape is selected";

    // "도형 삭제" on the new shape removes it only.
    std::vector<QAbstractButton*> deletes;
    for (QAbstractButton* b : h.panel->findChildren<QAbstractButton*>())
        if (b->toolTip() == QStringLiteral("도형 삭제") && b->isVisibleTo(h.panel.get())) deletes.push_back(b);
    // One delete button per shape, in the order of the shapes, so deletes[1] belongs to the new
    // linear one.
    ASSERT_EQ(deletes.size(), 2u);
    deletes[1]->click();
    h.settle();
    EXPECT_EQ(h.storedMask(1).components.size(), 1u);

    // Both rows have this button and button() returns the first, so it is the first mask that goes
    // although the second is selected. The name check below proves which one was left.
    h.button(QStringLiteral("마스크 삭제"))->click();
    h.settle();
    ASSERT_EQ(h.store->project->clips[0].masks->size(), 1u);
    EXPECT_EQ(h.storedMask().name, Text("둘째"));
}

TEST(VideoMaskPanelView, TheCurrentFrameTabKeysEditsAndTheVertexRowWaitsForNoKeys) {
    VideoMaskPanelHarness h;
    QAbstractButton* whole = h.button(QStringLiteral("전체 구간"));
    QAbstractButton* frame = h.button(QStringLiteral("현재 프레임"));
    ASSERT_TRUE(whole && frame);
    EXPECT_TRUE(whole->isChecked());
    EXPECT_EQ(h.labelText(QStringLiteral("videoMaskKeyframeCount")), QStringLiteral("형상 키프레임 0"));

    // Vertices change only while the outline has no shape keys.
    ASSERT_TRUE(h.button(QStringLiteral("이 점과 다음 점 사이에 추가")));
    h.button(QStringLiteral("이 점과 다음 점 사이에 추가"))->click();
    h.settle();
    EXPECT_EQ(h.stored().points.size(), 5u);

    h.button(QStringLiteral("현재 프레임"))->click();
    h.settle();
    EXPECT_TRUE(*h.store->videoMaskFrameEditing);
    EXPECT_TRUE(h.button(QStringLiteral("현재 프레임"))->isChecked());

    // In "현재 프레임" a typed coordinate keys the shape at the playhead and pins the start.
    h.typeInto(QStringLiteral("점 X / Y % X"), QStringLiteral("20"));
    ASSERT_TRUE(h.stored().animation);
    // Two keys come from one typed value: one at the playhead, 1 s, holding the new 20 %, and one
    // at the start holding the old shape. Without the second, the edit would also change the
    // frames before the playhead.
    EXPECT_EQ(h.stored().animation->shapeKeyframes.size(), 2u);
    EXPECT_DOUBLE_EQ(h.stored().points[0].x, 0.3) << "the base shape stays";
    EXPECT_EQ(h.labelText(QStringLiteral("videoMaskKeyframeCount")), QStringLiteral("형상 키프레임 2"));
    QAbstractButton* remove = h.button(QStringLiteral("꼭짓점 삭제"));
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->isEnabled()) << "a keyed outline keeps its vertex count";
    // The explanation sits on the parent's tool tip, so the button keeps the string by which it is
    // found.
    EXPECT_EQ(remove->parentWidget()->toolTip(), QStringLiteral("점 개수는 형상 키프레임을 지운 뒤 변경할 수 있습니다."));

    h.button(QStringLiteral("현재 키프레임 삭제"))->click();
    h.settle();
    // Only the key at the playhead is removed; the pinned start key remains, 2 - 1 = 1.
    EXPECT_EQ(h.stored().animation->shapeKeyframes.size(), 1u);
    // The store flag decides the strip, whoever set it.
    h.store->videoMaskFrameEditing = false;
    h.settle();
    EXPECT_TRUE(h.button(QStringLiteral("전체 구간"))->isChecked());
}

TEST(VideoMaskPanelView, ValueRowsAndSlidersEditTheMaskAndTheShownShapeWithinTheirRanges) {
    VideoMaskPanelHarness h;
    ASSERT_TRUE(h.field(QStringLiteral("점 X / Y % X")));
    EXPECT_EQ(h.field(QStringLiteral("점 X / Y % X"))->value(), 30);
    h.typeInto(QStringLiteral("점 X / Y % X"), QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(h.stored().points[0].x, 0.2);
    h.typeInto(QStringLiteral("경도 %"), QStringLiteral("140"));
    // 140 is held at 100 before it is stored, giving 1.0 as a fraction.
    EXPECT_DOUBLE_EQ(h.stored().hardness, 1.0) << "at most 100 %";

    // A changed copy of the whole project is assigned back, so the panel has to follow a change
    // that did not come from its own fields. The stored 0.25 must then read as 25.
    h.store->project = [&] {
        StudioProject p = *h.store->project;
        p.clips.mutableAt(0).masks->mutableAt(0).feather = 0.25;
        return p;
    }();
    h.settle();
    EXPECT_EQ(h.field(QStringLiteral("페더 %"))->value(), 25);
    EXPECT_EQ(h.field(QStringLiteral("밀도 %"))->value(), 100);
    // Counted just before the drag, so the steps left by the earlier typing do not matter.
    const std::size_t before = h.undoCount();
    // The drag passes through 10 and 30 and ends at 50, so 0.5 is stored; the values on the way
    // add no undo steps of their own.
    h.drag(QStringLiteral("페더 %"), {10, 30, 50});
    EXPECT_DOUBLE_EQ(h.storedMask().feather, 0.5);
    EXPECT_EQ(h.undoCount(), before + 1) << "one drag, one undo step";

    // An adjustment mask: five sliders and, once opened, tone and sharpness.
    for (const char* label : {"노출", "대비", "채도", "색온도", "색조"}) EXPECT_TRUE(h.field(toQString(label))) << label;
    EXPECT_FALSE(h.field(QStringLiteral("섀도우"))) << "the tone group starts closed";
    h.first<QToolButton>([](QToolButton* b) { return b->text() == QStringLiteral("톤 · 선명도"); })->click();
    h.settle();
    // Switched on here so that the adjustment typed next has something to switch off.
    h.store->maskEditingEnabled = true;
    h.typeInto(QStringLiteral("섀도우"), QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(h.storedMask().adjustments.shadows, -1);
    EXPECT_FALSE(*h.store->maskEditingEnabled) << "an adjustment leaves mask drawing";
    h.typeInto(QStringLiteral("선명도"), QStringLiteral("3"));
    // Sharpness is typed in its stored unit, not in percent, and 3 is held at the upper limit, 2.
    EXPECT_DOUBLE_EQ(h.storedMask().adjustments.sharpness, 2);
    const std::size_t steps = h.undoCount();
    // The store already holds 2 after the limit was applied, so this commit changes nothing and
    // must not add an undo step.
    h.typeInto(QStringLiteral("선명도"), QStringLiteral("2"));
    EXPECT_EQ(h.undoCount(), steps) << "the same value commits nothing";

    h.button(QStringLiteral("클립 가리기"))->click();
    h.settle();
    EXPECT_EQ(h.storedMask().effect, MaskEffect::visibility);
    EXPECT_FALSE(h.field(QStringLiteral("노출"))) << "a hiding mask has no adjustments";
    h.button(QStringLiteral("반전"))->click();
    h.settle();
    EXPECT_TRUE(h.storedMask().inverted);
}

TEST(VideoMaskPanelView, FinishingEndsMaskDrawingAndADisabledShapeIsDrawnFaint) {
    // A switched-off rectangle is added behind the enabled polygon, giving one row of each kind
    // for the opacity check at the end.
    VideoMaskPanelHarness h(true, [](StudioProject& p) {
        MaskComponent hidden = MaskComponent::defaultVideoShape(MaskTool::rectangle);
        hidden.isEnabled = false;
        p.clips.mutableAt(0).masks->mutableAt(0).components.push_back(hidden);
    });
    h.store->setMaskEditingEnabled(true);
    h.store->showMaskOverlay = true;
    h.settle();
    QAbstractButton* handles = h.button(QStringLiteral("조절점"));
    ASSERT_TRUE(handles);
    EXPECT_TRUE(handles->isChecked());
    h.button(QStringLiteral("끝내기"))->click();
    h.settle();
    EXPECT_FALSE(*h.store->maskEditingEnabled);
    // Finishing clears the overlay flag together with the drawing flag, though the test set them
    // separately.
    EXPECT_FALSE(*h.store->showMaskOverlay);
    EXPECT_FALSE(h.button(QStringLiteral("조절점"))->isChecked());
    EXPECT_EQ(h.store->project->clips[0].masks->size(), 1u) << "no mask changes";

    std::vector<double> opacity;
    for (QWidget* row : h.panel->findChildren<QWidget*>(QStringLiteral("videoMaskShapeRow"))) {
        if (!row->isVisibleTo(h.panel.get())) continue;
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        // A row without an opacity effect is drawn in full, so it counts as 1.0.
        opacity.push_back(effect ? effect->opacity() : 1.0);
    }
    ASSERT_EQ(opacity.size(), 2u);
    EXPECT_DOUBLE_EQ(opacity[0], 1.0);
    // Rows follow the order of the shapes, so the second one is the disabled rectangle.
    EXPECT_NEAR(opacity[1], 0.45, 1e-6);
}

TEST(VideoMaskPanelView, TrackingIsOfferedForAMovieShapeAndShowsItsSummary) {
    VideoMaskPanelHarness h(true, [](StudioProject& p) {
        MaskAnimation a;
        MaskTrackingSample s;
        s.time = 2;
        s.center = {0.5, 0.5};
        s.confidence = 0.9;
        a.tracking = {s};
        a.trackingOrigin = NormalizedPoint{0.5, 0.5};
        p.clips.mutableAt(0).masks->mutableAt(0).components[0].animation = a;
    });
    QWidget* row = h.first<QWidget>([](QWidget* w) { return w->objectName() == QStringLiteral("videoMaskTrackingRow"); });
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isEnabled());
    EXPECT_EQ(h.button(QStringLiteral("앞으로 추적"))->toolTip(), QStringLiteral("위치·크기 추적 · 최대 600프레임 / 30fps"));
    // With a single sample the range begins and ends at the same time, 2.00.
    EXPECT_EQ(h.labelText(QStringLiteral("videoMaskTrackingSummary")), QStringLiteral("추적 1프레임 · 2.00–2.00초 (원본)"));

    // "추적만 지우기" empties the tracking; the summary goes.
    QToolButton* clear = h.first<QToolButton>([](QToolButton* b) { return b->toolTip() == QStringLiteral("애니메이션 지우기"); });
    ASSERT_TRUE(clear && clear->menu());
    // If no item had this text the loop would do nothing, and the check for the missing summary
    // below would fail.
    for (QAction* a : clear->menu()->actions())
        if (a->text() == QStringLiteral("추적만 지우기")) a->trigger();
    h.settle();
    EXPECT_FALSE(h.labelNamed(QStringLiteral("videoMaskTrackingSummary")));

    // The photo clip cannot be tracked.
    h.store->selectedClip = h.store->project->clips[1].id;
    // The photo clip needs a shape of its own before the tracking row appears, so one is added
    // after the clip is selected.
    h.store->addVideoShapeMask(MaskTool::radial, MaskEffect::visibility);
    h.settle();
    row = h.first<QWidget>([](QWidget* w) { return w->objectName() == QStringLiteral("videoMaskTrackingRow"); });
    ASSERT_TRUE(row);
    // The row is still shown for a photo, but disabled; first() finds it because visibility does
    // not depend on being enabled.
    EXPECT_FALSE(row->isEnabled());
}

// Samples the tracker bridged over a cover are counted in the summary, as the layer tracking sheet
// counts them, and the count follows the stored track as it changes.
TEST(VideoMaskPanelView, TheTrackingSummaryCountsTheBridgedSamples) {
    VideoMaskPanelHarness h;
    struct Case {
        std::vector<bool> bridged;  // per sample, 0.1 s apart from 1.5 s
        const char* summary;
    };
    // The end time follows from the sample count: five samples from 1.5 s at 0.1 s steps end at
    // 1.5 + 4 × 0.1 = 1.90, and three end at 1.70. With no bridged samples the middle part of the
    // text is left out altogether, not shown as zero.
    for (const Case& c : {Case{{false, true, true, false, false}, "추적 5프레임 · 보간 2프레임 · 1.50–1.90초 (원본)"},
                          Case{{false, true, false}, "추적 3프레임 · 보간 1프레임 · 1.50–1.70초 (원본)"},
                          Case{{false, false, false}, "추적 3프레임 · 1.50–1.70초 (원본)"}}) {
        SCOPED_TRACE(c.summary);
        h.store->applyProjectEdit([&](StudioProject& p) {
            // A new animation replaces the stored one for every case, so no samples carry over
            // from the case before.
            MaskAnimation a;
            for (std::size_t i = 0; i < c.bridged.size(); ++i) {
                MaskTrackingSample s;
                s.time = 1.5 + 0.1 * double(i);
                s.center = {0.5 + 0.01 * double(i), 0.5};
                s.confidence = c.bridged[i] ? 0.2 : 0.9;
                if (c.bridged[i]) s.bridged = true;
                a.tracking.push_back(s);
            }
            a.trackingOrigin = NormalizedPoint{0.5, 0.5};
            p.clips.mutableAt(0).masks->mutableAt(0).components[0].animation = a;
        });
        h.settle();
        // Confirms that the store kept the whole track, so a wrong label afterwards points to the
        // summary text.
        ASSERT_EQ(h.stored().animation->tracking.size(), c.bridged.size());
        EXPECT_EQ(h.labelText(QStringLiteral("videoMaskTrackingSummary")).toStdString(), c.summary);
    }
}

// The clip's movie as a real 1 s, 64 × 32 file, so that tracking and automatic selections run.
struct RealMovie {
    // Must stay above `path`, whose initialiser uses the folder; members are initialised in the
    // order they are declared.
    testing::TempFolder media;
    std::string path = media.file("clip.mp4");
    RealMovie() {
        av::MovieWriterSettings s;
        s.width = 64;
        s.height = 32;
        testing::writeIndexMovie(path, s, 30);
    }
    // The asset has to describe the file as written, in size and length, and the clip is shortened
    // from 5 s to 1 s so that it does not run past the end of the movie.
    void use(StudioProject& p) const {
        p.assets.mutableAt(0).path = Text(path);
        p.assets.mutableAt(0).width = 64;
        p.assets.mutableAt(0).height = 32;
        p.assets.mutableAt(0).duration = 1;
        p.clips.mutableAt(0).duration = 1;
    }
};

TEST(VideoMaskPanelView, ARunShowsItsCancelButtonUntilCancelledAndAnotherShapeEndsIt) {
    // Declared before the harness and therefore destroyed after it, so the file's folder outlives
    // the panel that reads from it.
    const RealMovie movie;
    VideoMaskPanelHarness h(true, [&](StudioProject& p) {
        movie.use(p);
        p.clips.mutableAt(0).masks->mutableAt(0).components.push_back(MaskComponent::defaultVideoShape(MaskTool::radial));
    });
    // The harness leaves the playhead at 1 s, which is the very end of the shortened clip; from
    // 0.2 s there are frames ahead to track.
    h.store->playheadTime = 0.2;
    h.settle();
    h.button(QStringLiteral("앞으로 추적"))->click();
    // Qt events alone are enough to show the cancel button. settle() would also turn the main
    // queue, where the run could come back before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(h.videoPanel().isTracking());
    ASSERT_TRUE(h.button(QStringLiteral("추적 취소")));
    EXPECT_FALSE(h.button(QStringLiteral("앞으로 추적")));
    h.button(QStringLiteral("추적 취소"))->click();
    QApplication::processEvents();
    EXPECT_FALSE(h.videoPanel().isTracking()) << "idle at once";
    EXPECT_TRUE(h.button(QStringLiteral("앞으로 추적")));
    // Cancelling has two stages: the panel is idle at once, while the status arrives later through
    // the main queue. Waiting for it makes the next check meaningful, as a late result would have
    // been stored by then.
    runMainQueueUntil([&] { return *h.store->status == "마스크 추적 취소됨"; });
    EXPECT_FALSE(h.stored().animation) << "a cancelled run stores nothing";

    // Choosing another shape ends a run and goes back to the first vertex.
    h.videoPanel().startTracking(false);
    ASSERT_TRUE(h.videoPanel().isTracking());
    // Selects the radial shape added above, so the run started for the polygon loses its shape.
    h.store->selectVideoMask(h.outline.id, h.storedMask().components[1].id);
    h.settle();
    EXPECT_FALSE(h.videoPanel().isTracking());
    EXPECT_EQ(h.videoPanel().vertexIndex(), 0);
}

// Starting an automatic selection ends a running tracking run, and a second selection started
// before the first returns replaces it: both ended runs report their cancellation through the
// store, and the progress row stays for the second selection until it returns.
TEST(VideoMaskPanelView, AnAutomaticSelectionEndsATrackingRunAndAReplacedSelectionReportsItsCancellation) {
    const RealMovie movie;
    VideoMaskPanelHarness h(true, [&](StudioProject& p) {
        movie.use(p);
        p.clips.mutableAt(0).masks->mutableAt(0).components = {MaskComponent::defaultVideoShape(MaskTool::radial)};
    });
    // The edit replaced the polygon that the harness selected, so the new shape has to be selected
    // by its own id before it can be tracked.
    h.store->selectVideoMask(h.outline.id, h.storedMask().components[0].id);
    h.store->playheadTime = 0.2;
    h.settle();
    // The status holds one text at a time, and a later message could cover a cancellation, so each
    // one is recorded as it comes.
    std::vector<std::string> statuses;
    const auto recording = h.store->status.subscribe([&](const std::string& text) { statuses.push_back(text); });

    h.button(QStringLiteral("앞으로 추적"))->click();
    QApplication::processEvents();
    ASSERT_TRUE(h.videoPanel().isTracking());
    // The "더하기" menu's two selections, the second before the first has come back (no main-queue
    // turn in between, as when both items are chosen from menus already open).
    const std::vector<VideoMaskPanel::CreationEntry> entries = h.videoPanel().creationEntries(MaskOperation::add);
    ASSERT_EQ(entries.size(), 6u);
    ASSERT_EQ(entries[1].title, QStringLiteral("피사체 자동"));
    entries[1].action();
    // Checked straight after the action, with no events processed in between: the tracking run
    // must end within the call itself.
    EXPECT_FALSE(h.videoPanel().isTracking()) << "the tracking run ends as the selection starts";
    ASSERT_TRUE(h.videoPanel().isSelectingAutomatically());
    h.videoPanel().creationEntries(MaskOperation::add)[0].action();  // "인물 자동"
    QApplication::processEvents();
    // Still true although the first selection was ended, because the second has taken its place.
    EXPECT_TRUE(h.videoPanel().isSelectingAutomatically());
    EXPECT_TRUE(h.panel->findChild<QWidget*>(QStringLiteral("videoMaskAutomaticProgress")));

    // Waits for both cancellations and for the second selection to return. The counts must be
    // exactly one, so a cancellation reported twice would keep the condition from being met.
    runMainQueueUntil([&] {
        return std::ranges::count(statuses, std::string("마스크 추적 취소됨")) == 1 &&
               std::ranges::count(statuses, std::string("자동 선택 취소됨")) == 1 && !h.videoPanel().isSelectingAutomatically();
    });
    EXPECT_FALSE(h.stored().animation) << "the ended tracking run stores nothing";
}

// The masks panel kind shows the video mask panel in the timeline workspaces and the photo mask
// panel in the image workspace, following the workspace.
TEST(VideoMaskPanelView, TheMasksPanelKindShowsThePanelOfTheWorkspace) {
    VideoMaskPanelHarness h(false);
    // This body is separate from the harness panel, so the search below goes over `body` and
    // cannot use first(). It shares the store, through which it learns of the workspace.
    std::unique_ptr<QWidget> body(makeCreativePanelBody(h.store, CreativePanelKind::masks, nullptr));
    body->resize(330, 900);
    body->show();
    h.settle();
    // The null pointer argument serves only to let W be deduced and is not dereferenced.
    // Visibility is tested too, so a panel that exists but is hidden does not count as shown.
    auto shown = [&]<class W>(W*) {
        for (QWidget* w : body->findChildren<QWidget*>())
            if (dynamic_cast<W*>(w) && w->isVisibleTo(body.get())) return true;
        return false;
    };
    EXPECT_TRUE(shown(static_cast<VideoMaskPanel*>(nullptr)));
    EXPECT_FALSE(shown(static_cast<MaskPanel*>(nullptr)));
    // Replacing the project changes the workspace under the existing body, which has to swap its
    // panel without being created again.
    h.store->project = photoProject(Workspace::image);
    h.settle();
    EXPECT_FALSE(shown(static_cast<VideoMaskPanel*>(nullptr)));
    EXPECT_TRUE(shown(static_cast<MaskPanel*>(nullptr)));
}

}  // namespace
}  // namespace kavri::test
