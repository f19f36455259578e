/*
 * Shows the project's media library as a scrolling list of folders and media rows, with search,
 * filters, ordering and a photo culling sheet. Input and store subscriptions change a little
 * shared state (open folder, query, filter, sort), and rebuildList derives the listed assets from
 * it, reusing rows whose asset is unchanged. Rows are built in batches as the list is scrolled or
 * resized, and a spacer stands in for the rest. A row stacks thumbnail, name, detail text and
 * offline mark under a drag layer, whose actions the panel configures. A file check works on
 * copies of the library and hands back a set of missing files; this set and the store's offline
 * preview clips together decide the offline marks.
 */
#include "MediaPanel.hpp"

#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Media/MediaBinTree.hpp"
#include "MediaDragSourceView.hpp"
#include "Media/MediaImportOrder.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreMediaFiles.hpp"
#include "Store/StudioStorePhotoCulling.hpp"

namespace kavri {

namespace {

constexpr int kThumbnailPixels = 160;
// Points between the list's rows and the panel's edges.
constexpr int kListPadding = 8;
// The least a row and its spacing take: a 42-point cell in 9 points of padding, and 2 between rows.
constexpr int kRowPitch = 42 + 2 * 9 + 2;
// Matched by position to kMediaImportOrderRawValues: rebuildOrderMenu loops over that table and
// reads the title at the same index, so both need the same length and order.
constexpr const char* kImportOrderTitles[] = {"이름 오름차순", "선택 순서", "이름 내림차순"};

QColor offlineOrange() { return QColor(255, 149, 0); }

// One maker for the whole process, shared by all panels. It starts empty, and while it is empty
// refreshCullingButton keeps the culling button disabled.
MediaPanel::CullingSheetMaker& cullingSheetMakerSlot() {
    static MediaPanel::CullingSheetMaker maker;
    return maker;
}

// Gives the help text to both the tooltip and the accessible name. The filter button passes an
// empty text and sets its own, since its tooltip changes with the chosen filter. The style sheet
// hides the arrow Qt draws on buttons that carry a menu.
QToolButton* symbolButton(std::string_view symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

// Returns a null image when there are no pixels or a side is zero or negative; paintEvent takes a
// null image as the cue for the placeholder symbol.
QImage imageOf(const Thumbnail& thumbnail) {
    if (!thumbnail.rgba || thumbnail.width <= 0 || thumbnail.height <= 0) return {};
    QImage view(thumbnail.rgba->data(), thumbnail.width, thumbnail.height, thumbnail.width * 4,
                QImage::Format_RGBA8888_Premultiplied);
    // The QImage above merely points into the thumbnail's buffer, so a deep copy is taken before
    // that buffer can go away.
    return view.copy();
}

}  // namespace

// The thumbnail cell.

MediaThumbnailView::MediaThumbnailView(const MediaAsset& asset, QWidget* parent) : QWidget(parent), asset_(asset) {
    setFixedSize(40, 42);
    // Mouse events pass through to what lies around the cell, so it takes no clicks or drags away
    // from its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Asks once per path. The path is noted before the request, so repaints while the picture is on
// its way do not ask again. A failed request leaves a null image with the path still noted, and is
// not repeated until reloadThumbnail forgets the path. Audio has no picture to ask for.
void MediaThumbnailView::loadThumbnail() {
    if (asset_.kind == MediaKind::audio || requestedPath_ == asset_.path) return;
    requestedPath_ = asset_.path;
    task_.emplace(ThumbnailService::shared().thumbnail(asset_, kThumbnailPixels, 0, [this](dispatch::Outcome<Thumbnail> outcome) {
        image_ = outcome.hasValue() ? imageOf(outcome.value()) : QImage();
        task_.reset();
        update();
    }));
}

// Makes no request itself: it forgets the path, and the repaint leads through paintEvent to
// loadThumbnail. A cell out of view therefore waits until it is shown. The old picture stays up
// until the new outcome arrives.
void MediaThumbnailView::reloadThumbnail() {
    requestedPath_.reset();
    task_.reset();
    update();
}

void MediaThumbnailView::paintEvent(QPaintEvent*) {
    // Cells are painted only where the list shows them, so only those ask for pictures.
    loadThumbnail();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()), 2, 2);
    p.fillPath(well, StudioPalette::white(0.04));
    if (!image_.isNull()) {
        // Fits the picture inside the cell without distortion. A 160 by 90 picture in the 40 by 42
        // cell becomes 40 by 22.5 and, once centred, starts 9.75 points from the top.
        QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(QRectF(rect()).center());
        p.setClipPath(well);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
        return;
    }
    // Reached for audio, for a picture still loading and for one that failed, so the three share
    // the same dimmed placeholder.
    const QIcon icon = symbolIcon(asset_.kind == MediaKind::audio ? "waveform" : "photo");
    QRect box(0, 0, 20, 20);
    box.moveCenter(rect().center());
    icon.paint(&p, box, Qt::AlignCenter, QIcon::Disabled);
}

// One row.

namespace {

// The last place between words where the name can break with its first line in `width`: after a
// space, "_" or "-", after an inner ".", before "(" or "[". The extension stays with the word it
// ends ("tomove" / ".mp4" reads as two names). -1 when the first word alone is too wide.
qsizetype lastWordBreakThatFits(const QString& name, const QFontMetrics& metrics, int width) {
    const qsizetype extensionDot = name.lastIndexOf(QLatin1Char('.'));
    qsizetype breakAt = -1;
    // With "my_clip.mp4" the loop finds one break, at 3 after the "_". At 8 the character before
    // is the dot, but it is the extension's dot, so "clip.mp4" stays together.
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar before = name[i - 1], at = name[i];
        const bool isBreak = before.isSpace() || before == QLatin1Char('_') || before == QLatin1Char('-') ||
                             (before == QLatin1Char('.') && i - 1 != extensionDot) || at == QLatin1Char('(') ||
                             at == QLatin1Char('[');
        if (!isBreak) continue;
        // The text up to i only gets longer, so the first break that is too wide ends the search
        // and the previous one stands. Trimming keeps a space at the break from counting towards
        // the width.
        if (metrics.horizontalAdvance(name.left(i).trimmed()) > width) break;
        breakAt = i;
    }
    return breakAt;
}

// The last character boundary that fills the first line of a word too wide for it. While the
// extension fits on a line it goes to the second line whole, after at least one character of the
// stem, so that the line never starts with the bare extension. 0 when not one character fits.
qsizetype lastCharacterBreakThatFits(const QString& name, const QFontMetrics& metrics, int width) {
    const qsizetype extensionDot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count as the start of an extension, because the name would
    // have no stem to put before it.
    const bool keepsExtension = extensionDot > 0 && metrics.horizontalAdvance(name.mid(extensionDot)) <= width;
    // Steps by grapheme, so a combined character such as an emoji sequence or a letter with its
    // accents is not split between the lines.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype breakAt = 0;
    // Stops short of the end of the name, so a break found here leaves something for the second
    // line. The finder returns -1 once it runs out, which the first condition catches.
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < name.size(); at = characters.toNextBoundary()) {
        // For "abcdefgh.mp4" the dot is at 8, so 7 is the furthest break and the second line reads
        // at least "h.mp4".
        if (keepsExtension && at >= extensionDot) break;
        if (metrics.horizontalAdvance(name.left(at)) > width) break;
        breakAt = at;
    }
    return breakAt;
}

