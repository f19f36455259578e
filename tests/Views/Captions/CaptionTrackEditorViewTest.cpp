/*
 * Opens the sheet that moves or deletes the captions of one video track over a small project, and
 * checks what it offers, refuses and writes back. Editor::show() builds the sheet inside the
 * harness's panel and must run before the other helpers, which reach through the sheet or the
 * store. A change goes in through the sheet's controls or by assigning store->project; its effect
 * is read from the sheet's state, the clips' start times and the ids collected in commits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Platform/Interface/StudioNumberField.hpp"
#include "Store/CaptionTrackActions.hpp"
#include "Views/Captions/CaptionTrackEditorView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// The harness's video project with two captions on video track 1 and one on track 2.
StudioProject withCaptions() {
    StudioProject p = videoProject();
    MediaAsset picture = assetOf(MediaKind::image, "자막.png");
    picture.purpose = MediaAssetPurpose::captionRender;
    p.assets.push_back(picture);
    const auto caption = [&](const char* text, std::int64_t track, double start) {
        TimelineClip c;
        c.assetID = picture.id;
        c.name = Text(text);
        c.track = track;
        c.start = start;
        c.duration = 1;
        c.mediaRole = TimelineMediaRole::video;
        CaptionStyle style;
        style.text = Text(text);
        c.caption = style;
        return c;
    };
    // The three captions go in last and in this order. A later test finds them by counting back
    // from the end of the clips, so a new clip belongs before them.
    p.clips.push_back(caption("하나", 1, 1));
    p.clips.push_back(caption("둘", 1, 3));
    p.clips.push_back(caption("셋", 2, 2));
    return p;
}

struct Editor : PanelHarness {
    CaptionTrackEditorView* sheet = nullptr;
    // One entry for each time the sheet reports a finished change, holding the ids it passed; a
    // refused change must leave this empty.
    std::vector<std::vector<Uuid>> commits;

    void show(CaptionTrackAction action, std::optional<std::int64_t> initial, StudioProject project = withCaptions()) {
        open(std::move(project), "자막", [this, action, initial](std::shared_ptr<StudioStore> s) {
            sheet = new CaptionTrackEditorView(s, action, initial, [this](const std::vector<Uuid>& ids) { commits.push_back(ids); });
            return sheet;
        });
    }
    QComboBox* picker() const { return sheet->findChild<QComboBox*>(QStringLiteral("영상 트랙")); }
    QPushButton* action() const { return sheet->findChild<QPushButton*>(QStringLiteral("action")); }
    QString count() const { return sheet->findChild<QLabel*>(QStringLiteral("count"))->text(); }
    double startOf(const std::string& name) const {
        for (const TimelineClip& clip : store->project->clips)
            if (clip.name == name) return clip.start;
        // No start in these tests is negative, so -1 stands for a clip that is gone; the delete
        // test relies on it.
        return -1;
    }
};

TEST(CaptionTrackEditorView, OffersTheTracksThatHoldCaptions) {
    Editor h;
    h.show(CaptionTrackAction::move, 2);
    EXPECT_EQ(h.sheet->captionTracks(), (std::vector<std::int64_t>{1, 2}));
    QStringList items;
    for (int i = 0; i < h.picker()->count(); ++i) items << h.picker()->itemText(i);
    // Labels count from one place further than the stored track number: track 1 reads V2 and track
    // 2 reads V3. The first entry stands for no choice.
    EXPECT_EQ(items, (QStringList{QStringLiteral("선택"), QStringLiteral("V2"), QStringLiteral("V3")}));
    EXPECT_EQ(h.picker()->currentText(), QStringLiteral("V3"));
    EXPECT_EQ(h.count(), QStringLiteral("자막 1개"));
    EXPECT_EQ(h.action()->text(), QStringLiteral("이동"));
    EXPECT_FALSE(h.action()->isEnabled()) << "an offset of 0";

    // Track -1 means that nothing is picked.
    h.sheet->selectTrack(-1);
    EXPECT_EQ(h.count(), QStringLiteral("자막 0개"));
    EXPECT_FALSE(h.sheet->selection());
}

TEST(CaptionTrackEditorView, MovesTheTrackByTheTypedOffset) {
    Editor h;
    h.show(CaptionTrackAction::move, std::nullopt);
    EXPECT_EQ(h.sheet->track(), 1) << "the first track with captions";
    auto* field = h.sheet->findChild<StudioNumberField*>(QStringLiteral("이동 시간"));
    ASSERT_NE(field, nullptr);
    h.type(QStringLiteral("자막 이동 시간"), QStringLiteral("1"));
    ASSERT_TRUE(h.action()->isEnabled());
    field->setFocus();
    // With the old text selected, the keys replace it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("2.5"));
    // Clicking "이동" without Return uses the offset typed last.
    h.action()->click();
    ASSERT_EQ(h.commits.size(), 1u) << h.sheet->failure().value_or("");
    EXPECT_EQ(h.commits[0].size(), 2u);
    // The start was 1 and the pending text says 2.5, so 3.5. Had the click used the offset of 1
    // entered before, this would be 2, and the next caption would be at 4 instead of 5.5.
    EXPECT_EQ(h.startOf("하나"), 3.5);
    EXPECT_EQ(h.startOf("둘"), 5.5);
    EXPECT_EQ(h.startOf("셋"), 2) << "other tracks stay";
}

TEST(CaptionTrackEditorView, ShowsARefusedMoveAndKeepsTheSheetOpen) {
    Editor h;
    h.show(CaptionTrackAction::move, 1);
    // The first caption starts at 1, so this offset would put it at -4. canApply() does not look
    // at that range; apply() does, and it must refuse before any caption has moved.
    h.sheet->setDelta(-5);
    ASSERT_TRUE(h.sheet->canApply());
    h.sheet->apply();
    EXPECT_EQ(h.sheet->failure(), kCaptionTrackRangeMessage);
    EXPECT_TRUE(h.commits.empty());
    EXPECT_EQ(h.startOf("하나"), 1);
    h.sheet->setDelta(1);
    EXPECT_FALSE(h.sheet->failure()) << "a new offset clears the message";
}

TEST(CaptionTrackEditorView, RefusesOnceThePickedTracksCaptionsChanged) {
    {
        Editor h;
        StudioProject project = withCaptions();
        h.show(CaptionTrackAction::remove, 5, project);
        EXPECT_EQ(h.sheet->track(), -1);
        EXPECT_EQ(h.sheet->failure(), kCaptionTrackChangedMessage) << "the track to propose holds no captions";
    }
    Editor h;
    h.show(CaptionTrackAction::remove, 1);
    ASSERT_TRUE(h.sheet->canApply());
    // The edit is made on a copy and assigned back as a whole. The sheet has to notice the
    // assignment itself, as nothing here refreshes it or runs the queue.
    StudioProject changed = *h.store->project;
    changed.clips.mutableAt(changed.clips.size() - 3).start = 0.5;  // "하나" moved elsewhere
    h.store->project = changed;
    EXPECT_EQ(h.sheet->track(), -1);
    EXPECT_EQ(h.sheet->failure(), kCaptionTrackChangedMessage);
    EXPECT_FALSE(h.action()->isEnabled());

    StudioProject other = *h.store->project;
    other.clips.mutableAt(other.clips.size() - 1).start = 6;  // a change on track 2 keeps a track-1 pick
    // Picking the track again accepts its captions as they are now, with the first at 0.5. Only a
    // later difference on that track should drop the pick.
    h.sheet->selectTrack(1);
    h.store->project = other;
    EXPECT_EQ(h.sheet->track(), 1);
}

TEST(CaptionTrackEditorView, DeletesTheTracksCaptions) {
    Editor h;
    h.show(CaptionTrackAction::remove, 2);
    EXPECT_EQ(h.action()->text(), QStringLiteral("삭제"));
    EXPECT_FALSE(h.action()->isDefault()) << "delete has no Return shortcut";
    h.action()->click();
    ASSERT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.startOf("셋"), -1);
    EXPECT_EQ(h.startOf("하나"), 1);
}

TEST(CaptionTrackEditorView, ShowsNoneWithoutCaptions) {
    Editor h;
    h.show(CaptionTrackAction::move, std::nullopt, videoProject());
    EXPECT_EQ(h.picker()->itemText(0), QStringLiteral("없음"));
    EXPECT_FALSE(h.picker()->isEnabled());
    EXPECT_EQ(h.count(), QStringLiteral("자막 0개"));
    EXPECT_FALSE(h.action()->isEnabled());
}

TEST(CaptionTrackEditorView, ClosesWhenAnotherProjectOpens) {
    Editor h;
    h.show(CaptionTrackAction::move, 1);
    // Without this, a sheet that was never shown would also pass the visibility check below.
    h.sheet->show();
    // A new session id marks another project, not an edit of this one. An edit makes the sheet
    // drop its pick, while another project closes it.
    h.store->session = Uuid::random();
    h.store->project = withCaptions();
    EXPECT_FALSE(h.sheet->isVisible());
    EXPECT_TRUE(h.commits.empty());
}

}  // namespace
}  // namespace kavri::test
