// Variants of the tests' flat poster under a pole (testing::flatPosterVariantScene: four flat areas
// whose greys lie unevenly, over a photograph of a football pitch at 1080p, turning slowly and
// drifting), a second table for tuning the flat-region tracker
// beside the seeded families' tune part (bench/tracker-tuning.sh runs it). Variant k draws its turn,
// its first place, when the pole comes in (over 30 % of the poster for 40 frames), whether the pole
// is textured and its grey from k alone; each is followed by its centre point and by its corners,
// forwards from the first frame and backwards from the last. A run misses where it stops or keeps a
// sample more than 5 px off. The tests take some of these variants as their cases, so they are not
// a judging part. With --mask, each is followed by a mask's box drawn round it instead, as the video
// mask panel's tracking follows it (its box judged against the box round the poster on each frame).
// usage: flat_poster_variants [--mask] [FIRST [COUNT]]    (default: variants 200 to 231)
#include "Masks/VideoMaskTracker.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/MediaFixtures.hpp"
#include "support/FlatPosterScenes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kavri::LayerTrackingMode;
using kavri::LayerTrackingSeed;
using kavri::NormalizedPoint;
using kavri::testing::TrackingScene;

// The worst corner of a mask run's boxes against the box round the poster on their frames.
double worstBoxMiss(const TrackingScene& scene, const kavri::VideoMaskRegion& region, const kavri::VideoMaskTrackResult& r) {
    const double w = scene.width, h = scene.height;
    double worst = 0;
    for (const kavri::MaskTrackingSample& s : r.samples) {
        const auto t = kavri::testing::planeBoxAt(scene, std::int64_t(std::lround(s.time * 30)));
        const double cx = s.center.x * w, cy = (1 - s.center.y) * h;
        const double hw = s.scaleX * region.width * w / 2, hh = s.scaleY * region.height * h / 2;
        for (const double e : {std::hypot(cx - hw - t[0], cy - hh - t[1]), std::hypot(cx + hw - t[2], cy - hh - t[1]),
                               std::hypot(cx + hw - t[2], cy + hh - t[3]), std::hypot(cx - hw - t[0], cy + hh - t[3])})
            worst = std::max(worst, e);
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    const bool mask = argc > 1 && std::string(argv[1]) == "--mask";
    if (mask) --argc, ++argv;
    const int first = argc > 1 ? std::atoi(argv[1]) : 200;
    const int count = argc > 2 ? std::atoi(argv[2]) : 32;
    constexpr std::int64_t kFrames = 90;
    int runs = 0, missed = 0;
    for (int k = first; k < first + count; ++k) {
        kavri::testing::TempFolder folder;
        const TrackingScene scene = kavri::testing::flatPosterVariantScene(k, kFrames);
        const std::string movie = folder.file("poster.mp4");
        scene.write(movie, kFrames);
        const double w = scene.width, h = scene.height, end = (kFrames - 1) / 30.0;
        if (mask) {
            for (bool backward : {false, true}) {
                const auto b = kavri::testing::planeBoxAt(scene, backward ? kFrames - 1 : 0);
                const kavri::VideoMaskRegion region{b[0] / w, 1 - b[3] / h, (b[2] - b[0]) / w, (b[3] - b[1]) / h};
                kavri::VideoMaskTrackResult r;
                std::string refused;
                try {
                    r = kavri::VideoMaskTracker::track(movie, 30, backward, region, backward ? end : 0, 0, end);
                } catch (const std::exception& e) {
                    r.stoppedEarly = true, refused = "  refused";
                }
                const double worst = worstBoxMiss(scene, region, r);
                const bool miss = r.stoppedEarly || worst > 5;
                ++runs, missed += miss;
                std::printf("variant %d mask box %-4s %3zu/%lld %s worst %6.2f px%s%s\n", k, backward ? "back" : "fwd", r.samples.size(),
                            static_cast<long long>(kFrames), r.stoppedEarly ? "stopped" : "whole  ", worst, refused.c_str(),
                            miss ? "  MISSED" : "");
            }
            continue;
        }
        for (LayerTrackingMode mode : {LayerTrackingMode::position, LayerTrackingMode::screen})
            for (bool backward : {false, true}) {
                const std::int64_t seedFrame = backward ? kFrames - 1 : 0;
                std::vector<NormalizedPoint> points;
                if (mode == LayerTrackingMode::position) {
                    const auto c = scene.pointAt(seedFrame, scene.planeWidth / 2, scene.planeHeight / 2);
                    points = {{c.x / w, c.y / h}};
                } else {
                    for (const auto& c : scene.cornersAt(seedFrame)) points.push_back({c.x / w, c.y / h});
                }
                const auto o = kavri::VideoLayerTracker::track(movie, LayerTrackingSeed{mode, points, 0.2}, 30,
                                                               backward ? end : 0, 0, end, backward);
                double worst = 0;
                for (const auto& s : o.samples) {
                    const auto i = std::int64_t(std::lround(s.time * 30));
                    std::vector<kavri::testing::ScenePoint> truth;
                    if (mode == LayerTrackingMode::position) truth = {scene.pointAt(i, scene.planeWidth / 2, scene.planeHeight / 2)};
                    else for (const auto& c : scene.cornersAt(i)) truth.push_back(c);
                    for (std::size_t j = 0; j < truth.size(); ++j)
                        worst = std::max(worst, std::hypot(s.points[j].x * w - truth[j].x, s.points[j].y * h - truth[j].y));
                }
                const bool miss = o.stoppedEarly || worst > 5;
                ++runs, missed += miss;
                std::printf("variant %d %-8s %-4s %3zu/%lld %s worst %6.2f px%s\n", k, std::string(toString(mode)).c_str(),
                            backward ? "back" : "fwd", o.samples.size(), static_cast<long long>(kFrames),
                            o.stoppedEarly ? "stopped" : "whole  ", worst, miss ? "  MISSED" : "");
            }
    }
    std::printf("flat poster variants%s: %d of %d runs missed\n", mask ? ", mask box" : "", missed, runs);
    return 0;
}
