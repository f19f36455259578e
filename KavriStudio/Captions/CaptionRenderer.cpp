/*
 * Turns a caption style into placed lines and then into pixels. layout validates the style, splits
 * the text, shrinks lines that are too wide, shrinks the whole block if it is too tall, and clamps
 * it into the frame; draw paints that result into a bitmap covering a chosen rectangle.
 * cachedImage runs both and lays the bitmap over a transparent frame, keeping the picture in a
 * cache shared by all callers. The cache is the one piece of shared state and has its own mutex.
 */
#include "Captions/CaptionRenderer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <list>
#include <mutex>

#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

namespace {

// Has to accept the same characters as the line count in CaptionStyle.cpp, or a style could pass
// the line limit there and be laid out with more lines here.
bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string lowercased(std::string s) {
    // The parameter is unsigned because std::tolower is undefined for negative values, which bytes
    // above 0x7F can be as plain char.
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

text::Color color(const RGBColor& c, double opacity) { return {c.red, c.green, c.blue, opacity}; }

CaptionRect unite(const std::optional<CaptionRect>& a, const CaptionRect& b) {
    // No rectangle yet is kept apart from a zero one, which would stretch the union to the frame's
    // origin.
    if (!a) return b;
    const double x0 = std::min(a->x, b.x), y0 = std::min(a->y, b.y);
    const double x1 = std::max(a->maxX(), b.maxX()), y1 = std::max(a->maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

CaptionRect grown(const CaptionRect& r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Rounded outward to whole pixels and kept inside (0, 0, width, height).
CaptionRect pixelBounds(const CaptionRect& r, int width, int height) {
    // Edges at 10.2 and 20.1 become 10 and 21, a width of 11. A rectangle wholly outside the frame
    // comes back empty.
    const double x0 = std::max(std::floor(r.x), 0.0), y0 = std::max(std::floor(r.y), 0.0);
    const double x1 = std::min(std::ceil(r.maxX()), double(width)), y1 = std::min(std::ceil(r.maxY()), double(height));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The shared picture cache: least recently used entries go first once 48 pictures or 64 MiB of
// drawn bitmaps are held.
class PictureCache {
public:
    std::optional<imaging::Image> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key) continue;
            // Moves the node to the front without copying the picture, so the list stays ordered
            // from most to least recently used.
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().image;
        }
        return std::nullopt;
    }

    void store(const std::string& key, const imaging::Image& image, std::size_t cost) {
        std::lock_guard lock(mutex_);
        // Two threads can miss on the same key and both draw it; the later store replaces the
        // earlier entry instead of adding a second.
        std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
        entries_.push_front({key, image, cost});
        total_ = 0;
        for (const Entry& e : entries_) total_ += e.cost;
        // Evicts from the old end but spares the new entry, which is judged alone below.
        while (entries_.size() > 1 && (entries_.size() > kCountLimit || total_ > kCostLimit)) {
            total_ -= entries_.back().cost;
            entries_.pop_back();
        }
        // A picture over the limit by itself is not kept. At four bytes a pixel, a 4096 × 4096
        // bitmap costs exactly 67,108,864 and still fits.
        if (entries_.size() == 1 && total_ > kCostLimit) {
            entries_.clear();
            total_ = 0;
        }
    }

private:
    static constexpr std::size_t kCountLimit = 48;
    static constexpr std::size_t kCostLimit = 67'108'864;
    struct Entry {
        std::string key;
        imaging::Image image;
        std::size_t cost = 0;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::size_t total_ = 0;
};

PictureCache& pictureCache() {
    static PictureCache cache;
    return cache;
}

}  // namespace

std::vector<std::string> captionLines(std::string_view text) {
    // Starts with one piece, so the result is never empty: empty text gives one empty line and
    // "a\n" gives "a" and "". layout relies on this when it reads the first line.
    std::vector<std::string> lines(1);
    const auto scalars = unicodeScalars(text);
    if (!scalars) {
        // Text that does not decode as UTF-8 is split at the ASCII breaks alone, and its other
        // bytes are kept as they are.
        for (char c : text) {
            if (c == '\n' || c == '\v' || c == '\f' || c == '\r') lines.emplace_back();
            else lines.back().push_back(c);
        }
        return lines;
    }
    // Walk the bytes alongside the scalars so that each piece keeps its original UTF-8.
    std::size_t at = 0;
    for (char32_t c : *scalars) {
        // The scalar's value gives its UTF-8 length: U+AC00 lies below 0x10000 and takes 3 bytes.
        // A wrong length would shift all later pieces.
        const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (isLineBreak(c)) lines.emplace_back();
        else lines.back().append(text.substr(at, length));
        at += length;
    }
    return lines;
}

namespace CaptionRenderer {

std::string resolvedFontFamily(const std::string& family) {
    if (family.empty()) return text::kSystemFontFamily;
    const std::string wanted = lowercased(family);
    for (const std::string& installed : text::fontFamilies())
        if (lowercased(installed) == wanted) return installed;
    return text::kSystemFontFamily;
}

text::FontSpec makeFont(const CaptionTypography& typography, double size) {
    return {resolvedFontFamily(typography.fontFamily.str()), fontWeightTrait(typography.weight), typography.italic, size};
}

Layout layout(const CaptionStyle& style, int width, int height, bool usesTextLayerLimits) {
    style.validate(usesTextLayerLimits);
    if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide) throw StudioError(kFrameSizeMessage);
    const CaptionTypography t = style.typography.value_or(CaptionTypography{});
    const double W = width, H = height;
    // Style sizes are meant for a frame 1080 pixels high: at height 540 the scale is 0.5 and size
    // 48 is set at 24 pixels.
    const double scale = H / 1080;
    const double fontSize = scale * style.size;
    const std::vector<std::string> pieces = captionLines(style.text.str());
    const std::size_t n = pieces.size();

    text::LineStyle lineStyle;
    lineStyle.font = makeFont(t, fontSize);
    lineStyle.fill = color(t.fill, t.fillOpacity);
    lineStyle.kerning = scale * t.tracking;
    if (t.strokeEnabled && t.strokeWidth > 0) {
        lineStyle.stroke = color(t.stroke, t.strokeOpacity);
        lineStyle.strokeWidthPercent = t.strokeWidth;
    }

    const double margin = 0.06 * W;
    const double available = W - 2 * margin;
    std::vector<PreparedLine> prepared;
    prepared.reserve(n);
    for (const std::string& piece : pieces) {
        text::ShapedLine line(piece, lineStyle);
        const double w = line.width();
        const double fit = w >= 1 ? std::min(available / w, 1.0) : std::min(available, 1.0);
        prepared.push_back({line, w, fit, fit * line.ascent(), fit * line.descent()});
    }
    double maxAscent = prepared.empty() ? fontSize : 0, maxDescent = 0;
    for (const PreparedLine& p : prepared) {
        maxAscent = std::max(maxAscent, p.ascent);
        maxDescent = std::max(maxDescent, p.descent);
    }
    // The spacing cannot go below the tallest ascent plus the deepest descent plus a tenth of the
    // font size. With font size 48, line spacing 1, ascent 45 and descent 12 the advance is 61.8,
    // not 48.
    const double advance = std::max(t.lineSpacing * fontSize, maxAscent + maxDescent + 0.1 * fontSize);
    const double strokeOut = t.strokeEnabled ? t.strokeWidth * fontSize / 100 : 0;
    // Allows three blur widths plus the larger offset: at scale 1, blur 4 with offsets 2 and 3
    // reaches 15 pixels.
    const double shadowOut =
        t.shadowEnabled ? scale * (3 * t.shadowBlur + std::max(std::abs(t.shadowX), std::abs(t.shadowY))) : 0;
    const double edge = std::max({2.0, 8 * scale, shadowOut + strokeOut});
    // Capped at three quarters of the side margin, so wide padding does not push the boxes past
    // the frame's sides.
    const double padding = std::max(1.0, std::min(scale * t.backgroundPadding, 0.75 * margin));
    const double rows = double(n) - 1;
    const double textHeight = maxAscent + maxDescent + advance * rows;
    // Height left after edge and padding at top and bottom. With H 1080, edge 8 and padding 12 it
    // is 1040, so text 1300 high is scaled by 0.8.
    const double room = H - 2 * edge - 2 * padding;
    const double vfit = textHeight >= 1 ? std::min(std::max(room, 1.0) / textHeight, 1.0) : 1.0;

    // These bounds are for the last line's baseline: the lowest keeps its descent, padding and
    // edge inside the frame, the highest does so for the top line's ascent.
    const double lowest = padding + edge + maxDescent * vfit;
    const double highest = H - edge - padding - (maxAscent + advance * rows) * vfit;
    const double target = style.bottom * H;
    // If the bounds cross, the lowest one wins. With edge 8, padding 12 and descent 10, a target
    // of 0 is raised to 30.
    const double baseline = std::min(std::max(lowest, target), std::max(lowest, highest));

    Layout result;
    result.scale = scale;
    result.typography = t;
    std::optional<CaptionRect> united;
    bool clamped = false;
    double smallest = std::numeric_limits<double>::infinity();
    const std::string& alignment = style.alignment.str();
    for (std::size_t j = 0; j < n; ++j) {
        const PreparedLine& p = prepared[j];
        // Both shrinks multiply: 0.8 for the block and 0.5 for the line draw it at 0.4.
        const double s = vfit * p.fit;
        const double drawn = p.width * s;
        double x0;
        if (style.positionX) {
            const double anchor = *style.positionX * W;
            x0 = alignment == "left" ? anchor : alignment == "right" ? anchor - drawn : anchor - drawn / 2;
        } else {
            x0 = alignment == "left" ? margin : alignment == "right" ? W - margin - drawn : (W - drawn) / 2;
        }
        // Keeps the line between the margins. With W 1000, margin 60 and width 200, a start of 900
        // moves back to 740.
        const double x = std::min(std::max(margin, W - margin - drawn), std::max(margin, x0));
        if (std::abs(x - x0) > 0.5) clamped = true;
        const double y = baseline + vfit * advance * (rows - double(j));
        // The ascent and descent already include the line's own fit, so they are multiplied by the
        // block's shrink alone.
        const CaptionRect box{x - padding, y - vfit * p.descent - padding, drawn + 2 * padding,
                              vfit * (p.ascent + p.descent) + 2 * padding};
        united = unite(united, grown(box, edge));
        smallest = std::min(smallest, s);
        result.lines.push_back({p.line, x, y, s, box});
    }

    CaptionLayoutMeasurement& m = result.measurement;
    m.lineCount = int(n);
    m.effectiveSize = style.size * smallest;
    m.bounds = united.value_or(CaptionRect{});
    m.positionWasClamped = clamped || std::abs(baseline - target) > 0.5;
    m.resolvedBottom = baseline / H;
    // Turns the placed start back into an anchor, so an unclamped position returns unchanged: a
    // right-aligned line at 300, 200 wide, gives 500 / 1000 = 0.5.
    const LinePlacement& first = result.lines.front();
    const double firstDrawn = prepared.front().width * first.fit;
    const double offset = alignment == "left" ? 0 : alignment == "right" ? firstDrawn : firstDrawn / 2;
    m.resolvedPositionX = (first.x + offset) / W;
    result.bounds = pixelBounds(m.bounds, width, height);
    return result;
}

imaging::Bitmap draw(const Layout& layout, bool drawsBoxes, const CaptionRect& rect) {
    const double wide = std::trunc(rect.width), high = std::trunc(rect.height);
    // Written with negations so that NaN fails too. The area limit also keeps both sides within
    // int before the casts.
    if (!(wide >= 1) || !(high >= 1) || wide * high > double(kMaxDrawnPixels)) throw StudioError(kDrawSizeMessage);
    const int w = int(wide), h = int(high);
    const auto bitmap = text::TextBitmap::make(w, h, rect.x, rect.y);
    if (!bitmap) throw StudioError(kDrawSizeMessage);
    const CaptionTypography& t = layout.typography;
    const double scale = layout.scale;
    std::optional<text::Shadow> shadow;
    if (t.shadowEnabled)
        shadow = text::Shadow{t.shadowX * scale, -t.shadowY * scale, t.shadowBlur * scale, color(t.shadow, t.shadowOpacity)};
    for (const LinePlacement& placement : layout.lines) {
        if (drawsBoxes) {
            const CaptionRect& box = placement.background;
            // Half the shorter side is the largest usable radius: a 200 × 40 box with radius 30
            // gets 20. The box is painted before its line, or it would cover the text.
            const double radius = std::min(std::min(box.width, box.height) / 2, t.backgroundRadius * scale);
            bitmap->fillRoundedRect(box.x, box.y, box.width, box.height, radius,
                                    color(t.backgroundColor, t.backgroundOpacity));
        }
        bitmap->drawLine(placement.line, placement.x, placement.y, placement.fit, shadow);
    }
    text::Picture picture = bitmap->picture();
    // The pixels are moved out below under w and h, so the sizes must agree or the rows would be
    // misread.
    if (picture.width != w || picture.height != h) throw StudioError(kPictureMessage);
    imaging::Bitmap out;
    out.width = w;
    out.height = h;
    out.format = imaging::PixelFormat::rgba8;
    out.colorSpace = imaging::ColorSpace::sRGB;
    out.premultiplied = true;
    out.data = std::move(picture.pixels);
    return out;
}

imaging::Image cachedImage(const CaptionStyle& style, int width, int height) {
    Json coded;
    to_json(coded, style);
    // The key holds the size and the whole encoded style, so changing an encoded field leads to a
    // new picture, not an old one.
    const std::string json = json::writeCompact(coded);
    const std::string key = std::to_string(width) + "x" + std::to_string(height) + ":" +
                            base64Encode(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    if (auto hit = pictureCache().find(key)) return *hit;

    // No cache lock is held while drawing, so a slow caption does not block other lookups. A
    // failure throws before the store and caches nothing.
    const Layout laidOut = layout(style, width, height, true);
    const imaging::Bitmap bitmap = draw(laidOut, style.background, laidOut.bounds);
    // Frame coordinates have y upward; pictures have their first row at the top.
    const Point origin{laidOut.bounds.x, double(height) - laidOut.bounds.maxY()};
    const imaging::Image text = imaging::ImageContext().image(bitmap, origin);
    const imaging::Rect frame{0, 0, double(width), double(height)};
    const imaging::Image result = text.composited(imaging::Image::constant({0, 0, 0, 0}).cropped(frame)).cropped(frame);
    pictureCache().store(key, result, bitmap.bytesPerRow() * std::size_t(bitmap.height));
    return result;
}

}  // namespace CaptionRenderer

}  // namespace kavri
