#include "LocalAI/OwnPeopleDetection.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnImageResampling.hpp"

namespace kavri {

namespace {

constexpr int kKinds = 80;      // the kinds of thing the detector knows; a person is the first
constexpr int kSteps = 11;      // the steps of each side's distance
constexpr int kStrides[3] = {8, 16, 32};
constexpr const char* kScoreNames[3] = {"scores8", "scores16", "scores32"};
constexpr const char* kBoxNames[3] = {"boxes8", "boxes16", "boxes32"};
// The network's input: blue, green, red, each less its mean and over its spread.
constexpr float kMean[3] = {103.53f, 116.28f, 123.675f};
constexpr float kSpread[3] = {57.375f, 57.12f, 58.395f};

std::size_t cells(int level) {
    const std::size_t g = std::size_t(kOwnPeopleDetectorSide / kStrides[level]);
    return g * g;
}

// The expected distance of one side, in strides: the steps weighed by their softmax. The logits
// lie `apart` values from one another (one plane of the grid each).
double expectedSteps(const float* logits, std::size_t apart) {
    float top = logits[0];
    for (int s = 1; s < kSteps; ++s) top = std::max(top, logits[std::size_t(s) * apart]);
    double sum = 0, weighed = 0;
    for (int s = 0; s < kSteps; ++s) {
        const double e = std::exp(double(logits[std::size_t(s) * apart] - top));
        sum += e;
        weighed += e * s;
    }
    return weighed / sum;
}

// The network's input value of each byte of each plane (blue, green, red).
struct InputValues {
    float of[3][256];
};
const InputValues& inputValues() {
    static const InputValues values = [] {
        InputValues v;
        for (int c = 0; c < 3; ++c)
            for (int b = 0; b < 256; ++b) v.of[c][b] = (float(b) - kMean[c]) / kSpread[c];
        return v;
    }();
    return values;
}

// The detector's input planes for one square: the part of the picture inside it reduced to its
// size in the input, the mean elsewhere (0 after normalising), shown one fixed way round
// (ownFittedOneWayRound). Returns whether it is shown mirrored.
bool detectorPlanes(const std::vector<std::uint8_t>& rgb, int width, int height, const OwnDetectorSquare& square, float* planes) {
    constexpr int side = kOwnPeopleDetectorSide;
    const std::size_t plane = std::size_t(side) * side;
    std::fill_n(planes, 3 * plane, 0.0f);
    const double scale = side / square.side;
    const int x0 = std::clamp(int(std::floor(square.x)), 0, width), x1 = std::clamp(int(std::ceil(square.x + square.side)), 0, width);
    const int y0 = std::clamp(int(std::floor(square.y)), 0, height), y1 = std::clamp(int(std::ceil(square.y + square.side)), 0, height);
    if (x1 <= x0 || y1 <= y0) return false;
    int ox = std::clamp(int(std::lround((x0 - square.x) * scale)), 0, side - 1);
    const int oy = std::clamp(int(std::lround((y0 - square.y) * scale)), 0, side - 1);
    int fw = std::clamp(int(std::lround((x1 - x0) * scale)), 1, side - ox);
    const int fh = std::clamp(int(std::lround((y1 - y0) * scale)), 1, side - oy);
    // A square centred across the picture keeps equal margins left and right, as its mirror does.
    if (std::abs(square.x + square.side / 2 - width / 2.0) < 1e-6 && x0 == 0 && x1 == width) {
        fw = std::max(2, fw - fw % 2);
        ox = (side - fw) / 2;
    }
    const OwnFittedPart fitted = ownFittedOneWayRound(rgb, width, x0, y0, x1 - x0, y1 - y0, fw, fh);
    // Shown mirrored, the part lies where its mirror image lies in the square.
    const int at = fitted.mirrored ? side - ox - fw : ox;
    const InputValues& values = inputValues();
    tbb::parallel_for(tbb::blocked_range<int>(0, fh, 16), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (int x = 0; x < fw; ++x) {
                const std::uint8_t* px = &fitted.rgb[(std::size_t(y) * fw + x) * 3];
                for (int c = 0; c < 3; ++c)  // red, green, blue in; blue, green, red out
                    planes[std::size_t(2 - c) * plane + std::size_t(y + oy) * side + std::size_t(at + x)] = values.of[2 - c][px[c]];
            }
    });
    return fitted.mirrored;
}

}  // namespace

