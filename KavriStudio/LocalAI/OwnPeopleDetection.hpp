#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"

namespace kavri {

// The people detector is an object detector of everyday photographs (80 kinds of thing, a person
// among them) that finds many people at many sizes. It sees a square of 416 × 416 pixels
// ("input", 1 × 3 × 416 × 416, blue, green, red, each less its mean and over its spread as the
// network was trained) and answers on three grids of cells, strides 8, 16 and 32 (52, 26 and 13
// cells across): "scores8", "scores16", "scores32" (1 × 80 × rows × columns: each kind's score
// 0…1, a person first) and "boxes8", "boxes16", "boxes32" (1 × 44 × rows × columns: for each side
// of the box, left, top, right, bottom, the logits of its distance from the cell's centre in 11
// steps of one stride).
inline constexpr int kOwnPeopleDetectorSide = 416;

// A person the detector found, in picture pixels (x0, y0 inclusive, x1, y1 exclusive, y
// downwards), with its score; `missed`: the frames in a row that followed it without seeing it;
// `rival`: the best score another of the detector's kinds of thing (a bird, a dog, a kite...) has
// where it found them (0 for someone found otherwise).
struct OwnPersonBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double score = 0;
    int missed = 0;
    double rival = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool operator==(const OwnPersonBox&) const = default;
};

// How much two boxes overlap: their intersection over their union.
double ownBoxOverlap(const OwnPersonBox& a, const OwnPersonBox& b);

// A part of a picture: columns [x0, x1) and rows [y0, y1); empty (x1 <= x0): the whole picture.
struct OwnPictureArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const OwnPictureArea&) const = default;
};

// A square of the picture the detector looks at: its top-left corner and side in picture
// pixels. The square may reach past the picture's edges, where the detector sees the mean grey.
// `tile`: a part of the picture, whose detections touching an edge inside the picture are left
// to the other views (the person goes on past it).
struct OwnDetectorSquare {
    double x = 0, y = 0, side = 1;
    bool tile = false;
    bool operator==(const OwnDetectorSquare&) const = default;
};

// The part of a picture (width × height × 3 bytes) inside its plain borders: the columns at its
// left and right edges and the rows at its top and bottom each of one colour (every pixel within
// kOwnPlainLevels of the middle pixel of the picture's edge there, on every channel), as a
// letterboxed or pillarboxed frame has, or a small picture shown on a plain ground, where the line
// past them is mostly unlike that colour (the picture begins there; a figure on a plain backdrop
// reaching behind it has no border). The borders count along a side only when together they take
// at least `least` of it and leave at least kOwnLeastInside of it; otherwise the area reaches
// across the picture that way. The area of a mirrored picture is the mirror of this one.
inline constexpr int kOwnPlainLevels = 6;
inline constexpr double kOwnLeastInside = 0.25;
OwnPictureArea ownInsidePlainBorders(const std::vector<std::uint8_t>& rgb, int width, int height, double least);

// A picture shown in a shaped frame on a plain ground (a round portrait on black, a badge): the
// ground reached from each of the four corners, side by side or one above another, over pixels
// within kOwnPlainLevels of its corner's colour on every channel, the four corners of one colour
// so. It is a frame only where those are four pieces (none reaches another corner), together at
// least `least` of the picture, and what they leave is one run on every row and every column (a
// round or rounded figure, not a ground going on behind someone). Then the ground is painted
// the median colour, channel by channel, of the pixels inside bordering it, and true returned:
// the networks see the portrait's own ground reaching to the picture's edges, as if the frame
// were not there, where the disc on black reads to them as one figure. Otherwise the picture is
// untouched (false). A mirrored picture is painted as the mirror of this one.
bool ownPaintFramedGround(std::vector<std::uint8_t>& rgb, int width, int height, double least);

// The least share of the picture the ground of a shaped frame takes for it to be painted
// (ownPaintFramedGround; above 1: never). Chosen on the tuning table (bench/people-tuning.sh,
// stage 31).
inline constexpr double kOwnFramedGround = 0.05;

// Beside its views of the whole picture the detector sees the part inside its plain borders
// (ownInsidePlainBorders) taking at least this share of its width or height in a square of the
// part's longer side round it (above 1: never): a portrait shown on a plain ground in a wide frame
// fills a view of its own size, as the photo entry sees it, where it straddled the frame's two
// squares, neither of which kept it, and looked small in the whole frame. Chosen on the tuning
// table (bench/people-tuning.sh, stage 14).
inline constexpr double kOwnPlainBorder = 0.1;