// The last line as it fits in `width`: what is too long loses its end before the extension, which
// stays whole while it fits with the "…" ("가족 여….mp4"); otherwise the middle goes.
QString lastLineKeepingTheExtension(const QString& rest, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(rest) <= width) return rest;
    const qsizetype extensionDot = rest.lastIndexOf(QLatin1Char('.'));
    if (extensionDot > 0) {
        const QString extension = rest.mid(extensionDot);
        // What the extension leaves for the stem; zero or less when the extension alone fills the
        // line.
        const int room = width - metrics.horizontalAdvance(extension);
        const QString stem = metrics.elidedText(rest.left(extensionDot), Qt::ElideRight, room);
        // A stem of one character would be little more than the "…" itself, so such a line falls
        // through to being shortened in the middle.
        if (room > 0 && stem.size() > 1) return stem + extension;
    }
    return metrics.elidedText(rest, Qt::ElideMiddle, width);
}

// Whether the name shows whole in `width` on its lines, broken only between words.
bool mediaNameFitsInWholeWords(const QString& name, const QFont& font, int width) {
    // The strict test behind the placing of the offline mark: it tries the same first break as
    // mediaNameLines but accepts neither a break inside a word nor a shortened second line.
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(name) <= width) return true;
    const qsizetype breakAt = lastWordBreakThatFits(name, metrics, width);
    return breakAt > 0 && metrics.horizontalAdvance(name.mid(breakAt).trimmed()) <= width;
}

}  // namespace

// Gives one or two lines, trying the gentlest cut first: the whole name, a break between words, a
// break between characters, and finally one line shortened in the middle. An empty name or a width
// of zero or less comes back unchanged as a single line, so callers can count on at least one.
QStringList mediaNameLines(const QString& name, const QFont& font, int width) {
    if (width <= 0 || name.isEmpty()) return {name};
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(name) <= width) return {name};
    qsizetype breakAt = lastWordBreakThatFits(name, metrics, width);
    if (breakAt < 0) breakAt = lastCharacterBreakThatFits(name, metrics, width);
    if (breakAt <= 0) return {metrics.elidedText(name, Qt::ElideMiddle, width)};
    return {name.left(breakAt).trimmed(), lastLineKeepingTheExtension(name.mid(breakAt).trimmed(), metrics, width)};
}

// Compares the name with its lines joined, leaving spaces out on both sides. "my trip.mp4" shown
// as "my" and "trip.mp4" gives "mytrip.mp4" twice and is not cut, while a line holding "…" in
// place of letters differs.
bool mediaNameIsCut(const QString& name, const QStringList& lines) {
    // A break drops only the spaces around it.
    return lines.join(QString()).remove(u' ') != QString(name).remove(u' ');
}

// A least width of 0 lets the layout make the label as narrow as it needs; the name then breaks or
// shortens to suit.
QSize MediaNameLabel::minimumSizeHint() const { return {0, lineHeight()}; }

// The height follows from the width the label has now, so it is right only after the label has
// been given its width. resizeEvent covers that gap.
QSize MediaNameLabel::sizeHint() const { return {QLabel::sizeHint().width(), lineHeight() * lineCount(width())}; }

QStringList MediaNameLabel::shownLines() const { return linesAt(width()); }

// The number of lines is known once the width is, so the height needed is set here as the minimum,
// which makes the layout give the row more or less room. Setting it only when it differs avoids
// needless layout passes.
void MediaNameLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    const int height = lineHeight() * lineCount(width());
    if (minimumHeight() != height) setMinimumHeight(height);
}

// Draws the lines itself instead of leaving it to QLabel, whose own wrapping would not follow the
// break rules of mediaNameLines.
void MediaNameLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : shownLines()) {
        // drawText takes the baseline, not the top of the line, hence the ascent added to y.
        p.drawText(QPoint(0, y + metrics.ascent()), line);
        y += lineHeight();
    }
}

// Painting, height and the tooltip's check for a cut name go through here, so they agree on where
// the name breaks.
QStringList MediaNameLabel::linesAt(int width) const { return mediaNameLines(text(), font(), width); }

int MediaNameLabel::lineHeight() const { return QFontMetrics(font()).lineSpacing(); }

int MediaNameLabel::lineCount(int width) const { return static_cast<int>(linesAt(width).size()); }

