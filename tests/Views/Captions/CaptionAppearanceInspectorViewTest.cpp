/*
 * Runs the caption inspector inside the harness's panel and checks its three modes: empty,
 * composing a new caption and editing the selected one. Edits change the project in the store
 * live, are closed into a single undo step when the burst or drag ends, and have their picture
 * drawn afterwards. Adding a caption also draws a picture first and places the clip later, so
 * tests wait on isCreating() or isRefreshing(). Selection in the store decides the mode, and
 * widgets are found by name because a mode change may replace them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "Views/Captions/CaptionAppearanceInspectorView.hpp"
#include "Views/Speech/LocalCaptionTranscriptionPanel.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

CaptionStyle styled(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    return s;
}

// The harness's video project on a small canvas with a caption on track 1 and a title on track 2.
StudioProject withCaptions() {
    StudioProject p = videoProject();
    p.canvasWidth = 320;
    p.canvasHeight = 180;
    // Both clips below share this picture, so an edited caption can be recognised by its asset
    // having changed.
    MediaAsset picture = assetOf(MediaKind::image, "자막.png");
    picture.purpose = MediaAssetPurpose::captionRender;
    p.assets.push_back(picture);
    TimelineClip caption;
    caption.assetID = picture.id;
    caption.name = Text("첫 자막");
    caption.track = 1;
    caption.start = 1;
    caption.duration = 3;
    caption.caption = styled("첫 자막");
    // A size the tests can look for: it shows whether a new caption took over this design and
    // whether undo restored it.
    caption.caption->size = 70;
    caption.mediaRole = TimelineMediaRole::video;
    TimelineClip title = caption;
    // The copy carries the caption's id, and lookups by id would find only the first of the two.
    title.id = Uuid::random();
    title.name = Text("제목");
    title.track = 2;
    // Replaces the copied style whole, so the size of 70 does not carry over to the title.
    title.caption = styled("제목");
    title.isTitle = true;
    p.clips.push_back(caption);
    p.clips.push_back(title);
    return p;
}

struct CaptionPanel : PanelHarness {
    // Pictures of new captions are written below this application support folder, where a later
    // test watches for leftovers.
    kavri::testing::ScopedAppFolders folders;

    // Searches by object name and then casts, and does so afresh on each call. The result is null
    // while another tab is open, so a pointer should not be kept across a tab change.
    CaptionAppearanceInspectorView* view() const {
        for (QWidget* w : panel->findChildren<QWidget*>(QStringLiteral("CaptionAppearanceInspector")))
            if (auto* found = dynamic_cast<CaptionAppearanceInspectorView*>(w)) return found;
        return nullptr;
    }
    // Takes the first headline that is visible within the panel, passing over hidden ones. Asking
    // relative to the panel works whether or not the panel itself is on screen.
    QString headline() const {
        for (QLabel* label : panel->findChildren<QLabel*>(QStringLiteral("headline")))
            if (label->isVisibleTo(panel.get())) return label->text();
        return {};
    }
    // Null means that no such button is offered at the moment, which several tests check for; a
    // hidden button counts as absent.
    QPushButton* button(const QString& name) const {
        for (QPushButton* b : panel->findChildren<QPushButton*>(name))
            if (b->isVisibleTo(panel.get())) return b;
        return nullptr;
    }
    // The name of a caption clip follows its text, so tests take the id before they type. An
    // unknown name gives a default Uuid.
    Uuid clipNamed(const std::string& name) const {
        for (const TimelineClip& clip : store->project->clips)
            if (clip.name == name) return clip.id;
        return {};
    }
    // Points into the store's current project, so ask again after an edit rather than keep the
    // pointer.
    const TimelineClip* clip(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return &c;
        return nullptr;
    }
};

TEST(CaptionAppearanceInspector, ShowsTheModeThatTheWorkspaceAndSelectionCallFor) {
    {
        // The block ends this harness before the next one sets up its own store and folders.
        CaptionPanel h;
        h.open(photoProject(Workspace::image), "자막");
        ASSERT_NE(h.view(), nullptr) << "the tab shows the caption inspector, not a placeholder";
        EXPECT_EQ(h.view()->mode(), CaptionAppearanceInspectorView::Mode::empty);
        ASSERT_NE(h.button(QStringLiteral("텍스트 추가…")), nullptr);
    }
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    // A video workspace with no caption selected goes straight to composing.
    EXPECT_EQ(h.view()->mode(), CaptionAppearanceInspectorView::Mode::composing);
    EXPECT_EQ(h.headline(), QStringLiteral("새 자막"));
    EXPECT_EQ(h.button(QStringLiteral("취소")), nullptr) << "nothing to go back to";

    h.store->selectClip(h.clipNamed("첫 자막"));
    EXPECT_EQ(h.view()->mode(), CaptionAppearanceInspectorView::Mode::editing);
    EXPECT_EQ(h.headline(), QStringLiteral("자막 디자인"));
    auto* editor = h.find<QPlainTextEdit>(QStringLiteral("자막 문장"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("첫 자막"));
    EXPECT_NE(h.button(QStringLiteral("상세 수정…")), nullptr);

    h.store->selectClip(h.clipNamed("제목"));
    EXPECT_EQ(h.headline(), QStringLiteral("텍스트 디자인"));
    EXPECT_NE(h.find<QPlainTextEdit>(QStringLiteral("텍스트 내용")), nullptr);
    EXPECT_EQ(h.button(QStringLiteral("상세 수정…")), nullptr) << "titles have no detail editor";
}

// The inspector's column is as narrow as the panel's default width: nothing of a caption's design
// (the header's actions, the typography rows) may need more, or it runs past the window's edge.
TEST(CaptionAppearanceInspector, FitsThePanelsDefaultWidthInEveryMode) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    // Measures what the content needs, not the width the panel happened to give it, and looks the
    // view up again for each mode.
    const auto widest = [&] { return h.view()->minimumSizeHint().width(); };
    constexpr int kPanelColumn = 300;  // the inspector's default width less its margins and scroll bar
    EXPECT_LE(widest(), kPanelColumn) << "composing";
    h.store->selectClip(h.clipNamed("첫 자막"));
    // Without this a failed selection would measure the composing mode a second time and pass.
    ASSERT_EQ(h.view()->mode(), CaptionAppearanceInspectorView::Mode::editing);
    EXPECT_LE(widest(), kPanelColumn) << "editing a caption";
    h.store->selectClip(h.clipNamed("제목"));
    EXPECT_LE(widest(), kPanelColumn) << "editing a title";
}

TEST(CaptionAppearanceInspector, AutomaticCaptionsOpenTheTranscriptionSheetInTheVideoWorkspaces) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    QPushButton* automatic = h.button(QStringLiteral("자동 자막…"));
    ASSERT_NE(automatic, nullptr);
    automatic->click();
    LocalCaptionTranscriptionPanel* sheet = nullptr;
    // The sheet is a window of its own, so it is not among the panel's children. The visibility
    // test skips sheets that are already closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<LocalCaptionTranscriptionPanel*>(w); found && found->isVisible()) sheet = found;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("자동 자막"));
    // Closed and its events handled before the same harness opens another project.
    sheet->close();
    QApplication::processEvents();

    h.open(photoProject(Workspace::image), "자막");
    EXPECT_EQ(h.button(QStringLiteral("자동 자막…")), nullptr) << "photo text layers have no clip to transcribe";
}

TEST(CaptionAppearanceInspector, TypingEditsTheCaptionLiveAsOneUndoStep) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    const Uuid caption = h.clipNamed("첫 자막");
    h.store->selectClip(caption);
    auto* editor = h.find<QPlainTextEdit>(QStringLiteral("자막 문장"));
    ASSERT_NE(editor, nullptr);
    // Counted after the selection, so only the typing can add to it.
    const std::size_t before = h.undoCount();
    editor->setFocus();
    // Text is inserted at the cursor, and the expected string needs it after the existing words.
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(QStringLiteral(" 고"));  // two changes of one burst
    editor->insertPlainText(QStringLiteral("침"));
    EXPECT_EQ(h.clip(caption)->caption->text, "첫 자막 고침") << "applied at once";
    EXPECT_EQ(h.clip(caption)->name, "첫 자막 고침");
    EXPECT_EQ(editor, h.find<QPlainTextEdit>(QStringLiteral("자막 문장"))) << "the editor stays under the cursor";

    editor->clear();  // a blank caption is refused and the reason shown; the project keeps the last good text
    EXPECT_EQ(h.clip(caption)->caption->text, "첫 자막 고침");
    EXPECT_EQ(h.view()->failureText(), kCaptionStyleMessage);
    // Valid text clears the message and carries on the same edit; the refused blank did not end
    // it.
    editor->insertPlainText(QStringLiteral("새 문장"));
    EXPECT_EQ(h.view()->failureText(), "");

    h.store->selectClip(h.clipNamed("인터뷰"));  // leaving the caption settles the edit
    EXPECT_EQ(h.undoCount(), before + 1);
    // One undo goes back past both the new sentence and the first addition to the text before any
    // typing.
    h.store->applyUndoRedo(false);
    EXPECT_EQ(h.clip(caption)->caption->text, "첫 자막");
}

TEST(CaptionAppearanceInspector, ComposesANewCaptionFromTheSelectedDesign) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    h.store->selectClip(h.clipNamed("첫 자막"));
    // The new caption starts at the playhead, so 6 is expected as its start below.
    h.store->playheadTime = 6.0;
    ASSERT_NE(h.button(QStringLiteral("새 자막")), nullptr);
    h.button(QStringLiteral("새 자막"))->click();
    CaptionAppearanceInspectorView& view = *h.view();
    EXPECT_EQ(view.mode(), CaptionAppearanceInspectorView::Mode::composing);
    EXPECT_EQ(view.newCaptionStyle().size, 70) << "the design of the selected caption";
    EXPECT_EQ(view.newCaptionStyle().text, "");
    ASSERT_NE(h.button(QStringLiteral("취소")), nullptr);
    QPushButton* add = h.button(QStringLiteral("자막 추가"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled()) << "no text yet";

    auto* editor = h.find<QPlainTextEdit>(QStringLiteral("자막 문장"));
    editor->insertPlainText(QStringLiteral("둘째 자막"));
    EXPECT_TRUE(add->isEnabled());
    // With text present, the length alone now decides: 0 turns the button off and 1.5 turns it on
    // again.
    h.type(QStringLiteral("자막 길이"), QStringLiteral("0"));
    EXPECT_FALSE(add->isEnabled()) << "a length of 0";
    h.type(QStringLiteral("자막 길이"), QStringLiteral("1.5"));
    ASSERT_TRUE(add->isEnabled());
    const std::size_t clips = h.store->project->clips.size();
    add->click();
    // The click only starts the work. The clip joins the project after its picture is ready, so
    // counting earlier would find the old number.
    runMainQueueUntil([&] { return !h.view()->isCreating(); });
    ASSERT_EQ(h.store->project->clips.size(), clips + 1) << h.view()->failureText();
    const TimelineClip& added = h.store->project->clips.back();
    EXPECT_EQ(added.caption->text, "둘째 자막");
    EXPECT_EQ(added.caption->size, 70);
    EXPECT_EQ(added.start, 6);
    EXPECT_EQ(added.duration, 1.5);
    EXPECT_EQ(*h.store->selectedClip, added.id);
    EXPECT_EQ(h.view()->mode(), CaptionAppearanceInspectorView::Mode::editing) << "the new caption is edited";
    EXPECT_EQ(h.view()->newCaptionStyle().text, "") << "the composer keeps the design, not the text";
}

TEST(CaptionAppearanceInspector, DraggingWhileComposingLeavesTheProjectAlone) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    ASSERT_EQ(h.view()->mode(), CaptionAppearanceInspectorView::Mode::composing);
    const std::size_t undo = h.undoCount();
    // Remembered rather than assumed, since the test is about the drag leaving it unchanged.
    const bool dirty = *h.store->isDirty;
    h.drag(QStringLiteral("크기"), {60, 90});
    // A slider moves in pixels, so the value may miss 90 by a little.
    EXPECT_NEAR(h.view()->newCaptionStyle().size, 90, 2);
    EXPECT_EQ(h.undoCount(), undo);
    EXPECT_EQ(*h.store->isDirty, dirty);
    // The design being composed belongs to the inspector, so no edit is opened in the store.
    EXPECT_FALSE(h.store->editing);
}

TEST(CaptionAppearanceInspector, ASliderDragOfACaptionIsOneUndoStepAndItsPictureIsDrawnWhenItEnds) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    const Uuid caption = h.clipNamed("첫 자막");
    h.store->selectClip(caption);
    const Uuid picture = h.clip(caption)->assetID;
    const std::size_t before = h.undoCount();
    auto* slider = h.find<ContinuousSlider>(QStringLiteral("크기"));
    ASSERT_NE(slider, nullptr);

    // The drag is sent step by step so that the state can be checked while the button is still
    // held.
    sliderPointer(slider, QEvent::MouseButtonPress, slider->thumbCentre());
    sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 90));
    EXPECT_NEAR(h.clip(caption)->caption->size, 90, 2) << "applied live";
    h.queue->advance(1.0);  // well past the pause that ends a burst of typing
    EXPECT_TRUE(h.view()->editSession().isDragging());
    EXPECT_TRUE(h.store->editing) << "no timed end while the slider is held";
    EXPECT_EQ(h.undoCount(), before);
    sliderPointer(slider, QEvent::MouseMove, sliderPosition(*slider, 100));
    sliderPointer(slider, QEvent::MouseButtonRelease, sliderPosition(*slider, 100));
    QApplication::processEvents();

    // The moves to 90 and to 100 share one step, opened by the press and closed by the release.
    EXPECT_EQ(h.undoCount(), before + 1);
    EXPECT_FALSE(h.store->editing);
    // Drawn now, not after another pause: nothing but the picture's own work is waited for.
    runMainQueueUntil([&] { return !h.view()->editSession().isRefreshing(); });
    // A redrawn picture comes as a new asset, and the clip is pointed at it.
    EXPECT_NE(h.clip(caption)->assetID, picture);
    EXPECT_FALSE(h.view()->editSession().needsMediaRefresh());
    // Returns to 70, the size before the press, not to the 90 passed on the way.
    h.store->applyUndoRedo(false);
    EXPECT_EQ(h.clip(caption)->caption->size, 70);
}

TEST(CaptionAppearanceInspector, AnAddRightAfterAnEditWaitsForTheEditsPicture) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    const Uuid caption = h.clipNamed("첫 자막");
    h.store->selectClip(caption);
    auto* text = h.find<QPlainTextEdit>(QStringLiteral("자막 문장"));
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(QStringLiteral(" 고침"));
    h.button(QStringLiteral("새 자막"))->click();  // settles the edit: its picture is being drawn
    // Looked up again, because the composer's text field is now the visible one, not the editor
    // used above.
    h.find<QPlainTextEdit>(QStringLiteral("자막 문장"))->insertPlainText(QStringLiteral("곧바로 더한 자막"));
    const std::size_t clips = h.store->project->clips.size();
    // Clicked with no wait in between, so the add meets the edit's picture still under way.
    h.button(QStringLiteral("자막 추가"))->click();
    runMainQueueUntil([&] { return !h.view()->isCreating(); });
    EXPECT_EQ(h.view()->failureText(), "") << "the edit's picture did not overtake the add";
    ASSERT_EQ(h.store->project->clips.size(), clips + 1);
    EXPECT_EQ(h.store->project->clips.back().caption->text, "곧바로 더한 자막");
    // Fetched only after the waiting, since both the add and the new picture change the project.
    const TimelineClip* edited = h.clip(caption);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->caption->text, "첫 자막 고침");
    EXPECT_NE(h.store->project->asset(edited->assetID)->path, "/media/자막.png") << "with its own new picture";
}

TEST(CaptionAppearanceInspector, AnAddStopsWhenTheInspectorGoesAway) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    // A copy, so later changes in the store cannot alter what the end is compared with.
    const StudioProject before = *h.store->project;
    h.find<QPlainTextEdit>(QStringLiteral("자막 문장"))->insertPlainText(QStringLiteral("사라질 자막"));
    h.button(QStringLiteral("자막 추가"))->click();
    // If the add had already finished, the rest of the test would prove nothing about stopping it.
    ASSERT_TRUE(h.view()->isCreating());
    h.store->showInspectorTab("색상");  // another tool takes the inspector's place
    // Widgets released with deleteLater() may wait for the event loop. Sending the deferred
    // deletes here makes sure the inspector is gone while the add is still running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::filesystem::path media = h.folders.folders().applicationSupport / "Caption Media";
    // Waits until no picture file is left behind. exists() is asked first because is_empty()
    // throws for a missing folder.
    runMainQueueUntil([&] { return !std::filesystem::exists(media) || std::filesystem::is_empty(media); });
    EXPECT_EQ(h.store->project->clips, before.clips) << "no caption is placed for an inspector that is gone";
}

TEST(CaptionAppearanceInspector, TypingFiftyForThePositionCentresTheCaption) {
    CaptionPanel h;
    h.open(withCaptions(), "자막");
    const Uuid caption = h.clipNamed("첫 자막");
    h.store->selectClip(caption);
    // The field takes percent and the style stores a fraction, so 50 becomes exactly 0.5.
    h.type(QStringLiteral("가로 위치"), QStringLiteral("50"));
    EXPECT_EQ(h.clip(caption)->caption->positionX, 0.5);
}

}  // namespace
}  // namespace kavri::test
