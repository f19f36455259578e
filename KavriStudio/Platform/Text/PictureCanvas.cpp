/*
 * Paints shapes, gradients, pictures and wrapped text into one premultiplied RGBA image and copies
 * its pixels out on request. The constructor opens a painter on the image and scales it, so the
 * drawing calls take canvas units. That painter stays open until the canvas is destroyed, and
 * later calls paint over earlier ones. Calls that change its pen, brush or clip save and restore
 * it, so nothing leaks into the next call. Text is laid out completely before the painter is
 * touched, which lets a caller try a size and go on to a smaller one.
 */
#include "Platform/Text/PictureCanvas.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::text {

namespace {
constexpr const char* kFontFamily = "Noto Sans CJK KR";
constexpr const char* kCannotDrawMessage = "그림을 만들 수 없습니다.";
constexpr const char* kNoTextMessage = "글자를 그릴 수 없습니다.";

QColor qColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }
QRectF qRect(const Box& b) { return QRectF(b.x, b.y, b.width, b.height); }

QPainterPath roundedPath(const Box& box, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (radius > 0) path.addRoundedRect(qRect(box), radius, radius);
    else path.addRect(qRect(box));
    return path;
}

// The text split into paragraphs at line feeds, returns and CR LF pairs.
std::vector<QString> paragraphs(std::string_view utf8) {
    const QString all = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::vector<QString> out;
    QString current;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c == u'\r' || c == u'\n') {
            // Skips the line feed of a CR LF pair so that the pair ends one paragraph, not two:
            // "a\r\nb" gives "a" and "b".
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
            out.push_back(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The rest after the last break is kept even when empty, so the result has at least one entry:
    // "a\n" gives "a" and "".
    out.push_back(current);
    return out;
}
}  // namespace

// The member order matters: members are destroyed in reverse, so the painter goes before the image
// it paints on.
struct PictureCanvas::State {
    QImage image;
    QPainter painter;
};

PictureCanvas::PictureCanvas(int pixelWidth, int pixelHeight, double canvasWidth, double canvasHeight)
    : state_(std::make_unique<State>()) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes; both canvas
    // sizes are divisors below.
    if (pixelWidth < 1 || pixelHeight < 1 || !(canvasWidth > 0) || !(canvasHeight > 0))
        throw StudioError(kCannotDrawMessage);
    state_->image = QImage(pixelWidth, pixelHeight, QImage::Format_RGBA8888_Premultiplied);
    if (state_->image.isNull()) throw StudioError(kCannotDrawMessage);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    state_->image.fill(Qt::transparent);
    if (!state_->painter.begin(&state_->image)) throw StudioError(kCannotDrawMessage);
    state_->painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The axes scale separately: 1920 pixels for a canvas 960 wide give a factor of 2, so x = 100
    // lands on pixel 200.
    state_->painter.scale(pixelWidth / canvasWidth, pixelHeight / canvasHeight);
    state_->painter.setPen(Qt::NoPen);
}

PictureCanvas::~PictureCanvas() {
    if (state_ && state_->painter.isActive()) state_->painter.end();
}

void PictureCanvas::fill(const Box& box, const Color& color, double cornerRadius) {
    state_->painter.fillPath(roundedPath(box, cornerRadius), qColor(color));
}

// The line is centred on the box's edge, so a lineWidth of 4 reaches 2 canvas units outside the
// box.
void PictureCanvas::stroke(const Box& box, const Color& color, double cornerRadius, double lineWidth) {
    QPainter& p = state_->painter;
    p.save();
    p.setPen(QPen(qColor(color), lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedPath(box, cornerRadius));
    p.restore();
}

void PictureCanvas::fillEllipse(const Box& box, const Color& color) {
    QPainterPath path;
    path.addEllipse(qRect(box));
    state_->painter.fillPath(path, qColor(color));
}

void PictureCanvas::fillLinearGradient(const Box& box, double x0, double y0, const Color& c0, double x1, double y1,
                                       const Color& c1) {
    QLinearGradient gradient(QPointF(x0, y0), QPointF(x1, y1));
    gradient.setColorAt(0, qColor(c0));
    gradient.setColorAt(1, qColor(c1));
    // Parts of the box beyond either point take the nearest end colour: with x0 = 20 and x1 = 80,
    // everything left of 20 is c0.
    gradient.setSpread(QGradient::PadSpread);
    state_->painter.fillRect(qRect(box), gradient);
}

void PictureCanvas::drawPicture(const Picture& picture, const Box& target, const Box& clip, double clipRadius) {
    // A picture whose buffer does not match its size is skipped silently. The image below reads
    // the buffer directly, so a shorter one would be read past its end.
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
        return;
    // Wraps the caller's pixels without copying them; it must not outlive this call.
    const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                       QImage::Format_RGBA8888_Premultiplied);
    QPainter& p = state_->painter;
    p.save();
    p.setClipPath(roundedPath(clip, clipRadius), Qt::IntersectClip);
    p.drawImage(qRect(target), image);
    p.restore();
}

bool PictureCanvas::drawTextIfFits(std::string_view utf8, const TextStyle& style, const Box& box, double slack) {
    if (!canDrawText()) throw StudioError(kNoTextMessage);
    QFont font(QString::fromLatin1(kFontFamily));
    // Rounds to whole units, 12.5 to 13, and keeps at least 1 because Qt refuses a pixel size of
    // zero. The painter's scale then turns it into real pixels.
    font.setPixelSize(std::max(1, int(style.size + 0.5)));
    font.setWeight(style.weight == FontWeight::bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double y = 0;
    bool first = true;
    for (const QString& paragraph : paragraphs(utf8)) {
        if (!first) y += style.paragraphSpacing;
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        bool firstLine = true;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(box.width);
            // Lines may break inside a word, so this catches a box too narrow for even one
            // character. At width 100 and slack 0.5, 100.4 passes and 100.6 fails.
            if (line.naturalTextWidth() > box.width + slack) {
                layout->endLayout();
                return false;
            }
            if (!firstLine) y += style.lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            firstLine = false;
        }
        layout->endLayout();
        if (y > box.height) return false;
        layouts.push_back(std::move(layout));
        first = false;
    }
    QPainter& p = state_->painter;
    p.save();
    p.setPen(qColor(style.color));
    for (const auto& layout : layouts) layout->draw(&p, QPointF(box.x, box.y));
    p.restore();
    return true;
}

Picture PictureCanvas::picture() const {
    Picture out;
    out.width = state_->image.width();
    out.height = state_->image.height();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    // Goes row by row because the image has its own row stride, while a Picture is packed tightly.
    for (int row = 0; row < out.height; ++row)
        std::memcpy(out.pixels.data() + std::size_t(row) * std::size_t(out.width) * 4, state_->image.constScanLine(row),
                    std::size_t(out.width) * 4);
    return out;
}

bool canDrawText() { return QGuiApplication::instance() != nullptr; }

}  // namespace kavri::text
