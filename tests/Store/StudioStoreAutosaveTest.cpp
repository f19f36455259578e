#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "Model/AutomaticProjectSession.hpp"
#include "Model/ManagedProjectManifest.hpp"
#include "Store/RecoveryFile.hpp"
#include "Platform/AV/Player.hpp"
#include "SessionHarness.hpp"
#include "Store/TimelineDragRouter.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "support/TestChildProcess.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOfflineNotice = "자동 저장됨 · 원본을 찾지 못한 미디어는 오프라인으로 두었습니다: clip.mp4";

// What a window's store says of itself: its error when it shows one, else its status line.
std::string report(const StudioStore& store) {
    return store.error->has_value() ? "error: " + store.error->value() : "status: " + *store.status;
}

std::string formatted(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// The child's part of the crash below: the application's start-up restore of the window's last
// session, one edit through the commit and its autosave; then it waits to be killed. Arguments:
// the parent's application folders and its clock.
const bool kChildRegistered = testing::registerChildEntry("edit-with-offline-media", [](const std::vector<std::string>& a) {
    SessionHarness h(a.at(0), std::stod(a.at(1)), true, true);
    h.store->restoreLastSession();
    h.runAutosave();
    testing::tellParent("restored " + report(*h.store));
    h.renameFirstClip("편집됨");
    h.runAutosave(StudioStore::kAutosaveDelay);
    testing::tellParent("edited " + report(*h.store));
    char nothing;
    while (::read(STDIN_FILENO, &nothing, 1) != 0) {
    }  // the parent never writes: this waits for the kill
    return 0;
});

// Lets the preview of the newest change reach the store.
void settlePreview(SessionHarness& h) {
    h.queue->advance(1);  // past the scheduler's least interval between preparations
    h.queue->runUntilIdle();
    while (*h.store->isRendering) {
        if (!h.queue->waitForWork()) break;
        h.queue->runUntilIdle();
        h.queue->advance(1);
        h.queue->runUntilIdle();
    }
}

// The child's part of the crash below: the application's start-up restore with the window's
// preview scheduler, a trim of the online clip's end through the drag router as the timeline
// panel drives it, and its autosave; then it waits to be killed.
const bool kTrimChildRegistered = testing::registerChildEntry("trim-beside-offline-media", [](const std::vector<std::string>& a) {
    SessionHarness h(a.at(0), std::stod(a.at(1)), true, true, [] {
        return std::make_shared<TimelinePreviewScheduler>(std::make_shared<av::Player>(), nullptr);
    });
    h.store->restoreLastSession();
    h.runAutosave();
    h.store->showingHome = false;
    h.store->refreshPreview();
    settlePreview(h);
    testing::tellParent("restored " + report(*h.store));
    h.store->error = std::nullopt;  // the user closes the alert

    TimelineDragRouter router(*h.store, nullptr);
    const TimelineGeometry geometry = TimelineGeometry::make(*h.store->project, *h.store->timelineZoom);
    const Rect box = geometry.clipFrame(h.store->project->clips[0]);
    const double edge = box.x + box.width - 1, y = box.y + box.height / 2;
    const double to = edge - 0.5 * geometry.pixelsPerSecond;  // half a second shorter
    router.beginDrag(edge, y, geometry, {});
    router.updateDrag({edge, y, edge, y, {}});
    router.updateDrag({edge, y, to, y, {}});
    router.endDrag({edge, y, to, y, {}});
    h.clockSeconds += 1;
    settlePreview(h);
    h.runAutosave(StudioStore::kAutosaveDelay);
    testing::tellParent("edited " + report(*h.store) + " · " + formatted(h.store->project->clips[0].duration));
    char nothing;
    while (::read(STDIN_FILENO, &nothing, 1) != 0) {
    }  // the parent never writes: this waits for the kill
    return 0;
});

// A managed project of two movies, one moved away after saving, opened again in a process that
// trims the other and is then killed with SIGKILL: the alert named the missing file once, the
// trim raised none, and the recovery copy and the next start hold the trim.
TEST(StoreAutosave, ATrimBesideAMovedFileSurvivesAKilledProcess) {
    ASSERT_TRUE(kTrimChildRegistered);
    SessionHarness h(true);
    StudioProject project = h.clipProject();
    project.clips.mutableAt(0).duration = 0.8;  // room to trim within the 1 s movie
    av::MovieWriterSettings settings;
    settings.width = 64;
    settings.height = 32;
    settings.frameDuration = av::MediaTime(1, 30);
    testing::writeIndexMovie((h.media / "tomove.mp4").string(), settings, 30);
    MediaAsset moved = project.assets[0];
    moved.id = Uuid::random();
    moved.name = "tomove.mp4";
    moved.path = (h.media / "tomove.mp4").string();
    project.assets.push_back(moved);
    TimelineClip other = project.clips[0];
    other.id = Uuid::random();
    other.assetID = moved.id;
    other.name = "옮길 장면";
    other.start = 2;
    project.clips.push_back(other);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(project), false));
    h.runAutosave();
    const fs::path copy = h.store->project->assets[1].path;
    ASSERT_EQ(copy.filename(), "tomove.mp4");
    h.store.reset();  // the window closes
    fs::rename(copy, h.media / "옮긴 tomove.mp4");
    fs::remove(h.media / "tomove.mp4");

    testing::TestChild child("trim-beside-offline-media", {h.app.root().string(), std::to_string(h.clockSeconds + 100)});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.nextLine(), "restored error: 원본 파일이 이동되었거나 없습니다: tomove.mp4") << "the alert at the opening";
    EXPECT_EQ(child.nextLine(), "edited status: 자동 저장됨 · 0.30") << "the trim landed, without a second alert";
    EXPECT_EQ(child.killAndReap(), SIGKILL);

    const std::vector<fs::path> copies = listRecoveryFiles(h.recovery);
    ASSERT_FALSE(copies.empty());
    EXPECT_NEAR(ProjectDocument::read(copies.front().string()).clips[0].duration, 0.3, 1e-9)
        << "the recovery copy holds the trim";
    h.makeStore(true, true);
    h.store->restoreLastSession();
    EXPECT_EQ(*h.store->status, "작업 복원됨");
    ASSERT_EQ(h.store->project->clips.size(), 2u);
    EXPECT_NEAR(h.store->project->clips[0].duration, 0.3, 1e-9);
}