bool ownReachesInnerEdge(const OwnPersonBox& b, const OwnDetectorSquare& s, int width, int height) {
    const double near = kOwnTileEdge * s.side;
    const bool left = s.x > 0 && b.x0 <= s.x + near, right = s.x + s.side < width && b.x1 >= s.x + s.side - near;
    const bool top = s.y > 0 && b.y0 <= s.y + near, bottom = s.y + s.side < height && b.y1 >= s.y + s.side - near;
    return left || right || top || bottom;
}

namespace {

// Whether a pixel lies within kOwnPlainLevels of `colour` on every channel.
bool nearColour(const std::uint8_t* pixel, const std::uint8_t* colour) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - int(colour[c])) > kOwnPlainLevels) return false;
    return true;
}

// Whether every pixel of `count` pixels from `first`, `apart` bytes apart, lies near `colour`.
bool plainLine(const std::uint8_t* first, int count, std::size_t apart, const std::uint8_t* colour) {
    for (int i = 0; i < count; ++i, first += apart)
        if (!nearColour(first, colour)) return false;
    return true;
}

// Whether at most half of those pixels lie near `colour`: past a border, where the picture begins.
bool unlikeLine(const std::uint8_t* first, int count, std::size_t apart, const std::uint8_t* colour) {
    int near = 0;
    for (int i = 0; i < count; ++i, first += apart) near += nearColour(first, colour) ? 1 : 0;
    return 2 * near <= count;
}

}  // namespace

OwnPictureArea ownInsidePlainBorders(const std::vector<std::uint8_t>& rgb, int width, int height, double least) {
    OwnPictureArea area{0, 0, width, height};
    if (width < 1 || height < 1 || rgb.size() < std::size_t(width) * std::size_t(height) * 3 || least > 1) return area;
    const std::size_t row = std::size_t(width) * 3;
    const auto at = [&](int x, int y) { return rgb.data() + std::size_t(y) * row + std::size_t(x) * 3; };
    // The plain lines from each edge inwards, each of the colour of the middle of its edge, counted
    // up to one more than `most` (past it the borders leave too little inside to count); none
    // unless the line past them is mostly unlike that colour: a figure on a plain backdrop that
    // goes on behind them has no border, a picture on a plain ground begins at its edge.
    const auto columns = [&](int from, int step, int most) {
        const std::uint8_t* colour = at(from, height / 2);
        int n = 0;
        for (int x = from; n <= most && plainLine(at(x, 0), height, row, colour); x += step) ++n;
        return n > 0 && n <= most && !unlikeLine(at(from + n * step, 0), height, row, colour) ? 0 : n;
    };
    const auto rows = [&](int from, int step, int most) {
        const std::uint8_t* colour = at(width / 2, from);
        int n = 0;
        for (int y = from; n <= most && plainLine(at(0, y), width, 3, colour); y += step) ++n;
        return n > 0 && n <= most && !unlikeLine(at(0, from + n * step), width, 3, colour) ? 0 : n;
    };
    const int mostAcross = width - int(std::ceil(kOwnLeastInside * width)), mostDown = height - int(std::ceil(kOwnLeastInside * height));
    const int left = columns(0, 1, mostAcross);
    const int right = left > mostAcross ? 0 : columns(width - 1, -1, mostAcross - left);
    if (left + right <= mostAcross && left + right >= least * width) area.x0 = left, area.x1 = width - right;
    const int top = rows(0, 1, mostDown);
    const int bottom = top > mostDown ? 0 : rows(height - 1, -1, mostDown - top);
    if (top + bottom <= mostDown && top + bottom >= least * height) area.y0 = top, area.y1 = height - bottom;
    return area;
}

