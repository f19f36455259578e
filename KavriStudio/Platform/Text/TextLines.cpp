/*
 * Turns single lines of text into scalable outlines and paints them, with an optional soft shadow,
 * onto a bitmap whose coordinates run upwards. ShapedLine does the font work once and keeps the
 * outline, measurements and colours; TextBitmap::drawLine reads them and can place the same line
 * at different positions and scales. A bitmap comes from TextBitmap::make, which answers null on
 * failure, while shaping without a GUI application throws. Calls paint over what the bitmap
 * already holds, so backgrounds must be filled before their lines are drawn.
 */
#include "Platform/Text/TextLines.hpp"

#include <QFont>
#include <QFontDatabase>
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
constexpr const char* kNoTextMessage = "글자를 그릴 수 없습니다.";

// Lines are shaped at one reference size and their outlines scaled to the size asked for, so
// that measurements are independent of screen resolution and hinting.
constexpr int kReferencePixels = 256;

QColor qColor(const Color& c) {
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                            float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

// Maps a weight trait to the nearest Qt step by fixed limits: 0.3 gives DemiBold and 0.4 gives
// Bold. Anything under 0.1, negative traits included, becomes Normal, so light weights are not
// told apart.
int qtWeight(double trait) {
    if (trait < 0.1) return QFont::Normal;
    if (trait < 0.27) return QFont::Medium;
    if (trait < 0.35) return QFont::DemiBold;
    if (trait < 0.48) return QFont::Bold;
    return QFont::ExtraBold;
}

// A Gaussian blur of an alpha plane in place (three box passes per axis).
void blurAlpha(std::vector<float>& alpha, int width, int height, double sigma) {
    if (sigma <= 0.2) return;
    // Three boxes of width 2r + 1 have a joint variance of ((2r + 1)² - 1) / 4; setting that to
    // sigma² and solving for r gives this formula. Sigma 5 gives 4.52, rounded to a radius of 5.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<float> line(std::size_t(std::max(width, height)));
    // Blurs `count` lines of `length` values. `at` returns a reference into the plane, so the same
    // code serves rows and columns.
    const auto pass = [&](int count, int length, auto at) {
        for (int n = 0; n < count; ++n) {
            // Copies the line first, since its values are overwritten while the window still needs
            // the old ones.
            for (int i = 0; i < length; ++i) line[std::size_t(i)] = at(n, i);
            double sum = 0;
            // Positions outside the plane count as transparent, so the blur fades out at the
            // borders; boxBlurLine in the text block code repeats the edge pixel instead.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[std::size_t(i)] : 0;
            for (int i = 0; i < length; ++i) {
                at(n, i) = float(sum / (2 * radius + 1));
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0) sum -= line[std::size_t(out)];
                if (in < length) sum += line[std::size_t(in)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(height, width, [&](int y, int x) -> float& { return alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)]; });
        pass(width, height, [&](int x, int y) -> float& { return alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)]; });
    }
}
}  // namespace

std::vector<std::string> fontFamilies() {
    std::vector<std::string> out;
    // Without a GUI application the list is empty rather than an error.
    if (!canDrawText()) return out;
    for (const QString& family : QFontDatabase::families()) out.push_back(family.toStdString());
    return out;
}

struct ShapedLine::State {
    QPainterPath outline;  // glyph outlines at the asked size, baseline at the origin, y downward
    double width = 0;
    double ascent = 0;
    double descent = 0;
    QColor fill;
    // Absent when no outline is wanted; strokeWidth then stays 0.
    std::optional<QColor> stroke;
    double strokeWidth = 0;  // pixels at the asked size
};