// A managed project whose copied clip was moved away, edited in a process that is then killed
// with SIGKILL: the next start brings the edit back, and the project folder holds it too.
TEST(StoreAutosave, AnEditBesideAMissingClipSurvivesAKilledProcess) {
    ASSERT_TRUE(kChildRegistered);
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.clipProject()), false));
    h.runAutosave();  // the clip is copied into the project folder
    ASSERT_EQ(*h.store->status, "자동 저장됨");
    const fs::path copy = h.store->project->assets[0].path;
    const fs::path managedDocument = **h.store->saveURL;
    ASSERT_EQ(copy.parent_path(), managedDocument.parent_path() / "영상");
    h.store.reset();  // the window closes
    fs::rename(copy, h.media / "옮긴 클립.mp4");

    testing::TestChild child("edit-with-offline-media", {h.app.root().string(), std::to_string(h.clockSeconds + 100)});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.nextLine(), "restored status: " + std::string(kOfflineNotice)) << "told once, in the status line";
    EXPECT_EQ(child.nextLine(), "edited status: 자동 저장됨") << "no alert for the same missing clip on every edit";
    EXPECT_EQ(child.killAndReap(), SIGKILL);

    h.makeStore(true, true);
    h.store->restoreLastSession();
    EXPECT_EQ(*h.store->status, "작업 복원됨");
    ASSERT_EQ(h.store->project->clips.size(), 1u);
    EXPECT_EQ(h.store->project->clips[0].name, "편집됨");
    EXPECT_EQ(h.store->project->assets[0].path, copy.string()) << "the missing clip stays where it was, offline";
    EXPECT_EQ(ProjectDocument::read(managedDocument.string()).clips[0].name, "편집됨")
        << "the save wrote everything but the missing file";
}