MediaRowView::MediaRowView(const MediaAsset& asset, QWidget* parent) : QWidget(parent), asset_(asset) {
    auto* row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(10);
    thumbnail_ = new MediaThumbnailView(asset, this);
    row->addWidget(thumbnail_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    name_ = new MediaNameLabel(toQString(asset.name), this);
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(studioFont(13.5));
    QPalette namePalette = name_->palette();
    namePalette.setColor(QPalette::WindowText, StudioPalette::primaryText());
    name_->setPalette(namePalette);
    detail_ = studioLabel(MediaPanel::mediaDetailText(asset), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    // The texts give way to the row's width so that its mark stays in view.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name_);
    detailLine_ = new QHBoxLayout;
    detailLine_->setSpacing(10);
    // The stretch of 1 gives the detail text the free width, so an offline mark added after it
    // lands at the end of the line.
    detailLine_->addWidget(detail_, 1);
    texts->addLayout(detailLine_);
    row->addLayout(texts, 1);
    offlineMark_ = studioLabel(QStringLiteral("⚠ 오프라인"), 11, QFont::Normal, offlineOrange(), this);
    offlineMark_->setVisible(false);
    row->addWidget(offlineMark_, 0, Qt::AlignVCenter);
    // The drag layer is in no layout: resizeEvent stretches it over the whole row, and raising it
    // puts it above the texts and thumbnail so that it receives the mouse. Its tooltip events are
    // watched by the filter below.
    drag_ = new MediaDragSourceView(this);
    drag_->raise();
    drag_->installEventFilter(this);
}

// A row whose name is cut gives the whole name above the drag layer's own tooltip.
bool MediaRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != drag_ || event->type() != QEvent::ToolTip) return QWidget::eventFilter(watched, event);
    const QString name = toQString(asset_.name);
    // Returning false lets the event go on to the drag layer, which then shows its usual tooltip.
    if (!mediaNameIsCut(name, name_->shownLines())) return false;
    // Both texts are escaped because the tip is rich text: a name containing "<" or "&" would
    // otherwise be read as markup. The pre style keeps runs of spaces in the name visible.
    const QString tip = QStringLiteral("<p style='white-space:pre'>%1<br>%2</p>")
                            .arg(name.toHtmlEscaped(), QString::fromUtf8(MediaDragSourceView::kToolTip).toHtmlEscaped());
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, drag_);
    return true;
}

void MediaRowView::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// The mark's place is worked out again each time, as an offline row may need it on the detail
// line, while a row back online returns it to its place beside the texts.
void MediaRowView::setOffline(bool offline) {
    offline_ = offline;
    offlineMark_->setVisible(offline);
    placeOfflineMark();
}

void MediaRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    drag_->setGeometry(rect());
    placeOfflineMark();
}

// Beside the texts the mark leaves the name a narrow column; where that would break the name
// inside a word or cut it, the mark goes to the end of the detail line and the name takes the
// texts' whole width (a name too long for it is still broken or cut there, as little as it can).
// The widths follow from the row's width alone, so the choice never undoes itself.
void MediaRowView::placeOfflineMark() {
    // Stays false for a row that is not offline, so the hidden mark goes back beside the texts.
    bool onDetailLine = false;
    if (offline_) {
        const QMargins margins = row_->contentsMargins();
        // In a row 280 wide the margins take 18, the thumbnail 40 and one spacing 10, leaving 212
        // for the texts. A mark 70 wide with its own spacing of 10 would leave the name 132.
        const int textsWidth = width() - margins.left() - margins.right() - thumbnail_->width() - row_->spacing();
        const int besideWidth = textsWidth - row_->spacing() - offlineMark_->sizeHint().width();
        onDetailLine = !mediaNameFitsInWholeWords(name_->text(), name_->font(), besideWidth);
    }
    // Runs on every resize and state refresh, so nothing is touched while the mark already stands
    // in the right layout.
    if (onDetailLine == markOnDetailLine_) return;
    markOnDetailLine_ = onDetailLine;
    // One of the two layouts holds the mark, and markOnDetailLine_ has already been changed.
    // Removing it from both is simpler than asking which, as the other call finds nothing to
    // remove.
    row_->removeWidget(offlineMark_);
    detailLine_->removeWidget(offlineMark_);
    if (onDetailLine) detailLine_->addWidget(offlineMark_, 0, Qt::AlignVCenter);
    else row_->addWidget(offlineMark_, 0, Qt::AlignVCenter);
    row_->activate();  // the texts take their new widths before the row is next drawn
}

void MediaRowView::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect()), 2, 2);
    p.fillPath(fill, StudioPalette::selectedFill());
}

// The panel.

MediaPanel::MediaPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), fileStatus_(std::make_shared<MediaFileStatus>()),
      lastSession_(store_->session), lastWorkspace_(store_->project->workspace) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Builds the folder title, back button and culling button, which rebuildList and
    // refreshCullingButton write to; it therefore comes before both.
    buildHeader(*column);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listHost_ = new QWidget(scroll_);
    listHost_->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listHost_);
    list_->setContentsMargins(kListPadding, 0, kListPadding, 0);
    list_->setSpacing(2);
    list_->addStretch(1);
    scroll_->setWidget(listHost_);
    scroll_->viewport()->setAutoFillBackground(false);
    // The scroll bar is as wide as the list's right padding and stands in its place: the rows keep
    // their width when a long list brings the bar, so their names break where they broke without it.
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: %1px; margin: 0; background: transparent; }"
        "QScrollBar::handle:vertical { min-height: 24px; margin: 1px; border-radius: 3px; background: rgba(255, 255, 255, 70); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }").arg(kListPadding));
    // With a panel 300 wide the rows get 300 - 8 - 8 = 284. When the bar appears the viewport
    // shrinks to 292 and the right margin drops to 0, which again leaves 284.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        list_->setContentsMargins(kListPadding, 0, maximum > minimum ? 0 : kListPadding, 0);
    });
    // Scrolling moves the lower edge that rowsWanted counts from, so rows are added as they come
    // near.
    connect(bar, &QScrollBar::valueChanged, this, [this](int) { extendRows(); });
    column->addWidget(scroll_, 1);

    count_ = studioLabel({}, 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    count_->setContentsMargins(13, 13, 13, 13);
    column->addWidget(count_);

    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { projectChanged(); }));
    connections_.push_back(store_->selectedAsset.subscribe([this](const std::optional<Uuid>&) { refreshRowStates(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) {
        refreshRowStates();
        refreshCullingButton();
    }));
    // A save that left media offline found files missing that the rows may still show as present.
    connections_.push_back(store_->offlineMedia.subscribe([this](const std::vector<Uuid>&) { raiseFileCheckRevision(); }));
    // What the preview could not read, or read again, is checked anew, so that the two marks agree.
    connections_.push_back(store_->offlinePreviewClips.subscribe([this](const std::vector<videoengine::OfflineClip>&) {
        // The offline filter counts the assets of these clips as offline, so the list itself can
        // gain or lose rows. Under the other filters only the marks change.
        if (filter_ == MediaLibraryFilter::offline) rebuildList();
        else refreshRowStates();
        raiseFileCheckRevision();
    }));
    // Files may have been moved or restored while another application was in front, so coming back
    // counts as a reason to check again.
    applicationState_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) raiseFileCheckRevision();
    });
    // Comes after the widgets are in place, since it writes to the header, the scroll area and the
    // count label. The file check is asked for in showEvent.
    rebuildList();
    refreshCullingButton();
}

