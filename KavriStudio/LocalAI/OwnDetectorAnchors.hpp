#pragma once
// What the single-shot detectors (faces, people) share in reading their answers.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

// A detector's logit as a score of 0…1, finite for any answer.
inline double ownDetectorScore(double logit) { return 1.0 / (1.0 + std::exp(-std::clamp(logit, -100.0, 100.0))); }

// The anchor centres of a detector, in 0…1 of its square input, in the order of its answers:
// for each grid (cells a side, anchors a cell) row by row, `perCell` anchors at each cell's centre.
inline std::vector<Point> ownDetectorAnchors(std::initializer_list<std::pair<int, int>> grids) {
    std::vector<Point> a;
    for (const auto& [cells, perCell] : grids)
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (int k = 0; k < perCell; ++k) a.push_back({(x + 0.5) / cells, (y + 0.5) / cells});
    return a;
}

}  // namespace kavri
