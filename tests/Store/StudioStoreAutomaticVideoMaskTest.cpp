/*
 * Runs the store's automatic people and foreground masks on small generated movies, with model
 * files in a folder that each harness owns. A run is started, analyses the frame at the playhead
 * and reports its end through a callback, while the test keeps the main queue going. The outcome
 * is either a mask component in the clip, added as one undo step, or a message in the store's
 * status or error with the clip left as it was. The last test takes the same missing model through
 * an export.
 */
#include <gtest/gtest.h>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/RunMainQueue.hpp"
#include "support/RedIsAPersonModels.hpp"

namespace kavri::test {
namespace {

using kavri::testing::RedIsAPersonModels;

// A 1 s movie of grey frames; with `person`, a red block stands in the middle of each.
MediaAsset writePersonMovie(const testing::TempFolder& media, const std::string& name, bool person) {
    av::MovieWriterSettings settings;
    settings.width = 160;
    settings.height = 96;
    av::MovieSource source;
    source.frameCount = 30;
    source.frameAt = [person](std::int64_t) {
        av::PixelBuffer frame(160, 96, av::PixelFormat::bgra8, av::ColorTags::rec709());
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 160; ++x) {
                // The block is 64 by 48 pixels, from 48 to 111 across and 24 to 71 down, which
                // puts it in the centre of the 160 by 96 frame.
                const bool red = person && x >= 48 && x < 112 && y >= 24 && y < 72;
                std::uint8_t* p = frame.row(0, y) + 4 * x;
                // Bytes are in the order blue, green, red, alpha: 0, 0, 255 inside the block and
                // 110, 110, 0 around it.
                p[0] = red ? 0 : 110, p[1] = red ? 0 : 110, p[2] = red ? 255 : 0, p[3] = 255;  // no red outside the person
            }
        return frame;
    };
    av::writeMovie(media.file(name), settings, source);
    MediaAsset movie;
    movie.name = name;
    movie.path = media.file(name);
    movie.kind = MediaKind::video;
    movie.width = 160;
    movie.height = 96;
    movie.duration = 1;
    return movie;
}

struct AutomaticMaskHarness {
    // Members are built in this order and destroyed in reverse, so the model files and the movie
    // exist before the store does and outlast it.
    RedIsAPersonModels models;
    testing::TempFolder media;
    StoreHarness h;
    Uuid clipID;
    bool finished = false;