// In the window itself: the save goes on around the missing clip, the media panel is told which
// asset is offline, and putting the file back makes the next save whole again.
TEST(StoreAutosave, SavesAroundAMissingClipAndSaysSoOnce) {
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.clipProject()), false));
    h.runAutosave();
    const fs::path copy = h.store->project->assets[0].path;
    const Uuid clipAsset = h.store->project->assets[0].id;
    fs::rename(copy, h.media / "옮긴 클립.mp4");

    struct Step {
        const char* why;
        std::function<void()> act;
        std::string status;
        std::vector<Uuid> offline;
    };
    const Step steps[] = {
        {"an edit after the clip went", [&] { h.renameFirstClip("하나"); }, kOfflineNotice, {clipAsset}},
        {"the same clip missing again", [&] { h.renameFirstClip("둘"); }, "자동 저장됨", {clipAsset}},
        {"the save command", [&] { h.store->saveDocument(false); }, "자동 저장됨", {clipAsset}},
        {"the file is back", [&] { fs::rename(h.media / "옮긴 클립.mp4", copy); h.renameFirstClip("셋"); }, "자동 저장됨", {}},
        {"gone once more", [&] { fs::rename(copy, h.media / "옮긴 클립.mp4"); h.renameFirstClip("넷"); }, kOfflineNotice,
         {clipAsset}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.act();
        h.runAutosave(StudioStore::kAutosaveDelay);
        EXPECT_FALSE(h.store->error->has_value()) << h.store->error->value_or("");
        EXPECT_EQ(*h.store->status, step.status);
        EXPECT_EQ(*h.store->offlineMedia, step.offline);
        EXPECT_FALSE(*h.store->isDirty);
        EXPECT_EQ(ProjectDocument::read((**h.store->saveURL).string()).clips[0].name, h.store->project->clips[0].name);
    }
}

// A failure that does not go away (here a file standing where the project folder's sound folder
// was) is shown as an alert once; while it repeats unchanged the status line carries it.
TEST(StoreAutosave, RaisesARepeatedFailureOnce) {
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.clipProject()), false));
    h.runAutosave();
    const fs::path sounds = (**h.store->saveURL).parent_path() / "음원";
    ASSERT_TRUE(fs::is_empty(sounds));
    fs::remove(sounds);
    SessionHarness::writeFile(sounds, "not a folder");
    h.renameFirstClip("하나");
    h.runAutosave(StudioStore::kAutosaveDelay);
    ASSERT_TRUE(h.store->error->has_value());
    const std::string failure = h.store->error->value();
    EXPECT_EQ(failure, "자동 저장 실패: 프로젝트 미디어 폴더를 사용할 수 없습니다: 음원");
    h.store->error = std::nullopt;  // the user closes the alert

    h.renameFirstClip("둘");
    h.runAutosave(StudioStore::kAutosaveDelay);
    EXPECT_FALSE(h.store->error->has_value());
    EXPECT_EQ(*h.store->status, failure);
    EXPECT_TRUE(*h.store->isDirty);
}

// A copy in the project folder that was changed there (the user's own work on it) does not stop
// the save: it stays as it is, the rest of the project is saved with it, and every save names
// the file it kept in the words that ask for the original.
TEST(StoreAutosave, KeepsAStoredCopyChangedInTheFolderAndSavesTheRest) {
    SessionHarness h(true);
    ASSERT_TRUE(h.store->openProject(h.writeDocument(h.clipProject()), false));
    h.runAutosave();
    ASSERT_EQ(*h.store->status, "자동 저장됨");
    const fs::path copy = h.store->project->assets[0].path;
    const fs::path folder = (**h.store->saveURL).parent_path();
    const std::string manifest = testing::readFileText(folder / kManifestFileName);
    SessionHarness::writeFile(copy, "the user's own cut of the clip");
    const std::string kept = "자동 저장됨 · 프로젝트 미디어 크기가 변경되었습니다. 원본을 다시 연결하세요: 영상/clip.mp4";
    for (const char* name : {"하나", "둘"}) {
        SCOPED_TRACE(name);
        h.renameFirstClip(name);
        h.runAutosave(StudioStore::kAutosaveDelay);
        EXPECT_FALSE(h.store->error->has_value()) << h.store->error->value_or("");
        EXPECT_EQ(*h.store->status, kept);
        EXPECT_FALSE(*h.store->isDirty);
        const StudioProject saved = ProjectDocument::read((**h.store->saveURL).string());
        EXPECT_EQ(saved.clips[0].name, name);
        EXPECT_EQ(saved.assets[0].path, copy.string()) << "the asset keeps the changed copy";
        EXPECT_EQ(testing::readFileText(copy), "the user's own cut of the clip");
        EXPECT_EQ(testing::readFileText(folder / kManifestFileName), manifest) << "its record still names the original";
    }
}

// The child's part of the crash below: it opens the managed document, makes one edit that its
// autosave writes, and waits to be killed. Arguments: the parent's application folders, its
// clock and the managed document.
const bool kCrashRegistered = testing::registerChildEntry("edit-then-crash", [](const std::vector<std::string>& a) {
    SessionHarness h(a.at(0), std::stod(a.at(1)), true, false);
    h.store->openProject(a.at(2), false);
    h.runAutosave();
    h.renameFirstClip("충돌 전 편집");
    h.runAutosave(StudioStore::kAutosaveDelay);
    testing::tellParent("edited " + h.store->session.toString() + " " + report(*h.store));
    char nothing;
    while (::read(STDIN_FILENO, &nothing, 1) != 0) {
    }  // the parent never writes: this waits for the kill
    return 0;
});

