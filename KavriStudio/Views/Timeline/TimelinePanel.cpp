/*
 * Builds the timeline view from a header row, an optional tool palette, the track headers, the
 * lanes and an optional audio meter, and keeps them in step with the store. Header controls write
 * to the store or the user defaults; store subscriptions, or a direct call after a defaults
 * change, then update the header, slider, palette and meter. The lanes hand their geometry to the
 * track headers, and one scroll controller links scrolling, pinch zoom and fitting. The header and
 * body layouts must exist before the palette and meter are placed, because both are inserted into
 * them.
 */
#include "TimelinePanel.hpp"

#include <QBoxLayout>
#include <QGridLayout>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "Views/Audio/TimelineAudioMeterPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "SpeedDurationEditor.hpp"
#include "TimelineClipContextMenuView.hpp"
#include "Timeline/TimelineGeometry.hpp"
#include "TimelineLanesView.hpp"
#include "Timeline/TimelineSnapping.hpp"
#include "Timeline/TimelineTimecode.hpp"
#include "TimelineToolPaletteView.hpp"
#include "TimelineTrackHeaderView.hpp"
#include "Timeline/TimelineZoom.hpp"

namespace kavri {

namespace {

constexpr int kSliderSteps = 8000;  // the zoom slider moves in thousandths of the zoom

// The grip the timeline is dragged by to another dock edge.
class DockHandle : public QWidget {
public:
    // Keeps plain references, so the store and the panel have to outlive the handle; the panel
    // does, being its ancestor in the widget tree.
    DockHandle(StudioStore& store, TimelinePanel& panel, QWidget* parent) : QWidget(parent), store_(store), panel_(panel) {
        setFixedSize(14, 22);
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("타임라인 위치 이동"));
        setAccessibleName(QStringLiteral("타임라인 위치 이동"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(StudioPalette::secondaryText());
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column) p.drawEllipse(QPointF(4 + 6 * column, 5 + 6 * row), 1.3, 1.3);
    }
    void mousePressEvent(QMouseEvent* event) override { press_ = event->position(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The Manhattan length is never shorter than the straight distance, so this cheap test
        // drops small moves before the exact one below. A move of (2, 3) passes here with 5 but
        // fails there with about 3.6; (3, 3) passes both with 6 and about 4.24.
        if (!press_ || (event->position() - *press_).manhattanLength() < 4) return;
        if (std::hypot(event->position().x() - press_->x(), event->position().y() - press_->y()) < 4) return;
        // Cleared before the drag starts, because the drag can run its own event loop and swallow
        // the release that would normally clear it. Without this a later move could start a second
        // drag from the old press point.
        press_.reset();
        // The flag brackets the call, which relies on runDockDrag returning only when the drag has
        // ended. A replacement that returns early would clear the flag while the drag is still
        // going on.
        store_.timelineDragging = true;
        if (panel_.runDockDrag) panel_.runDockDrag();
        store_.timelineDragging = false;
    }
    void mouseReleaseEvent(QMouseEvent*) override { press_.reset(); }

private:
    StudioStore& store_;
    TimelinePanel& panel_;
    std::optional<QPointF> press_;
};

QToolButton* headerButton(std::string_view symbol, const QString& help, const QString& label, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(symbolIcon(symbol));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    if (!help.isEmpty()) b->setToolTip(help);
    b->setAccessibleName(label);
    return b;
}

// The icon drawn in one colour: accent while a setting is on, grey while off.
QIcon tinted(std::string_view symbol, const QColor& colour) {
    QPixmap pixmap = symbolIcon(symbol).pixmap(32, 32);
    QPainter p(&pixmap);
    // SourceIn keeps the alpha of the symbol already in the pixmap and takes the colour from the
    // fill, so only the drawn shape is tinted and the surroundings stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), colour);
    return QIcon(pixmap);
}

QWidget* separator(QWidget* parent, bool vertical) {
    auto* line = new QWidget(parent);
    fillBackground(*line, StudioPalette::white(0.1));
    if (vertical) line->setFixedWidth(1);
    else line->setFixedHeight(1);
    return line;
}

}  // namespace

// Builds the widgets first, then wires the callbacks between them, then subscribes to the store,
// so no subscription can reach a label, slider or lane view that does not exist yet. The two calls
// at the end fill in the first timecode, icons and slider position.
TimelinePanel::TimelinePanel(std::shared_ptr<StudioStore> store, QWidget* parent, AudioWaveformService* waveforms)
    : QWidget(parent), store_(std::move(store)) {
    fillBackground(*this, StudioPalette::surface());
    setMinimumHeight(120);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    buildHeader(column_);

    auto* area = new QWidget(this);
    body_ = new QHBoxLayout(area);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    headers_ = new TimelineTrackHeaderView(store_, area);
    // The lanes share the panel's scroll controller, so a scroll requested by fitToSequence or
    // magnify acts on the same position the lanes use.
    lanes_ = new TimelineLanesView(store_, scroll_, area, waveforms);
    body_->addWidget(headers_);
    body_->addWidget(separator(area, true));
    body_->addWidget(lanes_, 1);
    column_->addWidget(area, 1);
    placePalette();
    placeAudioMeter();

    // The router holds its own copy of the snapping setting; it is loaded here and again whenever
    // the header button toggles it.
    lanes_->router().snappingEnabled = TimelineSnapping::isEnabled(store_->userDefaults());
    scroll_->magnify = [this](TimelineScrollController&, double m, double anchor) { magnify(m, anchor); };
    scroll_->verticalPositionChanged = [this](double y) { headers_->setScrollOffset(y); };
    // A drag draws the lanes frozen at its press and the lanes made anew at its release, which
    // may add a lane without a project change: the headers follow the lanes, not the project.
    lanes_->lanesChanged = [this] { headers_->setGeometryValue(lanes_->geometry()); };
    // The callback above was set after the lanes were constructed, so the geometry they already
    // have is handed over once by hand.
    headers_->setGeometryValue(lanes_->geometry());

    lanes_->fillClipMenu = [this](QMenu& menu, const TimelineClip& clip) {
        // The id is copied because the menu action runs later, when the clip reference may no
        // longer be valid.
        const Uuid id = clip.id;
        TimelineClipContextMenu::fill(menu, store_, clip, [this, id] { editClipSpeed(id); });
    };
    runDockDrag = [this] {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QString::fromUtf8(kDockMimeType), QByteArray("timeline"));
        drag->setMimeData(data);
        // Blocks until the drop or cancel, which is what lets DockHandle clear timelineDragging
        // right after the call. The drag object owns the mime data, and Qt disposes of the drag
        // itself.
        drag->exec(Qt::MoveAction);
    };