// The culling sheet is made with the window and not with this panel, so it has to be closed here.
// The store subscriptions call into the panel and are dropped while its members still exist.
MediaPanel::~MediaPanel() {
    disconnect(applicationState_);
    closeCullingSheet();
    connections_.clear();
}

void MediaPanel::buildHeader(QVBoxLayout& column) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(13, 13, 13, 13);
    header->addWidget(studioLabel(QStringLiteral("미디어"), 13.5, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    QToolButton* import = symbolButton("plus", QStringLiteral("미디어 가져오기 · Ctrl+I"), this);
    // Reads currentBin_ at the moment of the click, so the import is given the folder open then,
    // or none at the top level.
    connect(import, &QToolButton::clicked, this, [this] { store_->chooseAndImportMedia(currentBin_); });
    header->addWidget(import);
    column.addLayout(header);

    auto* cullingRow = new QHBoxLayout;
    cullingRow->setContentsMargins(13, 0, 13, 10);
    culling_ = new QPushButton(symbolIcon("photo.on.rectangle.angled"), QStringLiteral("사진 셀렉"), this);
    culling_->setFont(studioFont(12.5));
    culling_->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 8px;"));
    connect(culling_, &QPushButton::clicked, this, [this] { openPhotoCulling(); });
    cullingRow->addWidget(culling_, 1);
    column.addLayout(cullingRow);

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(13, 0, 13, 8);
    filters->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("검색"));
    search_->setFont(studioFont(12.5));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    filters->addWidget(search_, 1);
    filterButton_ = symbolButton("line.3.horizontal.decrease.circle", {}, this);
    filterButton_->setPopupMode(QToolButton::InstantPopup);
    filterButton_->setAccessibleName(QStringLiteral("미디어 필터"));
    filterButton_->setMenu(new QMenu(filterButton_));
    filters->addWidget(filterButton_);
    orderButton_ = symbolButton("arrow.up.arrow.down", QStringLiteral("미디어 순서 · 가져오기 순서"), this);
    orderButton_->setPopupMode(QToolButton::InstantPopup);
    orderButton_->setMenu(new QMenu(orderButton_));
    filters->addWidget(orderButton_);
    QToolButton* newFolder = symbolButton("folder.badge.plus", QStringLiteral("새 폴더"), this);
    connect(newFolder, &QToolButton::clicked, this, [this] { createFolder(); });
    filters->addWidget(newFolder);
    column.addLayout(filters);
    // Both menus must already be attached to their buttons, as the rebuild methods fetch them
    // through menu().
    rebuildFilterMenu();
    rebuildOrderMenu();

    auto* folders = new QHBoxLayout;
    folders->setContentsMargins(13, 0, 13, 6);
    back_ = symbolButton("chevron.left", QStringLiteral("상위 폴더"), this);
    connect(back_, &QToolButton::clicked, this, [this] { openParentFolder(); });
    folders->addWidget(back_);
    folderTitle_ = studioLabel({}, 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    folders->addWidget(folderTitle_, 1);
    column.addLayout(folders);
}

// Fills the menu from scratch, so it has to run after each change of filter_ to keep the check
// marks, icon and tooltip in step. setFilter and a change of document both call it.
void MediaPanel::rebuildFilterMenu() {
    QMenu* menu = filterButton_->menu();
    menu->clear();
    menu->addSection(QStringLiteral("미디어 종류"));
    auto* group = new QActionGroup(menu);
    for (MediaLibraryFilter f : {MediaLibraryFilter::all, MediaLibraryFilter::photos, MediaLibraryFilter::video,
                                 MediaLibraryFilter::audio, MediaLibraryFilter::offline}) {
        QAction* item = menu->addAction(toQString(title(f)));
        item->setCheckable(true);
        item->setChecked(f == filter_);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, f] { setFilter(f); });
    }
    menu->addSeparator();
    // Not part of the filter group: it is a plain command that forces a new file check and leaves
    // the filter as it is.
    connect(menu->addAction(QStringLiteral("파일 상태 새로 고침")), &QAction::triggered, this,
            [this] { raiseFileCheckRevision(); });
    const bool narrowed = filter_ != MediaLibraryFilter::all;
    filterButton_->setIcon(symbolIcon(narrowed ? "line.3.horizontal.decrease.circle.fill" : "line.3.horizontal.decrease.circle"));
    filterButton_->setDown(false);
    filterButton_->setToolTip(QStringLiteral("미디어 필터 · ") + toQString(title(filter_)));
    filterButton_->setCheckable(true);
    filterButton_->setChecked(narrowed);  // a narrowed list shows its filter lit
}