    explicit AutomaticMaskHarness(bool person = true, int existingMasks = 0) {
        const MediaAsset movie = writePersonMovie(media, "people.mp4", person);
        StudioProject p;
        p.workspace = Workspace::video;
        p.assets = {movie};
        TimelineClip clip = testing::timelineClip(movie.id, 0, 0, 1);
        // With no existing masks the optional stays empty instead of holding an empty list; the
        // tests for refused runs rely on that when they expect masks to be unset.
        if (existingMasks > 0) {
            std::vector<LayerMask> masks;
            for (int i = 0; i < existingMasks; ++i) {
                LayerMask m;
                m.components = {MaskComponent::defaultVideoShape(MaskTool::rectangle)};
                masks.push_back(m);
            }
            clip.masks = CowList<LayerMask>(masks);
        }
        clipID = clip.id;
        p.clips = {clip};
        h.open(p);
        h.store->selectedClip = clipID;
    }
    // Returns the task so that a test can cancel it. The callback sets a flag in this object,
    // which must therefore outlive the run.
    dispatch::Task<void> start(VideoAutomaticMaskSelection selection, std::optional<MaskOperation> operation = std::nullopt) {
        // Several tests start more than one run. A flag left true by the run before would make the
        // next wait return at once.
        finished = false;
        return h.store->addAutomaticVideoMask(selection, operation, [this] { finished = true; });
    }
    // Needs a start() before it, since the run's callback is what sets the flag. The store's work
    // for the run is handled on the main queue while this waits.
    void waitUntilFinished() { runMainQueueUntil([this] { return finished; }); }
    const TimelineClip& clip() const { return h.store->project->clips[0]; }
};

TEST(StudioStoreAutomaticVideoMask, AddsAMaskThatFollowsThePeopleAsOneUndoStep) {
    // Two masks already there put the new one at index 2 and give its name the number 3.
    AutomaticMaskHarness t(true, 2);
    t.h.store->playheadTime = 5.0;  // beyond the clip: its last frame is analysed and shown again
    const std::size_t steps = t.h.undoCount(Workspace::video);
    dispatch::Task<void> run = t.start(VideoAutomaticMaskSelection::people);
    ASSERT_FALSE(run.isEmpty());
    t.waitUntilFinished();
    EXPECT_EQ(*t.h.store->status, "자동 윤곽 마스크 적용됨");
    EXPECT_FALSE(*t.h.store->error);
    ASSERT_EQ(t.clip().masks->size(), 3u);
    // A reference into the current project, read before the second run below changes the masks.
    const LayerMask& added = (*t.clip().masks)[2];
    EXPECT_EQ(added.name.str(), "인물 자동 3");
    EXPECT_EQ(added.effect, MaskEffect::visibility);
    ASSERT_EQ(added.components.size(), 1u);
    const MaskComponent& c = added.components[0];
    // The component stores what to look for, not an outline: its points stay empty and it is valid
    // all the same.
    EXPECT_EQ(c.automaticVideo, (VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1}));
    EXPECT_TRUE(c.points.empty());
    EXPECT_TRUE(c.isValid());
    // The new mask and its component become the selection, which the second run below depends on.
    EXPECT_EQ(*t.h.store->selectedMask, added.id);
    EXPECT_EQ(*t.h.store->selectedMaskComponent, c.id);
    EXPECT_EQ(t.h.undoCount(Workspace::video), steps + 1);
    // The clip ends at 1 s and a frame lasts 1/30 s, so the playhead goes from 5 back to the start
    // of the last frame, about 0.967.
    EXPECT_NEAR(*t.h.store->playheadTime, 1 - 1.0 / 30, 1e-9);

    // With the mask selected and an operation, the next selection joins it.
    run = t.start(VideoAutomaticMaskSelection::foreground, MaskOperation::subtract);
    t.waitUntilFinished();
    ASSERT_EQ(t.clip().masks->size(), 3u);
    ASSERT_EQ((*t.clip().masks)[2].components.size(), 2u);
    EXPECT_EQ((*t.clip().masks)[2].components[1].operation, MaskOperation::subtract);
    EXPECT_EQ((*t.clip().masks)[2].components[1].automaticVideo->selection, VideoAutomaticMaskSelection::foreground);
}

TEST(StudioStoreAutomaticVideoMask, RefusesAFrameWithoutItsSubjectACancelledRunAndAChangedTarget) {
    {
        // A movie without the red block gives neither selection a subject. Both runs use one
        // store, and the differing word shows that the second error replaced the first.
        AutomaticMaskHarness t(false);
        for (auto [selection, word] : {std::pair{VideoAutomaticMaskSelection::people, "인물"},
                                       std::pair{VideoAutomaticMaskSelection::foreground, "피사체"}}) {
            dispatch::Task<void> run = t.start(selection);
            t.waitUntilFinished();
            EXPECT_EQ(*t.h.store->error, std::string("현재 프레임에서 ") + word + "을 찾지 못했습니다.");
            EXPECT_FALSE(t.clip().masks);
        }
    }
    AutomaticMaskHarness t;
    dispatch::Task<void> run = t.start(VideoAutomaticMaskSelection::people);
    // Cancelled before the main queue has been run by the wait. The callback must still come, or
    // the wait below would have nothing to end it.
    run.cancel();
    t.waitUntilFinished();
    // A cancelled run is told in the status line, and the clip gets no mask.
    EXPECT_EQ(*t.h.store->status, "자동 선택 취소됨");
    EXPECT_FALSE(t.clip().masks);

    run = t.start(VideoAutomaticMaskSelection::people);
    // The copy is taken and put back after the run has started and before the wait, so the
    // finished analysis meets a clip that differs from the one it began with.
    StudioProject edited = *t.h.store->project;
    edited.clips.mutableAt(0).opacity = 0.5;  // the clip changes while the frame is analysed
    t.h.store->project = edited;
    t.waitUntilFinished();
    EXPECT_EQ(*t.h.store->status, "편집 대상이 변경되어 마스크를 적용하지 않았습니다.");
    EXPECT_FALSE(t.clip().masks);
}