    connections_.push_back(store_->project.subscribe([this](const auto&) { refreshHeader(); }));
    connections_.push_back(store_->timelineZoom.subscribe([this](double) { syncSlider(); }));
    connections_.push_back(store_->playheadTime.subscribe([this](double) { refreshHeader(); }));
    // The revision is a counter whose value carries no meaning; a change to it is the request to
    // fit.
    connections_.push_back(store_->timelineFitRevision.subscribe([this](int) { fitToSequence(); }));
    connections_.push_back(store_->timelinePlacement.subscribe([this](TimelinePlacement) { placePalette(); }));
    connections_.push_back(store_->timelineSettingsRevision.subscribe([this](int) {
        placeAudioMeter();
        refreshHeader();
        // The palette's own menu may be what moved it: it is replaced once that item has finished.
        QMetaObject::invokeMethod(this, [this] { placePalette(); }, Qt::QueuedConnection);
    }));
    refreshHeader();
    syncSlider();
}

TimelinePanel::~TimelinePanel() {
    // Dropped while the members and child widgets used by the callbacks still exist. The child
    // widgets go later, in the QWidget destructor, after this class's own members are gone.
    connections_.clear();
    lanes_->lanesChanged = nullptr;  // the headers may go before the lanes
}

// Creates three groups, dockControl_, transport_ and view_, that arrangeHeader moves about as
// whole units. The header and its separator take the first two places in the column, and
// placePalette counts on that when it inserts a palette row.
void TimelinePanel::buildHeader(QBoxLayout* column) {
    header_ = new QWidget(this);
    headerGrid_ = new QGridLayout(header_);
    headerGrid_->setContentsMargins(10, 7, 10, 7);
    headerGrid_->setHorizontalSpacing(8);
    headerGrid_->setVerticalSpacing(5);
    dockControl_ = new QWidget(header_);
    auto* dock = new QHBoxLayout(dockControl_);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    dockHandle_ = new DockHandle(*store_, *this, dockControl_);
    dock->addWidget(dockHandle_);
    dockMenu_ = new QToolButton(dockControl_);
    dockMenu_->setAutoRaise(true);
    dockMenu_->setIcon(symbolIcon("chevron.down"));
    dockMenu_->setIconSize(QSize(10, 10));
    dockMenu_->setPopupMode(QToolButton::InstantPopup);
    dockMenu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    dockMenu_->setToolTip(QStringLiteral("타임라인 위치"));
    dockMenu_->setAccessibleName(QStringLiteral("타임라인 위치"));
    dockMenu_->setMenu(new QMenu(dockMenu_));
    // The check mark follows the placement each time the menu opens.
    auto fillDockMenu = [this] {
        QMenu* menu = dockMenu_->menu();
        menu->clear();
        for (const auto& entry : kTimelinePlacementRawValues) {
            const TimelinePlacement placement = entry.first;
            QAction* item = menu->addAction(toQString(menuTitle(placement)));
            item->setCheckable(true);
            item->setChecked(*store_->timelinePlacement == placement);
            connect(item, &QAction::triggered, this, [this, placement] { store_->placeTimeline(placement); });
        }
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("작업 공간 배치 저장")), &QAction::triggered, this,
                [this] { store_->savePanelLayout(); });
    };
    connect(dockMenu_->menu(), &QMenu::aboutToShow, this, fillDockMenu);
    // Filled once now as well, so the menu already has its actions before it is first opened.
    fillDockMenu();
    dock->addWidget(dockMenu_);

    transport_ = new QWidget(header_);
    auto* transport = new QHBoxLayout(transport_);
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(8);
    timecode_ = new QLabel(transport_);
    timecode_->setFixedWidth(86);
    timecode_->setAlignment(Qt::AlignCenter);
    timecode_->setFont(studioFont(12.5, QFont::Medium));
    timecode_->setStyleSheet(QStringLiteral("color: rgb(230,230,230);"));
    transport->addWidget(timecode_);
    QToolButton* split = headerButton("scissors", QStringLiteral("재생 위치에서 분할 · Ctrl+K"),
                                      QStringLiteral("재생 위치에서 클립 분할"), transport_);
    connect(split, &QToolButton::clicked, this, [this] {
        // The split time is asked of the timeline service at the moment of the click, not read
        // from the playheadTime value that the label shows.
        store_->splitSelectedClipAtPlayhead(std::nullopt, store_->services().timeline->currentTime(*store_));
    });
    transport->addWidget(split);
    QToolButton* keyframe = headerButton("diamond", QStringLiteral("키프레임 추가"), QStringLiteral("키프레임 추가"), transport_);
    connect(keyframe, &QToolButton::clicked, this, [this] { store_->addMotionKeyframeAtPlayhead(); });
    transport->addWidget(keyframe);
    snapping_ = headerButton("lines.measurement.horizontal", QString(), QStringLiteral("타임라인 스냅"), transport_);
    connect(snapping_, &QToolButton::clicked, this, [this] {
        TimelineSnapping::toggle(store_->userDefaults());
        // Toggling changes only the stored setting, so the router's copy has to be read back here
        // or dragging would go on with the old value.
        lanes_->router().snappingEnabled = TimelineSnapping::isEnabled(store_->userDefaults());
        refreshHeader();
    });
    transport->addWidget(snapping_);

    view_ = new QWidget(header_);
    auto* view = new QHBoxLayout(view_);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(8);
    fit_ = headerButton("arrow.left.and.right.righttriangle.left.righttriangle.right",
                        QStringLiteral("시퀀스에 맞춤 · \\"), QStringLiteral("시퀀스에 맞춤"), view_);
    // Goes through the counter rather than calling fitToSequence directly, so the button and any
    // other writer of the revision end in the same subscription. Adding one makes the value differ
    // on each click.
    connect(fit_, &QToolButton::clicked, this, [this] { store_->timelineFitRevision = *store_->timelineFitRevision + 1; });
    view->addWidget(fit_);
    audioMeterButton_ = headerButton("waveform", QStringLiteral("오디오 미터 표시/숨기기"),
                                     QStringLiteral("오디오 미터 표시/숨기기"), view_);
    connect(audioMeterButton_, &QToolButton::clicked, this, [this] {
        store_->userDefaults().set(kAudioMeterKey, !TimelineAudioMeterPanel::isVisibleSetting(*store_));
        placeAudioMeter();
        refreshHeader();
    });
    view->addWidget(audioMeterButton_);
    zoom_ = new QSlider(Qt::Horizontal, view_);
    zoom_->setFixedWidth(75);
    zoom_->setRange(0, kSliderSteps);
    zoom_->setToolTip(QStringLiteral("타임라인 확대/축소 · + / \u2212"));
    zoom_->setAccessibleName(QStringLiteral("타임라인 확대 배율"));
    connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
        // True while syncSlider moves the handle; the zoom then came from the store and must not
        // be written back rounded to a slider step.
        if (settingSlider_) return;
        // Maps the slider linearly onto zero to kMaximum before clamping: step 4000 of 8000 asks
        // for half the maximum. Positions below the smallest permitted zoom are left to clamped.
        store_->timelineZoom = TimelineZoom::clamped(value * TimelineZoom::kMaximum / kSliderSteps);
    });
    view->addWidget(zoom_);
    header_->setFont(studioFont(11));
    // The header takes the width it is given and rearranges itself to it.
    header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    arrangeHeader(false);
    column->addWidget(header_);
    column->addWidget(separator(this, false));
}