bool ownPaintFramedGround(std::vector<std::uint8_t>& rgb, int width, int height, double least) {
    if (least > 1 || width < 3 || height < 3 || rgb.size() < std::size_t(width) * std::size_t(height) * 3) return false;
    const std::size_t row = std::size_t(width) * 3;
    const auto at = [&](int x, int y) { return rgb.data() + std::size_t(y) * row + std::size_t(x) * 3; };
    const int cornerX[4] = {0, width - 1, 0, width - 1}, cornerY[4] = {0, 0, height - 1, height - 1};
    for (int k = 1; k < 4; ++k)
        if (!nearColour(at(cornerX[k], cornerY[k]), at(0, 0))) return false;
    // An edge of the picture plain all along joins its two corners (a letterboxed or pillarboxed
    // frame, the commonest picture with plain corners): no frame, told before any ground is reached.
    if (plainLine(at(0, 0), width, 3, at(0, 0)) || plainLine(at(0, 0), height, row, at(0, 0)) ||
        plainLine(at(0, height - 1), width, 3, at(0, height - 1)) || plainLine(at(width - 1, 0), height, row, at(width - 1, 0)))
        return false;
    // Each corner's piece, marked k + 1; a piece reaching another's ends the look.
    std::vector<std::uint8_t> piece(std::size_t(width) * std::size_t(height), 0);
    std::vector<std::size_t> pending;
    std::size_t ground = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* colour = at(cornerX[k], cornerY[k]);
        const std::uint8_t mark = std::uint8_t(k + 1);
        const std::size_t first = std::size_t(cornerY[k]) * std::size_t(width) + std::size_t(cornerX[k]);
        if (piece[first] != 0) return false;
        piece[first] = mark, pending.push_back(first), ++ground;
        while (!pending.empty()) {
            const std::size_t i = pending.back();
            pending.pop_back();
            const int x = int(i % std::size_t(width)), y = int(i / std::size_t(width));
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int n = 0; n < 4; ++n) {
                if (nx[n] < 0 || nx[n] >= width || ny[n] < 0 || ny[n] >= height) continue;
                const std::size_t j = std::size_t(ny[n]) * std::size_t(width) + std::size_t(nx[n]);
                if (piece[j] == mark || !nearColour(at(nx[n], ny[n]), colour)) continue;
                if (piece[j] != 0) return false;
                for (int o = k + 1; o < 4; ++o)
                    if (nx[n] == cornerX[o] && ny[n] == cornerY[o]) return false;
                piece[j] = mark, pending.push_back(j), ++ground;
            }
        }
    }
    if (double(ground) < least * double(width) * double(height)) return false;
    // What the pieces leave: one run on every row and every column, not counting runs of under a
    // fiftieth of the line (the frame's smoothed edge where it meets the picture's).
    const auto oneRun = [&](int count, int lines, auto inside) {
        const int shortest = std::max(2, count / 50);
        for (int l = 0; l < lines; ++l) {
            int runs = 0, length = 0;
            for (int i = 0; i <= count; ++i)
                if (i < count && inside(l, i)) ++length;
                else runs += length >= shortest ? 1 : 0, length = 0;
            if (runs > 1) return false;
        }
        return true;
    };
    const auto insideAt = [&](int x, int y) { return piece[std::size_t(y) * std::size_t(width) + std::size_t(x)] == 0; };
    if (!oneRun(width, height, [&](int y, int x) { return insideAt(x, y); }) || !oneRun(height, width, [&](int x, int y) { return insideAt(x, y); }))
        return false;
    // The ground grown over the frame's smoothed edge (a ring of the colours between the ground's
    // and the portrait's, which would still draw the disc): each pixel within a 64th of the
    // picture's shorter side of it, across or down (a square round each).
    const int by = std::max(2, std::min(width, height) / 64);
    {
        std::vector<std::uint8_t> across(piece.size(), 0);
        for (int y = 0; y < height; ++y) {
            const std::size_t line = std::size_t(y) * std::size_t(width);
            int last = -by - 1;  // the last ground pixel seen, then the next one ahead
            for (int x = 0; x < width; ++x) {
                if (piece[line + std::size_t(x)] != 0) last = x;
                if (x - last <= by) across[line + std::size_t(x)] = 1;
            }
            last = width + by + 1;
            for (int x = width - 1; x >= 0; --x) {
                if (piece[line + std::size_t(x)] != 0) last = x;
                if (last - x <= by) across[line + std::size_t(x)] = 1;
            }
        }
        for (int x = 0; x < width; ++x) {
            int last = -by - 1;
            for (int y = 0; y < height; ++y) {
                const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
                if (across[i] != 0) last = y;
                if (y - last <= by && piece[i] == 0) piece[i] = 5;
            }
            last = height + by + 1;
            for (int y = height - 1; y >= 0; --y) {
                const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
                if (across[i] != 0) last = y;
                if (last - y <= by && piece[i] == 0) piece[i] = 5;
            }
        }
    }
    // The median colour of the pixels inside bordering the ground.
    std::size_t counts[3][256] = {};
    std::size_t bordering = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!insideAt(x, y)) continue;
            const bool borders = (x > 0 && !insideAt(x - 1, y)) || (x + 1 < width && !insideAt(x + 1, y)) ||
                                 (y > 0 && !insideAt(x, y - 1)) || (y + 1 < height && !insideAt(x, y + 1));
            if (!borders) continue;
            ++bordering;
            for (int c = 0; c < 3; ++c) ++counts[c][at(x, y)[c]];
        }
    if (bordering == 0) return false;
    std::uint8_t median[3] = {};
    for (int c = 0; c < 3; ++c) {
        std::size_t seen = 0;
        int v = 0;
        while (v < 255 && 2 * (seen + counts[c][v]) < bordering + 1) seen += counts[c][v++];
        median[c] = std::uint8_t(v);
    }
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (piece[i] != 0) std::copy(median, median + 3, rgb.data() + i * 3);
    return true;
}