ShapedLine::ShapedLine(std::string_view utf8, const LineStyle& style) {
    if (!canDrawText()) throw StudioError(kNoTextMessage);
    const double size = std::max(style.font.size, 0.0);
    // Factor from reference pixels to the asked size: 64 gives 0.25. A negative size counts as 0,
    // which shrinks the outline and the measurements to nothing.
    const double k = size / kReferencePixels;
    QFont font(QString::fromStdString(style.font.family));
    font.setPixelSize(kReferencePixels);
    font.setWeight(QFont::Weight(qtWeight(style.font.weightTrait)));
    font.setItalic(style.font.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    // The spacing is given in reference pixels so that scaling by k restores it: a kerning of 2 at
    // size 64 is set as 8. The check avoids dividing by zero.
    if (k > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, style.kerning / k);
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const QFontMetricsF metrics(font);

    auto state = std::make_shared<State>();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (!text.isEmpty()) path.addText(QPointF(0, 0), font, text);
    state->outline = QTransform::fromScale(k, k).map(path);
    state->width = text.isEmpty() ? 0 : metrics.horizontalAdvance(text) * k;
    // Ascent and descent come from the font, not the text, so an empty line still has its height.
    state->ascent = metrics.ascent() * k;
    state->descent = metrics.descent() * k;
    state->fill = qColor(style.fill);
    if (style.stroke && style.strokeWidthPercent > 0) {
        state->stroke = qColor(*style.stroke);
        // The outline is a percentage of the font size: 5 percent at size 64 is 3.2 pixels.
        state->strokeWidth = style.strokeWidthPercent / 100 * size;
    }
    state_ = std::move(state);
}

double ShapedLine::width() const { return state_->width; }
double ShapedLine::ascent() const { return state_->ascent; }
double ShapedLine::descent() const { return state_->descent; }

struct TextBitmap::State {
    QImage image;
    // The origin is the caller's coordinate of the bitmap's bottom-left corner. Callers measure y
    // upwards and the image stores rows downwards, so the drawing methods flip it.
    double originX = 0;
    double originY = 0;
};

TextBitmap::TextBitmap() : state_(std::make_unique<State>()) {}
TextBitmap::~TextBitmap() = default;

// Answers null for a size below 1 or when the pixels cannot be allocated, so the result must be
// checked before use.
std::unique_ptr<TextBitmap> TextBitmap::make(int width, int height, double originX, double originY) {
    if (width < 1 || height < 1) return nullptr;
    std::unique_ptr<TextBitmap> bitmap(new TextBitmap());
    bitmap->state_->image = QImage(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap->state_->image.isNull()) return nullptr;
    bitmap->state_->image.fill(Qt::transparent);
    bitmap->state_->originX = originX;
    bitmap->state_->originY = originY;
    return bitmap;
}

void TextBitmap::fillRoundedRect(double x, double y, double width, double height, double radius, const Color& color) {
    QImage& image = state_->image;
    // Finds the image row of the upper edge. In a bitmap 100 high with origin 0, a box at y = 10
    // and 20 high starts at row 70 and ends at 90.
    const double top = image.height() - (y + height - state_->originY);
    const QRectF rect(x - state_->originX, top, width, height);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (radius > 0) path.addRoundedRect(rect, radius, radius);
    else path.addRect(rect);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, qColor(color));
}

