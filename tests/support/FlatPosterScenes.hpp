#pragma once

// The tracking tests' flat poster over a football pitch, and numbered variants of it under a pole,
// shared by the tests and the flat-region tracker's tuning table (bench/programs/FlatPosterVariants.cpp).

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

#include "support/SyntheticTrackingScene.hpp"

namespace kavri::testing {

// A poster of four flat areas whose greys lie unevenly, some neighbours little apart, over a
// photograph of a football pitch at 1080p: turning `degrees` a frame and drifting right from `x0` of
// the frame's width (its centre on the first frame) by 8 % of it over the clip, and a little up and
// down.
inline std::function<TrackingScene(std::int64_t)> flatPosterOverAPitch(std::uint32_t seed, double degrees, double x0) {
    return [=](std::int64_t frames) {
        TrackingScene scene = posedPlaneScene(1920, 1080, 480, 320, 0.2, [=](double f) {
            const double t = f / double(frames - 1);
            return PlanePose{.x = x0 + 0.08 * t, .y = 0.5 + 0.02 * std::sin(6.28318530717959 * t),
                             .angle = degrees * 3.14159265358979 / 180 * f};
        });
        scene.planePicture = unevenFlatAreasPicture(480, 320, 4, seed);
        scene.backgroundPicture = ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
        scene.noiseSigma = 2;
        scene.quality = 18;
        return scene;
    };
}

// Variant k of the flat poster under a pole: its turn (0.1 to 0.2 degrees a frame either way), its
// centre on the first frame (38 % to 50 % of the frame's width), when a pole over 30 % of it comes
// in for 40 frames (frame 15 to 29), whether the pole is textured (a baboon's fur) or flat and its
// grey, all drawn from k alone.
inline TrackingScene flatPosterVariantScene(int k, std::int64_t frames) {
    std::mt19937 rng(unsigned(k) * 7919u);
    std::uniform_real_distribution<double> u(0, 1);
    const double degrees = (u(rng) < 0.5 ? -1 : 1) * (0.1 + 0.1 * u(rng));
    const double x0 = 0.38 + 0.12 * u(rng);
    const auto poleFrom = std::int64_t(15 + 15 * u(rng));
    const bool textured = u(rng) < 0.5;
    const double grey = 60 + 140 * u(rng);
    TrackingScene scene = flatPosterOverAPitch(std::uint32_t(k), degrees, x0)(frames);
    const auto fur = textured ? ScenePicture::fromFile("/usr/share/doc/opencv-doc/examples/data/baboon.jpg") : nullptr;
    passCoverOver(scene, {CoverPass::Path::fromTheLeft, 0.3, poleFrom, 40, 0.05}, fur, grey);
    return scene;
}

}  // namespace kavri::testing