bool ownRightHalfBrighter(const std::uint8_t* rgb, int width, int height, int rowStep) {
    const int rows = (height + rowStep - 1) / rowStep;
    const long long balance = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, rows, 16), 0LL,
        [&](const tbb::blocked_range<int>& band, long long sum) {
            for (int r = band.begin(); r < band.end(); ++r) {
                const std::uint8_t* row = rgb + std::size_t(r) * std::size_t(rowStep) * std::size_t(width) * 3;
                for (int x = 0; x < width / 2; ++x)
                    for (std::size_t c = 0; c < 3; ++c) sum += int(row[std::size_t(x) * 3 + c]) - int(row[std::size_t(width - 1 - x) * 3 + c]);
            }
            return sum;
        },
        std::plus<>{});
    return balance < 0;
}

OwnFittedPart ownFittedOneWayRound(const std::vector<std::uint8_t>& rgb, int pictureWidth, int x, int y, int width, int height,
                                   int fittedWidth, int fittedHeight) {
    OwnFittedPart fitted;
    std::vector<std::uint8_t> part;
    const std::vector<std::uint8_t>* source = &rgb;
    if (x != 0 || y != 0 || width != pictureWidth || std::size_t(width) * std::size_t(height) * 3 != rgb.size()) {
        part = ownCroppedRGB(rgb, pictureWidth, x, y, width, height);
        source = &part;
    }
    fitted.mirrored = ownRightHalfBrighter(source->data(), width, height, std::max(1, height / std::max(1, fittedHeight)));
    if (fitted.mirrored) {
        // Each row's pixels copied the other way round, in one pass over the part.
        const std::size_t rowBytes = std::size_t(width) * 3;
        std::vector<std::uint8_t> turned(rowBytes * std::size_t(height));
        tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
            for (int r = rows.begin(); r < rows.end(); ++r) {
                const std::uint8_t* from = source->data() + std::size_t(r) * rowBytes;
                std::uint8_t* to = turned.data() + std::size_t(r) * rowBytes;
                for (int i = 0; i < width; ++i) {
                    const std::uint8_t* pixel = from + std::size_t(i) * 3;
                    std::uint8_t* turnedPixel = to + std::size_t(width - 1 - i) * 3;
                    turnedPixel[0] = pixel[0], turnedPixel[1] = pixel[1], turnedPixel[2] = pixel[2];
                }
            }
        });
        part = std::move(turned);
        source = &part;
    }
    fitted.rgb = OwnImageResampling::downsampleRGB(*source, width, height, fittedWidth, fittedHeight);
    return fitted;
}