// One row when everything fits the width; otherwise the handle and the view controls above the
// transport controls.
void TimelinePanel::arrangeHeader(bool twoRows) {
    // Resizing calls this constantly, so an unchanged arrangement returns at once. The count test
    // lets the first call through: headerTwoRows_ starts false and would otherwise match the
    // requested single row while the grid is still empty.
    if (headerTwoRows_ == twoRows && headerGrid_->count() > 0) return;
    headerTwoRows_ = twoRows;
    // Takes the groups out of the grid without deleting them or changing their parent, so their
    // buttons and connections survive the move.
    for (QWidget* w : {dockControl_, transport_, view_}) headerGrid_->removeWidget(w);
    // Stretch factors belong to the grid, not to its items, and would outlast the removed widgets.
    for (int c = 0; c < 4; ++c) headerGrid_->setColumnStretch(c, 0);
    if (!twoRows) {
        headerGrid_->addWidget(dockControl_, 0, 0);
        headerGrid_->addWidget(transport_, 0, 1);
        headerGrid_->addWidget(view_, 0, 3);
        headerGrid_->setColumnStretch(2, 1);
        headerGrid_->setColumnMinimumWidth(2, 6);
    } else {
        headerGrid_->addWidget(dockControl_, 0, 0);
        headerGrid_->addWidget(view_, 0, 3);
        headerGrid_->setColumnStretch(2, 1);
        headerGrid_->setColumnMinimumWidth(2, 4);
        // Spans the first three columns of the second row, so the wide transport group does not
        // force the dock column to its own width.
        headerGrid_->addWidget(transport_, 1, 0, 1, 3, Qt::AlignLeft);
    }
}

