/*
 * Shows the shots of the effect workspace as a row of tiles that scrolls sideways, and keeps it in
 * step with the store. Changes of the store lead to refresh(), which lists the shots, drops tiles
 * whose shot is gone, updates the remaining ones through place() and then lets makeVisibleTiles()
 * create those that came into view. A tile asks for its thumbnail when it is painted and keeps it
 * until the picture's source changes. A click on a tile only tells the store, and the new
 * selection comes back through refresh().
 */
#include "EffectClipStripView.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EffectClipDropTarget.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Photo/PhotoBackdropView.hpp"

namespace kavri {

namespace {

// The picture and its padding on both sides make up the width: 3 + 112 + 3 = 118. sizeHint() in
// the header repeats the tile's size as plain numbers, so both places change together.
constexpr int kTileWidth = 118;
constexpr int kTileHeight = 84;
constexpr int kTilePadding = 3;
constexpr int kPictureWidth = 112;
constexpr int kPictureHeight = 60;
constexpr int kRowHeight = 94;
constexpr int kRowPadding = 10;
constexpr int kRowBottomPadding = 3;
constexpr int kTileSpacing = 8;

QImage imageOf(const Thumbnail& thumbnail) {
    if (!thumbnail.rgba || thumbnail.width <= 0 || thumbnail.height <= 0) return {};
    // This QImage only borrows the thumbnail's bytes, four to a pixel, so a picture 160 wide has
    // lines of 640 bytes. The deep copy returned below stays valid after the thumbnail and its
    // buffer are gone.
    QImage view(thumbnail.rgba->data(), thumbnail.width, thumbnail.height, thumbnail.width * 4,
                QImage::Format_RGBA8888_Premultiplied);
    return view.copy();
}

// Qt 6.4 cannot ask a font for tabular figures; the font's own digits are used.
QFont digitsFont(double points) { return studioFont(points); }

// Text of the overlay: white with a soft black shadow around it.
void drawShadowedText(QPainter& p, const QRectF& box, int flags, const QString& text) {
    // The four dark passes, each one unit off to a side, come first so that the white text lies on
    // top of them.
    p.setPen(QColor(0, 0, 0, 110));
    for (const QPointF& d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) p.drawText(box.translated(d), flags, text);
    p.setPen(Qt::white);
    p.drawText(box, flags, text);
}

void drawShadowedIcon(QPainter& p, const QRectF& box, const char* symbol) {
    symbolIcon(symbol).paint(&p, box.toAlignedRect(), Qt::AlignCenter);
}

// The unit is UTF-8 and is converted on its own: 3.456 with "초" gives "3.46초".
QString durationText(double seconds, const char* unit) { return QString::asprintf("%.2f", seconds) + QString::fromUtf8(unit); }

}  // namespace

EffectClipTileView::EffectClipTileView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QAbstractButton(parent), store_(std::move(store)) {
    setFixedSize(kTileWidth, kTileHeight);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A child of the tile, which therefore owns and deletes it. It takes no payload until
    // setShot() has configured it.
    drop_ = new EffectClipDropTarget(this);
    // A click made for one document session does nothing once the window has opened another.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setChecked(selected_);  // the mark follows the store, not the click
        if (store_->session != session_) return;
        // The tile takes focus by Tab and not by click, so a text field being edited would keep
        // the focus. Clearing it here lets the field hear of the loss while the old shot is still
        // the selected one.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        store_->services().interface->endTextEditing();
        store_->selectEffectShot(clip_.id);
    });
}

EffectClipTileView::~EffectClipTileView() = default;