std::optional<OwnSquarePart> ownSquarePart(const std::vector<std::uint8_t>& rgb, int width, int height, double squareX, double squareY,
                                           double squareSide, int side) {
    const double scale = side / squareSide;
    const int x0 = std::clamp(int(std::floor(squareX)), 0, width), x1 = std::clamp(int(std::ceil(squareX + squareSide)), 0, width);
    const int y0 = std::clamp(int(std::floor(squareY)), 0, height), y1 = std::clamp(int(std::ceil(squareY + squareSide)), 0, height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    const int ox = std::clamp(int(std::lround((x0 - squareX) * scale)), 0, side - 1);
    const int oxRight = std::clamp(int(std::lround((squareX + squareSide - x1) * scale)), 0, side - 1 - ox);
    const int oy = std::clamp(int(std::lround((y0 - squareY) * scale)), 0, side - 1);
    const int fw = side - ox - oxRight;
    const int fh = std::clamp(int(std::lround((y1 - y0) * scale)), 1, side - oy);
    OwnSquarePart part{ownFittedOneWayRound(rgb, width, x0, y0, x1 - x0, y1 - y0, fw, fh), ox, oy, fw, fh};
    // Shown mirrored, the part lies where its mirror image lies in the square.
    if (part.fitted.mirrored) part.x = side - ox - fw;
    return part;
}

double ownBoxOverlap(const OwnPersonBox& a, const OwnPersonBox& b) {
    const double both = std::max(0.0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0)) * std::max(0.0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
    const double either = a.width() * a.height() + b.width() * b.height() - both;
    return either > 0 ? both / either : 0;
}

std::vector<OwnDetectorSquare> ownDetectorSquares(int width, int height, const OwnPictureArea& within) {
    std::vector<OwnDetectorSquare> squares = ownDetectorSquares(width, height);
    const int across = within.x1 - within.x0, down = within.y1 - within.y0;
    const double side = std::max(across, down);
    if (across > 0 && down > 0 && within != OwnPictureArea{0, 0, width, height} && side < std::max(width, height) &&
        squares.size() < std::size_t(1 + kOwnMostTiles))
        squares.push_back({(within.x0 + within.x1 - side) / 2, (within.y0 + within.y1 - side) / 2, side, false});
    return squares;
}

std::vector<OwnDetectorSquare> ownDetectorSquares(int width, int height) {
    const double longer = std::max(width, height), shorter = std::min(width, height);
    std::vector<OwnDetectorSquare> squares = {{(width - longer) / 2, (height - longer) / 2, longer, false}};
    if (longer < kOwnTiledAspect * shorter) return squares;
    // Squares of the shorter side overlapping by kOwnTileOverlap, or, past kOwnMostTiles of them,
    // kOwnMostTiles squares as large as it takes to reach across, spaced evenly from one end to the
    // other (so that the squares of a mirrored picture are the mirrors of these).
    const double step = 1 - kOwnTileOverlap;
    int count = int(std::ceil((longer - shorter) / (shorter * step) - 1e-9)) + 1;
    double side = shorter;
    if (count > kOwnMostTiles) count = kOwnMostTiles, side = longer / (1 + (kOwnMostTiles - 1) * step);
    const double across = (height - side) / 2, along = (width - side) / 2;
    for (int i = 0; i < count; ++i) {
        const double at = count > 1 ? i * (longer - side) / (count - 1) : (longer - side) / 2;
        squares.push_back(width >= height ? OwnDetectorSquare{at, across, side, true} : OwnDetectorSquare{along, at, side, true});
    }
    return squares;
}

std::vector<OwnDetectorSquare> ownFinerGrid(int width, int height, const OwnFinerSquares& finer) {
    std::vector<OwnDetectorSquare> grid;
    double side = finer.share * std::min(width, height);
    if (!(side > 0) || finer.most < 1) return grid;
    const double keep = 1 - std::clamp(finer.overlap, 0.0, 0.9);
    const auto along = [&](double length) { return length <= side ? 1 : int(std::ceil((length - side) / (side * keep) - 1e-9)) + 1; };
    // Looked at everywhere, the squares grow until there are at most `most` of them.
    while (finer.everywhere && along(width) * along(height) > finer.most) side *= 1.05;
    if (side >= std::min(width, height)) return grid;
    const int columns = along(width), rows = along(height);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid.push_back({columns > 1 ? c * (width - side) / (columns - 1) : (width - side) / 2,
                            rows > 1 ? r * (height - side) / (rows - 1) : (height - side) / 2, side, true});
    return grid;
}

namespace {

// The detections looked at again in finer squares, best first.
std::vector<OwnPersonBox> closerLooked(const std::vector<OwnPersonBox>& found, int width, int height, const OwnFinerSquares& finer) {
    std::vector<OwnPersonBox> small;
    for (const OwnPersonBox& b : found)
        if (b.score >= finer.least && b.score < finer.sure && b.height() < finer.smaller * std::min(width, height)) small.push_back(b);
    return ownMergedPeople(small, width);
}

}  // namespace

std::vector<OwnDetectorSquare> ownFinerSquares(const std::vector<OwnPersonBox>& found, int width, int height, const OwnFinerSquares& finer) {
    const std::vector<OwnDetectorSquare> grid = ownFinerGrid(width, height, finer);
    std::vector<OwnDetectorSquare> chosen;
    if (grid.empty() || finer.most < 1) return chosen;
    for (const OwnPersonBox& b : closerLooked(found, width, height, finer)) {
        std::size_t best = 0;
        double most = -1;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const OwnDetectorSquare& g = grid[i];
            const double held = std::max(0.0, std::min(b.x1, g.x + g.side) - std::max(b.x0, g.x)) *
                                std::max(0.0, std::min(b.y1, g.y + g.side) - std::max(b.y0, g.y));
            // Of squares holding as much, the one whose middle is nearest the person's.
            const double off = std::hypot(g.x + g.side / 2 - (b.x0 + b.x1) / 2, g.y + g.side / 2 - (b.y0 + b.y1) / 2);
            if (held > most + 1e-9 || (std::abs(held - most) <= 1e-9 && off < std::hypot(grid[best].x + grid[best].side / 2 - (b.x0 + b.x1) / 2,
                                                                                         grid[best].y + grid[best].side / 2 - (b.y0 + b.y1) / 2)))
                best = i, most = held;
        }
        if (std::ranges::find(chosen, grid[best]) == chosen.end()) chosen.push_back(grid[best]);
        if (chosen.size() >= std::size_t(finer.most)) break;
    }
    return chosen;
}

