#pragma once

// Where the scope plot puts its graticule, panels and vector marks on a canvas of W × H points.

#include <vector>

namespace kavri {

enum class ScopeDisplayMode { waveform, parade, vectors };
inline constexpr ScopeDisplayMode kAllScopeDisplayModes[] = {ScopeDisplayMode::waveform, ScopeDisplayMode::parade,
                                                             ScopeDisplayMode::vectors};
// "웨이브폼", "RGB 파레이드", "벡터스코프".
const char* scopeDisplayModeName(ScopeDisplayMode mode);

struct ScopePlotRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double centerX() const { return x + width / 2; }
    double centerY() const { return y + height / 2; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(double px, double py) const { return px >= x && px <= maxX() && py >= y && py <= maxY(); }
    ScopePlotRect grownBy(double d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
    friend bool operator==(const ScopePlotRect&, const ScopePlotRect&) = default;
};

namespace scopeplot {

// The waveform and parade plot: x 36, y 18, at least one point wide and tall.
ScopePlotRect waveformPlot(double width, double height);
// Percent levels of the graticule: 0, 25, 50, 75, 100 below a plot height of 120, otherwise
// −10 to 110 in steps of 10.
std::vector<double> levels(double plotHeight);
// Where a percent level sits: 112.5 % at the top edge, −12.5 % at the bottom edge.
double levelY(const ScopePlotRect& plot, double percent);
// Levels 0, 50 and 100 are drawn solid and brighter.
bool isMajorLevel(double percent);
// The n side-by-side panels of the plot, 4 apart.
std::vector<ScopePlotRect> panels(const ScopePlotRect& plot, int count);

// The vectorscope square: side max(min(H − 26, W − 32), 1), centred; chroma −0.65…+0.65 spans it at zoom 1.
ScopePlotRect vectorSquare(double width, double height);
// The point of a chroma pair at a zoom, in canvas points (Cb right, Cr up).
struct ScopePoint {
    double x = 0;
    double y = 0;
};
ScopePoint chromaPoint(const ScopePlotRect& square, double cb, double cr, double zoom);
// A hue target's box at a level (0.75 or 1.0) is drawn when its centre lies in the square grown
// by 4; its label (at level 1.1) when in the square grown by 10.
bool showsTargetBox(const ScopePlotRect& square, double cb, double cr, double level, double zoom);
bool showsTargetLabel(const ScopePlotRect& square, double cb, double cr, double zoom);
// The end of the skin-tone line: 123° from +Cb towards +Cr, 0.45 of the side long at every zoom.
ScopePoint skinLineEnd(const ScopePlotRect& square);

}  // namespace scopeplot
}  // namespace kavri