void EffectClipTileView::setShot(const TimelineClip& clip, const std::optional<MediaAsset>& asset, int ordinal, bool selected) {
    // The strip renders on every playhead move; an unchanged tile stays as it is.
    const bool enabled = !*store_->isBusy;
    if (clip == clip_ && asset == asset_ && ordinal == ordinal_ && selected == selected_ && session_ == store_->session &&
        enabled == isEnabled()) {
        // The drop target is bound even on this short way out: its binding also holds the project
        // and the workspace, which the comparison above does not cover.
        drop_->configure(store_, clip.id);
        return;
    }
    // These are stored before the test of the picture source below, because request() reads clip_
    // and asset_.
    clip_ = clip;
    asset_ = asset;
    ordinal_ = ordinal;
    selected_ = selected;
    session_ = store_->session;
    setChecked(selected);
    setEnabled(enabled);
    const QString name = toQString(std::string(clip.name));
    setAccessibleName(QStringLiteral("샷 ") + QString::number(ordinal) + QStringLiteral(", ") + name);
    setAccessibleDescription(durationText(clip.duration, "초") + (selected ? QStringLiteral(", 선택됨") : QString()));
    setToolTip(name + QStringLiteral(" · ") + durationText(clip.duration, "초"));
    drop_->configure(store_, clip.id);
    // A changed picture source loads again; a new name, length or place does not.
    if (request() != loaded_) {
        task_.reset();
        loaded_.reset();
        picture_ = QImage();
    }
    update();
}

const char* EffectClipTileView::symbol() const {
    // The order decides: a caption that also has an asset shows the text symbol, and an adjustment
    // layer wins over the kind of its asset.
    if (clip_.caption) return "textformat";
    if (clip_.isAdjustmentLayer.value_or(false)) return "slider.horizontal.3";
    if (asset_ && asset_->kind == MediaKind::video) return "film";
    return "photo";
}

// Because this time is part of the request, trimming the start of a movie loads a new picture,
// while a still keeps the one it has.
double EffectClipTileView::sourceTime() const { return asset_ && asset_->kind == MediaKind::video ? clip_.sourceIn : 0; }

std::optional<EffectClipTileView::Request> EffectClipTileView::request() const {
    if (!asset_) return std::nullopt;
    return Request{asset_->id, asset_->path, asset_->bookmark, clip_.caption, sourceTime()};
}

// Pictures are asked for when a tile is first painted, so only tiles scrolled into view load.
void EffectClipTileView::loadPicture() {
    std::optional<Request> wanted = request();
    if (!wanted || wanted == loaded_) return;
    // Noted before the result is there, so repaints during loading do not ask again. A failed load
    // is not repeated either: the tile shows its symbol until the request changes.
    loaded_ = wanted;
    picture_ = QImage();
    task_.reset();
    // An asset of sound alone has no picture; loaded_ is already set, so later paints return
    // early.
    if (asset_->kind == MediaKind::audio) return;
    // The callback uses this tile directly, so the task is kept in the tile as a member and
    // replaced when another picture is wanted.
    task_.emplace(ThumbnailService::shared().thumbnail(*asset_, kPictureSide, wanted->sourceTime,
                                                       [this](dispatch::Outcome<Thumbnail> outcome) {
                                                           picture_ = outcome.hasValue() ? imageOf(outcome.value()) : QImage();
                                                           task_.reset();
                                                           update();
                                                       }));
}

