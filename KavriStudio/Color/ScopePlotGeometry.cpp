/*
 * Turns a canvas size into plot rectangles, then maps percent levels and chroma pairs to points
 * inside them. The functions keep no state and work with y growing downwards. A caller first gets
 * a rectangle from waveformPlot or vectorSquare and passes that same rectangle to the mapping
 * functions, so that graticule, panels and marks line up.
 */
#include "Color/ScopePlotGeometry.hpp"

#include <algorithm>

namespace kavri {

const char* scopeDisplayModeName(ScopeDisplayMode mode) {
    switch (mode) {
        case ScopeDisplayMode::waveform: return "웨이브폼";
        case ScopeDisplayMode::parade: return "RGB 파레이드";
        case ScopeDisplayMode::vectors: return "벡터스코프";
    }
    return "웨이브폼";
}

namespace scopeplot {

namespace {
constexpr double kPanelGap = 4;
constexpr double kChromaSpan = 1.3;
}  // namespace

ScopePlotRect waveformPlot(double width, double height) {
    // The subtracted amounts cover both margins: 36 on the left leaves 7 on the right, 18 above
    // leaves 19 below.
    return {36, 18, std::max(width - 43, 1.0), std::max(height - 37, 1.0)};
}

std::vector<double> levels(double plotHeight) {
    if (plotHeight < 120) return {0, 25, 50, 75, 100};
    std::vector<double> out;
    for (int l = -10; l <= 110; l += 10) out.push_back(l);
    return out;
}

// The span is 125 percentage points. Level 100 gives 0.125 / 1.25 = 0.1, so it sits 20 below the
// top of a plot 200 high.
double levelY(const ScopePlotRect& plot, double percent) { return plot.y + plot.height * (1.125 - percent / 100) / 1.25; }

bool isMajorLevel(double percent) { return percent == 0 || percent == 50 || percent == 100; }

std::vector<ScopePlotRect> panels(const ScopePlotRect& plot, int count) {
    count = std::max(count, 1);
    const double gap = count > 1 ? kPanelGap : 0;
    // Gaps come off before the division: width 308 with 3 panels leaves 300, giving panels 100
    // wide at offsets 0, 104 and 208.
    const double width = (plot.width - gap * (count - 1)) / count;
    std::vector<ScopePlotRect> out;
    for (int i = 0; i < count; ++i) out.push_back({plot.x + i * (width + gap), plot.y, width, plot.height});
    return out;
}

ScopePlotRect vectorSquare(double width, double height) {
    const double side = std::max(std::min(height - 26, width - 32), 1.0);
    return {(width - side) / 2, (height - side) / 2, side, side};
}

ScopePoint chromaPoint(const ScopePlotRect& square, double cb, double cr, double zoom) {
    // At zoom 1 in a square 130 wide, cb 0.65 lands 65 right of the centre, on the edge.
    return {square.centerX() + zoom * square.width * cb / kChromaSpan, square.centerY() - zoom * square.width * cr / kChromaSpan};
}

bool showsTargetBox(const ScopePlotRect& square, double cb, double cr, double level, double zoom) {
    const ScopePoint p = chromaPoint(square, cb * level, cr * level, zoom);
    return square.grownBy(4).contains(p.x, p.y);
}

bool showsTargetLabel(const ScopePlotRect& square, double cb, double cr, double zoom) {
    const ScopePoint p = chromaPoint(square, cb * 1.1, cr * 1.1, zoom);
    return square.grownBy(10).contains(p.x, p.y);
}

ScopePoint skinLineEnd(const ScopePlotRect& square) {
    const double f = square.width;
    return {square.centerX() + f * 0.45 * -0.5446390350150272, square.centerY() - f * 0.45 * 0.838670567945424};
}

}  // namespace scopeplot
}  // namespace kavri
