/*
 * Picks the patch a retouch stroke can copy from by comparing colours in a small copy of the
 * photo. A caller first gets the atlas, then builds the table of retouched spots, and passes that
 * table with one stroke to the search. The table must come from the same atlas, because both count
 * in its pixels. A finished atlas is handed out as const, so searches take no lock; the mutex
 * covers making, caching and counting atlases.
 */
#include "ImageEngine/AutoHealSourceEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kavri {

using Colour = AutoHealSourceEngine::Colour;
using Atlas = AutoHealSourceEngine::Atlas;

namespace {

double distance2(const Colour& a, const Colour& b) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

template <std::size_t N>
Colour mean(const std::array<Colour, N>& samples) {
    Colour m{0, 0, 0};
    for (const Colour& c : samples)
        for (int i = 0; i < 3; ++i) m[i] += c[i] / double(N);
    return m;
}

template <std::size_t N>
double variance(const std::array<Colour, N>& samples, const Colour& m) {
    double v = 0;
    for (const Colour& c : samples) v += distance2(c, m);
    return v / double(N);
}

double luma(const Colour& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

bool usableStroke(const RetouchStroke& s) {
    return std::isfinite(s.radius) && s.radius > 0 && s.radius <= 0.5 && std::isfinite(s.center.x) && std::isfinite(s.center.y) &&
           s.center.x >= 0 && s.center.x <= 1 && s.center.y >= 0 && s.center.y <= 1;
}

// Seventeen significant digits give back the exact double, so two extents share a key only if they
// are equal. Four numbers of at most 24 characters and three commas fit the buffer.
std::string rectText(const imaging::Rect& r) {
    char text[128];
    std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g,%.17g", r.x, r.y, r.width, r.height);
    return text;
}

}  // namespace

std::shared_ptr<const Atlas> AutoHealSourceEngine::atlas(const imaging::Image& image, const imaging::ImageContext& context,
                                                         const std::optional<imaging::Image>& identity,
                                                         const std::optional<std::string>& key) {
    const imaging::Rect e = image.extent();
    if (!std::isfinite(e.width) || !std::isfinite(e.height) || !(e.width > 0) || !(e.height > 0) || e.isInfinite()) return nullptr;
    std::lock_guard lock(lock_);
    std::optional<std::string> cacheKey;
    if (identity && key) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(identity->node().get()));
        cacheKey = std::string(address) + "|" + *key + "|" + rectText(e);
        if (std::optional<Entry> hit = cache_.get(*cacheKey)) {
            // The key holds only an address, which a new node can take over once the old one is
            // freed; the weak pointer has expired by then, and the atlas is rendered afresh.
            auto held = hit->source.lock();
            if (held && held.get() == identity->node().get()) return hit->atlas;
        }
    }
    const double scale = std::min(512 / std::max(e.width, e.height), 1.0);
    auto atlas = std::make_shared<Atlas>();
    atlas->width = std::max(int(std::lround(e.width * scale)), 1);
    atlas->height = std::max(int(std::lround(e.height * scale)), 1);
    // Each side gets its own factor because the sizes were rounded: 6000 × 4000 becomes 512 × 341,
    // so x shrinks by 512/6000 and y by 341/4000, and the picture fills the atlas to its edges.
    imaging::Image scaled = image.transformed(AffineTransform::translation(-e.x, -e.y)
                                                  .then(AffineTransform::scale(atlas->width / e.width, atlas->height / e.height)));
    imaging::Bitmap floats = context.render(scaled, {0, 0, double(atlas->width), double(atlas->height)}, imaging::PixelFormat::rgbaFloat,
                                            imaging::ColorSpace::extendedLinearDisplayP3);
    // Rows the render doesn't deliver stay zero, and zero alpha makes sample() refuse them.
    atlas->pixels.assign(std::size_t(atlas->width) * atlas->height * 4, 0.0f);
    const std::size_t rowFloats = std::size_t(atlas->width) * 4;
    // The bitmap's first row is the picture's top; the atlas counts rows up from the bottom.
    for (int r = 0; r < atlas->height && r < floats.height; ++r)
        std::memcpy(atlas->pixels.data() + std::size_t(r) * rowFloats, floats.row(floats.height - 1 - r), rowFloats * sizeof(float));
    ++renderCount_;
    // A 512 × 512 atlas costs 4,194,304 bytes, so two of the largest exactly fill the cost limit.
    if (cacheKey) cache_.insert(*cacheKey, Entry{identity->node(), atlas}, atlas->pixels.size() * sizeof(float));
    return atlas;
}

int AutoHealSourceEngine::renderCount() const {
    std::lock_guard lock(lock_);
    return renderCount_;
}

std::optional<Colour> Atlas::sample(double x, double y) const {
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return std::nullopt;
    const int column = std::min(width - 1, int(x)), row = std::min(height - 1, int(y));
    const float* p = pixels.data() + (std::size_t(column) + std::size_t(width) * row) * 4;
    const float a = p[3];
    if (!std::isfinite(a) || !(a > 0.9f)) return std::nullopt;
    Colour c{p[0] / a, p[1] / a, p[2] / a};
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return std::nullopt;
    return c;
}

// Sample i lies at i × 22.5° on each ring, so the same index on two rings faces the same way;
// findSourcePatch relies on this when it compares them pair by pair.
std::optional<std::array<Colour, 16>> Atlas::ringSamples(double cx, double cy, double r) const {
    std::array<Colour, 16> out;
    for (int i = 0; i < 16; ++i) {
        const double angle = i * M_PI / 8;
        auto s = sample(cx + r * std::cos(angle), cy + r * std::sin(angle));
        if (!s) return std::nullopt;
        out[std::size_t(i)] = *s;
    }
    return out;
}