// Holds two independent choices in separate groups: how this list is sorted, kept in the panel,
// and the import order, kept in the user defaults.
void MediaPanel::rebuildOrderMenu() {
    QMenu* menu = orderButton_->menu();
    menu->clear();
    menu->addSection(QStringLiteral("미디어 순서"));
    auto* order = new QActionGroup(menu);
    for (bool byName : {false, true}) {
        QAction* item = menu->addAction(byName ? QStringLiteral("이름순") : QStringLiteral("수동 순서"));
        item->setCheckable(true);
        item->setChecked(sortByName_ == byName);
        order->addAction(item);
        connect(item, &QAction::triggered, this, [this, byName] { setSortByName(byName); });
    }
    menu->addSection(QStringLiteral("가져오기 순서"));
    auto* imports = new QActionGroup(menu);
    const std::optional<std::string> stored = store_->userDefaults().get<std::string>(kMediaImportOrderKey);
    // With nothing stored yet, "natural" counts as the current order.
    const std::string current = stored.value_or("natural");
    for (std::size_t i = 0; i < std::size(kMediaImportOrderRawValues); ++i) {
        const std::string raw(kMediaImportOrderRawValues[i].second);
        QAction* item = menu->addAction(QString::fromUtf8(kImportOrderTitles[i]));
        item->setCheckable(true);
        item->setChecked(raw == current);  // an unknown stored value marks none
        imports->addAction(item);
        connect(item, &QAction::triggered, this, [this, raw] { setImportOrder(raw); });
    }
}

// The one source of what is listed and in which order. The rows, the count, the context menu and
// drag reordering use it, so they see the same folder, query, filter and sort. Without sorting by
// name the order is the one filteredAssets gives.
std::vector<MediaAsset> MediaPanel::visibleAssets() const {
    std::vector<MediaAsset> assets =
        filteredAssets(*store_->project, currentBin_, search_text_.toStdString(), filter_, markedOffline());
    if (sortByName_) sortAssetsByName(assets);
    return assets;
}

// The bare total appears only at the top level with no filter and no query: "12개 미디어". Any
// narrowing, an open folder included, puts the listed number in front: "3 / 12개 미디어".
QString MediaPanel::countText() const {
    const long long total = static_cast<long long>(libraryAssets(*store_->project).size());
    if (filter_ == MediaLibraryFilter::all && search_text_.isEmpty() && !currentBin_)
        return QString::number(total) + QStringLiteral("개 미디어");
    return QString::number(static_cast<long long>(visibleAssets().size())) + QStringLiteral(" / ") +
           QString::number(total) + QStringLiteral("개 미디어");
}

// Still pictures give their pixel size, the other kinds their length with one decimal: a duration
// of 12.34 reads "12.3초".
QString MediaPanel::mediaDetailText(const MediaAsset& asset) {
    if (asset.kind == MediaKind::image || asset.kind == MediaKind::raw)
        return QStringLiteral("%1 × %2").arg(asset.width).arg(asset.height);
    return QString::asprintf("%.1f", asset.duration) + QStringLiteral("초");
}

void MediaPanel::openFolder(const Uuid& binID) {
    currentBin_ = binID;
    rebuildList();
}

// Ends at the top level when the open folder has no parent, when it is no longer in the project or
// when no folder is open.
void MediaPanel::openParentFolder() {
    std::optional<Uuid> parent;
    if (currentBin_ && store_->project->mediaBins)
        for (const MediaBin& bin : *store_->project->mediaBins)
            if (bin.id == *currentBin_) {
                parent = bin.parentID;
                break;
            }
    currentBin_ = parent;
    rebuildList();
}

void MediaPanel::createFolder() {
    const std::optional<std::string> name = store_->promptForText("새 폴더", "새 폴더");
    if (!name) return;
    // Copied after the prompt has returned, so the edit starts from the project as it is then and
    // not as it was when the prompt opened.
    StudioProject edited = *store_->project;
    std::optional<Uuid> parent;
    if (currentBin_ && edited.mediaBins)
        for (const MediaBin& bin : *edited.mediaBins)
            if (bin.id == *currentBin_) parent = currentBin_;
    MediaBin bin;
    bin.name = *name;
    bin.parentID = parent;
    // The folder list is optional and may be absent, so it is created before the first folder is
    // added.
    if (!edited.mediaBins) edited.mediaBins = CowList<MediaBin>{};
    edited.mediaBins->push_back(bin);
    store_->applyDocumentEdit(std::move(edited));
}

// Finds the folder by its id to offer its present name in the prompt; a cancelled prompt leaves
// the project untouched.
void MediaPanel::renameFolder(const Uuid& binID) {
    if (!store_->project->mediaBins) return;
    std::string current;
    for (const MediaBin& bin : *store_->project->mediaBins)
        if (bin.id == binID) current = bin.name;
    const std::optional<std::string> name = store_->promptForText("폴더 이름", current);
    if (!name) return;
    StudioProject edited = *store_->project;
    renameMediaBin(edited, binID, *name);
    store_->applyDocumentEdit(std::move(edited));
}

// Works on a copy and hands it to the store as one document edit. Should the open folder be gone
// afterwards, projectChanged returns the panel to the top level.
void MediaPanel::releaseFolder(const Uuid& binID) {
    StudioProject edited = *store_->project;
    removeMediaBin(edited, binID);
    store_->applyDocumentEdit(std::move(edited));
}

void MediaPanel::setSearch(const QString& text) {
    if (search_text_ == text) return;
    search_text_ = text;
    // Writing to the field sends textChanged, which calls this method again. The query is already
    // stored by then, so the nested call returns at the first line and the list is rebuilt once.
    if (search_->text() != text) search_->setText(text);
    rebuildList();
}

void MediaPanel::setFilter(MediaLibraryFilter filter) {
    if (filter_ == filter) return;
    filter_ = filter;
    rebuildFilterMenu();
    // The offline list is only as good as the last check, so choosing it asks for a new one. The
    // list appears at once from the known marks and is rebuilt if the check finds a different set.
    if (filter == MediaLibraryFilter::offline) raiseFileCheckRevision();
    rebuildList();
}

void MediaPanel::setSortByName(bool byName) {
    if (sortByName_ == byName) return;
    sortByName_ = byName;
    rebuildOrderMenu();
    rebuildList();
}