void EffectClipTileView::paintEvent(QPaintEvent*) {
    loadPicture();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (selected_) p.fillRect(bounds, StudioPalette::accent(0.16));
    if (hasFocus()) {
        p.setPen(QPen(StudioPalette::accent(), 1));
        p.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QRectF area(kTilePadding, kTilePadding, kPictureWidth, kPictureHeight);
    p.save();
    // The clip, and the font set further down, last until restore(), so the name and the bottom
    // line are painted without them.
    p.setClipRect(area);
    p.fillRect(area, QColor(0, 0, 0, 97));
    if (!picture_.isNull()) {
        // The whole picture is fitted and centred, not cropped. A picture of 160 by 90 is scaled
        // by 60/90 to about 106.7 by 60, which leaves some 2.7 of the dark ground on either side.
        QSizeF fitted = QSizeF(picture_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(area.center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    } else {
        QRectF box(0, 0, 20, 20);
        box.moveCenter(area.center());
        symbolIcon(symbol()).paint(&p, box.toAlignedRect(), Qt::AlignCenter, QIcon::Disabled);
    }
    // The number, the selection mark, the kind and the length over the picture.
    p.setFont(digitsFont(10));
    const QRectF inner = area.adjusted(4, 4, -4, -4);
    drawShadowedText(p, inner, Qt::AlignLeft | Qt::AlignTop, QString::asprintf("%02d", ordinal_));
    if (selected_) drawShadowedIcon(p, QRectF(inner.right() - 12, inner.top(), 12, 12), "checkmark.circle.fill");
    drawShadowedIcon(p, QRectF(inner.left(), inner.bottom() - 12, 12, 12), symbol());
    drawShadowedText(p, inner, Qt::AlignRight | Qt::AlignBottom, QString::asprintf("%.2f s", clip_.duration));
    p.restore();

    p.setFont(studioFont(11));
    p.setPen(selected_ ? StudioPalette::primaryText() : StudioPalette::secondaryText());
    // The picture ends at 63, so the name starts at 67 and has 84 - 63 - 4 - 3 = 14 of height. It
    // ends at 81, just above the selection line that fills 82 to 84.
    const QRectF nameBox(kTilePadding + 4, area.bottom() + 4, kPictureWidth - 8, kTileHeight - area.bottom() - 4 - kTilePadding);
    // Measured with the painter's font, so the font for the name has to be set before this.
    const QString name = p.fontMetrics().elidedText(toQString(std::string(clip_.name)), Qt::ElideMiddle,
                                                    static_cast<int>(nameBox.width()));
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);

    p.fillRect(QRectF(0, bounds.bottom() - 2, bounds.width(), 2), selected_ ? StudioPalette::accent() : Qt::transparent);
}

EffectClipStripView::EffectClipStripView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setAutoFillBackground(true);
    fillBackground(*this, panelSurfaceColor(*store_->photoBackdrop, false));
    setAccessibleName(QStringLiteral("Effect 작업 샷 목록"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 7, 0, 4);
    column->setSpacing(5);

    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(10, 0, 10, 0);
    heading->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("작업 샷"), this);
    title->setFont(studioFont(11, QFont::Medium));
    QPalette primary = title->palette();
    primary.setColor(QPalette::WindowText, StudioPalette::primaryText());
    title->setPalette(primary);
    count_ = new QLabel(this);
    count_->setFont(studioFont(11));
    QPalette secondary = count_->palette();
    secondary.setColor(QPalette::WindowText, StudioPalette::secondaryText());
    count_->setPalette(secondary);
    heading->addWidget(title);
    heading->addWidget(count_);
    heading->addStretch(1);
    column->addLayout(heading);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFixedHeight(kRowHeight);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // The row places its tiles itself: a tile is made when it first scrolls into view.
    row_ = new QWidget(scroll_);
    row_->setAutoFillBackground(false);
    scroll_->setWidget(row_);
    // Scrolling creates tiles as they come near; tiles that scroll out again are kept, together
    // with their pictures.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeVisibleTiles(); });
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_);

    // The signals share one handler that ignores the new value, because refresh() reads what it
    // needs from the store.
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->playheadTime.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->showingHome.subscribe(changed));
    refresh();
}

// The connections go while the labels and tiles that refresh() touches still exist.
EffectClipStripView::~EffectClipStripView() { connections_.clear(); }

// Null is an ordinary answer here: the shot is unknown or its tile has not been made yet.
EffectClipTileView* EffectClipStripView::tile(const Uuid& clipID) const {
    for (EffectClipTileView* t : tiles_)
        if (t->clip().id == clipID) return t;
    return nullptr;
}

// Tiles keep their identity (their clip) across renderings, so loaded pictures stay.
void EffectClipStripView::refresh() {
    std::optional<EffectWorkRange> range = store_->currentEffectWorkRange();
    std::optional<Uuid> current = range ? std::optional<Uuid>(range->clipID) : std::nullopt;
    // Set before any tile is placed, because place() compares each shot with current_ to mark it.
    current_ = current;
    // The strip shows the picture shots; a caption (a project may hold hundreds) only while it is
    // the one worked on.
    shots_.clear();
    for (TimelineClip& shot : store_->effectShots())
        if (!isEffectCaptionShot(*store_->project, shot) || (current && shot.id == *current)) shots_.push_back(std::move(shot));
    const int count = static_cast<int>(shots_.size());
    // Three shots need 2 * 10 + 3 * 118 + 2 * 8 = 390. Without shots the formula would still leave
    // 12, so that case is set to 0. The scroll range follows this size, hence the row is sized
    // before scrolling.
    row_->setFixedSize(count == 0 ? 0 : 2 * kRowPadding + count * kTileWidth + (count - 1) * kTileSpacing,
                       kTileHeight + kRowBottomPadding);
    std::vector<EffectClipTileView*> kept;
    for (EffectClipTileView* t : tiles_) {
        const bool listed = std::any_of(shots_.begin(), shots_.end(), [t](const TimelineClip& c) { return c.id == t->clip().id; });
        // Deletion waits for the event loop, since this can run inside the click handler of the
        // very tile that goes.
        if (listed) kept.push_back(t);
        else t->deleteLater();
    }
    tiles_ = std::move(kept);
    for (int i = 0; i < count; ++i)
        if (EffectClipTileView* t = tile(shots_[static_cast<std::size_t>(i)].id)) place(t, i);
    count_->setText(QString::number(count));
    // Scrolls only when the current shot changes. Without this test each playhead move would pull
    // the row back from where the user had scrolled it.
    if (current != shownCurrent_) {
        shownCurrent_ = current;
        scrollToCurrent();
    }
    makeVisibleTiles();
}