int TimelinePanel::oneRowHeaderWidth() const {
    // Adds up margins, spacings and the 6 pixel minimum of the stretch column, and must change
    // along with the values in buildHeader and arrangeHeader. With group hints of 40, 200 and 150
    // the sum is 440: a panel 440 wide keeps one row, one of 439 gets two.
    return 10 + dockControl_->sizeHint().width() + 8 + transport_->sizeHint().width() + 8 + 6 + 8 +
           view_->sizeHint().width() + 10;
}

void TimelinePanel::resizeEvent(QResizeEvent* event) {
    // Compares against the width one row would need, whatever the present arrangement, so
    // switching rows does not alter the threshold and cannot make the header flip back and forth.
    arrangeHeader(width() < oneRowHeaderWidth());
    QWidget::resizeEvent(event);
}

// Brings the palette in line with the stored position and may be called at any time. When the
// position is beside the monitor and that side is available, this panel holds no palette and
// toolPalette() returns null.
void TimelinePanel::placePalette() {
    std::string position = TimelineToolPaletteView::position(store_->userDefaults());
    bool monitorSideUnavailable = *store_->timelinePlacement == TimelinePlacement::floating ||
                                  store_->project->workspace == Workspace::audio;
    // The monitor position falls back to the left of the timeline when the timeline floats or the
    // audio workspace is open.
    bool left = position == TimelineToolPaletteView::kTimelineLeft ||
                (position == TimelineToolPaletteView::kMonitorRight && monitorSideUnavailable);
    bool row = position == TimelineToolPaletteView::kTimelineRow;
    bool wantVertical = left;
    // The left column is the vertical form and the row the horizontal one, so the orientation
    // alone tells whether the existing palette is already in the right place. Keeping it avoids a
    // needless rebuild.
    if (palette_ && ((left || row) && palette_->property("vertical").toBool() == wantVertical)) return;
    delete palette_;
    delete paletteSeparator_;
    palette_ = nullptr;
    paletteSeparator_ = nullptr;
    if (!left && !row) return;
    palette_ = new TimelineToolPaletteView(store_, wantVertical, this);
    palette_->setProperty("vertical", wantVertical);
    if (left) {
        palette_->setFixedWidth(38);
        paletteSeparator_ = separator(this, true);
        // Inserted at the front of the body, before the track headers; the layout reparents both
        // widgets to the area it manages.
        body_->insertWidget(0, palette_);
        body_->insertWidget(1, paletteSeparator_);
    } else {
        // Index 2 is just after the header and its separator, hence above the tracks.
        column_->insertWidget(2, palette_);
    }
}

