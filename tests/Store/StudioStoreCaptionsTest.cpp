/*
 * Drives the store's caption work: choosing a target, committing styles, adding, restyling,
 * importing, exporting and redrawing pictures. Calls that draw hand their outcome to a callback,
 * and the tests run the main queue until it has come. Pictures go into run folders below the
 * test's own application support folder, and counting these shows that failed or cancelled runs
 * leave none behind. Two further fixtures test the picture runs by themselves and the inspector's
 * edit session on virtual time.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "Captions/CaptionPicture.hpp"
#include "Store/CaptionInspectorSession.hpp"
#include "Store/CaptionPictureRun.hpp"
#include "Store/CaptionRestyle.hpp"
#include "Store/ChromaKeyInput.hpp"
#include "Store/CaptionTargets.hpp"
#include "Store/StoreHarness.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;
using C = EditorNavigationCategory;

// Laying captions out needs the font database of a GUI application.
class StudioStoreCaptions : public ::testing::Test {
protected:
    // QGuiApplication keeps references to argc and argv, so these are static and live as long as
    // it does. A process can hold one application object, hence the early return when another
    // suite has already made it.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kavri-store-tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    kavri::testing::ScopedAppFolders folders;
};

// A default style with the given text. Since the other fields are equal, two calls with the same
// text give equal styles, which the test of an unchanged commit relies on.
CaptionStyle styled(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    return s;
}

// The video project of the harness (two movie clips on track 0, one sound clip) on a small
// canvas, with a caption on track 1 from 1 s to 4 s and a title on track 2 over the whole.
StudioProject withCaptions() {
    StudioProject p = makeVideoProject();
    p.canvasWidth = 320;
    p.canvasHeight = 180;
    MediaAsset picture = makeAsset(MediaKind::image, 320, 180, "자막.png");
    picture.purpose = MediaAssetPurpose::captionRender;
    // The picture becomes asset 2, and further down the caption becomes clip 3 and the title clip
    // 4. Several tests reach them by these positions, so a new asset or clip must go after them.
    p.assets.push_back(picture);
    TimelineClip caption = makeClip(picture, 1, 3, "첫 자막");
    caption.track = 1;
    caption.caption = styled("첫 자막");
    caption.mediaRole = TimelineMediaRole::video;
    TimelineClip title = makeClip(picture, 0, 10, "제목");
    title.track = 2;
    title.caption = styled("제목");
    title.isTitle = true;
    title.mediaRole = TimelineMediaRole::video;
    p.clips.push_back(caption);
    p.clips.push_back(title);
    return p;
}

// Returns the first clip of that name. A missing name is recorded as a failure but the test runs
// on with an empty identifier.
Uuid clipNamed(const StudioStore& s, const std::string& name) {
    for (const TimelineClip& clip : s.project->clips)
        if (clip.name == name) return clip.id;
    ADD_FAILURE() << name;
    return {};
}

// The reference points into the store's current project, so read it before the next edit replaces
// that project. A missing clip throws, since there is no clip to refer to.
const TimelineClip& clipWithID(const StudioStore& s, const Uuid& id) {
    for (const TimelineClip& clip : s.project->clips)
        if (clip.id == id) return clip;
    throw std::runtime_error("no clip");
}

TEST_F(StudioStoreCaptions, TargetsFollowTheWorkspaceAndWhatTheSelectionCarries) {
    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    s.selectClip(clipNamed(s, "V1"));
    EXPECT_EQ(s.captionInspectorTarget(), std::nullopt) << "a clip without a caption";
    const Uuid caption = clipNamed(s, "첫 자막"), title = clipNamed(s, "제목");
    s.selectClip(caption);
    EXPECT_EQ(s.captionInspectorTarget(), CaptionInspectorTarget::clip(caption));
    // Both clips carry a caption style; the title mark alone makes one of them a text target.
    EXPECT_FALSE(isTextTarget(*s.project, CaptionInspectorTarget::clip(caption)));
    EXPECT_TRUE(isTextTarget(*s.project, CaptionInspectorTarget::clip(title)));
    EXPECT_EQ(captionStyleFor(*s.project, CaptionInspectorTarget::clip(title))->text, "제목");

    StudioProject audio = *s.project;
    audio.workspace = Workspace::audio;
    // The caption is still selected here, so the empty target comes from the workspace and not
    // from a lost selection.
    s.project = audio;
    EXPECT_EQ(s.captionInspectorTarget(), std::nullopt) << "the audio workspace has no target";

    StoreHarness photo;
    StudioProject p = makePhotoProject();
    p.layers.mutableAt(1).textRecipe = styled("사진 글자");
    photo.open(p);
    photo.store->selectImageLayer(p.layers[0].id);
    EXPECT_EQ(photo.store->captionInspectorTarget(), std::nullopt);
    photo.store->focusTextLayer(p.layers[1].id);
    EXPECT_EQ(photo.store->captionInspectorTarget(), CaptionInspectorTarget::layer(p.layers[1].id));
    EXPECT_EQ(*photo.store->inspectorTab, "자막");
    EXPECT_TRUE(isTextTarget(p, CaptionInspectorTarget::layer(p.layers[1].id)));
}

TEST_F(StudioStoreCaptions, FocusingACaptionSelectsItShowsItsTabAndSeeksOnlyFromOutsideIt) {
    struct Case {
        double playhead;
        double expected;
    };
    // The caption covers 1 s up to but not including 4 s. A playhead at 0.5 or at exactly 4 lies
    // outside and moves to the start; one at 1 or 2.5 lies inside and stays.
    for (const Case& c : {Case{0.5, 1}, Case{4, 1}, Case{1, 1}, Case{2.5, 2.5}}) {
        SCOPED_TRACE(c.playhead);
        StoreHarness h;
        h.open(withCaptions());
        StudioStore& s = *h.store;
        s.playheadTime = c.playhead;
        s.inspectorTab = std::string("색상");
        const Uuid caption = clipNamed(s, "첫 자막");
        s.focusCaptionClip(caption);
        EXPECT_EQ(*s.selectedClip, caption);
        EXPECT_EQ(*s.inspectorTab, "자막");
        EXPECT_EQ(*s.navigationCategory, C::adjustments);
        EXPECT_DOUBLE_EQ(*s.playheadTime, c.expected);
    }
    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    s.playheadTime = 8.0;
    s.inspectorTab = std::string("색상");
    // Remembered as it is, whatever it is, because the point is that a refused focus leaves
    // selection, tab and playhead as they were.
    const std::optional<Uuid> selected = *s.selectedClip;
    s.focusCaptionClip(clipNamed(s, "V2"));
    EXPECT_EQ(*s.selectedClip, selected) << "a clip without a caption is not focused";
    EXPECT_EQ(*s.inspectorTab, "색상");
    EXPECT_DOUBLE_EQ(*s.playheadTime, 8.0);
    s.focusTextLayer(clipNamed(s, "첫 자막"));
    EXPECT_EQ(*s.inspectorTab, "색상") << "no text layers in the video workspace";
}

// Follows a draft through the handoff: opening stores it under an identifier, the editor returns a
// changed draft under the same identifier, and the inspector collects it once the sheet is closed.
// Collecting also clears the handoff.
TEST_F(StudioStoreCaptions, HandsTheDraftToTheEditorAndBackOnlyWhileTheDocumentStateHolds) {
    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    CaptionEditorDraft draft{styled("초안"), 2, 3, std::nullopt};
    s.openCaptionEditor(draft);
    EXPECT_TRUE(*s.showingCaptionEditor);
    const auto pending = s.pendingCaptionEditorHandoff();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->draft, draft);

    CaptionEditorDraft edited = draft;
    edited.style.text = Text("고친 초안");
    // A wrong identifier stands for a late answer from an earlier editor; accepting it would
    // overwrite the draft of the current one.
    s.returnCaptionEditorDraft(edited, Uuid::random());
    EXPECT_FALSE((*s.captionEditorHandoff)->returned) << "another handoff's identifier changes nothing";
    s.returnCaptionEditorDraft(edited, pending->id);
    EXPECT_EQ(s.returnedCaptionEditorDraft(), std::nullopt) << "the sheet is still shown";
    EXPECT_TRUE(s.captionEditorHandoff->has_value());
    s.showingCaptionEditor = false;
    EXPECT_EQ(s.returnedCaptionEditorDraft(), edited);
    EXPECT_FALSE(s.captionEditorHandoff->has_value());

    s.openCaptionEditor(draft);
    // Only the revision is raised, with the handoff left in place, to show that the comparison of
    // revisions is what makes it stale.
    s.editingCancellationRevision = *s.editingCancellationRevision + 1;  // an undo step
    EXPECT_EQ(s.pendingCaptionEditorHandoff(), std::nullopt);
}

TEST_F(StudioStoreCaptions, CommitsAnInspectorStyleWithTheNameOfItsTextAsOneUndoStep) {
    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    const Uuid caption = clipNamed(s, "첫 자막");
    const auto target = CaptionInspectorTarget::clip(caption);
    const Date before = s.project->modified;

    // The style equals the one the clip has, so neither the undo list nor the modification date
    // may move.
    s.applyCaptionInspectorStyle(styled("첫 자막"), target);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u) << "an equal style changes nothing";
    EXPECT_EQ(s.project->modified, before);

    // The clip's name is made from the text: the line break turns into a space here, and the 50
    // letters below are cut to 40.
    s.applyCaptionInspectorStyle(styled("둘째 줄이\n있는 자막"), target);
    EXPECT_EQ(clipWithID(s, caption).name, "둘째 줄이 있는 자막");
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    s.applyCaptionInspectorStyle(styled(std::string(50, 'a')), target);
    EXPECT_EQ(clipWithID(s, caption).name, std::string(40, 'a'));
    s.applyUndoRedo(false);
    EXPECT_EQ(clipWithID(s, caption).name, "둘째 줄이 있는 자막");
    EXPECT_EQ(clipWithID(s, caption).caption->text, "둘째 줄이\n있는 자막");

    // Inside an editing gesture the commits become one undo step when the gesture ends.
    const std::size_t steps = h.undoCount(Workspace::video);
    // Two commits between begin and end raise the count by one. The count was read just before,
    // since the undo above has already changed it.
    s.beginEditing();
    s.applyCaptionInspectorStyle(styled("하나"), target);
    s.applyCaptionInspectorStyle(styled("하나 둘"), target);
    s.endEditing();
    EXPECT_EQ(h.undoCount(Workspace::video), steps + 1);

    CaptionStyle big = styled("큰 글자");
    big.size = 300;
    // The same size of 300 is tried on a caption and then on a title. The caption refuses it with
    // an error, so its text stays as it was, and the title takes it.
    EXPECT_EQ(testing::studioErrorText([&] { s.applyCaptionInspectorStyle(big, target); }), kCaptionStyleMessage);
    const Uuid title = clipNamed(s, "제목");
    s.applyCaptionInspectorStyle(big, CaptionInspectorTarget::clip(title));
    EXPECT_EQ(clipWithID(s, title).caption->size, 300) << "titles take the text-layer limits";

    const struct {
        const char* why;
        CaptionInspectorTarget target;
    } refusals[] = {{"a clip that is gone", CaptionInspectorTarget::clip(Uuid::random())},
                    {"a layer in the video workspace", CaptionInspectorTarget::layer(Uuid::random())},
                    {"a clip without a caption", CaptionInspectorTarget::clip(clipNamed(s, "V1"))}};
    // All three targets fail with the same message: an unknown clip, a layer where only clips can
    // be edited, and an existing clip that has no style to change.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(testing::studioErrorText([&] { s.applyCaptionInspectorStyle(styled("글"), r.target); }),
                  "수정할 자막이나 텍스트를 선택하세요.");
    }
}

// Holds what one request came to, copied out of its outcome so that a test can read it after the
// callback has returned.
struct Added {
    std::optional<Uuid> clip;
    std::string failure;
    bool cancelled = false;
};

// Adds a caption for the current document session and waits for the answer. Without an explicit
// cancellation revision it uses the current one, so a test passes an older number to act as a
// request that an undo has overtaken.
Added add(StudioStore& s, const CaptionStyle& style, double start, double duration, std::optional<int> cancellation = {}) {
    Added result;
    bool done = false;
    s.addCaption(style, start, duration, s.session, cancellation.value_or(*s.editingCancellationRevision),
                 [&](dispatch::Outcome<Uuid> outcome) {
                     if (outcome.hasValue()) result.clip = outcome.value();
                     result.failure = outcome.errorMessage();
                     result.cancelled = outcome.isCancelled();
                     done = true;
                 });
    // The callback writes to local variables by reference, so this function must not return before
    // it has run.
    runMainQueueUntil([&] { return done; });
    return result;
}

TEST_F(StudioStoreCaptions, AddsACaptionAsAPictureClipAboveThePicturesAndFocusesIt) {
    StoreHarness h;
    StudioProject p = withCaptions();
    // Drops the caption and the title, clips 3 and 4. With them in place the new caption would not
    // have the tracks above the movie to itself.
    p.clips.erase(p.clips.begin() + 3, p.clips.end());  // the movie and sound clips only
    h.open(p);
    StudioStore& s = *h.store;
    s.playheadTime = 9.0;
    const Added added = add(s, styled("새 자막\n둘째 줄"), 2, 1.5);
    ASSERT_TRUE(added.clip) << added.failure;
    const TimelineClip& clip = clipWithID(s, *added.clip);
    EXPECT_EQ(clip.track, 1) << "above the movie clips on track 0";
    EXPECT_EQ(clip.name, "새 자막 둘째 줄");
    EXPECT_EQ(clip.start, 2);
    EXPECT_EQ(clip.duration, 1.5);
    EXPECT_EQ(clip.caption->text, "새 자막\n둘째 줄");
    EXPECT_EQ(clip.mediaRole, TimelineMediaRole::video);
    const MediaAsset* picture = s.project->asset(clip.assetID);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->name, "자막 · 새 자막 둘째 줄");
    EXPECT_EQ(picture->purpose, MediaAssetPurpose::captionRender);
    EXPECT_EQ(fs::path(picture->path).filename(), "자막 1.png");
    // Two steps up from the file: the first parent is the folder of this run, the second the
    // shared caption folder.
    EXPECT_EQ(fs::path(picture->path).parent_path().parent_path(), folders.folders().applicationSupport / "Caption Media");
    EXPECT_TRUE(fs::is_regular_file(picture->path));
    EXPECT_EQ(*s.selectedClip, *added.clip);
    EXPECT_EQ(*s.inspectorTab, "자막");
    EXPECT_DOUBLE_EQ(*s.playheadTime, 2) << "the playhead lay outside the new caption";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    // Overlapping captions stack; one that starts where another ends shares its track.
    const Added over = add(s, styled("겹침"), 3, 1);
    // The first caption covers 2 to 3.5 s. The one from 3 to 4 s overlaps it and goes to track 2;
    // this one starts at 3.5, just as the first ends, so track 1 is free for it.
    const Added after = add(s, styled("뒤"), 3.5, 1);
    ASSERT_TRUE(over.clip && after.clip);
    EXPECT_EQ(clipWithID(s, *over.clip).track, 2);
    EXPECT_EQ(clipWithID(s, *after.clip).track, 1);

    // Each add is its own undo step, so one undo removes the last caption and leaves the one
    // before it with its picture.
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->asset(clipWithID(s, *over.clip).assetID) != nullptr, true);
    EXPECT_TRUE(std::ranges::none_of(s.project->clips, [&](const TimelineClip& c) { return c.id == *after.clip; }));
}

TEST_F(StudioStoreCaptions, RefusesAnAddThatCannotBePlacedAndLeavesNoPictureBehind) {
    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    const auto captionMedia = folders.folders().applicationSupport / "Caption Media";
    // 86399.5 + 0.5 is 86400 s, exactly one day, which is still allowed. The first refused case
    // ends 0.1 s later. This add also leaves the one run folder that the count at the end expects.
    EXPECT_TRUE(add(s, styled("하루 끝"), 86399.5, 0.5).clip);
    const std::size_t clips = s.project->clips.size();
    const struct {
        const char* why;
        double start, duration;
        std::string text;
        std::string failure;
    } cases[] = {
        {"past a day", 86399.5, 0.6, "글", "자막 구간을 확인하세요."},
        {"no length", 1, 0, "글", "자막 구간을 확인하세요."},
        {"before zero", -1, 2, "글", "자막 구간을 확인하세요."},
        {"blank text", 1, 2, " \n ", kCaptionStyleMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Added added = add(s, styled(c.text), c.start, c.duration);
        EXPECT_FALSE(added.clip);
        EXPECT_EQ(added.failure, c.failure);
    }
    // One less than the current revision, as a request would hold that began before an undo. It
    // ends as cancelled, without needing an error text.
    const Added stale = add(s, styled("글"), 1, 2, *s.editingCancellationRevision - 1);
    EXPECT_TRUE(stale.cancelled) << "an undo since the request began";

    StudioProject full = *s.project;
    TimelineClip top = makeClip(full.assets[0], 0, 10, "맨 위");
    // A clip on track 15 over 0 to 10 s leaves no track for a caption from 1 to 3 s, so the add is
    // refused.
    top.track = 15;
    full.clips.push_back(top);
    s.project = full;
    EXPECT_EQ(add(s, styled("글"), 1, 2).failure, "자막을 배치할 빈 영상 트랙이 없습니다.");
    // The one extra clip is the one put on track 15 by hand; none of the refused adds contributed
    // any.
    EXPECT_EQ(s.project->clips.size(), clips + 1);
    std::size_t runs = 0;
    for (const auto& entry : fs::directory_iterator(captionMedia)) runs += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(runs, 1u) << "only the committed run keeps its folder";

    StudioProject photo = makePhotoProject();
    // A photo project takes the place of the video project, so the add fails because of the
    // workspace before its times matter.
    s.project = photo;
    EXPECT_EQ(add(s, styled("글"), 1, 2).failure, "영상 작업에서 자막을 추가하세요.");
}

TEST_F(StudioStoreCaptions, RestylesChosenCaptionsWithNewPicturesAsOneUndoStep) {
    StoreHarness h;
    StudioProject p = withCaptions();
    MediaAsset picture = p.assets[2];
    // Two more captions on track 1, at 5 to 6 s and 6 to 7 s, share the old picture. After the
    // restyle each must have a picture of its own.
    for (int i = 0; i < 2; ++i) {
        TimelineClip more = makeClip(picture, 5 + i, 1, "자막 " + std::to_string(i + 2));
        more.track = 1;
        more.caption = styled("자막 " + std::to_string(i + 2));
        more.mediaRole = TimelineMediaRole::video;
        p.clips.push_back(more);
    }
    h.open(p);
    StudioStore& s = *h.store;
    const std::vector<Uuid> chosen{clipNamed(s, "첫 자막"), clipNamed(s, "자막 2"), clipNamed(s, "자막 3")};
    // Selects one of the captions to be restyled, because its selected asset must move on to the
    // new picture with it.
    s.selectClip(chosen[1]);
    // An appearance taken from a style with empty text; it is applied to captions that keep their
    // own words, as their names and pictures show.
    CaptionAppearance look = CaptionAppearance::of(styled(""));
    look.size = 72;
    look.background = true;
    const std::size_t assetsBefore = s.project->assets.size();

    std::vector<Uuid> result;
    bool finished = false;
    // The caller passes a function that turns a snapshot of the project into the changed clips.
    // The store then draws a picture for each clip and commits clips and pictures together.
    updateCaptionStyles(
        s, [&](const StudioProject& snapshot) { return look.restyledClips(snapshot, std::set<Uuid>(chosen.begin(), chosen.end())); },
        {}, [&](dispatch::Outcome<std::vector<Uuid>> outcome) { result = outcome.value(); finished = true; });
    runMainQueueUntil([&] { return finished; });
    EXPECT_EQ(result, chosen);
    ASSERT_EQ(s.project->assets.size(), assetsBefore + 3);
    // Taken from the first new picture; the loop then requires all three files to lie in this same
    // folder, numbered in the order of the chosen clips.
    const fs::path folder = fs::path(s.project->assets[assetsBefore].path).parent_path();
    for (int n = 0; n < 3; ++n) {
        const TimelineClip& clip = clipWithID(s, chosen[n]);
        const MediaAsset& asset = s.project->assets[assetsBefore + n];
        EXPECT_EQ(clip.assetID, asset.id);
        EXPECT_EQ(clip.caption->size, 72);
        EXPECT_EQ(asset.name, "자막 · " + clip.name);
        EXPECT_EQ(asset.purpose, MediaAssetPurpose::captionRender);
        EXPECT_EQ(fs::path(asset.path), folder / ("자막 스타일 " + std::to_string(n + 1) + ".png"));
        EXPECT_TRUE(fs::is_regular_file(asset.path));
    }
    EXPECT_EQ(clipWithID(s, chosen[1]).start, 5) << "only the caption and its picture change";
    EXPECT_EQ(*s.selectedAsset, clipWithID(s, chosen[1]).assetID);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    s.applyUndoRedo(false);
    // Undo brings back the size of 52 and the old picture in one go, so style and picture cannot
    // drift apart.
    EXPECT_EQ(clipWithID(s, chosen[0]).caption->size, 52);
    EXPECT_EQ(clipWithID(s, chosen[0]).assetID, picture.id);

    // Nothing to change: no folder, no commit.
    const std::uint64_t revision = s.documentMutationRevision;
    bool called = false;
    // With no clips to change the callback runs before the call returns, which is why the result
    // is read here without running the main queue.
    updateCaptionStyles(
        s, [](const StudioProject&) { return std::vector<TimelineClip>{}; }, {},
        [&](dispatch::Outcome<std::vector<Uuid>> outcome) { called = outcome.hasValue() && outcome.value().empty(); });
    EXPECT_TRUE(called);
    EXPECT_EQ(s.documentMutationRevision, revision);

    // A picture that cannot be written leaves nothing behind.
    std::string failure;
    // Must be reset: still true from the first run, it would end the wait below before the second
    // run had answered.
    finished = false;
    updateCaptionStyles(
        s, [&](const StudioProject& snapshot) { return look.restyledClips(snapshot, std::set<Uuid>(chosen.begin(), chosen.end())); },
        [](const CaptionStyle&, int, int, const std::string&) { throw StudioError("텍스트 파일을 저장할 수 없습니다."); },
        [&](dispatch::Outcome<std::vector<Uuid>> outcome) { failure = outcome.errorMessage(); finished = true; });
    runMainQueueUntil([&] { return finished; });
    EXPECT_EQ(failure, "텍스트 파일을 저장할 수 없습니다.");
    EXPECT_EQ(clipWithID(s, chosen[0]).caption->size, 52);
    std::size_t runs = 0;
    for (const auto& entry : fs::directory_iterator(folder.parent_path())) runs += entry.is_directory() ? 1 : 0;
    // The one folder belongs to the first run. Undoing that run did not delete its pictures, so a
    // redo can still find them.
    EXPECT_EQ(runs, 1u);

    s.project = makePhotoProject();
    bool asked = false;
    updateCaptionStyles(
        s, [&](const StudioProject&) { asked = true; return std::vector<TimelineClip>{}; }, {},
        [&](dispatch::Outcome<std::vector<Uuid>> outcome) { failure = outcome.errorMessage(); });
    EXPECT_EQ(failure, "영상 작업에서 자막을 적용하세요.");
    // The workspace is checked before the caller's function is asked for clips.
    EXPECT_FALSE(asked);
}

// Counts the run folders and skips plain files. A directory iterator throws on a missing folder,
// and the caption folder may not exist before the first run, so that case counts as zero.
std::size_t runFolders(const fs::path& captionMedia) {
    if (!fs::exists(captionMedia)) return 0;
    std::size_t runs = 0;
    for (const auto& entry : fs::directory_iterator(captionMedia)) runs += entry.is_directory() ? 1 : 0;
    return runs;
}

// Cue i starts at 10 + i seconds and lasts half a second, as in 10 to 10.5 and 11 to 11.5. No two
// overlap, and they start where the harness's title has ended.
std::vector<SubtitleCue> manyCues(int count) {
    std::vector<SubtitleCue> cues;
    for (int i = 0; i < count; ++i) cues.push_back({10.0 + i, 10.5 + i, "자막 " + std::to_string(i + 1)});
    return cues;
}

TEST_F(StudioStoreCaptions, ACaptionRunDrawsOffTheMainThreadAndAnythingThatChangesMeanwhileEndsIt) {
    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    const fs::path captionMedia = folders.folders().applicationSupport / "Caption Media";
    const StudioProject before = *s.project;
    // The outcome stays empty until the callback has run, so the test can tell a run that is still
    // going from one that has ended.
    struct Result {
        std::optional<dispatch::Outcome<std::vector<Uuid>>> outcome;
    };

    // The call returns before any picture is drawn; the pictures land as the queue runs.
    Result done;
    s.applyCaptionMedia(manyCues(30), styled(""), std::nullopt, {}, [&](auto o) { done.outcome = std::move(o); });
    // The main queue has not been run since the call, so neither an outcome nor a change to the
    // project may be visible yet.
    EXPECT_FALSE(done.outcome) << "nothing waits for the pictures";
    EXPECT_EQ(*s.project, before);
    runMainQueueUntil([&] { return done.outcome.has_value(); });
    ASSERT_TRUE(done.outcome->hasValue()) << done.outcome->errorMessage();
    EXPECT_EQ(done.outcome->value().size(), 30u);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "the whole run is one undo step";
    EXPECT_EQ(runFolders(captionMedia), 1u);

    // Cancelled while drawing: no folder, no change.
    const StudioProject applied = *s.project;
    dispatch::CancellationSource stop;
    Result cancelled;
    s.applyCaptionMedia(manyCues(30), styled(""), std::nullopt, {}, [&](auto o) { cancelled.outcome = std::move(o); },
                        stop.token());
    h.queue->waitForWork();
    // Cancelled after the call that started the run has returned and before the main queue is run
    // on, so the stop has to be noticed in the middle of the work.
    stop.cancel();
    runMainQueueUntil([&] { return cancelled.outcome.has_value(); });
    EXPECT_TRUE(cancelled.outcome->isCancelled());
    EXPECT_EQ(*s.project, applied);
    EXPECT_EQ(runFolders(captionMedia), 1u) << "the cancelled run's pictures are gone";

    // An edit made while the pictures are drawn wins; the run fails and leaves nothing.
    Result overtaken;
    s.applyCaptionMedia(manyCues(30), styled(""), std::nullopt, {}, [&](auto o) { overtaken.outcome = std::move(o); });
    StudioProject moved = *s.project;
    moved.clips.mutableAt(0).name = Text("바뀐 이름");
    // The edit changes the document after the run took its starting state. Unlike a cancelled run,
    // this one ends with an error text that tells the user to apply again, and the edit itself is
    // kept whole.
    s.applyDocumentEdit(moved);
    runMainQueueUntil([&] { return overtaken.outcome.has_value(); });
    EXPECT_EQ(overtaken.outcome->errorMessage(), "프로젝트가 변경되었습니다. 다시 적용하세요.");
    EXPECT_EQ(*s.project, moved);
    EXPECT_EQ(runFolders(captionMedia), 1u);

    // 500 cues are one run; 501 are refused before anything is drawn.
    Result full, tooMany;
    s.applyCaptionMedia(manyCues(501), styled(""), std::nullopt, {}, [&](auto o) { tooMany.outcome = std::move(o); });
    // The refusal is there without running the queue, so the limit is checked before any work is
    // handed out.
    ASSERT_TRUE(tooMany.outcome);
    EXPECT_EQ(tooMany.outcome->errorMessage(), "자막은 한 번에 500개까지 적용할 수 있습니다.");
    StudioProject roomy = *s.project;
    roomy.canvasWidth = 64;  // small pictures keep the run short
    roomy.canvasHeight = 36;
    // Applied before the next run starts, so that run begins from the small canvas and does not
    // count as overtaken by this edit.
    s.applyDocumentEdit(roomy);
    s.applyCaptionMedia(manyCues(500), styled(""), std::nullopt, {}, [&](auto o) { full.outcome = std::move(o); });
    runMainQueueUntil([&] { return full.outcome.has_value(); });
    ASSERT_TRUE(full.outcome->hasValue()) << full.outcome->errorMessage();
    EXPECT_EQ(full.outcome->value().size(), 500u);
}

// Applies cues as the caption editor does and waits for the run.
dispatch::Outcome<std::vector<Uuid>> applied(StudioStore& s, const std::vector<SubtitleCue>& cues,
                                             std::optional<Uuid> replacing = std::nullopt, const std::string& text = "") {
    std::optional<dispatch::Outcome<std::vector<Uuid>>> outcome;
    s.applyCaptionMedia(cues, styled(text), replacing, {}, [&](auto o) { outcome = std::move(o); });
    // The outcome is a local variable that the callback fills, so the wait has to end before it
    // can be moved out.
    runMainQueueUntil([&] { return outcome.has_value(); });
    return std::move(*outcome);
}

// Placement looks at the run as a whole: cues that do not overlap each other share one track, the
// lowest that is free for all of them. Spreading them over the gaps between titles would scatter
// one import over several tracks.
TEST_F(StudioStoreCaptions, AnImportStaysOnOneCaptionTrackAboveTitlesAndCaptionsInItsWay) {
    // The movie on track 0; titles on tracks 1 and 2 over the first seconds, a caption on track 3
    // over 10–12 s.
    const auto project = [](bool captionInTheWay) {
        StudioProject p = withCaptions();
        p.clips.erase(p.clips.begin() + 3, p.clips.end());
        const MediaAsset picture = p.assets[2];
        // The title on track 1 covers 0 to 2 s and the one on track 2 covers 0 to 4 s, since the
        // length is twice the track number.
        for (std::int64_t track : {1, 2}) {
            TimelineClip title = makeClip(picture, 0, 2.0 * double(track), "제목 " + std::to_string(track));
            title.track = track;
            title.caption = styled("제목");
            title.isTitle = true;
            title.mediaRole = TimelineMediaRole::video;
            p.clips.push_back(title);
        }
        if (captionInTheWay) {
            TimelineClip caption = makeClip(picture, 10, 2, "있던 자막");
            caption.track = 3;
            caption.caption = styled("있던 자막");
            caption.mediaRole = TimelineMediaRole::video;
            p.clips.push_back(caption);
        }
        return p;
    };
    const std::vector<SubtitleCue> cues{{0, 1, "하나"}, {2.5, 3.5, "둘"}, {5, 6, "셋"}, {11, 11.5, "넷"}};
    struct Case {
        const char* why;
        bool captionInTheWay;
        std::vector<SubtitleCue> cues;
        std::vector<std::int64_t> tracks;
    };
    // In the first case the cue from 2.5 to 3.5 s would fit on track 1, but the cue from 0 to 1 s
    // would not, so all three go to track 3. In the second, the cue at 11 s meets the caption on
    // that track and the whole run moves to 4. The third misses both titles and stays on track 1.
    // In the last, 5 to 6 s and 5.5 to 6.5 s overlap and need two tracks.
    const Case cases[] = {
        {"past the titles, not into the gaps between them", false, {cues[0], cues[1], cues[2]}, {3, 3, 3}},
        {"a track of its own when a caption is in the way", true, cues, {4, 4, 4, 4}},
        {"cues that miss the titles share their lowest track", false, {cues[2], cues[3]}, {1, 1}},
        {"two overlapping cues of one run still stack", false, {cues[2], {5.5, 6.5, "겹침"}}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        h.open(project(c.captionInTheWay));
        const auto outcome = applied(*h.store, c.cues);
        ASSERT_TRUE(outcome.hasValue()) << outcome.errorMessage();
        std::vector<std::int64_t> tracks;
        // Read in the order of the returned identifiers, which the expected lists take to be the
        // order of the cues.
        for (const Uuid& id : outcome.value()) tracks.push_back(clipWithID(*h.store, id).track);
        EXPECT_EQ(tracks, c.tracks);
    }
}

TEST_F(StudioStoreCaptions, ReplacingACaptionRefitsItByTheTimelinesOwnTrim) {
    StoreHarness h;
    StudioProject p = withCaptions();
    TimelineClip& caption = p.clips.mutableAt(3);  // "첫 자막" from 1 s to 4 s on track 1
    MotionKeyframe from, to;
    from.time = 0;
    to.time = 3;
    to.x = 90;
    to.opacity = 0.4;
    // The motion runs over the full 3 s of the caption, so cutting the caption at 2 s falls
    // between the two keyframes and forces a value to be worked out there.
    caption.keyframes = {from, to};
    caption.fadeIn = 0.5;
    caption.fadeOut = 1.5;
    const Uuid id = caption.id;
    h.open(p);
    StudioStore& s = *h.store;

    // Two seconds instead of three: the picture at the new end is where it was at that moment.
    const auto shortened = applied(s, {{1, 3, "고친 자막"}}, id, "고친 자막");
    ASSERT_TRUE(shortened.hasValue()) << shortened.errorMessage();
    // The same identifier comes back: the caption is changed in place, so a selection or target
    // that names it stays valid.
    ASSERT_EQ(shortened.value(), std::vector<Uuid>{id});
    const TimelineClip& refit = clipWithID(s, id);
    EXPECT_EQ(refit.start, 1);
    EXPECT_EQ(refit.duration, 2);
    EXPECT_EQ(refit.track, 1);
    EXPECT_EQ(refit.caption->text, "고친 자막");
    ASSERT_EQ(refit.keyframes.size(), 2u);
    // At 2 of 3 s the motion is two thirds done. The position is 90 × 2/3 = 60, and the opacity
    // has fallen by two thirds of 0.6, from 1 to 0.6.
    EXPECT_DOUBLE_EQ(refit.keyframes.back().time, 2);
    EXPECT_NEAR(refit.keyframes.back().x, 60, 1e-9) << "the motion keeps its interpolated end position";
    EXPECT_NEAR(refit.keyframes.back().opacity, 0.6, 1e-9);
    EXPECT_EQ(refit.fadeIn, 0.5);
    // The fade-out ran from 1.5 to 3 s within the clip. Cutting at 2 s leaves the part from 1.5 to
    // 2, half a second. The fade-in lies at the uncut end and stays.
    EXPECT_NEAR(refit.fadeOut, 0.5, 1e-9) << "the part of the fade-out that was cut away is gone";

    // Longer again: nothing is made up past the old end.
    const auto lengthened = applied(s, {{1, 5, "고친 자막"}}, id, "고친 자막");
    ASSERT_TRUE(lengthened.hasValue()) << lengthened.errorMessage();
    const TimelineClip& longer = clipWithID(s, id);
    // The new length is 5 - 1 = 4 s. The last position stays 60 and the fade 0.5: what the first
    // cut removed does not come back.
    EXPECT_EQ(longer.duration, 4);
    EXPECT_NEAR(longer.keyframes.back().x, 60, 1e-9);
    EXPECT_NEAR(longer.fadeOut, 0.5, 1e-9);
}

TEST_F(StudioStoreCaptions, ExportsEveryCaptionButTitlesToTheChosenFile) {
    StoreHarness h;
    StudioProject p = withCaptions();
    MediaAsset picture = p.assets[2];
    // Starts at 1 s like the first caption but ends sooner and comes later in the clip list, so
    // the file shows how equal starts are ordered.
    TimelineClip second = makeClip(picture, 1, 2, "둘째");
    second.track = 3;
    second.caption = styled("둘째\n두 줄");
    second.mediaRole = TimelineMediaRole::video;
    // Added last but starts first, at 0.25 s, so an export in plain clip order would put it in the
    // wrong place.
    TimelineClip early = makeClip(picture, 0.25, 0.5, "먼저");
    early.track = 2;
    early.caption = styled("먼저");
    p.clips.push_back(second);
    p.clips.push_back(early);
    // The project's name already ends in the subtitle extension, to show that the proposed name
    // gets another one instead of being checked for it.
    p.name = Text("인터뷰.srt");
    h.open(p);
    StudioStore& s = *h.store;
    h.interface->saveChoice = h.folder / "나감.srt";

    s.exportSubtitles(false);
    ASSERT_EQ(h.interface->savePanels.size(), 1u);
    EXPECT_EQ(h.interface->savePanels[0].proposedName, "인터뷰.srt.srt") << "the extension is always added";
    EXPECT_TRUE(h.interface->savePanels[0].allowedExtensions.empty()) << "no file type imposed";
    std::ifstream in(h.folder / "나감.srt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text,
              "1\n00:00:00,250 --> 00:00:00,750\n먼저\n\n"
              "2\n00:00:01,000 --> 00:00:04,000\n첫 자막\n\n"
              "3\n00:00:01,000 --> 00:00:03,000\n둘째\n두 줄\n")
        << "by start, equal starts in clip order, line breaks kept, the title left out";
    // The written text is read back by the parser, so export and import agree on the format.
    EXPECT_EQ(SubtitleCue::parse(text).size(), 3u);

    h.interface->saveChoice = h.folder / "나감.vtt";
    s.exportSubtitles(true);
    EXPECT_EQ(h.interface->savePanels.back().proposedName, "인터뷰.srt.vtt");
    std::ifstream vtt(h.folder / "나감.vtt", std::ios::binary);
    // Compares the first eight characters only: the six letters of the WebVTT header and the empty
    // line that must follow it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(vtt), {}).substr(0, 8), "WEBVTT\n\n");

    h.interface->saveChoice = fs::path(p.assets[0].path);  // over a source movie
    s.exportSubtitles(false);
    EXPECT_EQ(*s.error, std::optional<std::string>("원본 미디어와 같은 위치에는 저장할 수 없습니다. 다른 파일명을 선택해 주세요."));
    // Cleared so that the next message can only come from the next export.
    s.error = std::nullopt;
    // The folder does not exist, so the file cannot be opened and the failure must reach the error
    // text.
    h.interface->saveChoice = h.folder / "없는 폴더" / "나감.srt";
    s.exportSubtitles(false);
    EXPECT_EQ(*s.error, std::optional<std::string>("자막 파일을 저장할 수 없습니다."));

    StudioProject titlesOnly = *s.project;
    titlesOnly.clips = {};
    // Keeps the clips without a caption and the titles. A clip with no title mark counts as not a
    // title, so ordinary captions are dropped.
    for (const TimelineClip& c : s.project->clips)
        if (!c.caption || c.isTitle.value_or(false)) titlesOnly.clips.push_back(c);
    s.project = titlesOnly;
    const std::size_t panels = h.interface->savePanels.size();
    s.exportSubtitles(false);
    EXPECT_EQ(h.interface->savePanels.size(), panels) << "no captions: no panel";
}

TEST_F(StudioStoreCaptions, RedrawsATextDesignAtItsCanvasSizeAndDropsAResultThatWasOvertaken) {
    struct Case {
        const char* why;
        std::optional<ImageCanvas> canvas;
        std::int64_t expectedWidth, expectedHeight;
    };
    // 4000 × 3000 is scaled by 2048 / 4000 = 0.512, which gives 2048 × 1536. 1000 × 500 is already
    // within that limit and is not enlarged. Without a photo canvas the project's own canvas of
    // 1920 × 1080 sets the size.
    for (const Case& c : {Case{"a large photo canvas", ImageCanvas{4000, 3000}, 2048, 1536},
                          Case{"a small photo canvas", ImageCanvas{1000, 500}, 1000, 500},
                          Case{"no photo canvas", std::nullopt, 1920, 1080}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        StudioProject p = makePhotoProject();
        p.imageCanvas = c.canvas;
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        p.layers.mutableAt(1).textRecipe = styled("사진 글자");
        h.open(p);
        const CaptionInspectorTarget target = CaptionInspectorTarget::layer(p.layers[1].id);
        std::optional<dispatch::Outcome<void>> outcome;
        h.store->refreshCaptionMedia(target, h.store->session, *h.store->editingCancellationRevision, {},
                                     [&](dispatch::Outcome<void> o) { outcome = std::move(o); });
        runMainQueueUntil([&] { return outcome.has_value(); });
        ASSERT_TRUE(outcome->hasValue()) << outcome->errorMessage();
        // The new picture is added at the end of the asset list, and the layer must point to it
        // afterwards.
        const MediaAsset& asset = h.store->project->assets.back();
        EXPECT_EQ(asset.width, c.expectedWidth);
        EXPECT_EQ(asset.height, c.expectedHeight);
        EXPECT_EQ(asset.purpose, MediaAssetPurpose::textRender);
        EXPECT_EQ(h.store->project->layers[1].assetID, asset.id);
        EXPECT_EQ(h.undoCount(Workspace::image), 0u) << "no undo step of its own";
    }

    StoreHarness h;
    h.open(withCaptions());
    StudioStore& s = *h.store;
    const Uuid caption = clipNamed(s, "첫 자막");
    const CaptionInspectorTarget target = CaptionInspectorTarget::clip(caption);
    // Assets and folders are counted before the redraw, so a dropped result can be shown to leave
    // both as they were.
    const std::size_t assets = s.project->assets.size();
    const std::size_t runs = runFolders(folders.folders().applicationSupport / "Caption Media");
    std::optional<dispatch::Outcome<void>> outcome;
    s.refreshCaptionMedia(target, s.session, *s.editingCancellationRevision, {},
                          [&](dispatch::Outcome<void> o) { outcome = std::move(o); });
    // A picture of the old text would no longer match the caption. The redraw ends as cancelled
    // and not as an error, because the newer text can ask for its own picture.
    s.applyCaptionInspectorStyle(styled("다시 고침"), target);  // the text changes while the picture is drawn
    runMainQueueUntil([&] { return outcome.has_value(); });
    EXPECT_TRUE(outcome->isCancelled());
    EXPECT_EQ(s.project->assets.size(), assets);
    EXPECT_EQ(runFolders(folders.folders().applicationSupport / "Caption Media"), runs) << "its folder is removed";

    // Emptied so that the check below cannot be met by the outcome of the redraw before it.
    outcome.reset();
    s.refreshCaptionMedia(target, Uuid::random(), *s.editingCancellationRevision, {},
                          [&](dispatch::Outcome<void> o) { outcome = std::move(o); });
    // An unknown session is turned away before the call returns, so the outcome is there without
    // running the queue.
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isCancelled()) << "another document session writes nothing";
}

TEST_F(StudioStoreCaptions, TheKeyColourOfACaptionIsPickedFromTheCaptionDrawnAlone) {
    StoreHarness h;
    StudioProject p = withCaptions();
    // The caption is second from the end because the title was added after it. Its filled
    // background gives it an area of colour around the text.
    TimelineClip& caption = p.clips.mutableAt(p.clips.size() - 2);
    caption.caption->background = true;
    const EditorEffect key(EffectKind::chromaKey);
    caption.effects = CowList<EditorEffect>{key};
    const Uuid captionID = caption.id;
    h.open(p);
    h.store->selectedClip = captionID;
    // 1.5 s lies within the caption's 1 to 4 s. The title covers this moment too, so a frame of
    // the whole timeline would hold more than the caption.
    h.store->playheadTime = 1.5;
    const ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, key.id);
    const ChromaKeyInputFrame frame = makeChromaKeyInputFrame(request, {});
    EXPECT_EQ(frame.width, 320) << "the canvas size";
    EXPECT_EQ(frame.height, 180);
    // An empty answer near the corner shows that the caption's fill does not reach there and that
    // the rest of the frame was left without a colour.
    EXPECT_FALSE(frame.sampleColor(0.01, 0.01).has_value()) << "nothing is drawn outside the caption";
}

// The picture runs and the inspector's edit session draw text too: they live here, after the
// store tests that need no GUI application (a drawing that must fail without one).


class CaptionPictureRun : public ::testing::Test {
protected:
    // This suite can run alone or after another one, so it makes the application object only when
    // there is none yet.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kavri-store-tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    ScopedMainQueue queue;
    testing::TemporaryFolder folder;

    // Job i writes the file numbered i + 1, so index 2 is picture 3; the tests below use both
    // numbers. Every other caption has a background, which brings both ways of drawing into the
    // comparison.
    std::vector<CaptionPictureJob> jobs(int count) const {
        std::vector<CaptionPictureJob> out;
        for (int i = 0; i < count; ++i) {
            CaptionStyle style;
            style.text = Text("자막 " + std::to_string(i + 1) + "\n둘째 줄");
            style.background = i % 2 == 0;
            out.push_back({style, 320, 180, (folder / ("자막 " + std::to_string(i + 1) + ".png")).string()});
        }
        return out;
    }
    // Runs to the end; the outcome and how many times `written` ran.
    std::pair<dispatch::Outcome<void>, std::vector<std::size_t>> run(std::vector<CaptionPictureJob> list, CaptionPictureWriter writer,
                                                                     dispatch::CancellationToken cancel = {},
                                                                     std::function<void(std::size_t)> check = {},
                                                                     std::size_t parallel = 0) {
        std::optional<dispatch::Outcome<void>> outcome;
        std::vector<std::size_t> written;
        writeCaptionPictures(
            std::move(list), std::move(writer), cancel,
            [&](std::size_t i) {
                // Noted before the check runs, so an index whose check throws is still in the
                // list.
                written.push_back(i);
                if (check) check(i);
            },
            [&](dispatch::Outcome<void> o) { outcome = std::move(o); }, parallel);
        // The callbacks hold references to the two variables above, so the run has to end before
        // this function returns.
        runMainQueueUntil([&] { return outcome.has_value(); });
        return {std::move(*outcome), written};
    }
};

// A PNG file's bytes without its embedded colour profile, whose header records the second it was
// made: two drawings a second apart differ there and nowhere else.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The length
    // therefore stands just before the name that was found, and a match closer than four bytes to
    // the start cannot be a chunk.
    if (const std::size_t at = bytes.find("iCCP"); at != std::string::npos && at >= 4) {
        // Goes through unsigned char, because a byte above 127 in a signed char would turn
        // negative and fill the upper bits of the length.
        const auto b = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(bytes[i])); };
        const std::size_t length = b(at - 4) << 24 | b(at - 3) << 16 | b(at - 2) << 8 | b(at - 1);
        // Removes the data and the 12 bytes around it: with a length of 100, 112 bytes go. A
        // length that reaches past the end of the file removes nothing.
        if (at + 8 + length <= bytes.size()) bytes.erase(at - 4, length + 12);
    }
    return bytes;
}

TEST_F(CaptionPictureRun, DrawsTheSamePicturesOnTheWorkersAsOneAfterAnotherOnThisThread) {
    const std::vector<CaptionPictureJob> list = jobs(12);
    const auto [outcome, written] = run(list, {});
    ASSERT_TRUE(outcome.hasValue()) << outcome.errorMessage();
    // Workers may finish in any order, so the indices are compared as a set and not as a sequence.
    EXPECT_EQ(std::set<std::size_t>(written.begin(), written.end()).size(), list.size()) << "each picture reported once";
    for (const CaptionPictureJob& job : list) {
        const fs::path serial = folder / "serial.png";
        // Draws each picture again on this thread, over the same file each time, and compares it
        // with the one from the workers. A drawing that depended on shared state between threads
        // would differ here.
        writeCaptionPNG(job.style, job.width, job.height, serial.string(), false);
        EXPECT_EQ(bytesOf(job.path), bytesOf(serial)) << job.path;
    }
}

TEST_F(CaptionPictureRun, EndsWithTheEarliestFailureAfterEveryPictureCameBack) {
    std::atomic<int> inFlight{0}, mostInFlight{0};
    auto writer = [&](const CaptionStyle& style, int, int, const std::string&) {
        const int now = ++inFlight;
        // Keeps the highest count seen by any thread. When another thread has changed the value
        // meanwhile, the exchange fails and loads the new value into seen; the loop ends once that
        // is no smaller than now.
        for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {}
        // The line break belongs to the match, so that 3 does not also match a number such as 30.
        // Pictures 3 and 7 are indices 2 and 6.
        const bool fails = style.text.str().starts_with("자막 3\n") || style.text.str().starts_with("자막 7\n");
        // Counted down before the throw, or a failed picture would count as in flight for the rest
        // of the run.
        --inFlight;
        if (fails) throw StudioError("텍스트 파일을 저장할 수 없습니다.");
    };
    const auto [outcome, written] = run(jobs(9), writer, {}, {}, 2);
    EXPECT_EQ(outcome.errorMessage(), "텍스트 파일을 저장할 수 없습니다.");
    EXPECT_LE(mostInFlight.load(), 2) << "no more pictures at once than asked";
    // A picture that failed is not reported as written. Nothing is said of the others, since how
    // many were reported depends on the timing of the workers.
    EXPECT_TRUE(std::ranges::none_of(written, [](std::size_t i) { return i == 2; }));

    // A check on the main thread that throws ends the run with its own error.
    const auto [changed, seen] =
        run(jobs(6), [](const CaptionStyle&, int, int, const std::string&) {}, {},
            [](std::size_t i) {
                // The run below draws one picture at a time, so the reports come in order: 0
                // passes, 1 is refused, and 2 must not start.
                if (i == 1) throw StudioError("프로젝트가 변경되었습니다. 다시 적용하세요.");
            },
            1);
    EXPECT_EQ(changed.errorMessage(), "프로젝트가 변경되었습니다. 다시 적용하세요.");
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1})) << "nothing starts after the check refused";
}

TEST_F(CaptionPictureRun, HoldsNoMoreFramesAtOnceThanItsMemoryAllowsWhateverTheCores) {
    struct Case {
        const char* why;
        int width, height;
        int mostAllowed;
    };
    // At 8 bytes for each pixel a 3840 × 2160 frame takes 66,355,200 bytes, and the 4K case allows
    // as many as fit the constant. An 8K frame takes four times that, 265,420,800 bytes, and one
    // at a time is still allowed so that the run can go on.
    const Case cases[] = {
        {"4K frames", 3840, 2160, int(kCaptionPictureBytesInFlight / (std::size_t(3840) * 2160 * 8))},
        {"8K frames, one at a time", 7680, 4320, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::atomic<int> inFlight{0}, mostInFlight{0};
        auto writer = [&](const CaptionStyle& style, int width, int height, const std::string& path) {
            const int now = ++inFlight;
            for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {}
            // Draws for real between the two counts, so the pictures stay in flight long enough to
            // overlap if the limit lets them.
            writeCaptionPNG(style, width, height, path, false);
            --inFlight;
        };
        // Three times as many pictures as may be in flight, so there is more work waiting than the
        // limit allows.
        std::vector<CaptionPictureJob> list = jobs(c.mostAllowed * 3);
        for (CaptionPictureJob& job : list) {
            job.width = c.width;
            job.height = c.height;
        }
        // Asks for 16 at once. For the 8K frames only the memory limit can hold the count down to
        // one.
        const auto [outcome, written] = run(list, writer, {}, {}, 16);
        ASSERT_TRUE(outcome.hasValue()) << outcome.errorMessage();
        EXPECT_EQ(written.size(), list.size());
        EXPECT_LE(mostInFlight.load(), c.mostAllowed);
    }
}

TEST_F(CaptionPictureRun, ACancellationStopsThePicturesNotYetBegun) {
    dispatch::CancellationSource source;
    std::atomic<int> drawn{0};
    auto writer = [&](const CaptionStyle&, int, int, const std::string&) { ++drawn; };
    // The first report cancels the run from the main thread. By then the workers may have begun
    // further pictures, so the check below allows a few instead of exactly one; the rest of the 40
    // must not be drawn.
    const auto [outcome, written] = run(jobs(40), writer, source.token(), [&](std::size_t) { source.cancel(); }, 2);
    EXPECT_TRUE(outcome.isCancelled());
    EXPECT_LE(drawn.load(), 4) << "at most the pictures already on the workers";

    // The token is cancelled before the run begins, so the outcome is cancelled and no picture is
    // reported.
    dispatch::CancellationSource early;
    early.cancel();
    const auto [before, none] = run(jobs(3), writer, early.token());
    EXPECT_TRUE(before.isCancelled());
    EXPECT_TRUE(none.empty());
}



// Gives each test a video project with one caption and a session that edits it. The session's
// pauses run on the harness queue's virtual time, so tests move the clock by hand and need not
// sleep.
class CaptionInspectorSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kavri-store-tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }

    void SetUp() override {
        StudioProject p = makeVideoProject();
        p.canvasWidth = 320;
        p.canvasHeight = 180;
        MediaAsset picture = makeAsset(MediaKind::image, 320, 180, "자막.png");
        picture.purpose = MediaAssetPurpose::captionRender;
        p.assets.push_back(picture);
        TimelineClip caption = makeClip(picture, 1, 3, "첫 자막");
        caption.track = 1;
        caption.caption = CaptionStyle{};
        caption.caption->text = Text("첫 자막");
        caption.mediaRole = TimelineMediaRole::video;
        // The target holds the clip's identifier, not its position, so it still finds the caption
        // after the project has been edited.
        target = CaptionInspectorTarget::clip(caption.id);
        p.clips.push_back(caption);
        h.open(p);
    }

    // Reads the style from the store at each call, so it shows the committed state. The target
    // must still name a caption, as the result is used without a check.
    CaptionStyle style() const { return *captionStyleFor(*h.store->project, target); }
    CaptionStyle withText(const std::string& text) const {
        CaptionStyle s = style();
        s.text = Text(text);
        return s;
    }
    // The picture the caption shows at present; it changes when a redraw lands and when an undo
    // takes that back.
    Uuid assetID() const { return *captionAssetID(*h.store->project, target); }
    // Lets virtual time pass and waits for the pictures that fall due meanwhile.
    void wait(double seconds) {
        // Moving the clock only makes the work due. The queue then has to run until the drawing is
        // done, or a test would look at the project before the picture has landed.
        h.queue->advance(seconds);
        runMainQueueUntil([&] { return !session.isRefreshing(); });
    }

    // Members are destroyed in reverse order: the session goes before the store it edits, and the
    // store before the folders its pictures lie in.
    kavri::testing::ScopedAppFolders folders;
    StoreHarness h;
    CaptionInspectorTarget target;
    CaptionInspectorSession session;
};

TEST_F(CaptionInspectorSessionTest, ABurstOfChangesIsOneUndoStepAndOnePictureAfterThePause) {
    StudioStore& s = *h.store;
    const Uuid oldAsset = assetID();
    const std::size_t assets = s.project->assets.size();
    const std::size_t steps = h.undoCount(Workspace::video);
    for (const char* text : {"첫", "첫 자", "첫 자막", "첫 자막 고", "첫 자막 고침"}) {
        session.update(withText(text), target, s);
        EXPECT_EQ(style().text, text) << "committed at once";
        // Five steps of 0.04 s make 0.2 s in all, less than the pause of 0.24 s, so no picture is
        // due while the burst goes on.
        h.queue->advance(0.04);
    }
    EXPECT_TRUE(s.editing) << "one gesture holds the burst";
    EXPECT_EQ(s.project->assets.size(), assets) << "no picture while typing";
    // The clock now stands 0.04 + 0.24 = 0.28 s after the last change: past the picture's 0.24 s
    // but short of the 0.3 s at which the gesture ends. The further 0.1 s below passes that too.
    wait(0.24);
    EXPECT_EQ(s.project->assets.size(), assets + 1) << "one picture 0.24 s after the last change";
    const MediaAsset& picture = s.project->assets.back();
    EXPECT_EQ(assetID(), picture.id);
    EXPECT_EQ(picture.name, "텍스트 · 첫 자막 고침");
    EXPECT_EQ(picture.purpose, MediaAssetPurpose::captionRender);
    EXPECT_EQ(fs::path(picture.path).filename(), "텍스트 디자인.png");
    EXPECT_TRUE(fs::is_regular_file(picture.path));
    EXPECT_FALSE(session.needsMediaRefresh());
    wait(0.1);
    EXPECT_FALSE(s.editing) << "the gesture ends 0.3 s after the last change";
    EXPECT_EQ(h.undoCount(Workspace::video), steps + 1) << "and the picture adds no step of its own";

    // The picture landed while the gesture was still open and so belongs to the same step.
    // Otherwise an undo could bring back the old text with the new picture.
    s.applyUndoRedo(false);
    EXPECT_EQ(style().text, "첫 자막") << "undo brings the old text back";
    EXPECT_EQ(assetID(), oldAsset) << "with its old picture";
    s.applyUndoRedo(true);
    EXPECT_EQ(assetID(), picture.id) << "redo brings the new picture with the new text";
}

TEST_F(CaptionInspectorSessionTest, IgnoresWhatChangesNothingAndShowsWhatIsRefused) {
    StudioStore& s = *h.store;
    const std::uint64_t revision = s.documentMutationRevision;
    // An equal style must not open a gesture, or merely showing the inspector could leave an empty
    // undo step.
    session.update(style(), target, s);
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(s.documentMutationRevision, revision);

    session.update(withText("고침"), target, s);
    // The session keeps the refusal as a message and does not let the error out, since half-typed
    // text is normal while editing.
    session.update(withText(" \n "), target, s);
    EXPECT_EQ(*session.failure, std::optional<std::string>(kCaptionStyleMessage));
    EXPECT_EQ(style().text, "고침") << "the last valid text stays";
    wait(0.3);
    EXPECT_FALSE(s.editing) << "the gesture of the valid changes still ends";

    // The text tried now is a valid one, so it can only be the busy flag that keeps it out.
    s.isBusy = true;
    session.update(withText("바쁨"), target, s);
    EXPECT_EQ(style().text, "고침") << "a busy store ignores the change";
    s.isBusy = false;
}

TEST_F(CaptionInspectorSessionTest, AnUndoDuringThePauseEndsNothingAndResetDropsTheWaitingPicture) {
    StudioStore& s = *h.store;
    const std::size_t assets = s.project->assets.size();
    session.update(withText("고침"), target, s);
    // 0.1 s is well inside the pause of 0.24 s, so the picture is still waiting when the undo
    // comes.
    h.queue->advance(0.1);
    s.applyUndoRedo(false);  // closes the gesture and undoes it
    EXPECT_EQ(style().text, "첫 자막");
    session.reset();
    EXPECT_FALSE(session.needsMediaRefresh());
    // Longer than both pauses, 0.24 s for the picture and 0.3 s for the gesture, so anything still
    // waiting would have shown itself.
    wait(0.5);
    EXPECT_EQ(s.project->assets.size(), assets) << "the waiting picture was dropped";
    EXPECT_FALSE(s.editing);

    session.update(withText("다시"), target, s);
    EXPECT_TRUE(s.editing) << "the next change opens a gesture of its own";
    EXPECT_TRUE(session.ownsEdit());
    // The clock is not moved after the last change. The end of the gesture and the new picture
    // must therefore come from this call and not from a pause running out.
    session.settle();
    EXPECT_FALSE(s.editing) << "settling ends it at once";
    runMainQueueUntil([&] { return !session.isRefreshing(); });
    // Counted from the start of the test: one new picture in all, so the one dropped by the reset
    // has not turned up late.
    EXPECT_EQ(s.project->assets.size(), assets + 1) << "and draws the picture at once";
}

}  // namespace
}  // namespace kavri::test