void EffectClipStripView::place(EffectClipTileView* t, int index) {
    const TimelineClip& shot = shots_[static_cast<std::size_t>(index)];
    const MediaAsset* asset = store_->project->asset(shot.assetID);
    // The number is the place among the shots listed, so a caption that joins the list while it is
    // current moves the numbers after it up by one. An asset that the project does not hold is
    // passed as empty.
    t->setShot(shot, asset ? std::optional<MediaAsset>(*asset) : std::nullopt, index + 1, current_ && *current_ == shot.id);
    t->move(kRowPadding + index * (kTileWidth + kTileSpacing), 0);
}

// Makes the tiles of the shots that lie in view (or within one tile of it).
void EffectClipStripView::makeVisibleTiles() {
    // Both bounds lie one tile width outside the view. At scroll position 0 with a viewport 500
    // wide they are -118 and 618, so the tiles starting at 10, 136, 262, 388 and 514 are made and
    // the one at 640 waits.
    const int left = scroll_->horizontalScrollBar()->value() - kTileWidth;
    const int right = left + scroll_->viewport()->width() + 2 * kTileWidth;
    for (int i = 0; i < static_cast<int>(shots_.size()); ++i) {
        const int x = kRowPadding + i * (kTileWidth + kTileSpacing);
        if (x + kTileWidth < left || x > right || tile(shots_[static_cast<std::size_t>(i)].id)) continue;
        auto* t = new EffectClipTileView(store_, row_);
        tiles_.push_back(t);
        place(t, i);
        t->show();
    }
    // Tiles are appended in the order they came into view, which after scrolling back differs from
    // the shot order. place() has given each its number by now.
    std::sort(tiles_.begin(), tiles_.end(), [](const EffectClipTileView* a, const EffectClipTileView* b) { return a->ordinal() < b->ordinal(); });
}

bool EffectClipStripView::eventFilter(QObject* watched, QEvent* event) {
    // A wider viewport uncovers shots without any scrolling, so valueChanged alone would miss
    // them.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) makeVisibleTiles();
    return QWidget::eventFilter(watched, event);
}

void EffectClipStripView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The scroll made by the constructor's refresh() came before the strip had its final width,
    // and refresh() does not repeat it for the same shot.
    scrollToCurrent();
}

// Centres the current shot's tile, without animation, when it is not wholly in view: a tile the
// user just clicked stays under the pointer. No current shot keeps the position.
void EffectClipStripView::scrollToCurrent() {
    if (!current_) return;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        if (shots_[i].id != *current_) continue;
        const int left = kRowPadding + static_cast<int>(i) * (kTileWidth + kTileSpacing);
        const int shownFrom = scroll_->horizontalScrollBar()->value();
        const int shownWidth = scroll_->viewport()->width();
        if (left >= shownFrom && left + kTileWidth <= shownFrom + shownWidth) return;
        // For the sixth shot, left is 10 + 5 * 126 = 640; in a viewport 500 wide at position 0 it
        // ends at 758, out of view, and the bar goes to 640 + 59 - 250 = 449. The scroll bar
        // itself limits values beyond its range.
        scroll_->horizontalScrollBar()->setValue(left + kTileWidth / 2 - shownWidth / 2);
        return;
    }
}

}  // namespace kavri
