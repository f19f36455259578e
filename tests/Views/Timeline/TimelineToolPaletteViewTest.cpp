/*
 * Exercises the tool palette against the panel harness's store in both directions: a click has to
 * reach the store, and a store change has to show on the buttons. The tests fill a small sequence,
 * hand its project to the harness and build the palette last, so it starts from a finished
 * project. From there they check which buttons a workspace offers, the texts shown and read out,
 * when the extras are enabled, and what a choice in the mask menu does to the selected clip.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolButton>

#include "TimelinePanelHarness.hpp"
#include "Views/Timeline/TimelineToolPaletteView.hpp"

namespace kavri::test {
namespace {

// A picture clip and a sound clip of one video on V1 and A1.
struct PaletteSequence {
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid picture = f.clip(video, TimelineMediaRole::video, 0, 0, 4);
    Uuid sound = f.clip(video, TimelineMediaRole::audio, 0, 0, 4);
};

// The comparison adds 1 for a tool that has a button and 0 for one whose button is null, so nine
// tools with one left out give 8.
int listedTools(const TimelineToolPaletteView& palette) {
    int n = 0;
    for (TimelineTool tool : kTimelineTools) n += palette.button(tool) != nullptr;
    return n;
}

TEST(TimelineToolPalette, ListsTheTypeToolAndTheExtrasOnlyWhereVideoIsEdited) {
    struct Case {
        Workspace workspace;
        int tools;
        bool extras;
    };
    for (const Case& c : {Case{Workspace::video, 9, true}, Case{Workspace::motion, 9, true},
                          Case{Workspace::audio, 8, false}}) {
        SCOPED_TRACE(toString(c.workspace));
        PaletteSequence s;
        // The workspace has to be set before the harness takes the project, because the palette is
        // then built from the harness's store.
        s.f.project.workspace = c.workspace;
        PanelHarness h(s.f.project);
        TimelineToolPaletteView palette(h.store, true);
        EXPECT_EQ(listedTools(palette), c.tools);
        EXPECT_EQ(palette.captionsButton() != nullptr, c.extras);
        EXPECT_EQ(palette.maskButton() != nullptr, c.extras);
        EXPECT_EQ(palette.motionCurveButton() != nullptr, c.extras);
    }
}

TEST(TimelineToolPalette, ButtonsSayTheirToolAndChooseIt) {
    PaletteSequence s;
    PanelHarness h(s.f.project);
    TimelineToolPaletteView column(h.store, true);
    TimelineToolPaletteView row(h.store, false);
    QToolButton* ripple = column.button(TimelineTool::ripple);
    EXPECT_EQ(ripple->toolTip(), "리플 편집 · B");
    EXPECT_EQ(ripple->accessibleName(), "리플 편집");
    // Either condition is enough: the button may carry a text as long as its style keeps that text
    // from being drawn.
    EXPECT_TRUE(ripple->text().isEmpty() || ripple->toolButtonStyle() == Qt::ToolButtonIconOnly)
        << "the column shows the symbol alone";
    EXPECT_EQ(row.button(TimelineTool::ripple)->text(), "B");
    ripple->click();
    EXPECT_EQ(*h.store->timelineTool, TimelineTool::ripple);
    EXPECT_EQ(ripple->accessibleDescription(), "선택됨");
    // The row was not clicked, so its checked state can only have come through the store that both
    // palettes share.
    EXPECT_TRUE(row.button(TimelineTool::ripple)->isChecked()) << "every palette follows the store";
    EXPECT_EQ(column.button(TimelineTool::selection)->accessibleDescription(), "");
}

TEST(TimelineToolPalette, TheExtrasFollowTheSelectedClipAndTheBusyStore) {
    PaletteSequence s;
    PanelHarness h(s.f.project);
    TimelineToolPaletteView palette(h.store, true);
    EXPECT_EQ(palette.motionCurveButton()->toolTip(), "모션 · 곡선");
    EXPECT_EQ(palette.maskButton()->accessibleName(), "마스크 도구");
    EXPECT_EQ(palette.captionsButton()->accessibleName(), "자막");
    EXPECT_TRUE(palette.captionsButton()->isEnabled()) << "captions need no selection";
    EXPECT_FALSE(palette.motionCurveButton()->isEnabled()) << "no clip selected";
    EXPECT_FALSE(palette.maskButton()->isEnabled());

    h.store->selectClip(s.sound);
    EXPECT_FALSE(palette.motionCurveButton()->isEnabled()) << "a sound clip has no motion";
    EXPECT_FALSE(palette.maskButton()->isEnabled());

    h.store->selectClip(s.picture);
    EXPECT_TRUE(palette.motionCurveButton()->isEnabled());
    EXPECT_TRUE(palette.maskButton()->isEnabled());
    palette.motionCurveButton()->click();
    EXPECT_EQ(*h.store->motionEditorPage, "키프레임");
    EXPECT_EQ(*h.store->effectLibraryPage, "모션");
    palette.captionsButton()->click();
    EXPECT_EQ(*h.store->inspectorTab, "자막") << "the captions button opens the caption inspector";

    // The picture clip is still selected here, so the busy flag alone accounts for the extras
    // being disabled below.
    h.store->isBusy = true;
    // A tool without a button in this workspace yields null and is passed over.
    for (TimelineTool tool : kTimelineTools)
        if (QToolButton* b = palette.button(tool)) { EXPECT_FALSE(b->isEnabled()); }
    EXPECT_FALSE(palette.motionCurveButton()->isEnabled());
    EXPECT_FALSE(palette.captionsButton()->isEnabled());
    EXPECT_FALSE(palette.maskButton()->isEnabled()) << "the mask menu follows the mask target, which a busy store has not";
    EXPECT_TRUE(palette.positionButton()->isEnabled());
}

TEST(TimelineToolPalette, TheMaskMenuAddsAShapeMaskToTheSelectedClip) {
    PaletteSequence s;
    s.f.project.workspace = Workspace::motion;
    PanelHarness h(s.f.project);
    TimelineToolPaletteView palette(h.store, true);
    QMenu* menu = palette.maskButton()->menu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> titles;
    // A separator keeps its place in the list as a dash, so positions match the action indices: 0
    // edit, 1 separator, 2 rectangle, 3 ellipse, 4 polygon.
    for (QAction* a : menu->actions()) titles.push_back(a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(titles, (std::vector<QString>{"마스크 편집", "—", "사각형", "타원", "다각형"}));

    h.store->selectClip(s.picture);
    // Time 10 lies outside the clip, which starts at 0 and lasts 4, so adding the mask has to
    // seek. With the playhead already inside, the seek check below would have nothing to show.
    h.store->playheadTime = 10;
    ASSERT_TRUE(palette.maskButton()->isEnabled());
    std::size_t steps = h.undoSteps();
    menu->actions()[3]->trigger();
    const TimelineClip& clip = h.clip(s.picture);
    ASSERT_TRUE(clip.masks);
    ASSERT_EQ(clip.masks->size(), 1u);
    // The mask's name is not the menu title; it ends in a number, 1 for the clip's first mask.
    EXPECT_EQ(clip.masks->front().name, "방사형 마스크 1");
    EXPECT_EQ(clip.masks->front().effect, MaskEffect::visibility);
    EXPECT_TRUE(clip.masks->front().isEnabled);
    // The same trigger also selects the mask, shows the masks panel and moves the playhead, yet
    // the undo count grows by one.
    EXPECT_EQ(h.undoSteps(), steps + 1);
    EXPECT_EQ(*h.store->selectedMask, std::optional<Uuid>(clip.masks->front().id));
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::masks));
    EXPECT_EQ(h.transport->seeks.back(), 0) << "the playhead comes into the clip";

    h.store->selectClip(s.sound);
    EXPECT_FALSE(palette.maskButton()->isEnabled()) << "a sound clip takes no mask";
}

}  // namespace
}  // namespace kavri::test