// The meter column stands at the right of the lanes while its setting is on.
void TimelinePanel::placeAudioMeter() {
    const bool visible = TimelineAudioMeterPanel::isVisibleSetting(*store_);
    // Nothing to do when the column already matches the setting, so repeated calls from the
    // button, the revision and the close callback are harmless.
    if (visible == (audioMeter_ != nullptr)) return;
    if (!visible) {
        // The member is already null while the destructor runs, so audioMeter() never returns a
        // meter that is being destroyed.
        delete std::exchange(audioMeter_, nullptr);
        delete std::exchange(audioMeterSeparator_, nullptr);
        return;
    }
    QWidget* area = lanes_->parentWidget();
    audioMeterSeparator_ = separator(area, true);
    audioMeter_ = new TimelineAudioMeterPanel(store_, area);
    audioMeter_->closed = [this] {
        // Queued because placeAudioMeter may delete the meter, and with it the very callback that
        // is running.
        QMetaObject::invokeMethod(this, [this] { placeAudioMeter(); refreshHeader(); }, Qt::QueuedConnection);
    };
    body_->addWidget(audioMeterSeparator_);
    body_->addWidget(audioMeter_);
}

// Reads everything afresh from the store and the user defaults, so it can be called after any
// change. It also runs on each playhead change, so work added here is repeated throughout
// playback.
void TimelinePanel::refreshHeader() {
    QString code = toQString(timelineTimecode(*store_->playheadTime, store_->project->frameRate));
    timecode_->setText(code);
    timecode_->setAccessibleName(QStringLiteral("재생 위치 ") + code);
    bool snapping = TimelineSnapping::isEnabled(store_->userDefaults());
    snapping_->setIcon(tinted("lines.measurement.horizontal",
                              snapping ? StudioPalette::accent() : StudioPalette::secondaryText()));
    snapping_->setAccessibleDescription(snapping ? QStringLiteral("켜짐") : QStringLiteral("꺼짐"));
    audioMeterButton_->setIcon(tinted("waveform", TimelineAudioMeterPanel::isVisibleSetting(*store_)
                                                      ? StudioPalette::accent()
                                                      : StudioPalette::secondaryText()));
}

