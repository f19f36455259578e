#pragma once

// Direct alignment of a region's picture with a later frame: every pixel of the region where the
// picture has an edge counts, not a few corners, so that a region of flat areas with sharp borders
// (a poster, a wall, a sign) is found by its borders and its outline. Inside the vision module only.

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace kavri::vision::detail {

// How the region may change: a move, a turn and an even change of size; an affine motion; a
// homography (a plane in perspective).
enum class DenseMotion { similarity, affine, homography };

// The region's picture in the frame it was taken from, at a few sizes (level k is 2^k times smaller,
// as cv::pyrDown makes it, index coordinate x at level 0 being x / 2^k there).
class DenseTemplate {
public:
    // `frame` grey 8-bit; `region` a convex polygon in its index coordinates (pixel centres on whole
    // numbers), taken in with `band` pixels round it so that its outline counts as an edge.
    DenseTemplate(const cv::Mat& frame, const std::vector<cv::Point2f>& region, double band);

    // Gradient strength over the region: how firmly its edges fix a move along the weakest way and
    // along the strongest (the structure tensor's eigenvalues, per pixel of the region).
    struct Strength {
        double weakest = 0, strongest = 0;
    };
    Strength strength() const { return strength_; }

    struct Level {
        cv::Point2d origin;  // the crop's top-left, in this level's index coordinates
        cv::Mat picture;     // CV_32F
        cv::Mat gradientX, gradientY;  // CV_32F, grey levels a pixel
        cv::Mat mask;                  // CV_8U, 255 on the region
        int regionPixels = 0;
    };
    const std::vector<Level>& levels() const { return levels_; }
    cv::Point2d centre() const { return centre_; }

private:
    std::vector<Level> levels_;
    cv::Point2d centre_;  // of the region, level 0
    Strength strength_;
};

struct DenseFit {
    cv::Matx33d motion;     // template frame → this frame, index coordinates at level 0
    int level = 0;          // the level the fit was finished on
    // The region's cells with texture on that level, those the frame shows as the template does
    // where the motion puts them, and those it shows nowhere near (covered, or out of the frame).
    int textured = 0, matched = 0, hidden = 0;
    double miss = 0;        // grey levels the frame misses the template by at the fit, on the mean over its edges
    cv::Mat covered;        // on that level of the template: 255 where something else lies over the region
};

// What an alignment weighs besides the frame's edges; none: the usual.
struct DenseWeights {
    // Grey levels a pixel of gradient a pixel of the template needs to be aligned on (the usual: any
    // edge to speak of).
    std::optional<double> leastGradient;
    // How strongly the guess holds the region's corners, a share of the edges' strength.
    std::optional<double> hold;
    // Whether a similarity keeps the guess's size, fitting only how the region moved and turned.
    bool keepSize = false;
};

// Aligns the template with `frame` (grey 8-bit) from the motion `guess`, coarse to fine, the finest
// level the one with at most `mostPixels` pixels of the region. Pixels whose grey level, brought to
// the frame's light by a gain and an offset, misses by far are judged covered and left out (those of
// `coveredBefore`, on the template's finest level, from the start). None when it diverges.
std::optional<DenseFit> alignDensely(const DenseTemplate& t, const cv::Mat& frame, const cv::Matx33d& guess,
                                     DenseMotion shape, const cv::Mat& coveredBefore, int mostPixels,
                                     const DenseWeights& weights = {});

}  // namespace kavri::vision::detail
