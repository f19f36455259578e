#pragma once
// The people table's pictures read as the application reads them, their mirror images, and the
// score of a people mask against the hand-marked boxes (PeoplePictureBoxes.hpp): a person at
// least a tenth of the picture's height and at least half in view is found when the mask (at or
// above one half) covers at least 40 % of the person's box; no more than a tenth of the mask may
// lie outside every marked box; a picture without anyone gets an empty mask. A person marked with
// an outline is found when the mask covers at least 40 % of the outline.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/OwnImageResampling.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/PeoplePictureBoxes.hpp"

namespace kavri::testing {

inline constexpr double kLeastPersonHeight = 0.1;
inline constexpr double kLeastBoxCover = 0.4;
inline constexpr double kMostOutsideShare = 0.1;

inline std::string markedPicturePath(const MarkedPicture& picture) {
    const std::string entry = picture.path;
    const char* folder = entry[0] == 'o' ? kOpenCVSamples : entry[0] == 'h' ? kOpenCVPages : entry[0] == 's' ? kScikitImageSamples : kDlibFaces;
    return folder + entry.substr(2);
}

// The picture rendered to 8-bit sRGB as the store renders a photo layer; none when it is not installed.
inline std::optional<OwnRGBA8> readMarkedPicture(const MarkedPicture& picture) {
    const std::string path = markedPicturePath(picture);
    if (!std::filesystem::exists(path)) return std::nullopt;
    const imaging::DecodedImage photo = imaging::readImage(path);
    imaging::ImageContext context;
    return ownReadRGBA8(context.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
}

inline OwnRGBA8 mirroredPicture(const OwnRGBA8& p) {
    OwnRGBA8 m = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::copy_n(&p.bytes[(std::size_t(y) * p.width + x) * 4], 4, &m.bytes[(std::size_t(y) * p.width + (p.width - 1 - x)) * 4]);
    return m;
}

// The picture turned a quarter counter-clockwise (its top row becomes its left column), as an
// album's index turns a photograph stored on its side.
inline OwnRGBA8 turnedCounterClockwise(const OwnRGBA8& p) {
    OwnRGBA8 t{p.height, p.width, std::vector<std::uint8_t>(p.bytes.size())};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::copy_n(&p.bytes[(std::size_t(y) * p.width + x) * 4], 4, &t.bytes[(std::size_t(p.width - 1 - x) * t.width + y) * 4]);
    return t;
}

inline std::vector<PersonBox> mirroredBoxes(const std::vector<PersonBox>& boxes, int width) {
    std::vector<PersonBox> m = boxes;
    for (std::size_t i = 0; i < m.size(); ++i) {
        m[i].x0 = width - boxes[i].x1, m[i].x1 = width - boxes[i].x0;
        for (std::array<double, 2>& corner : m[i].outline) corner[0] = width - corner[0];
    }
    return m;
}

// The boxes (and outlines) in the pixels of a mask sx × sy times the picture's size.
inline std::vector<PersonBox> scaledBoxes(const std::vector<PersonBox>& people, double sx, double sy) {
    std::vector<PersonBox> boxes = people;
    for (PersonBox& b : boxes) {
        b.x0 = int(std::floor(b.x0 * sx)), b.x1 = int(std::ceil(b.x1 * sx)), b.y0 = int(std::floor(b.y0 * sy)), b.y1 = int(std::ceil(b.y1 * sy));
        for (std::array<double, 2>& corner : b.outline) corner[0] *= sx, corner[1] *= sy;
    }
    return boxes;
}

// Whether the middle of pixel (x, y) lies inside the outline (even-odd rule).
inline bool insideOutline(const std::vector<std::array<double, 2>>& outline, int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    bool inside = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const auto& a = outline[i];
        const auto& b = outline[j];
        if ((a[1] > py) != (b[1] > py) && px < a[0] + (py - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) inside = !inside;
    }
    return inside;
}

inline bool personRequired(const PersonBox& b, int height) { return b.halfInView && b.y1 - b.y0 >= kLeastPersonHeight * height; }

struct PeopleScore {
    int required = 0;            // people the mask must select
    int found = 0;               // of those, the ones it selects
    std::vector<double> covers;  // each marked person's box share selected, in the table's order
    double outside = 0;          // share of the selected pixels outside every box
    double selected = 0;         // share of the picture selected
    bool anybody = false;
    bool passes() const { return anybody ? found == required && outside <= kMostOutsideShare : selected == 0; }
};

// `selected(x, y)` says whether the mask selects the pixel; the mask is at the picture's size.
template <class Selected>
PeopleScore scorePeople(const std::vector<PersonBox>& boxes, int width, int height, Selected selected) {
    PeopleScore s;
    s.anybody = !boxes.empty();
    // Per person the pixels selected of their box (or outline), and of how many it has in the picture.
    std::vector<std::size_t> inBox(boxes.size(), 0), marked(boxes.size(), 0);
    std::size_t all = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool on = selected(x, y);
            all += on ? 1 : 0;
            bool anyBox = false;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const PersonBox& b = boxes[i];
                if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) continue;
                anyBox = true;
                if (!b.outline.empty() && !insideOutline(b.outline, x, y)) continue;
                ++marked[i];
                inBox[i] += on ? 1 : 0;
            }
            outside += on && !anyBox ? 1 : 0;
        }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PersonBox& b = boxes[i];
        s.covers.push_back(marked[i] > 0 ? double(inBox[i]) / double(marked[i]) : 0);
        if (personRequired(b, height)) {
            ++s.required;
            s.found += s.covers.back() >= kLeastBoxCover ? 1 : 0;
        }
    }
    s.outside = all ? double(outside) / double(all) : 0;
    s.selected = double(all) / (double(width) * double(height));
    return s;
}

}  // namespace kavri::testing
