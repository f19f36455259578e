/*
 * Checks how a project is split into export jobs, either one timeline job and one photo job per
 * sequence or one job per linked clip group and photo layer, and how a job's name becomes a file
 * name. Each planned job carries its own project and video settings, which the tests inspect
 * directly without running an export. The helpers build assets and clips in memory, so the
 * planning tests need no media files. Only the naming test touches the disk, because it has to
 * find names already taken.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Export/ExportAllJob.hpp"
#include "support/MediaFixtures.hpp"

namespace kavri {
namespace {

// The path doubles as the name, so "clips/Take.mov" also tests that a folder part stays out of the
// job's name. The default size matters for photos, whose jobs take their canvas from it.
MediaAsset asset(const char* path, MediaKind kind, std::int64_t w = 4000, std::int64_t h = 3000) {
    MediaAsset a;
    a.name = path;
    a.path = std::string("/media/") + path;
    a.kind = kind;
    a.width = w;
    a.height = h;
    return a;
}

TimelineClip clip(const MediaAsset& a, double start, std::int64_t track = 0) {
    TimelineClip c;
    c.assetID = a.id;
    c.start = start;
    c.duration = 2;
    c.track = track;
    return c;
}

// Keeps the jobs' order, so comparing summaries checks the sequence of the plan as well as its
// contents.
std::vector<std::pair<ExportAllJob::Kind, std::string>> summary(const std::vector<ExportAllJob>& jobs) {
    std::vector<std::pair<ExportAllJob::Kind, std::string>> s;
    for (const ExportAllJob& j : jobs) s.emplace_back(j.kind, j.name);
    return s;
}

using K = ExportAllJob::Kind;

TEST(ExportAllJob, PlansOneTimelineAndOnePhotoJobPerSequence) {
    const MediaAsset movie = asset("Take.mov", MediaKind::video), sound = asset("Song.wav", MediaKind::audio),
                     photo = asset("IMG_1.heic", MediaKind::image);
    StudioProject p;
    p.name = "여행";
    p.assets = {movie, sound, photo};
    // Assets alone plan nothing under either grouping; a job needs a clip or a layer.
    EXPECT_TRUE(ExportAllJob::makeJobs(p, ExportAllGrouping::sequence, {}).empty());
    EXPECT_TRUE(ExportAllJob::makeJobs(p, ExportAllGrouping::file, {}).empty());

    ExportSettings settings;
    settings.video.codec = VideoExportCodec::proRes422;
    settings.video.includeAudio = false;
    // With only sound on the timeline the job becomes AAC with sound turned on, although the
    // settings ask for ProRes without sound.
    p.clips = {clip(sound, 0)};
    std::vector<ExportAllJob> jobs = ExportAllJob::makeJobs(p, ExportAllGrouping::sequence, settings);
    ASSERT_EQ(summary(jobs), (decltype(summary(jobs)){{K::audio, "여행"}}));
    EXPECT_EQ(jobs[0].video.codec, VideoExportCodec::aac);
    EXPECT_TRUE(jobs[0].video.includeAudio);

    // The opposite case: AAC is asked for, but the timeline has a picture, so the job falls back
    // to H.264.
    settings.video.codec = VideoExportCodec::aac;
    p.clips = {clip(sound, 0), clip(movie, 1)};
    ImageLayer layer;
    layer.assetID = photo.id;
    p.layers = {layer};
    p.imageCanvas = ImageCanvas{800, 600};
    // The project is in the audio workspace, yet each job has to switch its own copy to the
    // workspace it exports.
    p.workspace = Workspace::audio;
    jobs = ExportAllJob::makeJobs(p, ExportAllGrouping::sequence, settings);
    ASSERT_EQ(summary(jobs), (decltype(summary(jobs)){{K::video, "여행"}, {K::image, "여행"}}));
    EXPECT_EQ(jobs[0].video.codec, VideoExportCodec::h264);
    EXPECT_EQ(jobs[0].project.workspace, Workspace::video);
    EXPECT_EQ(jobs[0].project.clips, p.clips);
    EXPECT_EQ(jobs[1].project.workspace, Workspace::image);
    EXPECT_EQ(jobs[1].project.canvasWidth, 800);
    EXPECT_EQ(jobs[1].project.canvasHeight, 600);
    // A photo job keeps the video settings as given, AAC included; the change to H.264 applies to
    // the timeline job alone.
    EXPECT_EQ(jobs[1].video, settings.video);
}

TEST(ExportAllJob, PlansOneJobPerLinkedSourceGroupAndPerPhotoLayer) {
    const MediaAsset movie = asset("clips/Take.mov", MediaKind::video), sound = asset("Song.wav", MediaKind::audio),
                     photo = asset("IMG_1.heic", MediaKind::image), still = asset("Still.png", MediaKind::image);
    StudioProject p;
    p.assets = {movie, sound, photo, still};
    TimelineClip picture = clip(movie, 3, 0), linkedSound = clip(movie, 4, 0), alone = clip(sound, 3, 1),
                 second = clip(movie, 10), caption = clip(movie, 1), adjustment = clip(movie, 1), photoClip = clip(still, 1),
                 offline = clip(movie, 1);
    // The shared link makes the picture at 3 and the sound at 4 one group, and so one video job.
    picture.linkID = linkedSound.linkID = Uuid::random();
    linkedSound.mediaRole = TimelineMediaRole::audio;
    // The caption, adjustment, photo and offline clips all start at 1, ahead of every other clip,
    // so any of them planned by mistake would show up in the expected list.
    caption.caption = CaptionStyle{};
    adjustment.isAdjustmentLayer = true;
    offline.assetID = Uuid::random();
    // Listed out of time order on purpose of the check below: the plan goes by start, 3 before 10,
    // and at 3 the group on track 0 comes before the sound on track 1.
    p.clips = {second, alone, picture, linkedSound, caption, adjustment, photoClip, offline};
    ImageLayer hidden, plain, missing, cropped;
    hidden.assetID = photo.id;
    hidden.isVisible = false;
    plain.assetID = photo.id;
    missing.assetID = Uuid::random();
    cropped.assetID = photo.id;
    cropped.crop = ImageCrop{0, 0, 0.5, 1, std::nullopt};
    p.layers = {hidden, missing, plain, cropped};

    const std::vector<ExportAllJob> jobs = ExportAllJob::makeJobs(p, ExportAllGrouping::file, {});
    // Four layers give three photo jobs: the hidden one counts, and only the one whose asset is
    // not in the project is dropped. Equal job names are allowed at this stage.
    ASSERT_EQ(summary(jobs), (decltype(summary(jobs)){{K::video, "Take"},
                                                      {K::audio, "Song"},
                                                      {K::video, "Take"},
                                                      {K::image, "IMG_1_보정"},
                                                      {K::image, "IMG_1_보정"},
                                                      {K::image, "IMG_1_보정"}}));
    ASSERT_EQ(jobs[0].project.clips.size(), 2u);
    // The group moves to the start of its own timeline as a whole: 3 and 4 become 0 and 1, so the
    // sound keeps its one-second delay.
    EXPECT_EQ(jobs[0].project.clips[0].start, 0);
    EXPECT_EQ(jobs[0].project.clips[1].start, 1);
    EXPECT_TRUE(jobs[0].project.layers.empty());
    EXPECT_EQ(jobs[1].video.codec, VideoExportCodec::aac);
    EXPECT_EQ(jobs[2].project.clips[0].start, 0);
    // A hidden layer is made visible in its own job; otherwise the exported photo would be empty.
    EXPECT_TRUE(jobs[3].project.layers[0].isVisible);
    EXPECT_TRUE(jobs[3].project.clips.empty());
    EXPECT_EQ(jobs[3].project.canvasWidth, 4000);
    // The crop keeps half the width and the full height of a 4000 × 3000 photo, so the canvas is
    // 2000 × 3000.
    EXPECT_EQ(jobs[5].project.canvasWidth, 2000);
    EXPECT_EQ(jobs[5].project.canvasHeight, 3000);
}

TEST(ExportAllJob, NamesFreeTidyFilesWithinTheNameLimit) {
    testing::TempFolder folder;
    const std::filesystem::path dir = std::filesystem::path(folder.file("x")).parent_path();
    // Empty files are enough to take a name, which pushes the next "Take" on to "_3".
    std::ofstream(folder.file("Take.mp4")) << "";
    std::ofstream(folder.file("Take_2.mp4")) << "";
    struct Case {
        std::string name, expected;
        const char* why;
    };
    // The character takes 3 bytes in UTF-8. With 4 bytes for ".mp4", 251 remain, which is 83
    // characters and 2 bytes over; a cut by bytes alone would split the 84th.
    std::string longKorean;
    for (int i = 0; i < 100; ++i) longKorean += "가";  // 300 bytes
    std::string cut;
    for (int i = 0; i < 83; ++i) cut += "가";  // 249 bytes, +".mp4" = 253; one more would be 256
    for (const Case& c : {Case{"A/B", "A-B.mp4", "slashes become dashes"},
                          Case{"   ", "내보내기.mp4", "blank names"},
                          Case{"\nTake\n", "Take_3.mp4", "trimmed, then numbered past taken names"},
                          Case{longKorean, cut + ".mp4", "cut at a character boundary"}}) {
        SCOPED_TRACE(c.why);
        const std::filesystem::path out = ExportAllJob::outputURL(dir, c.name, "mp4");
        EXPECT_EQ(out.filename().string(), c.expected);
        // size() counts bytes, not characters, and the usual file system limit of 255 is in bytes
        // too.
        EXPECT_LE(out.filename().string().size(), 255u);
    }
}

}  // namespace
}  // namespace kavri