// Whether the right half of a picture (width × height × 3 bytes) is the brighter: each pixel of
// the left half against its mirror image in the right half, on every `rowStep`-th row. A picture
// and its mirror image get opposite answers (but for an exact tie), so a square shown mirrored
// when it holds reaches a network the same either way round.
bool ownRightHalfBrighter(const std::uint8_t* rgb, int width, int height, int rowStep = 1);

// A part of a picture (columns [x, x + width), rows [y, y + height) of `rgb`, pictureWidth
// pixels a row) reduced to fittedWidth × fittedHeight (OwnImageResampling::downsampleRGB), shown
// one fixed way round: turned the other way round first when its right half is the brighter
// (ownRightHalfBrighter on about as many rows as the reduction keeps). The part of a mirrored
// picture gives the same bytes, whatever the reduction makes of a picture's last columns.
struct OwnFittedPart {
    std::vector<std::uint8_t> rgb;
    bool mirrored = false;
};
OwnFittedPart ownFittedOneWayRound(const std::vector<std::uint8_t>& rgb, int pictureWidth, int x, int y, int width, int height,
                                   int fittedWidth, int fittedHeight);

// The part of a picture (width × height × 3 bytes) inside a square (top-left corner and side in
// picture pixels, reaching past the picture's edges where it may) as a network of side × side
// pixels sees it: reduced to its place in the input, its margins left and right rounded alike so
// that the square of a mirrored picture is laid out as the mirror image of this one, and shown one
// fixed way round (ownFittedOneWayRound). `x`, `y`: where its `fitted` pixels (width × height) lie
// in the input, mirrored when they are. None when the square holds nothing of the picture.
struct OwnSquarePart {
    OwnFittedPart fitted;
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<OwnSquarePart> ownSquarePart(const std::vector<std::uint8_t>& rgb, int width, int height, double squareX, double squareY,
                                           double squareSide, int side);

// The input planes (3 × side × side, red, green, blue) of a network for a square: its part of
// the picture (ownSquarePart), each byte as `value(byte)`, and `fill` elsewhere. Returns whether
// the part is shown mirrored.
template <typename Value>
bool ownSquarePlanes(const std::vector<std::uint8_t>& rgb, int width, int height, const OwnDetectorSquare& square, int side, float fill,
                     Value value, float* planes) {
    const std::size_t plane = std::size_t(side) * std::size_t(side);
    std::fill_n(planes, 3 * plane, fill);
    const std::optional<OwnSquarePart> part = ownSquarePart(rgb, width, height, square.x, square.y, square.side, side);
    if (!part) return false;
    for (int y = 0; y < part->height; ++y)
        for (int x = 0; x < part->width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                planes[c * plane + std::size_t(y + part->y) * std::size_t(side) + std::size_t(part->x + x)] =
                    value(part->fitted.rgb[(std::size_t(y) * std::size_t(part->width) + std::size_t(x)) * 3 + c]);
    return part->fitted.mirrored;
}

// Where the detector looks in a picture of width × height: the whole picture in the middle of its
// square, and, when the picture's longer side is at least kOwnTiledAspect times its shorter side,
// squares of the shorter side along the longer one, each overlapping the next by kOwnTileOverlap
// of its side, where people a tenth of the height are seen at least 416 / 10 pixels tall (the size
// the detector finds people reliably). A picture longer than kOwnMostTiles such squares reach is
// seen in kOwnMostTiles larger squares, so the detector makes at most 1 + kOwnMostTiles passes
// whatever the picture's shape (a 1920 × 1080 frame: three). The views of a mirrored picture are
// the mirrors of these.
inline constexpr double kOwnTiledAspect = 1.3;
inline constexpr double kOwnTileOverlap = 0.2;
inline constexpr int kOwnMostTiles = 5;
std::vector<OwnDetectorSquare> ownDetectorSquares(int width, int height);
// Those views and, for a part of the picture inside its plain borders (`within`, neither empty nor
// the whole picture), a square of the part's longer side round its middle, when that is shorter
// than the picture's longer side and the views are fewer than 1 + kOwnMostTiles (so the bound of
// passes holds).
std::vector<OwnDetectorSquare> ownDetectorSquares(int width, int height, const OwnPictureArea& within);

// A closer look at people small in those squares (tried on the tuning table, bench/people-tuning.sh
// stage 6, and off: `share` 0). A detection under `sure` but at least `least` whose box is lower
// than `smaller` times the picture's shorter side is looked at again in a finer square: of a grid
// of squares of `share` of the shorter side (none when 0 or when they would be no smaller than
// it), overlapping by `overlap` of their side and spread evenly from edge to edge, the one holding
// most of its box. The finer squares of the best such detections are looked at, at most `most` of
// them, so that the detector makes at most 1 + kOwnMostTiles + most passes, the finer ones after
// the others. With `everywhere`, every square of the grid is looked at beside the others (at most
// `most`: the squares grow until there are no more) and each of its detections counts.
struct OwnFinerSquares {
    double share = 0;
    double overlap = 0.25;
    int most = 4;
    double least = 0.2;
    double sure = 0.55;
    double smaller = 0.25;
    // A detection of a finer square counts only where it overlaps a detection looked at again
    // (ownBoxOverlap at least kOwnSamePersonOverlap) and scores at least `closerSure`: it makes
    // that person sure, and finds nobody else.
    double closerSure = 0.55;
    bool everywhere = false;
    bool operator==(const OwnFinerSquares&) const = default;
};
// The grid of finer squares of a picture, row by row, left to right.
std::vector<OwnDetectorSquare> ownFinerGrid(int width, int height, const OwnFinerSquares& finer);
// The finer squares to look at for the detections of the squares above, the best detection's first.
std::vector<OwnDetectorSquare> ownFinerSquares(const std::vector<OwnPersonBox>& found, int width, int height, const OwnFinerSquares& finer);

// Whether a tile's detection reaches an edge of the tile that lies inside the picture (within
// kOwnTileEdge of its side): the person goes on past it, and the other squares see them.
inline constexpr double kOwnTileEdge = 0.01;
bool ownReachesInnerEdge(const OwnPersonBox& b, const OwnDetectorSquare& square, int width, int height);

// A detection of a square cut to the picture's edges; false when nothing of it is left or, in a
// tile, when it reaches an edge of the tile inside the picture (ownReachesInnerEdge).
bool ownKeptInPicture(OwnPersonBox& b, const OwnDetectorSquare& square, int width, int height);

// The people a detector finds in the squares of a picture (ownDetectorSquares, with the square of
// the part `within` when it is not empty) and in the finer squares `finer` asks for (OwnFinerSquares): `peopleIn`
// gives those of one square, called for the squares as many side by side as a network runs
// passes; those scoring at least `least`, merged (ownMergedPeople). Errors: those of `peopleIn`,
// dispatch::Cancelled.
std::vector<OwnPersonBox> ownPeopleInSquares(int width, int height, const dispatch::CancellationToken& cancellation,
                                             const std::function<std::vector<OwnPersonBox>(const OwnDetectorSquare&)>& peopleIn,
                                             const OwnFinerSquares& finer = {}, double least = 0, const OwnPictureArea& within = {});

// Two detections overlapping more than this (ownBoxOverlap) are one person: the better stays.
inline constexpr double kOwnSamePersonOverlap = 0.5;

// The people of one detector answer for a square, scoring at least `least`, in picture pixels.
// `mirrored`: the square was shown to the detector mirrored.
std::vector<OwnPersonBox> ownPeopleInAnswer(const std::vector<float> (&scores)[3], const std::vector<float> (&boxes)[3],
                                            const OwnDetectorSquare& square, bool mirrored, int width, int height, double least);

// One box per person: of boxes overlapping more than kOwnSamePersonOverlap the best one stays.
// Ordered by score, ties from the top down and from the middle of the picture outwards, so that
// a mirrored picture keeps the mirrored boxes. Best first.
std::vector<OwnPersonBox> ownMergedPeople(std::vector<OwnPersonBox> found, int width);

// The people in a picture (`rgb`, width × height × 3 bytes) scoring at least `least`: the
// detector's answers for its squares (ownDetectorSquares, at most 1 + kOwnMostTiles passes, side by
// side, among them a square of the part inside the picture's plain borders where they take at least
// `plainBorder` of a side, ownInsidePlainBorders, and the finer squares of `finer`, whose unsure
// people it finds down to finer.least), merged. Each square is shown one fixed way round whichever way the picture faces (mirrored when
// its right half is the brighter), so that a mirrored picture gives the mirrored people. Errors:
// OwnAIError (missingModels, invalidModel), dispatch::Cancelled.
std::vector<OwnPersonBox> ownDetectPeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                          double least, const dispatch::CancellationToken& cancellation = {},
                                          const OwnFinerSquares& finer = {}, double plainBorder = kOwnPlainBorder);

}  // namespace kavri
