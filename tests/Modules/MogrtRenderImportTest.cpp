/*
 * Tests how a finished render gets from a job folder into the project's media, stage by stage:
 * finding the movie the answer names, probing it as a video that holds still, and adding it to the
 * store. The folders, links and movies are real files on disk, because the refusals depend on
 * sizes, dates and file kinds. ImportFixture holds one open project and one generated movie, and
 * its jobs carry the id of the project open at that moment. The last stage answers through a
 * callback, so the fixture runs the main queue until the answer arrives.
 */
#include "Modules/MogrtBridge.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "Media/MediaAssetProbe.hpp"
#include "Modules/MogrtFixtures.hpp"
#include "Modules/ModuleStoreHarness.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/StudioErrorText.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {
namespace {

using testing::studioErrorText;

// A store with a video project, an exchange folder and a rendered movie made once.
struct ImportFixture {
    // Declaration order matters here: `exchange` is built from `h.files` and `movie` from `media`,
    // so both sources have to be constructed first.
    ModuleStoreHarness h;
    GeneratedMediaFiles media;
    std::filesystem::path exchange = h.files / "exchange";
    std::string movie = media.movie("render.mov");

    ImportFixture() {
        std::filesystem::create_directory(exchange);
        h.openProject(Workspace::video);
    }
    // Read from the store at each call, so a job made after another project is opened carries the
    // new id. The reference points into the store's project and must not be kept across a change
    // of project.
    const Uuid& projectID() const { return h.store->project->id; }

    // A job of the open project answered "exported" with `output`, holding `content` (a copy of
    // the movie when none) under `fileName` (the output name when none).
    std::filesystem::path answeredJob(const std::string& output, std::optional<std::string> content = std::nullopt,
                                      std::optional<std::string> fileName = std::nullopt) {
        const MogrtBridgeJob job = sampleJob(projectID());
        const auto folder = writeJobFolder(exchange, job, resultJson(job, "exported", "렌더 완료", output));
        // With a separate `fileName` the answer can name a file that is not there, which leaves
        // that name free for a link or a folder.
        const auto target = folder / fileName.value_or(output);
        // Presence decides, not length: an empty string writes a file of zero bytes, while no
        // value copies the movie. The copy is skipped when `output` has a folder part, since
        // "sub/render-a.mov" has no folder to land in and "../render-a.mov" would land in the
        // exchange folder.
        if (content) writeText(target, *content);
        else if (target.parent_path() == folder) std::filesystem::copy_file(movie, target);
        return folder;
    }

