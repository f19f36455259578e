#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "Store/LayerTrackingRequest.hpp"
#include "StoreHarness.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/SyntheticTrackingScene.hpp"

namespace kavri::test {
namespace {

// The whole road of a tracked title: a generated movie of a textured plane seen in perspective, a
// solid red title over it tracked onto the plane's four corners through the store's request and
// the real tracker, the project exported through the store, and the exported movie decoded: the
// red quad's corners in every checked frame lie on the plane's true corners.
struct TrackedTitleExport : StoreHarness {
    testing::TempFolder media;
    testing::TrackingScene scene;
    MediaAsset movie;
    MediaAsset title;
    Uuid sourceID, titleID;
    static constexpr std::int64_t kFrames = 20;

    // The source as displayed is `scene`; with `turned` it is stored on its side under a display
    // matrix of a quarter turn, as a phone writes portrait video.
    TrackedTitleExport(testing::TrackingScene displayed, bool turned) : scene(std::move(displayed)) {
        movie.name = "plane.mp4";
        movie.path = media.file("plane.mp4");
        movie.kind = MediaKind::video;
        movie.width = scene.width;
        movie.height = scene.height;
        movie.duration = double(kFrames) / 30;
        if (turned) writeTurned(movie.path);
        else scene.write(movie.path, kFrames);

        // The title's picture: solid red, the canvas's shape, so that its corners are the frame's.
        title.name = "title.png";
        title.path = media.file("title.png");
        title.kind = MediaKind::image;
        title.width = scene.width / 2;
        title.height = scene.height / 2;
        QImage red(int(title.width), int(title.height), QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        EXPECT_TRUE(red.save(QString::fromStdString(title.path)));

        StudioProject p;
        p.workspace = Workspace::video;
        p.name = "추적 제목";
        p.canvasWidth = scene.width;
        p.canvasHeight = scene.height;
        p.frameRate = 30;
        p.assets = {movie, title};
        TimelineClip source = testing::timelineClip(movie.id, 0, 0, movie.duration);
        TimelineClip text = testing::timelineClip(title.id, 1, 0, movie.duration);
        text.name = "제목";
        text.isTitle = true;
        sourceID = source.id;
        titleID = text.id;
        p.clips = {source, text};
        open(p);
        store->selectedClip = titleID;
    }

    // Stored pixel (x, y) of a w × h frame shows displayed pixel (h − 1 − y, x) under quarterTurns(1).
    void writeTurned(const std::string& path) const {
        av::MovieWriterSettings s;
        s.width = scene.height;
        s.height = scene.width;
        s.frameDuration = av::MediaTime(1, 30);
        s.quality = 14;
        s.transform = AffineTransform::quarterTurns(1, s.width, s.height);
        av::MovieSource frames;
        frames.frameCount = kFrames;
        frames.frameAt = [this, w = s.width, h = s.height](std::int64_t i) {
            const av::PixelBuffer shown = scene.frame(i);
            av::PixelBuffer stored(w, h, av::PixelFormat::bgra8, av::ColorTags::rec709());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::copy_n(shown.row(0, x) + 4 * (h - 1 - y), 4, stored.row(0, y) + 4 * x);
            return stored;
        };
        av::writeMovie(path, s, frames);
    }

    // Seeds the plane's corners on the first frame, tracks forwards and applies the path to the title.
    LayerTrackingObservations trackTitle() {
        const LayerTrackingRequest r = LayerTrackingRequest::make(*store, sourceID, 0);
        std::vector<NormalizedPoint> corners;
        for (const testing::ScenePoint& c : scene.cornersAt(0)) corners.push_back({c.x / scene.width, c.y / scene.height});
        const LayerTrackingSeed seed{LayerTrackingMode::screen, corners, 0.12};
        LayerTrackingObservations o = VideoLayerTracker::track(movie.path, seed, r.analysisRate(), r.start, r.lower, r.upper, false);
        r.apply(o, LayerTrackingMode::screen, *store);
        return o;
    }

    std::filesystem::path exportMovie() {
        const std::filesystem::path to = std::filesystem::path(media.file("")).parent_path() / "export.mp4";
        ExportSettings settings;
        settings.video.codec = VideoExportCodec::h264;
        settings.video.bitRateMbps = 20;
        settings.video.includeAudio = false;
        store->exportTo(to, settings);
        while (*store->isBusy) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
        queue->runUntilIdle();
        return to;
    }
};

// The corners of the red quad in a decoded frame: the red pixels farthest towards each corner
// (top-left, top-right, bottom-right, bottom-left), at pixel centres.
std::optional<std::array<testing::ScenePoint, 4>> redCorners(const av::PixelBuffer& frame) {
    std::array<testing::ScenePoint, 4> best{};
    std::array<double, 4> score{-1e9, -1e9, -1e9, -1e9};
    bool any = false;
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* row = frame.row(0, y);
        for (int x = 0; x < frame.width(); ++x) {
            const int b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
            if (r - std::max(g, b) < 100) continue;
            any = true;
            const double px = x + 0.5, py = y + 0.5;
            const std::array<double, 4> s{-px - py, px - py, px + py, -px + py};
            for (std::size_t k = 0; k < 4; ++k)
                if (s[k] > score[k]) score[k] = s[k], best[k] = {px, py};
        }
    }
    if (!any) return std::nullopt;
    return best;
}

struct CornerErrors {
    double mean = 0;
    double worst = 0;
};

// Decodes the export at the checked frames and measures the red quad's corners against the truth.
CornerErrors measure(const TrackedTitleExport& t, const std::filesystem::path& exported) {
    double sum = 0, worst = 0;
    int n = 0;
    for (std::int64_t i : {0, 5, 10, 15, 19}) {
        SCOPED_TRACE(i);
        const LayerTrackingFrame decoded = VideoLayerTracker::frame(exported.string(), double(i) / 30 + 0.001);
        EXPECT_EQ(decoded.picture.width(), t.scene.width);
        EXPECT_EQ(decoded.picture.height(), t.scene.height);
        const auto found = redCorners(decoded.picture);
        if (!found) {
            ADD_FAILURE() << "no title in frame " << i;
            continue;
        }
        const std::array<testing::ScenePoint, 4> truth = t.scene.cornersAt(i);
        for (std::size_t k = 0; k < 4; ++k) {
            const double e = std::hypot((*found)[k].x - truth[k].x, (*found)[k].y - truth[k].y);
            sum += e;
            worst = std::max(worst, e);
            ++n;
        }
    }
    return {n ? sum / n : 1e9, worst};
}

// Tolerance: tracking error (under 2 px on these scenes), the H.264 picture's 4:2:0 colour edge
// and the pixel-centre corner pick together stay within 2 px on average and 4 px at worst.
constexpr double kMeanTolerance = 2.0;
constexpr double kWorstTolerance = 4.0;

TEST(LayerTrackingExport, ATrackedTitleLiesOnThePlanesCornersInTheExportedMovie) {
    TrackedTitleExport t(testing::perspectivePlaneScene(320, 180, TrackedTitleExport::kFrames), false);
    const LayerTrackingObservations o = t.trackTitle();
    ASSERT_EQ(o.samples.size(), std::size_t(TrackedTitleExport::kFrames));
    ASSERT_TRUE(t.store->project->clips[1].layerTracking);
    const std::filesystem::path exported = t.exportMovie();
    ASSERT_EQ(*t.store->status, "내보내기 완료 · export.mp4") << (t.store->error->has_value() ? **t.store->error : "");
    const CornerErrors e = measure(t, exported);
    EXPECT_LE(e.mean, kMeanTolerance);
    EXPECT_LE(e.worst, kWorstTolerance);
    RecordProperty("meanCornerErrorPx", std::to_string(e.mean));
    RecordProperty("worstCornerErrorPx", std::to_string(e.worst));
}

// A portrait source stored on its side: the tracker works on the upright picture, so the path and
// the exported title land in display coordinates, not in the stored frame's.
TEST(LayerTrackingExport, ATurnedSourceIsTrackedAndPlacedInItsDisplayCoordinates) {
    TrackedTitleExport t(testing::perspectivePlaneScene(180, 320, TrackedTitleExport::kFrames), true);
    const LayerTrackingObservations o = t.trackTitle();
    EXPECT_EQ(o.sourceWidth, 180);
    EXPECT_EQ(o.sourceHeight, 320);
    ASSERT_EQ(o.samples.size(), std::size_t(TrackedTitleExport::kFrames));
    const std::filesystem::path exported = t.exportMovie();
    ASSERT_EQ(*t.store->status, "내보내기 완료 · export.mp4") << (t.store->error->has_value() ? **t.store->error : "");
    const CornerErrors e = measure(t, exported);
    EXPECT_LE(e.mean, kMeanTolerance);
    EXPECT_LE(e.worst, kWorstTolerance);
    RecordProperty("meanCornerErrorPx", std::to_string(e.mean));
    RecordProperty("worstCornerErrorPx", std::to_string(e.worst));
}

}  // namespace
}  // namespace kavri::test