std::optional<std::array<Colour, 13>> Atlas::discSamples(double cx, double cy, double r) const {
    std::array<Colour, 13> out;
    std::size_t n = 0;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            // The rows keep 1, 3, 5, 3 and 1 points, 13 in all, which must match the array size;
            // the outermost lie 0.8 r from the centre.
            if (i * i + j * j > 4) continue;
            auto s = sample(cx + 0.4 * r * j, cy + 0.4 * r * i);
            if (!s) return std::nullopt;
            out[n++] = *s;
        }
    return out;
}

Atlas::MaskTable Atlas::spotMask(const std::vector<RetouchStroke>& strokes) const {
    const int w = width, h = height;
    std::vector<std::uint8_t> mask(std::size_t(w) * h, 0);
    for (const RetouchStroke& s : strokes) {
        if (s.mode != RetouchBrushMode::heal && s.mode != RetouchBrushMode::clone && s.mode != RetouchBrushMode::reflection) continue;
        if (!usableStroke(s)) continue;
        const double R = s.radius * std::min(w, h) * 1.15;
        const double cx = s.center.x * w, cy = s.center.y * h;
        const int i0 = std::max(0, int(std::floor(cx - R))), i1 = std::min(w - 1, int(std::ceil(cx + R)));
        const int j0 = std::max(0, int(std::floor(cy - R))), j1 = std::min(h - 1, int(std::ceil(cy + R)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (std::hypot(i + 0.5 - cx, j + 0.5 - cy) <= R) mask[std::size_t(j) * w + i] = 1;
    }
    // The extra first row and column stay zero, so a rectangle touching the edge needs no special
    // case.
    MaskTable t{w, h, std::vector<std::int32_t>(std::size_t(w + 1) * (h + 1), 0)};
    for (int j = 0; j < h; ++j) {
        std::int32_t rowSum = 0;
        for (int i = 0; i < w; ++i) {
            rowSum += mask[std::size_t(j) * w + i];
            t.sums[std::size_t(j + 1) * (w + 1) + (i + 1)] = t.sums[std::size_t(j) * (w + 1) + (i + 1)] + rowSum;
        }
    }
    return t;
}

bool AutoHealSourceEngine::maskHasPixels(const Atlas::MaskTable& t, double x, double y, double width, double height) {
    auto clampTo = [](double v, int hi) { return std::clamp(int(v), 0, hi); };
    // Rounded outwards so that a partly covered pixel counts: x 10.3 and width 4 give columns 10
    // up to, but not including, 15. A rectangle wholly outside clamps to no area and gives false.
    const int left = clampTo(std::floor(x), t.width), right = clampTo(std::ceil(x + width), t.width);
    const int top = clampTo(std::floor(y), t.height), bottom = clampTo(std::ceil(y + height), t.height);
    return t.at(right, bottom) - t.at(right, top) - t.at(left, bottom) + t.at(left, top) > 0;
}

std::optional<Atlas::SourceMatch> Atlas::findSourcePatch(const RetouchStroke& stroke, const MaskTable& mask) const {
    if (!usableStroke(stroke)) return std::nullopt;
    const double R = std::max(stroke.radius * std::min(width, height), 1.0);
    const double sx = stroke.center.x * width, sy = stroke.center.y * height;
    // This ring is wider than the 1.15 R marked for the spot, so it reads the surroundings and not
    // the spot itself. If one of its samples is refused, the stroke gets no match.
    auto reference = ringSamples(sx, sy, 1.35 * R);
    if (!reference) return std::nullopt;
    const Colour M = mean(*reference);
    const double V = variance(*reference, M);

    std::optional<SourceMatch> best;
    double bestScore = 0;
    for (double L : {2.6, 3.8, 5.4, 7.5}) {
        for (int k = 0; k < 24; ++k) {
            const double angle = k * M_PI / 12;
            const double cx = sx + L * R * std::cos(angle), cy = sy + L * R * std::sin(angle);
            if (cx - 1.4 * R < 0 || cy - 1.4 * R < 0 || cx + 1.4 * R >= width || cy + 1.4 * R >= height) continue;
            if (AutoHealSourceEngine::maskHasPixels(mask, cx - R, cy - R, 2 * R, 2 * R)) continue;
            auto ring = ringSamples(cx, cy, 1.35 * R);
            if (!ring) continue;
            auto disc = discSamples(cx, cy, R);
            if (!disc) continue;
            const Colour P = mean(*disc), Q = mean(*ring);
            const double S = variance(*disc, P);
            double D = 0;
            for (std::size_t i = 0; i < 16; ++i) D += distance2((*ring)[i], (*reference)[i]) / 16;
            double lo = luma((*disc)[0]), hi = lo;
            for (const Colour& c : *disc) {
                lo = std::min(lo, luma(c));
                hi = std::max(hi, luma(c));
            }
            // Contrast in the patch counts only beyond what the surroundings explain: with V
            // 0.0001 and a luma range of 0.1, X is 0.1 − 0.04 − 0.025 = 0.035.
            const double X = std::max(0.0, (hi - lo) - 4 * std::sqrt(V) - 0.025);
            // Lower is better: a patch should match its own ring, that ring should match the
            // spot's in mean and by direction, and the patch should vary as much as the
            // surroundings. The distance term is at most 0.000015, so it decides only near ties,
            // in favour of nearer rings.
            const double score = L * 0.000002 + 4 * distance2(P, Q) + 2 * distance2(Q, M) + D + 0.7 * std::abs(S - V) + 2 * X * X;
            if (!best || score < bestScore) {
                bestScore = score;
                best = SourceMatch{cx / width, cy / height, P, M};
            }
        }
    }
    return best;
}

}  // namespace kavri