    // Runs the import to its end; the outcome.
    dispatch::Outcome<bool> import(const std::filesystem::path& folder, const std::function<void()>& whileChecking = {}) {
        std::optional<dispatch::Outcome<bool>> outcome;
        MogrtBridge::importRender(folder, h.store, [&](dispatch::Outcome<bool> o) { outcome = std::move(o); });
        // Runs after the import was started and before this function runs the main queue, so a
        // change made here reaches the store before the outcome is awaited.
        if (whileChecking) whileChecking();
        runMainQueueUntil([&] { return outcome.has_value(); });
        // Without an outcome there is nothing to dereference below; throwing makes the running
        // test fail with a clear text.
        if (!outcome) throw std::runtime_error("the import did not end");
        return *outcome;
    }
};

// Success becomes a text too, so one comparison covers both results and a failed test prints the
// actual message.
std::string failureText(const dispatch::Outcome<bool>& outcome) {
    return outcome.hasError() ? userFacingMessage(outcome.error(), "test") : "(no error)";
}

TEST(MogrtRenderImport, FindsOnlyAMovieTheAnswerNamesInsideTheJobFolder) {
    ImportFixture f;
    const auto outside = f.h.files.write("elsewhere.mov", "movie");
    // The folder is a function, so each case builds its files only on its own turn and under its
    // own trace.
    struct Case { const char* what; std::function<std::filesystem::path()> folder; std::string message; };
    const std::vector<Case> cases = {
        {"a plain name", [&] { return f.answeredJob("render-final.mov"); }, "(no error)"},
        {"digits and hyphens, mp4", [&] { return f.answeredJob("render-2-b.mp4"); }, "(no error)"},
        {"a capital letter", [&] { return f.answeredJob("render-Final.mov"); }, kMogrtNoRenderMessage},
        {"nothing after the hyphen", [&] { return f.answeredJob("render-.mov"); }, kMogrtNoRenderMessage},
        {"another extension", [&] { return f.answeredJob("render-a.avi"); }, kMogrtNoRenderMessage},
        {"a folder part", [&] { return f.answeredJob("sub/render-a.mov"); }, kMogrtNoRenderMessage},
        {"a climb out", [&] { return f.answeredJob("../render-a.mov"); }, kMogrtNoRenderMessage},
        {"a link to a movie elsewhere",
         [&] {
             // The empty file goes to "unused" so that the link can take the name in the answer.
             // The link leads to an existing file with content, which leaves its place outside the
             // folder as the reason for the refusal.
             const auto folder = f.answeredJob("render-link.mov", std::string(), "unused");
             std::filesystem::create_symlink(outside, folder / "render-link.mov");
             return folder;
         },
         kMogrtOutsideMessage},
        {"an empty movie", [&] { return f.answeredJob("render-a.mov", std::string()); }, kMogrtEmptyOutputMessage},
        {"a folder of that name",
         [&] {
             const auto folder = f.answeredJob("render-a.mov", std::string(), "unused");
             std::filesystem::create_directory(folder / "render-a.mov");
             return folder;
         },
         kMogrtEmptyOutputMessage},
        {"no movie at all", [&] { return f.answeredJob("render-a.mov", std::string(), "unused"); }, kMogrtEmptyOutputMessage},
        {"not exported yet",
         [&] {
             // The answer already names an output, yet the state alone has to stop the search.
             const MogrtBridgeJob job = sampleJob(f.projectID());
             return writeJobFolder(f.exchange, job, resultJson(job, "exporting", "렌더 중", "render-a.mov"));
         },
         kMogrtNoRenderMessage},
        {"another project's job",
         [&] {
             // No movie is written here, and still the message is about the project: ownership is
             // checked before the file is looked at.
             const MogrtBridgeJob job = sampleJob(Uuid::random());
             return writeJobFolder(f.exchange, job, resultJson(job, "exported", "완료", "render-a.mov"));
         },
         kMogrtOtherProjectMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto folder = c.folder();
        EXPECT_EQ(studioErrorText([&] { MogrtBridge::renderedOutput(folder, f.projectID()); }), c.message);
    }
}

TEST(MogrtRenderImport, ChecksThatTheMovieIsAPlayableVideoThatNoLongerChanges) {
    ImportFixture f;
    // The probe is handed in as a function, which lets the last part of this test act in the
    // middle of the check.
    const auto load = [](const std::string& path) { return makeMediaAsset(path); };
    const auto good = f.answeredJob("render-good.mov");
    const MediaAsset asset = MogrtBridge::validatedRender(good, f.projectID(), load);
    EXPECT_EQ(asset.kind, MediaKind::video);
    EXPECT_EQ(asset.name, "render-good.mov");
    EXPECT_EQ(asset.path, (good / "render-good.mov").string());
    EXPECT_GT(asset.duration, 0);
    // The job asks for 1920 by 1080, so 64 shows that the width is read from the movie and that a
    // differing size is no reason to refuse.
    EXPECT_EQ(asset.width, 64);

    // Sound bytes under a ".mov" name pass the name rule, so only the probe can find that there is
    // no picture.
    const std::string tone = testing::readFileText(f.media.tone("tone.wav"));
    struct Case { const char* what; std::filesystem::path folder; std::string message; };
    for (const Case& c : {Case{"sound only", f.answeredJob("render-sound.mov", tone), kMogrtNotPlayableMessage},
                          Case{"not a movie", f.answeredJob("render-text.mp4", "plain text, not a movie"), kMogrtNotPlayableMessage}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(studioErrorText([&] { MogrtBridge::validatedRender(c.folder, f.projectID(), load); }), c.message);
    }

    // The probe is where Premiere may still be writing: a new date alone is a change.
    const auto touched = f.answeredJob("render-late.mov");
    // Probes first and changes the date afterwards, leaving size and content alone. The access
    // time is omitted, and the modification time moves to a fixed moment in 2001, far from that of
    // a fresh copy.
    const auto touching = [](const std::string& path) {
        MediaAsset probed = makeMediaAsset(path);
        const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return probed;
    };
    EXPECT_EQ(studioErrorText([&] { MogrtBridge::validatedRender(touched, f.projectID(), touching); }), kMogrtStillChangingMessage);
}

TEST(MogrtRenderImport, AddsTheMovieOnceAsOneUndoStepAndSelectsIt) {
    ImportFixture f;
    const auto folder = f.answeredJob("render-final.mov");
    // A copy, because the store's project changes below and the undo is compared with this state.
    const StudioProject before = *f.h.store->project;
    const dispatch::Outcome<bool> first = f.import(folder);
    ASSERT_EQ(failureText(first), "(no error)");
    // The value tells whether something was added: true now, false for the repeat below, and
    // neither is an error.
    EXPECT_TRUE(first.value());
    const StudioProject& after = *f.h.store->project;
    ASSERT_EQ(after.assets.size(), before.assets.size() + 1);
    const MediaAsset& added = after.assets.back();
    EXPECT_EQ(added.path, (folder / "render-final.mov").string());
    EXPECT_EQ(added.binID, std::nullopt);
    EXPECT_EQ(added.purpose, std::nullopt);
    EXPECT_EQ(*f.h.store->selectedAsset, std::optional<Uuid>(added.id));
    EXPECT_EQ(*f.h.store->status, "MOGRT 영상 추가됨");

    const dispatch::Outcome<bool> second = f.import(folder);
    ASSERT_EQ(failureText(second), "(no error)");
    EXPECT_FALSE(second.value());
    EXPECT_EQ(*f.h.store->status, "이 렌더 영상은 이미 미디어에 있습니다.");
    EXPECT_EQ(f.h.store->project->assets.size(), before.assets.size() + 1);

    // A single undo is enough even after the repeated import, so the repeat left no step of its
    // own on top.
    f.h.store->applyUndoRedo(false);
    EXPECT_EQ(f.h.store->project->assets, before.assets) << "one undo step takes it out again";
}

TEST(MogrtRenderImport, RefusesWhenTheStoreIsBusyOrTheProjectChangedWhileChecking) {
    ImportFixture f;
    const auto folder = f.answeredJob("render-final.mov");
    const std::string status = *f.h.store->status;

    // Busy before the start gives the busy message; becoming busy during the check, as in the
    // table below, counts as a changed project.
    f.h.store->isBusy = true;
    EXPECT_EQ(failureText(f.import(folder)), kMogrtStoreBusyMessage);
    f.h.store->isBusy = false;

    struct Case { const char* what; std::function<void(StudioStore&)> change; };
    const std::vector<Case> cases = {
        {"another project opened", [](StudioStore& s) { s.project = StudioProject{}; }},
        {"the document replaced", [](StudioStore& s) { s.session = Uuid::random(); }},
        {"an export started", [](StudioStore& s) { s.isBusy = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, after the project was reopened, so that the job belongs to the
        // project now open.
        const auto job = f.answeredJob("render-final.mov");
        EXPECT_EQ(failureText(f.import(job, [&] { c.change(*f.h.store); })), kMogrtProjectChangedMessage);
        const auto& assets = f.h.store->project->assets;
        EXPECT_TRUE(std::none_of(assets.begin(), assets.end(), [&](const MediaAsset& a) { return a.path.starts_with(job.string()); }));
        EXPECT_EQ(*f.h.store->status, status);
        // Both resets are needed: a busy flag left on would stop the next import at its start, and
        // the change may have replaced the project or its session.
        f.h.store->isBusy = false;
        f.h.openProject(Workspace::video);
    }
}

}  // namespace
}  // namespace kavri::test