std::vector<std::string> recoveryNames(const StudioStore& store) {
    std::vector<std::string> names;
    for (const fs::path& file : *store.recoveryFiles) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A session killed after its edit, then a reopen of the project from the older outside document
// (no restore) and its save: the crashed session's recovery copy holds work the saved document
// does not, so it stays, and the next start still offers it; copies that hold just what a save
// wrote are tidied away.
TEST(StoreAutosave, KeepsACrashedSessionsWorkThroughAReopenAndASave) {
    ASSERT_TRUE(kCrashRegistered);
    SessionHarness h(true);
    const StudioProject trip = h.clipProject();
    const fs::path outside = h.writeDocument(trip);
    ASSERT_TRUE(h.store->openProject(outside, false));
    h.runAutosave();
    const fs::path managedDocument = **h.store->saveURL;
    h.store.reset();

    std::string crashedSession;
    {
        testing::TestChild child("edit-then-crash",
                                 {h.app.root().string(), std::to_string(h.clockSeconds + 100), managedDocument.string()});
        ASSERT_TRUE(child.started());
        const std::optional<std::string> told = child.nextLine();
        ASSERT_TRUE(told && told->starts_with("edited ")) << told.value_or("(nothing)");
        crashedSession = told->substr(7, 36);
        EXPECT_EQ(told->substr(44), "status: 자동 저장됨");
        EXPECT_EQ(child.killAndReap(), SIGKILL);
    }
    const std::string crashedCopy = "Recovery-" + trip.id.toString() + "-" + crashedSession + ".kavri";

    h.makeStore(true, false);
    ASSERT_TRUE(h.store->openProject(outside, false));
    h.runAutosave();
    EXPECT_EQ(ProjectDocument::read(managedDocument.string()).clips[0].name, "장면")
        << "the reopened outside document is what the folder now holds";
    const std::string reopenedCopy = "Recovery-" + trip.id.toString() + "-" + h.store->session.toString() + ".kavri";
    std::vector<std::string> expected{crashedCopy, reopenedCopy};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recoveryNames(*h.store), expected) << "the first session's copy held just what was saved";
    h.store.reset();

    h.makeStore(true, false);
    ASSERT_TRUE(h.store->openProject(managedDocument, false));
    h.runAutosave();
    const std::string secondCopy = "Recovery-" + trip.id.toString() + "-" + h.store->session.toString() + ".kavri";
    expected = {crashedCopy, secondCopy};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recoveryNames(*h.store), expected) << "the first reopen's copy held just what was saved";
    EXPECT_TRUE(*h.store->hasRecovery);

    ASSERT_TRUE(h.store->openProject(h.recovery / crashedCopy, true));
    EXPECT_EQ(h.store->project->clips[0].name, "충돌 전 편집") << "the crashed session's work comes back";
}

// Each document session writes a recovery copy of its own; once a managed save holds the newest
// work, the project keeps only the current session's copy, and other projects keep theirs.
TEST(StoreAutosave, KeepsOneRecoveryCopyPerProjectOnceTheManagedSaveHoldsTheWork) {
    SessionHarness h(true);
    StudioProject trip = h.clipProject();
    fs::path tripDocument = h.writeDocument(trip);
    StudioProject other = h.photoProject();
    other.name = "다른 작업";
    fs::path otherDocument = h.writeDocument(other, "다른 작업.kavri");
    ASSERT_TRUE(h.store->openProject(otherDocument, false));
    h.runAutosave();
    const std::string otherCopy = "Recovery-" + other.id.toString() + "-" + h.store->session.toString() + ".kavri";
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(h.store->openProject(tripDocument, false));
        h.runAutosave();
        tripDocument = **h.store->saveURL;
    }
    const std::string tripCopy = "Recovery-" + trip.id.toString() + "-" + h.store->session.toString() + ".kavri";
    std::vector<std::string> names;
    for (const fs::path& file : listRecoveryFiles(h.recovery)) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{tripCopy, otherCopy};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    auto record = AutomaticProjectSession::read((h.recovery / kLastSessionFileName).string());
    ASSERT_TRUE(record);
    EXPECT_EQ(fs::path(record->recoveryURL).filename(), tripCopy) << "the session record names the copy that stays";
}

}  // namespace
}  // namespace kavri::test
