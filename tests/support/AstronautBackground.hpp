#pragma once
// The background beside the astronaut of scikit-image's photograph (the people table's first
// picture) that a people mask must leave out: small boxes in shares of the picture's width and
// height, marked by eye on overlays of the photo mask and the video matte, each lying wholly on
// the background.

#include <cmath>
#include <vector>

namespace kavri::testing {

struct BackgroundBox {
    const char* what;
    double x0, y0, x1, y1;
};

inline const std::vector<BackgroundBox>& astronautBackground() {
    static const std::vector<BackgroundBox> all = {
        {"the flag's stripes along the lower left edge", 0.0, 0.75, 0.035, 0.92},
    };
    return all;
}

// The share of the box's pixels that `selected(x, y)` selects, in a picture of width × height.
template <class Selected>
double selectedShare(const BackgroundBox& box, int width, int height, Selected selected) {
    const int x0 = int(std::floor(box.x0 * width)), x1 = int(std::ceil(box.x1 * width));
    const int y0 = int(std::floor(box.y0 * height)), y1 = int(std::ceil(box.y1 * height));
    std::size_t count = 0, on = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++count, on += selected(x, y) ? 1 : 0;
    return count ? double(on) / double(count) : 0;
}

// At most this share of a background box may be selected (a ragged edge may touch it).
inline constexpr double kMostBackgroundSelected = 0.05;

}  // namespace kavri::testing