std::vector<OwnPersonBox> ownPeopleInAnswer(const std::vector<float> (&scores)[3], const std::vector<float> (&boxes)[3],
                                            const OwnDetectorSquare& square, bool mirrored, int width, int height, double least) {
    std::vector<OwnPersonBox> found;
    const double toPicture = square.side / kOwnPeopleDetectorSide;
    for (int level = 0; level < 3; ++level) {
        const int g = kOwnPeopleDetectorSide / kStrides[level];
        const double stride = kStrides[level];
        if (scores[level].size() != cells(level) * kKinds || boxes[level].size() != cells(level) * 4 * kSteps) continue;
        const std::size_t n = cells(level);
        for (std::size_t i = 0; i < n; ++i) {
            const double score = scores[level][i];  // the person's plane comes first
            if (!(score >= least)) continue;
            const auto side = [&](int k) { return expectedSteps(&boxes[level][std::size_t(k) * kSteps * n + i], n) * stride; };
            const double cx = (double(i % std::size_t(g)) + 0.5) * stride, cy = (double(i / std::size_t(g)) + 0.5) * stride;
            double u0 = cx - side(0), u1 = cx + side(2);
            const double v0 = cy - side(1), v1 = cy + side(3);
            if (mirrored) {
                const double m0 = kOwnPeopleDetectorSide - u1, m1 = kOwnPeopleDetectorSide - u0;
                u0 = m0, u1 = m1;
            }
            double rival = 0;
            for (int kind = 1; kind < kKinds; ++kind) rival = std::max(rival, double(scores[level][std::size_t(kind) * n + i]));
            OwnPersonBox b{square.x + u0 * toPicture, square.y + v0 * toPicture, square.x + u1 * toPicture, square.y + v1 * toPicture,
                           score, 0, rival};
            if (ownKeptInPicture(b, square, width, height)) found.push_back(b);
        }
    }
    return found;
}

std::vector<OwnPersonBox> ownMergedPeople(std::vector<OwnPersonBox> found, int width) {
    const double middle = width / 2.0;
    std::ranges::sort(found, [middle](const OwnPersonBox& a, const OwnPersonBox& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.y0 != b.y0) return a.y0 < b.y0;
        return std::abs((a.x0 + a.x1) / 2 - middle) < std::abs((b.x0 + b.x1) / 2 - middle);
    });
    std::vector<OwnPersonBox> kept;
    for (const OwnPersonBox& b : found)
        if (std::ranges::none_of(kept, [&](const OwnPersonBox& k) { return ownBoxOverlap(k, b) > kOwnSamePersonOverlap; }))
            kept.push_back(b);
    return kept;
}