// Does not rebuild the list: visibleAssets does not look at the import order, so only the menu's
// check mark has to move.
void MediaPanel::setImportOrder(const std::string& rawValue) {
    store_->userDefaults().set(kMediaImportOrderKey, rawValue.c_str());
    rebuildOrderMenu();
}

// Reactions to the store.

void MediaPanel::projectChanged() {
    // Folder, query and filter belong to the document that was open and would hide parts of the
    // next one. The choice between manual and name order is kept.
    if (store_->session != lastSession_) {
        // Another document in this window: back to the top level with no query.
        lastSession_ = store_->session;
        currentBin_.reset();
        filter_ = MediaLibraryFilter::all;
        // Cleared before the field is, so that the textChanged signal finds the query already
        // empty and setSearch does not rebuild the list halfway through this update.
        search_text_.clear();
        search_->setText({});
        rebuildFilterMenu();
        closeCullingSheet();
    }
    // The culling button is hidden in workspaces that use the timeline, so an open sheet is not
    // carried over from one workspace to another.
    if (store_->project->workspace != lastWorkspace_) {
        lastWorkspace_ = store_->project->workspace;
        closeCullingSheet();
    }
    refreshCullingButton();
    if (currentBin_) {
        const auto& bins = store_->project->mediaBins;
        // An edit can remove the folder that is open. The panel then goes to the top level, not to
        // the parent, as the removed folder's entry is no longer there to name it.
        const bool exists = bins && std::any_of(bins->begin(), bins->end(),
                                                [&](const MediaBin& bin) { return bin.id == *currentBin_; });
        if (!exists) currentBin_.reset();
    }
    rebuildList();
    // Called for each project change, but fileCheckKey stays the same unless the library's assets
    // or their paths differ, so ordinary edits start no check.
    restartFileCheckIfNeeded();
}

// Before the panel is shown its height may not be the final one, so the rows it needs are counted
// again here.
void MediaPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restartFileCheckIfNeeded();
    extendRows();
}

void MediaPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    extendRows();
}

// Photo culling.

void MediaPanel::setCullingSheetMaker(CullingSheetMaker maker) { cullingSheetMakerSlot() = std::move(maker); }

// The button shows outside timeline workspaces, and is enabled when the store is idle, the project
// has photos to cull and a sheet maker is set. Setting a maker does not call this, so one set
// later counts from the next project or busy change.
void MediaPanel::refreshCullingButton() {
    culling_->setVisible(!usesTimeline(store_->project->workspace));
    culling_->setEnabled(!*store_->isBusy && hasCullablePhotos(*store_) && cullingSheetMakerSlot() != nullptr);
}

void MediaPanel::openPhotoCulling() {
    // Guards calls that do not come from a click: the button's state stands for all the conditions
    // checked in refreshCullingButton.
    if (!culling_->isEnabled()) return;
    closeCullingSheet();
    photoCullingSession_ = makePhotoCullingSession(*store_);
    if (photoCullingSession_) showCullingSheet();
}

void MediaPanel::showCullingSheet() {
    const CullingSheetMaker& maker = cullingSheetMakerSlot();
    // The session must exist before this call, as the maker is given the object itself and not the
    // optional. With no maker, or one that returns null, the session is dropped again.
    QWidget* sheet = maker ? maker(store_, *photoCullingSession_, window()) : nullptr;
    if (!sheet) {
        photoCullingSession_.reset();
        return;
    }
    // A window-modal sheet; dismissing it (its only way out) forgets the session.
    sheet->setWindowFlag(Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    // Closing the sheet also destroys it, and that is the signal the handler below waits for.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    cullingSheet_ = sheet;
    connect(sheet, &QObject::destroyed, this, [this, sheet] {
        // The guarded pointer may already be null when this signal arrives, so null is accepted as
        // well. If another sheet has taken its place, the session belongs to that one and is kept.
        if (cullingSheet_ == sheet || !cullingSheet_) photoCullingSession_.reset();
    });
    sheet->show();
}

// The sheet is forgotten and disconnected before it closes. Its destruction can come later, when
// openPhotoCulling has already made a new session, and a late signal would wipe that one out.
void MediaPanel::closeCullingSheet() {
    photoCullingSession_.reset();
    if (QWidget* sheet = cullingSheet_.data()) {
        cullingSheet_ = nullptr;
        sheet->disconnect(this);
        sheet->close();
    }
}

// The list.

void MediaPanel::rebuildList() {
    const StudioProject& project = *store_->project;
    folderTitle_->setText(toQString(mediaBinPath(project, currentBin_)));
    back_->setEnabled(currentBin_.has_value());
    count_->setText(countText());

    // Deleted later, not at once: a click on a folder row leads here through openFolder, so the
    // row may still be sending its own signal.
    for (QWidget* folder : folderRowViews_) folder->deleteLater();
    folderRowViews_.clear();
    // The existing rows, by asset id. addRowsUpTo takes out those it can use again, which keeps
    // their loaded thumbnails; what remains is deleted below.
    std::unordered_map<Uuid, MediaRowView*> reusable;
    for (MediaRowView* row : rowViews_) reusable[row->asset().id] = row;
    rowViews_.clear();
    while (list_->count() > 0) delete list_->takeAt(0);

    // Folders are hidden while searching or listing offline media, so those views show media rows
    // alone.
    if (search_text_.isEmpty() && filter_ != MediaLibraryFilter::offline && project.mediaBins) {
        for (const MediaBin& bin : *project.mediaBins) {
            // Both sides are optional: at the top level neither has a value, they compare equal,
            // and the folders without a parent are listed.
            if (bin.parentID != currentBin_) continue;
            auto* row = new QPushButton(symbolIcon("folder"), toQString(bin.name), listHost_);
            row->setFlat(true);
            row->setFont(studioFont(13));
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            // Copied for the handlers, which run long after this loop and its reference to the
            // folder are gone.
            const Uuid id = bin.id;
            connect(row, &QPushButton::clicked, this, [this, id] { openFolder(id); });
            connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint& at) {
                QMenu menu(row);
                connect(menu.addAction(QStringLiteral("이름 변경…")), &QAction::triggered, this, [this, id] { renameFolder(id); });
                connect(menu.addAction(QStringLiteral("폴더 해제")), &QAction::triggered, this, [this, id] { releaseFolder(id); });
                menu.exec(row->mapToGlobal(at));
            });
            list_->addWidget(row);
            folderRowViews_.push_back(row);
        }
    }
    // The position of the first media row in the layout, equal to the number of folder rows.
    // addRowsUpTo counts from it, so it must be set before that call.
    rowItemsStart_ = list_->count();
    // A snapshot that extendRows keeps building from until the next rebuild, so rows added while
    // scrolling continue the same order.
    listed_ = visibleAssets();
    addRowsUpTo(std::min(listed_.size(), rowsWanted()), &reusable);
    for (auto& [id, row] : reusable) row->deleteLater();
    // Rows added with a map of reusable ones are not refreshed one by one, so their selection,
    // marks and drag actions are brought up to date here.
    refreshRowStates();
}

