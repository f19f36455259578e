/*
 * Measures ready-split lines of text and draws them as one block into a new transparent picture.
 * Both jobs build their font the same way, so the widths used for alignment match the glyphs
 * drawn. Drawing collects the glyph outlines in one path and the background boxes in another, then
 * paints boxes, shadow, outline and fill in that order, each over the last. Nothing is kept
 * between calls.
 */
#include "Platform/Text/TextBlock.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::text {

namespace {
constexpr const char* kDefaultFamily = "Noto Sans CJK KR";
constexpr const char* kCannotDrawMessage = "텍스트를 만들 수 없습니다.";

QColor qColor(const Color& c) {
    // NaN would pass through std::clamp unchanged, so non-finite values become 0 first; infinity
    // therefore gives 0, not 1.
    auto unit = [](double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}

QFont blockFont(const TextBlockStyle& style) {
    QFont font(style.fontFamily.empty() ? QString::fromLatin1(kDefaultFamily) : QString::fromStdString(style.fontFamily));
    // The font gets a whole pixel size of at least 1, while the line distance in drawTextBlock
    // uses the unrounded size.
    font.setPixelSize(std::max(1, int(std::lround(style.size))));
    font.setWeight(QFont::Weight(std::clamp(style.weight, 100, 900)));
    font.setItalic(style.italic);
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// One horizontal pass of a box blur over premultiplied RGBA rows (or columns, with `step`).
void boxBlurLine(std::uint8_t* data, int count, std::ptrdiff_t step, int radius, std::vector<int>& scratch) {
    // Averages are collected in scratch because the sliding window still needs the unblurred
    // values behind the current pixel.
    scratch.assign(std::size_t(count) * 4, 0);
    for (int c = 0; c < 4; ++c) {
        long sum = 0;
        // Positions off the line repeat the edge pixel: with radius 2 the first window sums pixels
        // 0, 0, 0, 1 and 2.
        for (int i = -radius; i <= radius; ++i) sum += data[std::clamp(i, 0, count - 1) * step + c];
        for (int i = 0; i < count; ++i) {
            scratch[std::size_t(i) * 4 + c] = int(sum / (2 * radius + 1));
            // Slides the window one pixel instead of summing it anew. With radius 2, going from
            // pixel 3 to 4 adds pixel 6 and drops pixel 1.
            sum += data[std::clamp(i + radius + 1, 0, count - 1) * step + c];
            sum -= data[std::clamp(i - radius, 0, count - 1) * step + c];
        }
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c) data[i * step + c] = std::uint8_t(scratch[std::size_t(i) * 4 + c]);
}

// Three box passes each way come close to a Gaussian of the given radius.
void blur(QImage& image, double radius) {
    // Each pass takes a third of the radius: 48 gives three passes of 16. Anything below 1.5
    // rounds to 0 and leaves the image as it is.
    const int r = int(std::lround(radius / 3));
    if (r < 1) return;
    std::vector<int> scratch;
    const int w = image.width(), h = image.height();
    const std::ptrdiff_t rowBytes = image.bytesPerLine();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxBlurLine(image.scanLine(y), w, 4, r, scratch);
        // A column starts at its pixel in the top row and steps by the bytes of a whole row.
        for (int x = 0; x < w; ++x) boxBlurLine(image.bits() + x * 4, h, rowBytes, r, scratch);
    }
}

QString qLine(const std::string& line) { return QString::fromUtf8(line.data(), qsizetype(line.size())); }

}  // namespace

std::vector<double> measureTextLines(const std::vector<std::string>& lines, const TextBlockStyle& style) {
    if (!canDrawText()) throw StudioError(kCannotDrawMessage);
    const QFontMetricsF metrics(blockFont(style));
    std::vector<double> widths;
    // These are advance widths, not the extent of the ink, one per line in the order given;
    // drawTextBlock relies on matching indexes.
    for (const std::string& line : lines) widths.push_back(metrics.horizontalAdvance(qLine(line)));
    return widths;
}

Picture drawTextBlock(const std::vector<std::string>& lines, const TextBlockStyle& style, const TextBlockPlacement& placement,
                      int width, int height) {
    if (!canDrawText() || width < 1 || height < 1) throw StudioError(kCannotDrawMessage);
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) throw StudioError(kCannotDrawMessage);
    image.fill(Qt::transparent);

    const QFont font = blockFont(style);
    const QFontMetricsF metrics(font);
    const double advance = style.size * style.lineHeight;
    const std::vector<double> widths = measureTextLines(lines, style);

    QPainterPath glyphs;
    QPainterPath boxes;
    // Boxes of neighbouring lines may overlap. Winding fill keeps the overlap filled, where the
    // default odd-even rule would cut a hole, and filling one joint path lays a translucent colour
    // down only once.
    boxes.setFillRule(Qt::WindingFill);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are placed upwards from the last baseline. Size 48 and lineHeight 1.35 give a step
        // of 64.8, so three lines ending at 900 sit at 770.4, 835.2 and 900.
        const double baseline = placement.lastBaseline - advance * double(lines.size() - 1 - i);
        double x = placement.anchorX;
        if (style.alignment == TextAlignment::center) x -= widths[i] / 2;
        else if (style.alignment == TextAlignment::right) x -= widths[i];
        glyphs.addText(QPointF(x, baseline), font, qLine(lines[i]));
        // A line of no width, such as an empty one, gets no box but still takes up its line step.
        if (style.background && widths[i] > 0) {
            const double pad = style.backgroundPadding;
            QRectF box(x - pad, baseline - metrics.ascent() - pad, widths[i] + 2 * pad, metrics.ascent() + metrics.descent() + 2 * pad);
            boxes.addRoundedRect(box, style.backgroundRadius, style.backgroundRadius);
        }
    }

    QPainter painter(&image);
    if (!painter.isActive()) throw StudioError(kCannotDrawMessage);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (style.background) painter.fillPath(boxes, qColor(style.backgroundColor));

    if (style.shadow.alpha > 0) {
        // The shadow has its own image so that the blur does not touch the background boxes
        // already painted.
        QImage shadow(width, height, QImage::Format_RGBA8888_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            // The inner scope ends this painter before blur changes the pixels directly.
            QPainter p(&shadow);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(style.shadowX, style.shadowY);
            if (style.strokeWidth > 0) p.strokePath(glyphs, QPen(qColor(style.shadow), style.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.fillPath(glyphs, qColor(style.shadow));
        }
        blur(shadow, style.shadowBlur);
        painter.drawImage(0, 0, shadow);
    }
    // The stroke is centred on the glyph edge and the fill then covers its inner half, so under an
    // opaque fill a strokeWidth of 6 shows 3 pixels.
    if (style.strokeWidth > 0 && style.stroke.alpha > 0)
        painter.strokePath(glyphs, QPen(qColor(style.stroke), style.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(glyphs, qColor(style.fill));
    painter.end();

    Picture out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int row = 0; row < height; ++row)
        std::memcpy(out.pixels.data() + std::size_t(row) * std::size_t(width) * 4, image.constScanLine(row), std::size_t(width) * 4);
    return out;
}

}  // namespace kavri::text