bool ownKeptInPicture(OwnPersonBox& b, const OwnDetectorSquare& square, int width, int height) {
    b.x0 = std::max(b.x0, 0.0), b.y0 = std::max(b.y0, 0.0);
    b.x1 = std::min(b.x1, double(width)), b.y1 = std::min(b.y1, double(height));
    return b.x1 > b.x0 && b.y1 > b.y0 && !(square.tile && ownReachesInnerEdge(b, square, width, height));
}

namespace {

// The people `peopleIn` finds in each of the squares, all of them, unmerged.
std::vector<OwnPersonBox> peopleInEach(const std::vector<OwnDetectorSquare>& squares, const dispatch::CancellationToken& cancellation,
                                       const std::function<std::vector<OwnPersonBox>(const OwnDetectorSquare&)>& peopleIn) {
    std::vector<std::vector<OwnPersonBox>> seen(squares.size());
    std::vector<char> done(squares.size(), 0);
    OwnAIEngine::forPassesSideBySide(squares.size(), [&](std::size_t i) {
        cancellation.throwIfCancelled();
        seen[i] = peopleIn(squares[i]);
        done[i] = 1;
    });
    // Passes left out return nothing: the work was stopped by a failure beside it, which reaches the caller.
    if (std::ranges::find(done, 0) != done.end()) throw dispatch::Cancelled();
    std::vector<OwnPersonBox> found;
    for (std::vector<OwnPersonBox>& one : seen) std::ranges::move(one, std::back_inserter(found));
    return found;
}

}  // namespace

std::vector<OwnPersonBox> ownPeopleInSquares(int width, int height, const dispatch::CancellationToken& cancellation,
                                             const std::function<std::vector<OwnPersonBox>(const OwnDetectorSquare&)>& peopleIn,
                                             const OwnFinerSquares& finer, double least, const OwnPictureArea& within) {
    std::vector<OwnPersonBox> found = peopleInEach(ownDetectorSquares(width, height, within), cancellation, peopleIn);
    if (finer.share > 0 && finer.everywhere) {
        std::ranges::move(peopleInEach(ownFinerGrid(width, height, finer), cancellation, peopleIn), std::back_inserter(found));
    } else if (finer.share > 0) {
        const std::vector<OwnPersonBox> merged = ownMergedPeople(found, width);
        const std::vector<OwnPersonBox> looked = closerLooked(merged, width, height, finer);
        const std::vector<OwnDetectorSquare> closer = ownFinerSquares(merged, width, height, finer);
        if (!closer.empty())
            for (const OwnPersonBox& b : peopleInEach(closer, cancellation, peopleIn))
                if (b.score >= finer.closerSure &&
                    std::ranges::any_of(looked, [&](const OwnPersonBox& l) { return ownBoxOverlap(l, b) >= kOwnSamePersonOverlap; }))
                    found.push_back(b);
    }
    std::erase_if(found, [least](const OwnPersonBox& b) { return !(b.score >= least); });
    return ownMergedPeople(std::move(found), width);
}

std::vector<OwnPersonBox> ownDetectPeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                          double least, const dispatch::CancellationToken& cancellation, const OwnFinerSquares& finer,
                                          double plainBorder) {
    constexpr int side = kOwnPeopleDetectorSide;
    const double seen = finer.share > 0 ? std::min(least, finer.least) : least;
    return ownPeopleInSquares(width, height, cancellation, [&](const OwnDetectorSquare& square) {
        std::vector<float> planes(std::size_t(3) * side * side);
        const bool mirrored = detectorPlanes(rgb, width, height, square, planes.data());
        const std::vector<std::string> outputs = {kScoreNames[0], kScoreNames[1], kScoreNames[2], kBoxNames[0], kBoxNames[1], kBoxNames[2]};
        auto answer = engine.predict(OwnAIEngine::kPeopleDetectionModel, {{"input", vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                     outputs, cancellation);
        std::vector<float> scores[3], boxes[3];
        for (int level = 0; level < 3; ++level) {
            scores[level] = std::move(answer.at(kScoreNames[level]).values);
            boxes[level] = std::move(answer.at(kBoxNames[level]).values);
            if (scores[level].size() != cells(level) * kKinds || boxes[level].size() != cells(level) * 4 * kSteps)
                throw OwnAIError(OwnAIError::Case::invalidModel);
        }
        return ownPeopleInAnswer(scores, boxes, square, mirrored, width, height, seen);
    }, finer, least, ownInsidePlainBorders(rgb, width, height, plainBorder));
}

}  // namespace kavri
