#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "Platform/AV/FrameReader.hpp"
#include "Store/LayerTrackingRequest.hpp"
#include "StoreHarness.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/SyntheticTrackingScene.hpp"
#include "support/QuarterTurns.hpp"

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
    std::int64_t frames = 20;

    // The source as displayed is `scene`; with `turned` it is stored on its side under a display
    // matrix of a quarter turn, as a phone writes portrait video.
    TrackedTitleExport(testing::TrackingScene displayed, bool turned, std::int64_t frameCount = 20)
        : scene(std::move(displayed)), frames(frameCount) {
        movie.name = "plane.mp4";
        movie.path = media.file("plane.mp4");
        movie.kind = MediaKind::video;
        movie.width = scene.width;
        movie.height = scene.height;
        movie.duration = double(frames) / 30;
        if (turned) writeTurned(movie.path);
        else scene.write(movie.path, frames);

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
        s.transform = kavri::testing::quarterTurns(1, s.width, s.height);
        av::MovieSource frames;
        frames.frameCount = this->frames;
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

    std::filesystem::path exportMovie(int bitRateMbps = 20) {
        const std::filesystem::path to = std::filesystem::path(media.file("")).parent_path() / "export.mp4";
        ExportSettings settings;
        settings.video.codec = VideoExportCodec::h264;
        settings.video.bitRateMbps = bitRateMbps;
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

// Decodes the export at the checked frames and measures the title's corners against the truth.
CornerErrors measure(const TrackedTitleExport& t, const std::filesystem::path& exported, const std::vector<std::int64_t>& checked,
                     const std::function<std::optional<std::array<testing::ScenePoint, 4>>(
                         const av::PixelBuffer&, const std::array<testing::ScenePoint, 4>&)>& find) {
    double sum = 0, worst = 0;
    int n = 0;
    // At the export's own size (the tracker's frames are scaled down to fit 960 × 960).
    av::FrameReaderOptions options;
    options.appliesPreferredTrackTransform = true;
    av::FrameReader reader(exported.string(), options);
    for (std::int64_t i : checked) {
        SCOPED_TRACE(i);
        const av::VideoFrame decoded = reader.frameAt(av::MediaTime::fromSeconds(double(i) / 30 + 0.001));
        EXPECT_EQ(decoded.buffer.width(), t.scene.width);
        EXPECT_EQ(decoded.buffer.height(), t.scene.height);
        const std::array<testing::ScenePoint, 4> truth = t.scene.cornersAt(i);
        const auto found = find(decoded.buffer, truth);
        if (!found) {
            ADD_FAILURE() << "no title in frame " << i;
            continue;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const double e = std::hypot((*found)[k].x - truth[k].x, (*found)[k].y - truth[k].y);
            sum += e;
            worst = std::max(worst, e);
            ++n;
        }
    }
    return {n ? sum / n : 1e9, worst};
}

CornerErrors measure(const TrackedTitleExport& t, const std::filesystem::path& exported) {
    return measure(t, exported, {0, 5, 10, 15, 19},
                   [](const av::PixelBuffer& f, const std::array<testing::ScenePoint, 4>&) { return redCorners(f); });
}

// Redness of a decoded pixel, bilinear between pixel centres: red minus the larger of green and blue.
double redness(const av::PixelBuffer& frame, double x, double y) {
    const double fx = std::floor(x - 0.5), fy = std::floor(y - 0.5);
    const double tx = x - 0.5 - fx, ty = y - 0.5 - fy;
    auto at = [&](int px, int py) {
        px = std::clamp(px, 0, frame.width() - 1);
        py = std::clamp(py, 0, frame.height() - 1);
        const std::uint8_t* p = frame.row(0, py) + 4 * px;
        return double(p[2]) - std::max(p[0], p[1]);
    };
    const int ix = int(fx), iy = int(fy);
    return (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) + (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
}

// The title's corners from its four edges: across each edge, near where the truth puts it, the place
// where redness falls through half way; a straight line fitted through those places per edge, and
// neighbouring lines meeting at the corners. Sub-pixel, and blind to the corners' own blur.
std::optional<std::array<testing::ScenePoint, 4>> titleCornersFromEdges(const av::PixelBuffer& frame,
                                                                         const std::array<testing::ScenePoint, 4>& near) {
    struct Line {
        double px, py, dx, dy;  // a point and a unit direction
    };
    std::array<Line, 4> lines{};
    for (std::size_t k = 0; k < 4; ++k) {
        const testing::ScenePoint a = near[k], b = near[(k + 1) % 4];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double dx = (b.x - a.x) / length, dy = (b.y - a.y) / length;
        const double nx = dy, ny = -dx;  // outwards for corners wound clockwise on screen
        std::vector<testing::ScenePoint> crossings;
        for (double f = 0.15; f <= 0.85; f += 0.01) {
            const double cx = a.x + f * (b.x - a.x), cy = a.y + f * (b.y - a.y);
            double last = redness(frame, cx - 8 * nx, cy - 8 * ny);
            for (double s = -8 + 0.25; s <= 8; s += 0.25) {
                const double now = redness(frame, cx + s * nx, cy + s * ny);
                if (last >= 120 && now < 120) {
                    const double at = s - 0.25 + 0.25 * (last - 120) / (last - now);
                    crossings.push_back({cx + at * nx, cy + at * ny});
                    break;
                }
                last = now;
            }
        }
        if (crossings.size() < 20) return std::nullopt;
        // Total least squares: the line through the centroid along the principal direction.
        double mx = 0, my = 0;
        for (const testing::ScenePoint& p : crossings) mx += p.x, my += p.y;
        mx /= double(crossings.size()), my /= double(crossings.size());
        double sxx = 0, sxy = 0, syy = 0;
        for (const testing::ScenePoint& p : crossings) sxx += (p.x - mx) * (p.x - mx), sxy += (p.x - mx) * (p.y - my), syy += (p.y - my) * (p.y - my);
        const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
        lines[k] = {mx, my, std::cos(angle), std::sin(angle)};
    }
    std::array<testing::ScenePoint, 4> corners{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Line& u = lines[(k + 3) % 4];  // the edge that ends at corner k
        const Line& v = lines[k];            // the edge that starts there
        const double det = u.dx * -v.dy - u.dy * -v.dx;
        if (std::abs(det) < 1e-9) return std::nullopt;
        const double t = ((v.px - u.px) * -v.dy - (v.py - u.py) * -v.dx) / det;
        corners[k] = {u.px + t * u.dx, u.py + t * u.dy};
    }
    return corners;
}

// Tolerance: tracking error (under 2 px on these scenes), the H.264 picture's 4:2:0 colour edge
// and the pixel-centre corner pick together stay within 2 px on average and 4 px at worst.
constexpr double kMeanTolerance = 2.0;
constexpr double kWorstTolerance = 4.0;

TEST(LayerTrackingExport, ATrackedTitleLiesOnThePlanesCornersInTheExportedMovie) {
    TrackedTitleExport t(testing::perspectivePlaneScene(320, 180, 20), false);
    const LayerTrackingObservations o = t.trackTitle();
    ASSERT_EQ(o.samples.size(), std::size_t(t.frames));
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
    TrackedTitleExport t(testing::perspectivePlaneScene(180, 320, 20), true);
    const LayerTrackingObservations o = t.trackTitle();
    EXPECT_EQ(o.sourceWidth, 180);
    EXPECT_EQ(o.sourceHeight, 320);
    ASSERT_EQ(o.samples.size(), std::size_t(t.frames));
    const std::filesystem::path exported = t.exportMovie();
    ASSERT_EQ(*t.store->status, "내보내기 완료 · export.mp4") << (t.store->error->has_value() ? **t.store->error : "");
    const CornerErrors e = measure(t, exported);
    EXPECT_LE(e.mean, kMeanTolerance);
    EXPECT_LE(e.worst, kWorstTolerance);
    RecordProperty("meanCornerErrorPx", std::to_string(e.mean));
    RecordProperty("worstCornerErrorPx", std::to_string(e.worst));
}

// At the size users film: a photograph on a plane that turns by 90° and zooms out to half and back
// in to 1.3 over another photograph, at 1080p; a title tracked onto its four corners and exported
// lies on the plane's true corners within 1.5 px on average and 5 px at worst, measured from the
// title's edges in the exported frames.
TEST(LayerTrackingExport, ATitleTrackedOntoATurningZoomingPlaneLiesOnItsCornersInThe1080pExport) {
    const auto plane = testing::ScenePicture::fromFile(testing::kScenePlanePhoto);
    const auto background = testing::ScenePicture::fromFile(testing::kSceneBackgroundPhoto);
    if (!plane || !background) FAIL() << "the opencv-doc sample photographs are not installed";
    constexpr std::int64_t kFrames = 90;
    const double pi = std::acos(-1.0);
    testing::TrackingScene scene =
        testing::posedPlaneScene(1920, 1080, plane->width(), plane->height(), 0.3, [=](double f) {
            const double t = f / double(kFrames - 1);
            testing::PlanePose p;
            p.angle = pi / 2 * t;
            p.scaleX = p.scaleY = t < 0.5 ? 1 - 0.5 * (1 - std::cos(2 * pi * t)) / 2 : 0.5 + 0.8 * (1 - std::cos(2 * pi * (t - 0.5))) / 2;
            p.x = 0.48 + 0.04 * t;
            p.tiltX = 0.12;
            return p;
        });
    scene.planePicture = plane;
    scene.backgroundPicture = background;
    scene.quality = 18;
    TrackedTitleExport t(scene, false, kFrames);
    const LayerTrackingObservations o = t.trackTitle();
    ASSERT_EQ(o.samples.size(), std::size_t(kFrames));
    const std::filesystem::path exported = t.exportMovie(40);
    ASSERT_EQ(*t.store->status, "내보내기 완료 · export.mp4") << (t.store->error->has_value() ? **t.store->error : "");
    std::vector<std::int64_t> checked;
    for (std::int64_t i = 0; i < kFrames; i += 8) checked.push_back(i);
    checked.push_back(kFrames - 1);
    const CornerErrors e = measure(t, exported, checked, titleCornersFromEdges);
    EXPECT_LE(e.mean, 1.5);
    EXPECT_LE(e.worst, 5.0);
    RecordProperty("meanCornerErrorPx", std::to_string(e.mean));
    RecordProperty("worstCornerErrorPx", std::to_string(e.worst));
}

}  // namespace
}  // namespace kavri::test