void TimelinePanel::syncSlider() {
    settingSlider_ = true;
    // The inverse of the slider's mapping, rounded to the nearest step: a quarter of the maximum
    // gives 2000. setValue emits valueChanged before it returns, which is why the flag is set only
    // around this call.
    zoom_->setValue(static_cast<int>(std::lround(*store_->timelineZoom / TimelineZoom::kMaximum * kSliderSteps)));
    settingSlider_ = false;
}

void TimelinePanel::editClipSpeed(const Uuid& clipID) {
    // Selection comes before the check, so a clip whose speed cannot be edited still ends up
    // selected.
    store_->selectClip(clipID);
    if (!store_->canEditClipSpeed(clipID)) return;
    auto* sheet = new SpeedDurationEditor(store_, clipID, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Opens window-modal and returns at once; the sheet deletes itself when closed, so no pointer
    // to it is kept.
    sheet->open();
}

void TimelinePanel::fitToSequence() {
    double width = lanes_->viewport()->width();
    // The zoom is set before the scroll, so the lanes are at the fitted scale when the request to
    // return to the start arrives.
    store_->timelineZoom = TimelineGeometry::fitZoom(store_->project->timelineDuration(), width);
    scroll_->scroll({0, 0}, 0);
}

void TimelinePanel::magnify(double magnification, double anchorX) {
    if (*store_->isBusy) return;
    // Read before the zoom is assigned, since that assignment notifies subscribers and pinch needs
    // the scroll position that belongs to the old zoom.
    TimelineScrollPoint origin = scroll_->currentPosition();
    std::optional<TimelineZoom::Change> change =
        TimelineZoom::pinch(*store_->timelineZoom, magnification, anchorX, origin.x);
    if (!change) return;
    store_->timelineZoom = change->zoom;
    // Only the horizontal position changes, to the one pinch computed for the anchor. The content
    // width is worked out for the new zoom and never falls below the visible width: content of 600
    // in a 1000 wide view is passed as 1000.
    scroll_->scroll({change->scrollX, origin.y},
                    std::max(scroll_->visibleWidth(),
                             TimelineZoom::contentWidth(change->zoom, store_->project->timelineDuration())));
}

// The snapping key may have flipped the setting meanwhile; the switch shows it when the pointer comes.
void TimelinePanel::enterEvent(QEnterEvent* event) {
    refreshHeader();
    QWidget::enterEvent(event);
}

void TimelinePanel::hideEvent(QHideEvent* event) {
    // A panel hidden in mid-drag may not receive the release or leave event that would end it, so
    // the drop marker and the drag state are cleared here and do not reappear when it is shown
    // again.
    lanes_->setDropPlacement(std::nullopt);
    lanes_->router().resetDragState();
    QWidget::hideEvent(event);
}

}  // namespace kavri