// A person model missing or damaged (its file cut short) is named, with how to install it, in the
// store's error, for both automatic selections; nothing is added.
TEST(StudioStoreAutomaticVideoMask, NamesAMissingOrDamagedPersonModelAndItsRemedy) {
    struct Case {
        const char* why;
        const char* file;
        bool truncated;
        std::string error;
    };
    const std::string install = " scripts/install-models.sh 또는 make deps로 설치하세요.";
    // The two cases give different messages: a file that is gone counts as not installed, while
    // one that is there but can't be used counts as damaged.
    const Case cases[] = {
        {"no people detector", "people_detection.onnx", false, "사람 감지 모델이 설치되어 있지 않습니다." + install},
        {"a segmentation network cut short", "people.onnx", true, "인물 분할 모델 파일이 손상되었습니다." + install},
    };
    for (const Case& c : cases) {
        // The foreground selection is expected to fail with the same message, so it too depends on
        // the person models.
        for (const VideoAutomaticMaskSelection selection : {VideoAutomaticMaskSelection::people, VideoAutomaticMaskSelection::foreground}) {
            SCOPED_TRACE(std::string(c.why) + ", " + std::string(toString(selection)));
            // Built anew for each combination, because the step below removes or shortens a file
            // in its model folder.
            AutomaticMaskHarness t;
            const std::filesystem::path model = t.models.folder.path() / c.file;
            // Half of the file remains, so a check that it exists would still pass; the damage has
            // to be noticed when the model is loaded.
            if (c.truncated) std::filesystem::resize_file(model, std::filesystem::file_size(model) / 2);
            else std::filesystem::remove(model);
            dispatch::Task<void> run = t.start(selection);
            t.waitUntilFinished();
            EXPECT_EQ(*t.h.store->error, c.error);
            EXPECT_FALSE(t.clip().masks);
        }
    }
}

// Without the person detector an automatic component renders empty beside the drawn one, and the
// export that ran so says why instead of finishing as if nothing were missing.
TEST(StudioStoreAutomaticVideoMask, AnExportWithoutThePersonModelNamesTheReason) {
    AutomaticMaskHarness t;
    MaskComponent people;
    people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
    LayerMask mask;
    mask.effect = MaskEffect::visibility;
    // The drawn rectangle needs no model, so the mask still has something to render when the
    // people component comes out empty.
    mask.components = {MaskComponent::defaultVideoShape(MaskTool::rectangle), people};
    StudioProject p = *t.h.store->project;
    p.clips.mutableAt(0).masks = std::vector<LayerMask>{mask};
    t.h.store->project = p;
    // Removed once the project is set up, so the export is the first to need the detector and has
    // to carry the reason to its end.
    std::filesystem::remove(t.models.folder.path() / "people_detection.onnx");

    const std::filesystem::path out = std::filesystem::path(t.media.file("")).parent_path() / "out.mp4";
    t.h.store->exportTo(out, {});
    // Busy is cleared by work that runs on this queue, so the loop must run that work as well as
    // wait for it; waiting alone would not end.
    while (*t.h.store->isBusy) {
        t.h.queue->waitForWork();
        t.h.queue->runUntilIdle();
    }
    // Runs what is still queued after busy has been cleared, before the final status is read.
    t.h.queue->runUntilIdle();
    // The export counts as done: the file exists and no error is set, while the reason is added to
    // the status line after the file's name.
    EXPECT_FALSE(t.h.store->error->has_value());
    EXPECT_EQ(*t.h.store->status,
              "내보내기 완료 · out.mp4 · 사람 감지 모델이 설치되어 있지 않습니다. scripts/install-models.sh 또는 make deps로 설치하세요.");
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace kavri::test
