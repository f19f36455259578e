/*
 * Turns a finished scope snapshot into a picture: setState takes a new state, converts the
 * snapshot's bitmaps to images if the snapshot changed, and asks for a repaint. The repaint goes
 * through paintEvent to paint, which fills the canvas and hands over to the vector drawing or the
 * waveform and parade drawing, depending on the mode. Both drawings read the stored state and the
 * cached images, so changing brightness, zoom or mode converts no pixels again. Positions come
 * from the scopeplot helpers; this code adds pens, labels and opacity.
 */
#include "ScopePlotView.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

// Gives a null image for a missing or empty bitmap and for a format other than rgba8; the drawing
// code tests isNull and leaves the trace out.
QImage imageOf(const std::shared_ptr<const imaging::Bitmap>& bitmap) {
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 || bitmap->format != imaging::PixelFormat::rgba8) return {};
    // This constructor only wraps the bitmap's bytes. The copy on return gives the image its own
    // pixels, so it stays valid after the snapshot has been released.
    QImage view(bitmap->data.data(), bitmap->width, bitmap->height, static_cast<qsizetype>(bitmap->bytesPerRow()),
                QImage::Format_RGBA8888_Premultiplied);
    return view.copy();
}

// Takes the dash lengths in painter units, while Qt counts a dash pattern in pen widths, hence the
// division: width 0.5 with 2 on and 4 off becomes the pattern 4, 8. The width must not be zero.
QPen dashedPen(const QColor& colour, double width, qreal on, qreal off) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({on / width, off / width});
    pen.setDashOffset(0);
    return pen;
}

QPen solidPen(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Labels right-aligned at one edge keep their digits in columns; this Qt cannot ask the font for
// tabular figures, so the font's own digits are used.
QFont monospacedDigits(QFont font) { return font; }

// Text drawn with one of its points at (x, y): the alignment says which.
void drawAnchored(QPainter& p, double x, double y, const QString& text, Qt::Alignment anchor) {
    const QFontMetricsF metrics(p.font());
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    double left = x, top = y;
    if (anchor & Qt::AlignRight) left = x - w;
    else if (anchor & Qt::AlignHCenter) left = x - w / 2;
    if (anchor & Qt::AlignBottom) top = y - h;
    else if (anchor & Qt::AlignVCenter) top = y - h / 2;
    // The extra unit of width leaves room for rounding and does not move the text, because it is
    // drawn from the left edge. A text 18 wide anchored right at x = 40 starts at 22.
    p.drawText(QRectF(left, top, w + 1, h), Qt::AlignLeft | Qt::AlignTop, text);
}

QRectF rectOf(const ScopePlotRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

// Snapshots are compared by id alone, and two absent ones are equal. The first test settles that
// both are present or both absent, so checking a before reading the ids covers b as well.
bool operator==(const ScopePlotView::State& a, const ScopePlotView::State& b) {
    const bool sameSnapshot = (a.snapshot == nullptr) == (b.snapshot == nullptr) && (!a.snapshot || a.snapshot->id == b.snapshot->id);
    return sameSnapshot && a.mode == b.mode && a.brightness == b.brightness && a.colorVectors == b.colorVectors &&
           a.skinReference == b.skinReference && a.vectorZoom == b.vectorZoom;
}

ScopePlotView::ScopePlotView(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background with this attribute, so paint has to cover the whole
    // widget, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QString::fromUtf8(scopeDisplayModeName(state_.mode)));
}

bool ScopePlotView::setState(State state) {
    if (state == state_) return false;
    // Has to be worked out before the move below replaces the old state. When either side has no
    // snapshot it is true, so the images of a removed snapshot are cleared too.
    const bool newSnapshot = !state_.snapshot || !state.snapshot || state_.snapshot->id != state.snapshot->id;
    state_ = std::move(state);
    if (newSnapshot) {
        const VideoScopeSnapshot* s = state_.snapshot.get();
        luma_ = s ? imageOf(s->luma.image) : QImage();
        red_ = s ? imageOf(s->red.image) : QImage();
        green_ = s ? imageOf(s->green.image) : QImage();
        blue_ = s ? imageOf(s->blue.image) : QImage();
        vectors_ = s ? imageOf(s->vectors.image) : QImage();
        vectorColors_ = s ? imageOf(s->vectors.colorImage) : QImage();
    }
    setAccessibleName(QString::fromUtf8(scopeDisplayModeName(state_.mode)));
    // Reads state_, so it has to follow the assignment above.
    setAccessibleDescription(accessibilityValue());
    update();
    return true;
}

// Luma is stored as a fraction and spoken in percent with six decimals: 0.125 is read as
// 12.500000. Without a snapshot the text is empty.
QString ScopePlotView::accessibilityValue() const {
    if (!state_.snapshot) return {};
    const VideoScopeSnapshot& s = *state_.snapshot;
    return QString::fromStdString(scopeSignalLabel(s.signal)) + QStringLiteral(", 최소 ") +
           QString::asprintf("%lf", s.minimumLuma * 100) + QStringLiteral(", 최대 ") +
           QString::asprintf("%lf", s.maximumLuma * 100) + QStringLiteral(", ") + QString::fromStdString(scopeScaleLabel(s.signal));
}

void ScopePlotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, size());
}