// Counts rows down to two viewport heights below the scroll position. Unscrolled with a height of
// 600 that is 1200 points, and 1200 / 62 + 1 gives 20 rows. Dividing by the least height of a row
// errs towards too many, so the view is filled even when names take two lines.
std::size_t MediaPanel::rowsWanted() const {
    const int viewport = std::max(scroll_->viewport()->height(), height());
    const int below = scroll_->verticalScrollBar()->value() + 2 * viewport;
    return static_cast<std::size_t>(std::max(below, 0) / kRowPitch + 1);
}

// Only adds rows; those scrolled out of view stay until the list is rebuilt.
void MediaPanel::extendRows() {
    const std::size_t wanted = std::min(listed_.size(), rowsWanted());
    if (wanted <= rowViews_.size()) return;
    addRowsUpTo(wanted, nullptr);
}

// Rows come after the folder rows; the list ends with the room of the rows not built yet and a
// stretch, which are taken off while rows are added.
void MediaPanel::addRowsUpTo(std::size_t count, std::unordered_map<Uuid, MediaRowView*>* reusable) {
    // Everything past this index is the spacer and the stretch from the previous call. They must
    // go first, or the new rows would land below the empty room.
    const int rowItemsEnd = rowItemsStart_ + static_cast<int>(rowViews_.size());
    while (list_->count() > rowItemsEnd) delete list_->takeAt(list_->count() - 1);
    for (std::size_t i = rowViews_.size(); i < count; ++i) {
        const MediaAsset& asset = listed_[i];
        MediaRowView* row = nullptr;
        if (reusable) {
            auto found = reusable->find(asset.id);
            // The same id is not enough: a row sets its texts when it is built, so an asset that
            // changed in any compared field gets a new row, and the old one stays in the map to be
            // deleted.
            if (found != reusable->end() && found->second->asset() == asset) {
                row = found->second;
                reusable->erase(found);
            }
        }
        if (!row) row = new MediaRowView(asset, listHost_);
        list_->addWidget(row);
        rowViews_.push_back(row);
        row->show();
        // When scrolling adds rows no general refresh follows, so each new row gets its state
        // here.
        if (!reusable) refreshRowState(*row);
    }
    // With 500 assets listed and 20 rows built, 480 are left and the spacer takes 480 * 62 = 29760
    // points. The scroll bar then spans roughly the full list from the start.
    const std::size_t unbuilt = listed_.size() - rowViews_.size();
    // The room stays below the widget size limit; a longer list still builds as it is scrolled.
    if (unbuilt > 0) list_->addSpacing(static_cast<int>(std::min<std::size_t>(unbuilt, 60000)) * kRowPitch);
    list_->addStretch(1);
}

void MediaPanel::refreshRowStates() {
    for (MediaRowView* row : rowViews_) refreshRowState(*row);
}

void MediaPanel::refreshRowState(MediaRowView& row) {
    // With nothing selected the optional is empty and equals no id, so no row is marked.
    row.setSelected(*store_->selectedAsset == row.asset().id);
    const Uuid id = row.asset().id;
    // Read before setOffline overwrites it, as the change from offline to present is what calls
    // for a new thumbnail. The earlier request may have failed, and it would not be repeated for
    // the same path.
    const bool wasOffline = row.isOffline();
    row.setOffline(offlineIDs_.count(id) > 0 ||
                   std::ranges::any_of(*store_->offlinePreviewClips, [&](const auto& clip) { return clip.assetID == id; }));
    if (wasOffline && !row.isOffline()) row.thumbnail()->reloadThumbnail();
    configureDragLayer(row);
}

// Run again on each refresh because the payload, the enabled state and the workspace's actions may
// have changed since. The actions hold a plain pointer to the store, which the panel's shared
// pointer keeps alive.
void MediaPanel::configureDragLayer(MediaRowView& row) {
    const MediaAsset asset = row.asset();
    const Uuid id = asset.id;
    StudioStore* store = store_.get();
    MediaDragSourceView::Configuration c;
    c.payload = store->timelinePayload(asset, std::nullopt);
    c.title = toQString(asset.name);
    c.enabled = !*store->isBusy;
    c.select = [store, id] {
        store->services().interface->endTextEditing();
        store->openMediaAsset(id);
    };
    c.addToTimeline = [store, asset] { store->addAssetToTimeline(asset); };
    c.showInFileManager = [store, path = asset.path] { store->services().interface->revealInFileManager(path); };
    c.relink = [store, id] {
        // relinkMissingMedia is given no asset, so the selection is moved to this one first.
        store->selectedAsset = id;
        store->relinkMissingMedia();
    };
    // Left unset for photos and for workspaces without a timeline.
    if (usesTimeline(store->project->workspace) && (asset.kind == MediaKind::video || asset.kind == MediaKind::audio))
        c.openSource = [store, id] { store->openSourceMonitor(id); };
    // Worked out when an action runs, not when the row is configured, so it reflects the sort,
    // filter and folder in force at that moment.
    const auto visibleOrder = [this] {
        std::vector<Uuid> order;
        for (const MediaAsset& a : visibleAssets()) order.push_back(a.id);
        return order;
    };
    // The actions may change the project or show a menu before they turn to the panel, so it is
    // held by a guarded pointer and checked before use.
    QPointer<MediaPanel> panel(this);
    c.additionalMenu = [store, id, visibleOrder, panel] {
        return store->mediaAssetContextMenu(id, visibleOrder(), [panel] {
            if (panel) panel->setSortByName(false);
        });
    };
    c.reorder = [store, id, visibleOrder, panel](const MediaTimelinePayload& dragged, bool after) {
        // The visible order is taken while sorting by name may still be on, so the drop is applied
        // to the order the user sees. Only then does the list switch to manual order, where the
        // result shows.
        store->reorderMediaAsset(dragged.assetID, id, after, visibleOrder());
        if (panel) panel->setSortByName(false);
    };
    row.dragLayer()->configure(std::move(c));
}