void TextBitmap::drawLine(const ShapedLine& line, double x, double baseline, double scale,
                          const std::optional<Shadow>& shadow) {
    const ShapedLine::State& shaped = *line.state_;
    QImage& image = state_->image;
    // Glyph space (baseline at the origin, y down) → bitmap pixels (y down).
    const QTransform placed = QTransform::fromScale(scale, scale) *
                              QTransform::fromTranslate(x - state_->originX, image.height() - (baseline - state_->originY));
    // The outline is painted over the fill, so it also covers the glyph's inner edge. The pen
    // width is scaled along with the outline: 3.2 at scale 2 becomes 6.4 bitmap pixels.
    const auto paint = [&](QPainter& painter, const QTransform& transform) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        painter.fillPath(shaped.outline, shaped.fill);
        if (shaped.stroke) {
            QPen pen(*shaped.stroke, shaped.strokeWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.strokePath(shaped.outline, pen);
        }
    };
    // Without a visible shadow the line goes straight onto the bitmap, which spares the extra
    // layer and the blur.
    if (!shadow || shadow->color.alpha <= 0) {
        QPainter painter(&image);
        paint(painter, placed);
        return;
    }

    // The line is painted into a layer of its own, whose alpha blurred and tinted is the shadow.
    const double grow = shaped.strokeWidth * scale / 2 + 2;
    // Outline bounds leave out the stroke, so they grow by half its width plus 2 pixels.
    const QRectF drawn = placed.mapRect(shaped.outline.boundingRect()).adjusted(-grow, -grow, grow, grow);
    const QRect layerRect = drawn.toAlignedRect();
    if (layerRect.width() < 1 || layerRect.height() < 1) return;
    // The blur value is twice the sigma. A blur of 10 gives sigma 5 and a margin of 16 below,
    // enough for the three box passes of radius 5, which spread 15 pixels.
    const double sigma = std::max(shadow->blur, 0.0) / 2;
    const int margin = int(std::ceil(3 * sigma)) + 1;
    const QRect shadowRect = layerRect.adjusted(-margin, -margin, margin, margin);
    // The bitmap's area is widened by the shadow offset and the margin, so glyphs just outside it
    // whose shadow falls inside are kept. With dx 8 and margin 16 that is 24 pixels on the left
    // and right. Cutting the layer to this area keeps its size bounded for very long or large
    // lines.
    const QRect visible = image.rect().adjusted(-int(std::ceil(std::abs(shadow->dx))) - margin,
                                                -int(std::ceil(std::abs(shadow->dy))) - margin,
                                                int(std::ceil(std::abs(shadow->dx))) + margin,
                                                int(std::ceil(std::abs(shadow->dy))) + margin);
    const QRect kept = shadowRect.intersected(visible);
    if (kept.isEmpty()) return;

    QImage layer(kept.size(), QImage::Format_RGBA8888_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        // Shifts the line so that the top-left corner of the kept area becomes the layer's pixel
        // (0, 0).
        paint(painter, placed * QTransform::fromTranslate(-kept.left(), -kept.top()));
    }
    const int w = layer.width(), h = layer.height();
    std::vector<float> alpha(std::size_t(w) * std::size_t(h));
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* p = layer.constScanLine(row);
        // Only the layer's alpha is taken, so the shadow has its own colour whatever the fill and
        // outline are.
        for (int col = 0; col < w; ++col) alpha[std::size_t(row) * std::size_t(w) + std::size_t(col)] = p[4 * col + 3] / 255.0f;
    }
    blurAlpha(alpha, w, h, sigma);
    // Needs no clearing, since the loop below writes all its pixels.
    QImage cast(layer.size(), QImage::Format_RGBA8888_Premultiplied);
    const QColor tint = qColor(shadow->color);
    const double r = tint.redF(), g = tint.greenF(), b = tint.blueF(), a = tint.alphaF();
    for (int row = 0; row < h; ++row) {
        std::uint8_t* p = cast.scanLine(row);
        for (int col = 0; col < w; ++col) {
            // The clamp catches small rounding drift from the running sums. The format is
            // premultiplied, so colours are multiplied by the coverage too: blurred alpha 0.8 with
            // shadow alpha 0.5 gives 0.4, and full red is stored as 102 with alpha 102.
            const double coverage = std::clamp(double(alpha[std::size_t(row) * std::size_t(w) + std::size_t(col)]), 0.0, 1.0) * a;
            p[4 * col + 0] = std::uint8_t(std::lround(r * coverage * 255));
            p[4 * col + 1] = std::uint8_t(std::lround(g * coverage * 255));
            p[4 * col + 2] = std::uint8_t(std::lround(b * coverage * 255));
            p[4 * col + 3] = std::uint8_t(std::lround(coverage * 255));
        }
    }
    QPainter painter(&image);
    // dy is subtracted because it points upwards like the caller's y: a dy of -4 puts the shadow 4
    // pixels lower. The shadow must be drawn before the layer, or it would cover the text.
    painter.drawImage(QPointF(kept.left() + shadow->dx, kept.top() - shadow->dy), cast);
    painter.drawImage(kept.topLeft(), layer);
}

Picture TextBitmap::picture() const {
    const QImage& image = state_->image;
    Picture out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    // Copies by rows into a tightly packed buffer, leaving the bitmap free for more drawing.
    for (int row = 0; row < out.height; ++row)
        std::memcpy(out.pixels.data() + std::size_t(row) * std::size_t(out.width) * 4, image.constScanLine(row),
                    std::size_t(out.width) * 4);
    return out;
}

}  // namespace kavri::text
