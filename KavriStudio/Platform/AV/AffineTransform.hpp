#pragma once

namespace kavri::av {

// A 2-D affine map in the movie-track convention, y pointing down:
//   x' = a·x + c·y + tx,   y' = b·x + d·y + ty
// A portrait phone clip carries (0, 1, -1, 0, height, 0): a quarter turn clockwise.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    // Clockwise quarter turns (1 = 90°) about the origin, translated so that a picture of the
    // given size lands in the positive quadrant as a track transform does.
    static AffineTransform quarterTurns(int turns, double width, double height);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // True when it maps the pixel grid onto itself (quarter turns and mirrors, any translation).
    bool isRightAngle() const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace kavri::av