void ScopePlotView::paint(QPainter& p, QSizeF size) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0.028f, 0.033f, 0.038f));
    // The two drawing methods dereference the snapshot unchecked and rely on this test. Without a
    // snapshot only the dark canvas appears.
    if (state_.snapshot) {
        if (state_.mode == ScopeDisplayMode::vectors) paintVectors(p, size);
        else paintWaveform(p, size);
    }
    p.restore();
}

// Works from back to front: level lines with their numbers, then for each panel the quarter lines,
// the trace, the frame and the label.
void ScopePlotView::paintWaveform(QPainter& p, QSizeF size) const {
    const VideoScopeSnapshot& s = *state_.snapshot;
    const bool hdr = scopeSignalIsHDR(s.signal);
    const ScopePlotRect plot = scopeplot::waveformPlot(size.width(), size.height());

    p.setFont(studioFont(11));
    p.setPen(StudioPalette::grey(0.58));
    drawAnchored(p, 5, 6, hdr ? QStringLiteral("코드 %") : QStringLiteral("IRE"), Qt::AlignLeft | Qt::AlignTop);

    p.setFont(monospacedDigits(studioFont(12.5)));
    const std::vector<double> levels = scopeplot::levels(plot.height);
    // Labels closer together than a line of their text would overlap: only the major ones stay.
    const bool crowded = levels.size() > 1 && std::abs(scopeplot::levelY(plot, levels[0]) - scopeplot::levelY(plot, levels[1])) <
                                                  QFontMetricsF(p.font()).height() * 0.9;
    for (double level : levels) {
        const double y = scopeplot::levelY(plot, level);
        const bool major = scopeplot::isMajorLevel(level);
        p.setPen(major ? solidPen(StudioPalette::white(0.24), 0.7) : dashedPen(StudioPalette::white(0.1), 0.5, 2, 4));
        p.drawLine(QPointF(plot.x, y), QPointF(plot.maxX(), y));
        // Placed after drawLine, so a crowded minor level loses its number but keeps its line.
        if (crowded && !major) continue;
        p.setPen(StudioPalette::grey(major ? 0.77 : 0.5));
        drawAnchored(p, plot.x - 7, y, QString::asprintf("%.0f", level), Qt::AlignRight | Qt::AlignVCenter);
    }

    struct Panel {
        const QImage* image;
        QString label;
        QColor colour;
    };
    std::vector<Panel> list;
    // Vectors never get here, since paint sends them elsewhere; every mode other than waveform is
    // drawn as three panels.
    if (state_.mode == ScopeDisplayMode::waveform) {
        list.push_back({&luma_, QStringLiteral("Y′"), StudioPalette::grey(0.72)});
    } else {
        list.push_back({&red_, QStringLiteral("R′"), QColor::fromRgbF(1, 0.47f, 0.43f)});
        list.push_back({&green_, QStringLiteral("G′"), QColor::fromRgbF(0.48f, 0.9f, 0.56f)});
        list.push_back({&blue_, QStringLiteral("B′"), QColor::fromRgbF(0.48f, 0.67f, 1)});
    }
    // Read by the same index as list, so there must be one rectangle for each entry.
    const std::vector<ScopePlotRect> rects = scopeplot::panels(plot, static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ScopePlotRect& r = rects[i];
        p.setPen(solidPen(StudioPalette::white(0.055), 0.5));
        for (double f : {0.25, 0.5, 0.75}) p.drawLine(QPointF(r.x + r.width * f, r.y), QPointF(r.x + r.width * f, r.maxY()));
        if (!list[i].image->isNull()) {
            p.setOpacity(state_.brightness);
            p.drawImage(rectOf(r), *list[i].image);
            // Brightness fades the trace alone; without this reset the frame, the label and the
            // panels after it would fade too.
            p.setOpacity(1);
        }
        p.setPen(solidPen(StudioPalette::white(0.13), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rectOf(r));
        p.setFont(studioFont(12.5, QFont::Medium));
        p.setPen(list[i].colour);
        drawAnchored(p, r.centerX(), plot.maxY() + 10, list[i].label, Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

void ScopePlotView::paintVectors(QPainter& p, QSizeF size) const {
    const VideoScopeSnapshot& s = *state_.snapshot;
    const ScopePlotRect square = scopeplot::vectorSquare(size.width(), size.height());
    const double f = square.width;
    const QPointF centre(square.centerX(), square.centerY());
    p.setBrush(Qt::NoBrush);

    for (const auto& [r, pen] : {std::pair{0.25, dashedPen(StudioPalette::white(0.09), 0.6, 2, 4)},
                                 std::pair{0.5, solidPen(StudioPalette::white(0.22), 0.6)}}) {
        // Comes to f × r / 1.3: in a square 260 wide the circles get radii 50 and 100.
        const double radius = f * r * 2 / 1.3 / 2;
        p.setPen(pen);
        p.drawEllipse(centre, radius, radius);
    }
    p.setPen(dashedPen(StudioPalette::white(0.14), 0.6, 3, 4));
    p.drawLine(QPointF(square.x, centre.y()), QPointF(square.maxX(), centre.y()));
    p.drawLine(QPointF(centre.x(), square.y), QPointF(centre.x(), square.maxY()));

    // The coloured picture is used only when it is both wanted and present; otherwise the plain
    // one stands in.
    const QImage& trace = state_.colorVectors && !vectorColors_.isNull() ? vectorColors_ : vectors_;
    if (!trace.isNull()) {
        p.save();
        p.setClipRect(rectOf(square));
        p.setOpacity(state_.brightness);
        // The picture is scaled about the centre and clipped to the square. At zoom 2 a 260 square
        // gets a 520 picture, of which the middle half in each direction shows. The save and
        // restore keep the clip and opacity off the graticule drawn next.
        const double side = f * state_.vectorZoom;
        p.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), trace);
        p.restore();
    }

    if (state_.skinReference) {
        const scopeplot::ScopePoint end = scopeplot::skinLineEnd(square);
        QColor skin = QColor::fromRgbF(0.84f, 0.71f, 0.59f, 0.75f);
        p.setPen(dashedPen(skin, 0.8, 5, 4));
        p.drawLine(centre, QPointF(end.x, end.y));
    }

    p.setFont(studioFont(12.5, QFont::Medium));
    for (const ScopeHueTarget& t : scopeHueTargets(s.signal)) {
        // Each channel is raised to at least 0.32 so that dark hues stand out from the canvas:
        // pure blue (0, 0, 1) is drawn as (0.32, 0.32, 1).
        const QColor colour = QColor::fromRgbF(static_cast<float>(std::max(t.red, 0.32)), static_cast<float>(std::max(t.green, 0.32)),
                                               static_cast<float>(std::max(t.blue, 0.32)));
        // Two boxes per hue: a small strong one at 75 % of the target's chroma and a larger faint
        // one at 100 %. Each is tested separately, so zooming can drop one and keep the other.
        for (const auto& [level, side, opacity] : {std::tuple{0.75, 7.0, 0.85}, std::tuple{1.0, 9.0, 0.4}}) {
            if (!scopeplot::showsTargetBox(square, t.cb, t.cr, level, state_.vectorZoom)) continue;
            const scopeplot::ScopePoint c = scopeplot::chromaPoint(square, t.cb * level, t.cr * level, state_.vectorZoom);
            QColor boxColour = colour;
            boxColour.setAlphaF(static_cast<float>(opacity));
            p.setPen(solidPen(boxColour, 0.8));
            p.drawRect(QRectF(c.x - side / 2, c.y - side / 2, side, side));
        }
        if (scopeplot::showsTargetLabel(square, t.cb, t.cr, state_.vectorZoom)) {
            // A tenth beyond the full target, so the label sits outside the 100 % box's centre
            // along the same direction.
            const scopeplot::ScopePoint c = scopeplot::chromaPoint(square, t.cb * 1.1, t.cr * 1.1, state_.vectorZoom);
            QColor labelColour = colour;
            labelColour.setAlphaF(0.9f);
            p.setPen(labelColour);
            drawAnchored(p, c.x, c.y, QString::fromStdString(t.label), Qt::AlignHCenter | Qt::AlignVCenter);
        }
    }

    p.setPen(solidPen(StudioPalette::white(0.55), 0.7));
    p.drawEllipse(centre, 2.0, 2.0);

    p.setFont(monospacedDigits(studioFont(11)));
    p.setPen(StudioPalette::grey(0.52));
    // The caption knows two cases, exactly 1.0 and anything else, so a further zoom step would
    // need its own text here.
    drawAnchored(p, 5, size.height() - 5, state_.vectorZoom == 1.0 ? QStringLiteral("75 / 100%") : QStringLiteral("2×"),
                 Qt::AlignLeft | Qt::AlignBottom);
    p.setFont(studioFont(11));
    drawAnchored(p, size.width() - 5, size.height() - 5, QStringLiteral("Cb / Cr"), Qt::AlignRight | Qt::AlignBottom);
}

}  // namespace kavri
