#pragma once
// Generated 1080p clips of the people tables' pictures: a camera panning, tilting or zooming
// slowly over a picture laid on a grey ground, so that the marked boxes are known in every frame,
// and the judge of a people matte over the clip's frames in order: every person required in a
// frame (at least a tenth of the frame's height and half in view) covered at least 40 % of their
// box in all but 2 % of those frames, no frame empty while anyone required is in view, and, where
// the picture moves less than a pixel a frame, at most 2 % of the matte's pixels changing sides of
// one half from one frame to the next.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/PeopleHalvesTable.hpp"

namespace kavri::testing {

inline constexpr int kClipWidth = 1920;
inline constexpr int kClipHeight = 1080;
inline constexpr double kLeastFramesCovered = 0.98;
inline constexpr double kMostSlowFrameChange = 0.02;

enum class CameraMove { pan, tilt, zoom };

struct PeopleClip {
    const char* why;
    const char* row;  // the table row's name
    CameraMove move;
    double pixelsPerFrame;  // how far the picture moves in the frame: its edge, for a zoom
    int frames;
};

// Where frame `i` shows the picture: frame pixel (x, y) shows picture point ((x − left) / scale,
// (y − top) / scale). At the start the picture fills nine tenths of the frame's height (or of its
// width, for a picture wider than the frame), in the middle.
struct ClipView {
    double scale = 1, left = 0, top = 0;
};

inline ClipView clipView(const PeopleClip& clip, int width, int height, int i) {
    const double fit = 0.9 * std::min(double(kClipHeight) / height, double(kClipWidth) / width);
    ClipView v;
    v.scale = fit;
    // A zoom about the frame's middle moving the picture's farther edge by pixelsPerFrame a frame.
    if (clip.move == CameraMove::zoom) v.scale = fit * std::pow(1 + clip.pixelsPerFrame / (0.5 * fit * std::max(width, height)), i);
    v.left = 0.5 * (kClipWidth - width * v.scale);
    v.top = 0.5 * (kClipHeight - height * v.scale);
    // Pans and tilts start a little to one side so that the picture crosses the middle.
    const double travel = clip.pixelsPerFrame * (i - 0.5 * clip.frames);
    if (clip.move == CameraMove::pan) v.left += travel;
    if (clip.move == CameraMove::tilt) v.top += travel;
    return v;
}

// `frame` tagged as a decoded movie frame is (8-bit RGBA on the BT.709 curve), for the video matte.
inline imaging::Bitmap movieFrameBitmap(const OwnRGBA8& frame) {
    imaging::Bitmap b;
    b.width = frame.width, b.height = frame.height, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
    b.data = frame.bytes;
    return b;
}

// Frame `i` of the clip (bilinear over the picture, mid grey beyond it).
inline OwnRGBA8 clipFrame(const OwnRGBA8& picture, const PeopleClip& clip, int i) {
    const ClipView v = clipView(clip, picture.width, picture.height, i);
    OwnRGBA8 frame{kClipWidth, kClipHeight, std::vector<std::uint8_t>(std::size_t(kClipWidth) * kClipHeight * 4, 128)};
    for (int y = 0; y < kClipHeight; ++y) {
        const double py = (y + 0.5 - v.top) / v.scale - 0.5;
        if (py < -0.5 || py > picture.height - 0.5) continue;
        const int y0 = std::clamp(int(std::floor(py)), 0, picture.height - 1), y1 = std::min(y0 + 1, picture.height - 1);
        const double fy = std::clamp(py - y0, 0.0, 1.0);
        for (int x = 0; x < kClipWidth; ++x) {
            const double px = (x + 0.5 - v.left) / v.scale - 0.5;
            if (px < -0.5 || px > picture.width - 0.5) continue;
            const int x0 = std::clamp(int(std::floor(px)), 0, picture.width - 1), x1 = std::min(x0 + 1, picture.width - 1);
            const double fx = std::clamp(px - x0, 0.0, 1.0);
            const auto at = [&](int xx, int yy, int c) { return double(picture.bytes[(std::size_t(yy) * picture.width + xx) * 4 + c]); };
            std::uint8_t* out = &frame.bytes[(std::size_t(y) * kClipWidth + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx, bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
                out[c] = std::uint8_t(std::lround(top * (1 - fy) + bottom * fy));
            }
            out[3] = 255;
        }
    }
    return frame;
}

// The marked boxes in frame `i`, each cut to the frame; a person is half in view there when at
// least half of their box is in the frame (and they were half in view in the picture).
inline std::vector<PersonBox> clipBoxes(const std::vector<PersonBox>& people, int width, int height, const PeopleClip& clip, int i) {
    const ClipView v = clipView(clip, width, height, i);
    std::vector<PersonBox> boxes;
    for (const PersonBox& p : people) {
        const double x0 = v.left + p.x0 * v.scale, x1 = v.left + p.x1 * v.scale, y0 = v.top + p.y0 * v.scale, y1 = v.top + p.y1 * v.scale;
        PersonBox b;
        b.x0 = std::clamp(int(std::floor(x0)), 0, kClipWidth), b.x1 = std::clamp(int(std::ceil(x1)), 0, kClipWidth);
        b.y0 = std::clamp(int(std::floor(y0)), 0, kClipHeight), b.y1 = std::clamp(int(std::ceil(y1)), 0, kClipHeight);
        const double whole = (x1 - x0) * (y1 - y0), seen = double(b.x1 - b.x0) * double(b.y1 - b.y0);
        // The height test counts the whole person, not the part in view.
        b.halfInView = p.halfInView && seen >= 0.5 * whole && y1 - y0 >= kLeastPersonHeight * kClipHeight;
        for (const std::array<double, 2>& c : p.outline) b.outline.push_back({v.left + c[0] * v.scale, v.top + c[1] * v.scale});
        boxes.push_back(std::move(b));
    }
    return boxes;
}

// The judge of one clip's mattes, fed frame by frame in order.
struct ClipScore {
    std::vector<int> required, covered;  // per marked person: frames where they are required, and covered
    int frames = 0, emptyWithPeople = 0, slowSteps = 0, slowStepsOver = 0;
    double worstChange = 0;
    std::vector<std::uint8_t> last;
    std::vector<std::string> perFrame;  // found / required per frame

    // The matte of one frame (w × h, selected at or above one half) and the boxes in its pixels.
    template <class Selected>
    void add(const std::vector<PersonBox>& boxes, int w, int h, Selected selected, bool slow) {
        const PeopleScore s = scorePeople(boxes, w, h, selected);
        required.resize(boxes.size(), 0), covered.resize(boxes.size(), 0);
        int need = 0, found = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            if (!personRequired(boxes[k], h)) continue;
            ++need, ++required[k];
            const bool on = s.covers[k] >= kLeastBoxCover;
            found += on ? 1 : 0, covered[k] += on ? 1 : 0;
        }
        ++frames;
        if (need > 0 && s.selected == 0) ++emptyWithPeople;
        perFrame.push_back(std::to_string(found) + "/" + std::to_string(need));
        std::vector<std::uint8_t> now(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) now[std::size_t(y) * w + x] = selected(x, y) ? 1 : 0;
        if (slow && last.size() == now.size()) {
            std::size_t changed = 0;
            for (std::size_t p = 0; p < now.size(); ++p) changed += now[p] != last[p] ? 1 : 0;
            const double change = double(changed) / double(now.size());
            worstChange = std::max(worstChange, change);
            ++slowSteps;
            slowStepsOver += change > kMostSlowFrameChange ? 1 : 0;
        }
        last = std::move(now);
    }
    // The least share of their frames in which a required person is covered.
    double leastCoveredShare() const {
        double least = 1;
        for (std::size_t k = 0; k < required.size(); ++k)
            if (required[k] > 0) least = std::min(least, double(covered[k]) / required[k]);
        return least;
    }
    bool passes() const { return leastCoveredShare() >= kLeastFramesCovered && emptyWithPeople == 0 && slowStepsOver == 0; }
};

// The clips of the table: slow (under a pixel a frame) pans, tilts and zooms over groups and
// single people, and one faster pan, `frames` frames each.
inline std::vector<PeopleClip> peopleClips(int frames) {
    return {
        {"slow pan over six at a dinner table", "six at a dinner table", CameraMove::pan, 0.6, frames},
        {"slow tilt over five soldiers", "five soldiers standing close", CameraMove::tilt, 0.5, frames},
        {"slow zoom into seven in a shop", "seven in a shop, two in costume", CameraMove::zoom, 0.8, frames},
        {"slow pan over a man seen from behind", "a man seen from behind with a dog and a horse", CameraMove::pan, 0.7, frames},
        {"pan at three pixels a frame over a couple", "a couple raising glasses", CameraMove::pan, 3.0, frames},
    };
}

// Slow clips over pictures of the tuning half, on which the video matte's own numbers are chosen;
// the clips above, over pictures of the judging half, judge them.
inline std::vector<PeopleClip> peopleTuningClips(int frames) {
    return {
        {"slow pan over six men by a table", "six men by a table", CameraMove::pan, 0.6, frames},
        {"slow tilt over a family of seven", "a family of seven", CameraMove::tilt, 0.5, frames},
        {"slow zoom into seven women at night", "seven women at a table at night", CameraMove::zoom, 0.8, frames},
        {"slow pan over a street", "street from a fixed camera", CameraMove::pan, 0.7, frames},
        {"slow zoom into three friends", "three friends close", CameraMove::zoom, 0.8, frames},
        {"slow pan over a couple at a bar and guests", "a couple at a bar and guests", CameraMove::pan, 0.6, frames},
    };
}

inline const HalvesRow* halvesRowNamed(const std::string& why) {
    for (const HalvesRow& row : peopleHalvesTable())
        if (why == row.why) return &row;
    return nullptr;
}

}  // namespace kavri::testing
