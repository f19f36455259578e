#pragma once

#include <array>
#include <optional>

#include "Effects/EffectSettings.hpp"
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

// The geometry of the corner-pin pad of the effect controls, in the pad's own points (origin at
// the top left, y down). The picture rectangle keeps a margin of 26 × 22 points on each side; a
// corner (0 … 1 over the picture, −1 … 2 usable) is drawn inside it and a pointer maps back.
struct CornerPinPad {
    static constexpr double kHeight = 185;
    // How near to a corner a press must land to take it.
    static constexpr double kGrabDistance = 28;

    struct Frame {
        double x = 26, y = 22, width = 1, height = 1;
    };
    // The picture rectangle of a pad of that size: at least one point wide and high.
    static Frame pictureFrame(double padWidth, double padHeight);

    // The corners in the pad's order (top left, top right, bottom right, bottom left); the
    // identity ones without settings.
    static std::array<NormalizedPoint, 4> corners(const std::optional<CornerPinSettings>& settings);
    static Point drawnAt(NormalizedPoint corner, const Frame& frame);
    // The pad location as a corner position, each coordinate held to −1 … 2.
    static NormalizedPoint cornerAt(Point location, const Frame& frame);
    // The corner nearest to the press, when within the grab distance; the lower index wins a tie.
    static std::optional<int> grabbedCorner(const std::array<NormalizedPoint, 4>& corners, const Frame& frame,
                                            Point press);
    // The settings with one corner (by the pad's index; any index past 2 is the bottom left) moved.
    static CornerPinSettings moving(const std::optional<CornerPinSettings>& settings, int corner, NormalizedPoint to);
};

}  // namespace kavri