// The file-status check.

std::vector<std::string> MediaPanel::fileCheckKey() const {
    // Describes what a check would look at: the revision first, then id and path of each library
    // asset. An import, a removal or a relinked path gives a new key; an edit to clips alone does
    // not.
    std::vector<std::string> key{std::to_string(fileCheckRevision_)};
    for (const MediaAsset& asset : libraryAssets(*store_->project)) key.push_back(asset.id.toString() + ":" + asset.path);
    return key;
}

// The new number alone makes the key differ, which forces a check even though the list of files is
// the same.
void MediaPanel::raiseFileCheckRevision() {
    ++fileCheckRevision_;
    restartFileCheckIfNeeded();
}

// True when at least one clip of the asset is not yet among those the preview leaves out, meaning
// the preview still counts on the file.
bool MediaPanel::clipsDrawnFrom(const Uuid& asset) const {
    const auto leftOut = [&](const TimelineClip& clip) {
        return std::ranges::any_of(*store_->offlinePreviewClips,
                                   [&](const videoengine::OfflineClip& c) { return c.clipID == clip.id; });
    };
    return std::ranges::any_of(store_->project->clips,
                               [&](const TimelineClip& clip) { return clip.assetID == asset && !leftOut(clip); });
}

// The union of both sources: files the last check did not find and assets whose clips the preview
// could not read. refreshRowState applies the same rule to a single row.
std::unordered_set<Uuid> MediaPanel::markedOffline() const {
    std::unordered_set<Uuid> marked = offlineIDs_;
    for (const videoengine::OfflineClip& clip : *store_->offlinePreviewClips) marked.insert(clip.assetID);
    return marked;
}

void MediaPanel::restartFileCheckIfNeeded() {
    std::vector<std::string> key = fileCheckKey();
    // A key holds at least the revision, so it never equals the empty one kept before the first
    // check, and that check starts. An equal key returns whether its check is still running or
    // already done.
    if (key == runningCheckKey_ && (fileCheck_ || !runningCheckKey_.empty())) return;
    runningCheckKey_ = std::move(key);
    // Captures copies of the library, the marks and the versions read so far, so the work touches
    // no member of the panel. The file status is shared and stays alive even if the panel goes
    // first.
    auto work = [assets = libraryAssets(*store_->project), marked = markedOffline(), status = fileStatus_,
                 readBefore = readVersions_, load = store_->mediaAssetLoader()](const dispatch::CancellationToken& token) {
        MediaFileStatus::Check found = status->check(assets);
        FileCheck check{std::move(found.offline), {}, {}};
        for (const MediaAsset& asset : assets) {
            const auto version = found.versions.find(asset.id);
            // An asset without a version has nothing to read. After a cancellation the remaining
            // assets are skipped too, which spares slow reads whose result would not be used.
            if (version == found.versions.end() || token.isCancelled()) continue;
            // A marked file read again in this very version has nothing new to say.
            const auto before = readBefore.find(asset.id);
            const bool unchanged = before != readBefore.end() && before->second == version->second;
            // Two ways to be read again: a marked asset whose file version differs from the one
            // last read, or a file the check itself reports as changed. A marked asset read before
            // at the same version is passed over, so the same file is not read at each check.
            const bool back = (marked.contains(asset.id) && !unchanged) || found.changed.contains(asset.id);
            if (!back) continue;
            try {
                MediaAsset reading = load(asset.path);
                // The reading takes the library's id in place of its own, so that it can be
                // matched to the asset it renews.
                reading.id = asset.id;
                check.readAgain.push_back(std::move(reading));
                // Noted only after a successful read, so a file that failed is tried again by the
                // next check.
                check.readVersions.emplace(asset.id, version->second);
            } catch (const UserFacingError&) {
                // Unreadable after all: its mark stays until a later check reads it.
            }
        }
        return check;
    };
    // Replacing the task cancels the previous check; its result is never applied.
    fileCheck_.emplace(dispatch::Task<FileCheck>::run(work, [this](dispatch::Outcome<FileCheck> outcome) {
        // Cleared first: the steps below can change the store, and through its subscriptions start
        // another check, which a later reset would throw away.
        fileCheck_.reset();
        // A failed check leaves the marks as they were. Its key is kept, so another check waits
        // for a new revision or a change in the library.
        if (!outcome.hasValue()) return;
        FileCheck& check = outcome.value();
        if (check.offline != offlineIDs_) {
            // A file that went while the preview draws its clips (moved, replaced by one of another
            // kind): the preview is prepared again, so that it leaves them out and says why.
            const bool drawnGone = std::ranges::any_of(check.offline, [&](const Uuid& id) {
                return !offlineIDs_.contains(id) && clipsDrawnFrom(id);
            });
            offlineIDs_ = std::move(check.offline);
            if (filter_ == MediaLibraryFilter::offline) rebuildList();
            else refreshRowStates();
            if (drawnGone) store_->refreshPreview();
        }
        // Stored before the readings are adopted, since adopting them may change the project and
        // start a check that copies these versions. Without them that check would read the same
        // files once more.
        for (const auto& [id, version] : check.readVersions) readVersions_[id] = version;
        if (!check.readAgain.empty()) adoptMediaFilesReadableAgain(*store_, check.readAgain);
    }));
}

}  // namespace kavri
