/*
 * Shows the live multicam stage: a native player filling the widget, four clickable angle tiles
 * laid over its picture, and a busy bar in the middle. The constructor builds these children once
 * and subscribes refresh() to the controller's signals; refresh() then rereads the controller and
 * shows, names and outlines the tiles. Geometry runs apart from that: a resize calls layOut(),
 * which places the tiles through the static rectangle functions. A tile click asks the controller
 * for a cut, and the outline follows from the controller's state, not from the click.
 */
#include "MulticamPreviewStageView.hpp"

#include <QAbstractButton>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>

#include "Platform/Interface/NativePlayerView.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/MulticamController.hpp"

namespace kavri {

// One angle's quadrant: a plain button whose whole rectangle takes the click, with the angle's
// number and name in a badge at its top-left corner and an outline along its edge.
class MulticamAngleTile : public QAbstractButton {
public:
    MulticamAngleTile(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
        setCursor(Qt::PointingHandCursor);
        // Without focus a clicked tile leaves the keyboard where it was.
        setFocusPolicy(Qt::NoFocus);
        const QString number = QString::number(index + 1);
        // arg() replaces both %1 markers with the same number, so index 0 reads "앵글 1 · 1".
        setToolTip(QStringLiteral("앵글 %1 · %1").arg(number));
        setAccessibleName(QStringLiteral("앵글 %1 선택").arg(number));
    }
    // refresh() calls this on every cursor change, so a repaint is requested only when the name or
    // the outline differs.
    void present(const QString& name, bool active) {
        if (name_ != name || active_ != active) {
            name_ = name;
            active_ = active;
            update();
        }
    }
    bool isActive() const { return active_; }
    // The name is inserted last, so a "%1" inside it is not taken for a marker.
    QString badgeText() const { return QStringLiteral("%1  %2").arg(index_ + 1).arg(name_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QFont font = studioFont(12, QFont::Medium);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const QString text = badgeText();
        const int padding = 6;
        // The measured width is capped at the tile's width less the padding on both sides; a
        // longer name is elided to that box.
        const QRect textBox(padding, padding, std::min(metrics.horizontalAdvance(text) + 2, width() - 2 * padding),
                            metrics.height());
        painter.fillRect(textBox.adjusted(-padding, -padding, padding, padding), QColor::fromRgbF(0, 0, 0, 0.65f));
        painter.setPen(StudioPalette::primaryText());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, textBox.width()));
        QPen outline(active_ ? StudioPalette::accent() : StudioPalette::white(0.22), active_ ? 3 : 1);
        outline.setCapStyle(Qt::FlatCap);
        outline.setJoinStyle(Qt::MiterJoin);
        outline.setMiterLimit(10);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the rectangle shrinks by half the stroke, 1.5 for the
        // active 3-wide outline, to keep the whole line inside the tile.
        const qreal inset = outline.widthF() / 2;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    int index_;
    QString name_;
    bool active_ = false;
};

MulticamPreviewStageView::MulticamPreviewStageView(std::shared_ptr<MulticamController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    setMinimumHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fillBackground(*this, Qt::black);
    playerView_ = new NativePlayerView(this);
    playerView_->setPlayer(controller_->sharedPlayer());
    for (int i = 0; i < 4; ++i) {
        auto* tile = new MulticamAngleTile(i, this);
        QObject::connect(tile, &QAbstractButton::clicked, this, [this, i] {
            // The session is read at click time, and the bound check covers one with fewer than
            // four angles.
            const auto& session = *controller_->session;
            if (session && i < static_cast<int>(session->angles.size())) controller_->cut(session->angles[i].id());
        });
        tile->hide();
        tiles_.push_back(tile);
    }
    activity_ = new QProgressBar(this);
    // An empty range makes Qt draw a running bar without a percentage.
    activity_->setRange(0, 0);
    activity_->setTextVisible(false);
    activity_->setFixedSize(64, 6);
    activity_->hide();
    const auto redraw = [this](const auto&) { refresh(); };
    connections_.push_back(controller_->session.subscribe(redraw));
    connections_.push_back(controller_->cursor.subscribe(redraw));
    connections_.push_back(controller_->busy.subscribe(redraw));
    connections_.push_back(controller_->needsPreparation.subscribe(redraw));
    refresh();
}

MulticamPreviewStageView::~MulticamPreviewStageView() { connections_.clear(); }

// A 1200 × 540 stage gives scale min(1.25, 1) = 1, so the picture is 960 × 540 at x = 120, y = 0.
QRectF MulticamPreviewStageView::pictureBox(QSizeF stage) {
    const double scale = std::min(stage.width() / 960.0, stage.height() / 540.0);
    const double w = 960.0 * scale, h = 540.0 * scale;
    return {(stage.width() - w) / 2, (stage.height() - h) / 2, w, h};
}

// Parity picks the column and index < 2 the row. In that stage index 3 is centred at (840, 405),
// so its tile starts at (600, 270) and measures 480 × 270.
QRectF MulticamPreviewStageView::tileRect(QSizeF stage, int index) {
    const QRectF box = pictureBox(stage);
    const double f = index % 2 == 0 ? 0.25 : 0.75;
    const double g = index < 2 ? 0.25 : 0.75;
    const QPointF centre(box.left() + f * box.width(), box.top() + g * box.height());
    return {centre.x() - box.width() / 4, centre.y() - box.height() / 4, box.width() / 2, box.height() / 2};
}

void MulticamPreviewStageView::resizeEvent(QResizeEvent*) { layOut(); }

void MulticamPreviewStageView::layOut() {
    playerView_->setGeometry(rect());
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) tiles_[i]->setGeometry(tileRect(size(), i).toRect());
    activity_->move((width() - activity_->width()) / 2, (height() - activity_->height()) / 2);
}

void MulticamPreviewStageView::refresh() {
    const auto& session = *controller_->session;
    // The loop dereferences the session, so being prepared is not enough: it must also hold a
    // value.
    const bool prepared = controller_->isPrepared() && session.has_value();
    const std::optional<Uuid> active = controller_->activeAngleID();
    activeTile_.reset();
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
        const bool shown = prepared && i < static_cast<int>(session->angles.size());
        if (shown) {
            const MulticamAngle& angle = session->angles[static_cast<std::size_t>(i)];
            if (active == angle.id()) activeTile_ = i;
            static_cast<MulticamAngleTile*>(tiles_[i])->present(toQString(angle.asset.name), active == angle.id());
            tiles_[i]->raise();
        }
        tiles_[i]->setVisible(shown);
    }
    activity_->setVisible(*controller_->busy);
    // Raised after the tiles, which have just raised themselves above the player.
    activity_->raise();
}

}  // namespace kavri
