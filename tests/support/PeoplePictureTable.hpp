#pragma once
// The people table's pictures read as the application reads them, their mirror images, and the
// score of a people mask against the hand-marked boxes (PeoplePictureBoxes.hpp): a person at
// least a tenth of the picture's height and at least half in view is found when the mask (at or
// above one half) covers at least 40 % of the person's box; no more than a tenth of the mask may
// lie outside every marked box; a picture without anyone gets an empty mask.

#include <algorithm>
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

inline std::vector<PersonBox> mirroredBoxes(const std::vector<PersonBox>& boxes, int width) {
    std::vector<PersonBox> m = boxes;
    for (std::size_t i = 0; i < m.size(); ++i) m[i].x0 = width - boxes[i].x1, m[i].x1 = width - boxes[i].x0;
    return m;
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
    std::vector<std::size_t> inBox(boxes.size(), 0);
    std::size_t all = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!selected(x, y)) continue;
            ++all;
            bool anyBox = false;
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (x >= boxes[i].x0 && x < boxes[i].x1 && y >= boxes[i].y0 && y < boxes[i].y1) ++inBox[i], anyBox = true;
            outside += anyBox ? 0 : 1;
        }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PersonBox& b = boxes[i];
        const double area = double(std::max(0, std::min(b.x1, width) - std::max(b.x0, 0))) * double(std::max(0, std::min(b.y1, height) - std::max(b.y0, 0)));
        s.covers.push_back(area > 0 ? double(inBox[i]) / area : 0);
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
