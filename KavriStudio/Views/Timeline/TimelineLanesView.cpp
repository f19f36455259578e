/*
 * Draws the timeline's lanes in a scroll area and turns mouse, wheel, pinch, drop and
 * screen-reader input into changes of the shared StudioStore. Mouse input is converted to timeline
 * points and driven through router_, and subscriptions to the store's values rebuild the geometry
 * or repaint in answer. Painting, drop targets and accessibility read the same geometry(), so they
 * agree with each other in the middle of a clip drag too. Waveforms are requested while painting
 * and repaint the view when they arrive. Living views stand in a shared list, through which the
 * libraries' native drags find the lanes under the pointer.
 */
#include "TimelineLanesView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStaticText>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Audio/AudioWaveformService.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineClipWaveform.hpp"
#include "Media/DroppedMediaFiles.hpp"
#include "Views/Media/MediaDragSourceView.hpp"
#include "Timeline/TimelineLaneLooks.hpp"
#include "Timeline/TimelineMediaDrop.hpp"
#include "Timeline/TimelineSnapping.hpp"
#include "Timeline/TimelineTimecode.hpp"
#include "Timeline/TimelineZoom.hpp"

namespace kavri {

namespace {

using TimelineLaneLooks::Color;

// The widest box whose label row has no room for its kind symbol (8 points of padding each side,
// more than 12 points for the symbol), so that nothing inside it marks where it begins.
constexpr double kUnmarkedBoxWidth = 28;

QColor qColor(const Color& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.opacity));
}

// Takes the colour by value, so the shared constant it is called with (kAccent, for one) keeps its
// own opacity.
QColor withOpacity(Color c, double opacity) {
    c.opacity = opacity;
    return qColor(c);
}

QRectF qRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The highlight of a gap in timeline points: its lane's row, at least a point wide.
QRectF gapMark(const TimelineGeometry& g, const TimelineGap& gap, double width) {
    QRectF row = qRect(g.laneFrame(gap.lane.kind, static_cast<int>(gap.lane.index), width));
    // A gap too short to see still gets a mark: 0.01 seconds at 50 points per second would be 0.5
    // points wide and is drawn 1 point wide.
    const double w = std::max((gap.end - gap.start) * g.pixelsPerSecond, 1.0);
    return {g.pixelsPerSecond * std::max(gap.start, 0.0), row.top(), w, row.height()};
}

// The symbols drawn in every box, rendered once at the size they are drawn (never scaled per box).
const QPixmap& symbolPixmap(std::string_view symbol, int size) {
    // Allocated and never freed, so that no pixmap is destroyed after the application object is
    // gone. The returned references stay good as the cache grows, because a std::map does not move
    // its entries.
    static auto* cache = new std::map<std::pair<std::string, int>, QPixmap, std::less<>>();  // lives with the process
    // A plain scan rather than a find: it compares the size and then the text in place, so a hit
    // builds no std::string. The cache stays short, with one entry for each symbol and size drawn.
    for (auto& [key, pixmap] : *cache)
        if (key.second == size && key.first == symbol) return pixmap;
    return cache->emplace(std::make_pair(std::string(symbol), size), symbolIcon(symbol).pixmap(size, size)).first->second;
}

// The waveform cache key's first part: a new document session, asset, path or bookmark means a
// new load.
std::string waveformKey(const Uuid& session, const MediaAsset& asset) {
    // Stays 0 for an asset without a bookmark, so gaining or losing one changes the key as well.
    std::size_t bookmarkHash = 0;
    if (asset.bookmark)
        bookmarkHash = std::hash<std::string_view>{}(asset.bookmark->view());
    return session.toString() + "|" + asset.id.toString() + "|" + asset.path + "|" + std::to_string(bookmarkHash);
}

// Turns a failed load into the text its tooltip shows. Call it for a failure alone, since
// rethrowing needs an exception to be there; the load's callback first rules out a cancelled
// result and one with a value.
std::string failureText(const AudioWaveformService::Result& result) {
    try {
        std::rethrow_exception(result.error());
    } catch (const UserFacingError& e) {
        // The message of a UserFacingError is shown as it is; whatever else was thrown falls
        // through to the general text below.
        return e.what();
    } catch (...) {
        return kWaveformUnreadableMessage;
    }
}

}  // namespace

std::vector<TimelineLanesView*>& mutableLiveLanes();
namespace {
void installNativeDropTargets();
QAccessibleInterface* lanesAccessibleFactory(const QString&, QObject* object);
}

// Connects the view to the store, the scroll controller and the live list; the destructor undoes
// these in its own order. Without a waveform service given, the shared one is used. The router is
// built from the members, since the parameters have been moved from by then.
TimelineLanesView::TimelineLanesView(std::shared_ptr<StudioStore> store,
                                     std::shared_ptr<TimelineScrollController> scroll, QWidget* parent,
                                     AudioWaveformService* waveforms)
    : QAbstractScrollArea(parent),
      store_(std::move(store)),
      scroll_(std::move(scroll)),
      waveforms_(waveforms ? waveforms : &AudioWaveformService::shared()),
      router_(*store_, scroll_) {
    // Before anything below asks for the lanes' accessible interface (a name change does).
    static const bool factoryInstalled = (QAccessible::installFactory(lanesAccessibleFactory), true);
    (void)factoryInstalled;
    setFrameShape(QFrame::NoFrame);
    // clipNameText measures and elides with this font and paintClip draws with it. The two have to
    // stay the same, or names would no longer fit the width they were cut to.
    nameFont_ = studioFont(11);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Moves arrive without a button held too, which is what lets mouseMoveEvent keep the hover
    // cursor in step with the tool.
    viewport()->setMouseTracking(true);
    // A drag whose release the lanes never see ends here, at its last accepted step.
    new LostReleaseWatch(*viewport(), [this] {
        // Clears the press and learns whether one was open in a single step. After an ordinary
        // release pressed_ is already false, so the drag is not ended a second time.
        if (!std::exchange(pressed_, false)) return;
        router_.endInterruptedDrag();
        rebuildGeometry();
        updateHoverCursor(underMouse());
        viewport()->update();
    });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt no longer erases the viewport before a paint event. paintLanes must therefore cover the
    // whole dirty rectangle itself, and does so with its first fill.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setAccessibleName(QStringLiteral("타임라인"));
    router_.visibleWidth = [this] { return viewportWidth(); };
    // A double click on a caption clip opens it in the caption inspector, within the desktop's
    // own double-click interval.
    router_.doubleClickInterval = QApplication::doubleClickInterval() / 1000.0;
    // The lambda holds the bare pointer, not a share: the view's own store_ keeps the store alive
    // for the router it owns.
    router_.openCaption = [store = store_.get()](const Uuid& clipID) { store->focusCaptionClip(clipID); };
    scroll_->attach(this);
    // From here on the native drags can find this view. The list holds plain pointers, so the
    // destructor has to take this one out again.
    mutableLiveLanes().push_back(this);
    // Runs for each view made. The callbacks capture nothing and search the live list when called,
    // so assigning them again for a second view changes nothing.
    installNativeDropTargets();
    auto refresh = [this](const auto&) {
        rebuildGeometry();
        viewport()->update();
    };
    connections_.push_back(store_->project.subscribe(refresh));
    // A drag measured at the old scale is cancelled before the rebuild. While a clip drag is open,
    // geometry() answers with the drag's own geometry, which still has the old points per second.
    connections_.push_back(store_->timelineZoom.subscribe([this](double) {
        router_.cancelDrag();
        rebuildGeometry();
        viewport()->update();
    }));
    // The tool decides the space a gesture is measured in (see gesturePoint), so a drag cannot go
    // on across a change of tool. Ending a clip drag may change which lanes are drawn, hence
    // followDrawnLanes.
    connections_.push_back(store_->timelineTool.subscribe([this](TimelineTool) {
        router_.cancelDrag();
        followDrawnLanes();
        viewport()->update();
    }));
    // The playhead's timecode is the accessible value of the lanes, so a screen reader is told of
    // the change besides the repaint.
    connections_.push_back(store_->playheadTime.subscribe([this](double) {
        QAccessibleValueChangeEvent changed(this, playheadTimecode());
        QAccessible::updateAccessibility(&changed);
        viewport()->update();
    }));
    connections_.push_back(store_->selectedClip.subscribe([this](const auto&) { viewport()->update(); }));
    connections_.push_back(store_->selectedTimelineGap.subscribe([this](const auto&) {
        // The selected gap comes and goes among the lanes' accessible children.
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
        viewport()->update();
    }));
    // Comes last, when the router and the scroll controller are set up. It also records the first
    // lanes in announcedLanes_, so that lanesChanged reports later differences from them.
    rebuildGeometry();
}

// The clips whose boxes overlap the viewport, a partly scrolled one included, in the order
// visibleClips gives. The accessible children are numbered by this list, so its order decides
// their indices.
std::vector<Uuid> TimelineLanesView::clipsInView() const {
    std::vector<Uuid> ids;
    // The viewport's rectangle moved into timeline points, the space clipFrame answers in, so the
    // boxes need no conversion one by one.
    const QRectF view(timelinePoint(QPointF(0, 0)), QSizeF(viewport()->width(), viewport()->height()));
    for (const TimelineClip& clip : TimelineLaneLooks::visibleClips(*store_->project))
        if (qRect(geometry().clipFrame(clip)).intersects(view)) ids.push_back(clip.id);
    return ids;
}

// The clip's whole box in screen coordinates, not cut to the viewport, so a scrolled-out clip
// gives a rectangle outside it. A clip that no longer exists gives an empty rectangle.
QRect TimelineLanesView::clipBoxOnScreen(const Uuid& clipID) const {
    for (const TimelineClip& clip : store_->project->clips) {
        if (clip.id != clipID) continue;
        QRectF box = qRect(geometry().clipFrame(clip));
        box.moveTopLeft(viewportPoint(box.topLeft()));
        return QRect(viewport()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
    }
    return {};
}

// The store's selected gap, but only if its lane is among those drawn now. Painting and the
// accessible gap both go through here, so a gap on a lane that is not drawn is neither marked nor
// read out.
std::optional<TimelineGap> TimelineLanesView::shownGap() const {
    std::optional<TimelineGap> gap = store_->currentTimelineGap();
    if (!gap || !geometry().laneIndex(gap->lane.kind, static_cast<int>(gap->lane.index))) return std::nullopt;
    return gap;
}

QRect TimelineLanesView::gapOnScreen() const {
    std::optional<TimelineGap> gap = shownGap();
    if (!gap) return {};
    // The same helper as in the painting, so a screen reader's frame lies on the drawn mark.
    QRectF mark = gapMark(geometry(), *gap, contentWidth());
    mark.moveTopLeft(viewportPoint(mark.topLeft()));
    return QRect(viewport()->mapToGlobal(mark.topLeft().toPoint()), mark.size().toSize());
}

// Selects the clip and its asset, then moves the playhead to the clip's start. This is the press
// action of a clip's accessible button; an identifier whose clip is gone does nothing.
void TimelineLanesView::activateClip(const Uuid& clipID) {
    const TimelineClip* found = nullptr;
    for (const TimelineClip& c : store_->project->clips)
        if (c.id == clipID) found = &c;
    if (!found) return;
    // Copied before the selection is assigned: that runs subscribers, and `found` points into the
    // project's clip list, which may not outlast whatever they do.
    const TimelineClip clip = *found;
    store_->selectedClip = clip.id;
    store_->selectedAsset = clip.assetID;
    const TimelineGeometry& g = geometry();
    // Goes from seconds to points and back, so the time sought is the one g.time gives for the
    // left edge of the clip's box. A negative start counts as 0.
    const double start = g.time(g.pixelsPerSecond * std::max(clip.start, 0.0));
    StoreTimelineServices& transport = *store_->services().timeline;
    transport.pause(*store_);
    transport.seek(*store_, start);
}

QString TimelineLanesView::playheadTimecode() const {
    return toQString(timelineTimecode(*store_->playheadTime, store_->project->frameRate));
}

// Steps the playhead by one frame, forward for a positive direction and back for a negative one;
// only the sign counts, so 5 moves as far as 1.
void TimelineLanesView::adjustPlayhead(int direction) {
    if (direction == 0) return;
    const double rate = store_->project->frameRate;
    // Written as a negation so that a frame rate of NaN is refused along with zero and negative
    // ones, before the division below.
    if (!(rate > 0)) return;
    StoreTimelineServices& transport = *store_->services().timeline;
    transport.pause(*store_);
    // Rounds to the nearest frame first, so that a playhead between frames lands on one. At 30
    // frames per second, 1.01 seconds is 30.3, which rounds to 30; a step forward seeks 31 / 30
    // and a step back 29 / 30.
    const double frame = std::round(transport.currentTime(*store_) * rate) + (direction > 0 ? 1 : -1);
    transport.seek(*store_, frame / rate);
}

TimelineLanesView::~TimelineLanesView() {
    // Loads nobody will draw are given up, so that no decode runs on for a closed window.
    for (auto& [key, state] : waveformStates_) state.request.cancel();
    // The subscriptions go before the router is reset, so that a change of the store from here on
    // cannot call back into a view that is being taken down.
    connections_.clear();
    std::erase(mutableLiveLanes(), this);
    router_.resetDragState();
    scroll_->detach(this);
}

// The geometry on screen: during a clip drag the drag's own, otherwise the one built from the
// project. The reference may go stale with the next router call or rebuild, so fetch it again
// after either instead of keeping it.
const TimelineGeometry& TimelineLanesView::geometry() const {
    if (router_.route() == TimelineDragRouter::DragRoute::clip && router_.dragGeometry()) return *router_.dragGeometry();
    return geometry_;
}

// The order matters: the scroll ranges are computed from the new geometry, and the lanes are
// compared last. During a clip drag geometry_ is renewed as well, though geometry() goes on
// showing the drag's.
void TimelineLanesView::rebuildGeometry() {
    geometry_ = TimelineGeometry::make(*store_->project, *store_->timelineZoom);
    updateScrollBars();
    followDrawnLanes();
}

// Tells the owner when the set of drawn lanes differs from the last one announced. Call it after
// whatever may open, move or end a clip drag, since the drag's geometry can have other lanes than
// the project's.
void TimelineLanesView::followDrawnLanes() {
    if (geometry().lanes == announcedLanes_) return;
    // Recorded before the callback runs, so that a callback leading back here stops at the
    // comparison above.
    announcedLanes_ = geometry().lanes;
    if (lanesChanged) lanesChanged();
}

// The lanes' width in points without the insets: the longer of the project and a running drag,
// plus two seconds of room, yet at least what fills the viewport. A project of 10 seconds at 50
// points per second needs (10 + 2) * 50 = 600 points; in a wider viewport the viewport decides.
double TimelineLanesView::contentWidth() const {
    const TimelineGeometry& g = geometry();
    double length = std::max(store_->project->timelineDuration(), 0.0);
    if (router_.dragGeometry()) length = std::max(length, router_.dragGeometry()->duration);
    return std::max({viewportWidth() - 2 * kInset, (length + 2) * g.pixelsPerSecond, 1.0});
}

double TimelineLanesView::contentHeight() const { return TimelineLaneLooks::contentHeight(geometry().lanes.size()); }

// The scroll ranges are measured on the document, which is the content with an inset on both sides
// and room at the bottom. Drawing and hit tests use the content's own width.
double TimelineLanesView::documentWidth() const { return contentWidth() + 2 * kInset; }
double TimelineLanesView::documentHeight() const { return contentHeight() + kBottomInset; }
double TimelineLanesView::viewportWidth() const { return viewport()->width(); }
double TimelineLanesView::viewportHeight() const { return viewport()->height(); }
double TimelineLanesView::originX() const { return horizontalScrollBar()->value(); }
double TimelineLanesView::originY() const { return verticalScrollBar()->value(); }

// The ranges are renewed first because a scroll bar cuts a value to its range: after zooming in,
// the old and shorter range would stop the view before the point asked for. Fractions are rounded
// to whole points.
void TimelineLanesView::setOrigin(double x, double y) {
    updateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(x)));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(y)));
}

void TimelineLanesView::layoutNow() { updateScrollBars(); }

void TimelineLanesView::updateScrollBars() {
    auto extent = [](double document, double visible) {
        // Rounded up so that the last fraction of a point can be reached: 1000.4 points in a view
        // of 800 give a range of 201. A document smaller than the view gives 0, and the upper
        // bound keeps the conversion within an int.
        return static_cast<int>(std::clamp(std::ceil(document - visible), 0.0, 2.0e9));
    };
    horizontalScrollBar()->setRange(0, extent(documentWidth(), viewportWidth()));
    horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, extent(documentHeight(), viewportHeight()));
    verticalScrollBar()->setPageStep(std::max(viewport()->height(), 1));
    verticalScrollBar()->setSingleStep(24);
}

void TimelineLanesView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Nothing is shifted on screen: the painting reads the scroll bars itself, so a repaint shows the
// new place. The header is brought along in the same step, or its rows would part from the lanes.
void TimelineLanesView::scrollContentsBy(int, int) {
    viewport()->update();
    scroll_->syncHeader();
}

// Viewport to timeline points: the scroll position is added and the left inset taken off, so x = 0
// is time zero. There is no inset at the top. viewportPoint is the exact inverse, and the two must
// change together.
QPointF TimelineLanesView::timelinePoint(QPointF p) const { return {p.x() + originX() - kInset, p.y() + originY()}; }

QPointF TimelineLanesView::viewportPoint(QPointF p) const { return {p.x() - originX() + kInset, p.y() - originY()}; }

void TimelineLanesView::setDropPlacement(std::optional<TimelineMediaPlacement> placement) {
    // A drag sends many moves over the same place; those that leave the placement as it was cost
    // no repaint.
    if (placement == dropPlacement_) return;
    dropPlacement_ = std::move(placement);
    viewport()->update();
}

// The hand tool works in viewport points: the content moves under the pointer while it pans.
QPointF TimelineLanesView::gesturePoint(QPointF viewportPoint) const {
    return *store_->timelineTool == TimelineTool::hand ? viewportPoint : timelinePoint(viewportPoint);
}

// Gives the router the press and the current point in one space. With the arrow tool, a press at x
// 100 while scrolled to 200, followed by scrolling to 260 with the pointer still, gives a start of
// 300 and a current point of 360, both less the inset: the drag has gone 60 points over the
// content. With the hand tool the same case gives no distance.
TimelineDragEvent TimelineLanesView::dragEvent(QMouseEvent* event) const {
    QPointF now = gesturePoint(event->position());
    // The press in the same space, taken with the scroll position it had then.
    QPointF start = *store_->timelineTool == TimelineTool::hand
                        ? pressPoint_
                        : QPointF(pressPoint_.x() + pressOriginX_ - kInset, pressPoint_.y() + pressOriginY_);
    Qt::KeyboardModifiers m = event->modifiers();
    TimelineModifiers modifiers{m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::MetaModifier),
                                m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier)};
    return {start.x(), start.y(), now.x(), now.y(), modifiers};
}

void TimelineLanesView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    pressPoint_ = event->position();
    // The setting may have been flipped by its key since the last drag.
    router_.snappingEnabled = TimelineSnapping::isEnabled(store_->userDefaults());
    // The scroll position has to be stored before dragEvent is called, which reads it for the
    // start of the gesture.
    pressOriginX_ = originX();
    pressOriginY_ = originY();
    TimelineDragEvent drag = dragEvent(event);
    // A gesture still open at a press lost its release: it ends as it stood, and is never driven
    // on from this press's point (which would take its edit back to the press before it).
    if (router_.route() != TimelineDragRouter::DragRoute::idle) {
        router_.endInterruptedDrag();
        // The ended gesture may have changed the project, and the new drag below is begun on
        // geometry_.
        rebuildGeometry();
    }
    router_.beginDrag(drag.startX, drag.startY, geometry_, drag.modifiers);
    // A first step of no distance, made with the press itself, so that the router has seen a point
    // even if the mouse never moves before the release.
    router_.updateDrag(drag);
    followDrawnLanes();
    if (router_.route() == TimelineDragRouter::DragRoute::pan) viewport()->setCursor(Qt::ClosedHandCursor);
    viewport()->update();
}

void TimelineLanesView::mouseMoveEvent(QMouseEvent* event) {
    // A move without the left button is treated as hovering even if pressed_ is still set, so a
    // drag is not led on after its release went missing.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        updateHoverCursor(true);
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    router_.updateDrag(dragEvent(event));  // may give up a drag whose project changed under it
    followDrawnLanes();
    // A drag can reach past the project's end, which widens the content, so the scroll range
    // follows each step.
    updateScrollBars();
    viewport()->update();
}

// Ends the drag at the release point and goes back to the project's geometry. A release without a
// press seen here is left to the base class.
void TimelineLanesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the cursor is chosen below: with the hand tool a press still noted would
    // leave the closed hand on screen.
    pressed_ = false;
    router_.endDrag(dragEvent(event));
    rebuildGeometry();
    updateHoverCursor(true);
    viewport()->update();
}

void TimelineLanesView::leaveEvent(QEvent* event) {
    updateHoverCursor(false);
    QAbstractScrollArea::leaveEvent(event);
}

// Picks the cursor for the current tool, or the plain arrow once the pointer has left. The hand is
// shown closed while a press is open, which can be the case when hover moves arrive without the
// button.
void TimelineLanesView::updateHoverCursor(bool inside) {
    if (!inside) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    switch (*store_->timelineTool) {
    case TimelineTool::hand:
        viewport()->setCursor(pressed_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        return;
    case TimelineTool::zoom: viewport()->setCursor(Qt::CrossCursor); return;
    default: viewport()->setCursor(Qt::ArrowCursor); return;
    }
}

// Pinches reach the panel's handler only over the visible lanes of a window that no sheet or
// modal dialog covers.
void TimelineLanesView::forwardMagnify(double magnification, double anchorX) {
    if (!scroll_->magnify || !isVisible() || QApplication::activeModalWidget()) return;
    scroll_->magnify(*scroll_, magnification, anchorX);
}

void TimelineLanesView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // One notch of a wheel zooms like a small pinch: e^0.1 per 120 units.
        double notches = event->angleDelta().y() / 120.0;
        // Devices that report no vertical angle are read by their pixel distance, with 50 pixels
        // counting as a notch. Two notches, by either measure, pass on a magnification of 0.2.
        if (notches == 0) notches = event->pixelDelta().y() / 50.0;
        forwardMagnify(notches * 0.1, event->position().x());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Takes pinches and tooltip requests before the scroll area sees them; returning true marks them
// as handled. Other native gestures and events go on to the base class.
bool TimelineLanesView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            forwardMagnify(gesture->value(), gesture->position().x());
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QPointF p = timelinePoint(help->pos());
        CowList<TimelineClip> visible = TimelineLaneLooks::visibleClips(*store_->project);
        if (const TimelineClip* clip = geometry().clip(p.x(), p.y(), visible)) {
            const MediaAsset* asset = store_->project->asset(clip->assetID);
            QString tip = toQString(clip->name);
            if (asset && store_->project->mediaRole(*clip) == TimelineMediaRole::audio) {
                // Looked up in two steps, from the asset to its current key and from the key to
                // the state. This reads what painting left behind and starts no load; if there is
                // no state or no failure, the general waveform hint is shown.
                auto key = waveformKeyOfAsset_.find(asset->id.toString());
                auto it = key == waveformKeyOfAsset_.end() ? waveformStates_.end() : waveformStates_.find(key->second);
                tip += QStringLiteral("\n") +
                       (it != waveformStates_.end() && it->second.failure ? toQString(*it->second.failure)
                                                                           : QString::fromUtf8(TimelineClipWaveform::kToolTip));
            }
            QToolTip::showText(help->globalPos(), tip, viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TimelineLanesView::contextMenuEvent(QContextMenuEvent* event) {
    if (!fillClipMenu) return;
    QPointF p = timelinePoint(viewport()->mapFrom(this, event->pos()));
    CowList<TimelineClip> visible = TimelineLaneLooks::visibleClips(*store_->project);
    const TimelineClip* clip = geometry().clip(p.x(), p.y(), visible);
    if (!clip) return;
    TimelineClip pressed = *clip;
    QMenu menu(this);
    fillClipMenu(menu, pressed);
    // exec runs its own event loop until the menu closes. A menu left empty by the callback is not
    // opened.
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

void TimelineLanesView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TimelineLanesView::dragMoveEvent(QDragMoveEvent* event) {
    // The effect format is tested first and settles the answer alone: files carried by the same
    // drag are not looked at while it moves.
    if (event->mimeData()->hasFormat(QString::fromLatin1(EffectDragPayload::pasteboardType))) {
        // An effect lands on a clip: no placement is shown.
        setDropPlacement(std::nullopt);
        if (effectTarget(*event->mimeData(), event->position(), event->possibleActions())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    std::optional<TimelineMediaPlacement> placement =
        filePlacement(*event->mimeData(), event->position(), event->possibleActions());
    // Set also when there is no placement, which removes the mark left by an earlier move.
    setDropPlacement(placement);
    if (placement) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TimelineLanesView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropPlacement(std::nullopt);
    QAbstractScrollArea::dragLeaveEvent(event);
}

// Works out the target afresh from the drop's own position instead of using the last move's
// answer, because the store may have become busy or changed in between.
void TimelineLanesView::dropEvent(QDropEvent* event) {
    const QMimeData& data = *event->mimeData();
    bool taken = false;
    if (auto effect = effectTarget(data, event->position(), event->possibleActions()))
        taken = store_->dropEffect(effect->first, effect->second);
    else if (!data.hasFormat(QString::fromLatin1(EffectDragPayload::pasteboardType)) || data.hasUrls())
        // An effect that lands nowhere is refused without a word; files offered beside it are not.
        taken = dropFiles(data, event->position(), event->possibleActions());
    // The preview goes whether the drop was taken or not; no leave event follows a drop to clear
    // it.
    setDropPlacement(std::nullopt);
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

namespace {

constexpr const char* kUriListType = "text/uri-list";

// The dragged items as the file manager wrote them, not as Qt decodes them, so that the strict
// checks see the original text: 1 to 64 local file URLs, each naming an existing regular file.
std::optional<std::vector<std::string>> droppedFileURLs(const QMimeData& data) {
    if (!data.hasFormat(QString::fromLatin1(kUriListType))) return std::nullopt;
    // Kept in a local because the string_view handed on below points into its bytes.
    QByteArray raw = data.data(QString::fromLatin1(kUriListType));
    try {
        std::vector<std::string> urls =
            readDroppedMediaFileURLs(TimelineMediaDrop::uriListItems(std::string_view(raw.constData(), raw.size())));
        // Throws for a file that fails the check. One bad file therefore refuses the whole drop,
        // and the good ones beside it are not taken.
        for (const std::string& url : urls) validateDroppedMediaFile(url);
        return urls;
    } catch (const StudioError&) {
        return std::nullopt;
    }
}

}  // namespace

// Where dropped files would land, or nothing if they cannot be taken now. It runs for each move
// and again at the drop, so the order of tests counts: the ones that read the dragged data and
// touch the disk come after the cheap ones.
std::optional<TimelineMediaPlacement> TimelineLanesView::filePlacement(const QMimeData& data, QPointF viewportPoint,
                                                                       Qt::DropActions actions) const {
    if (*store_->isBusy || !usesTimeline(store_->project->workspace) || !actions.testFlag(Qt::CopyAction))
        return std::nullopt;
    if (!viewport()->rect().contains(viewportPoint.toPoint()) || !droppedFileURLs(data)) return std::nullopt;
    QPointF p = timelinePoint(viewportPoint);
    return TimelineMediaDrop::placement(p.x(), p.y(), geometry(), geometry().lanes.size());
}

// Starts the import of dropped files and returns true once it has been handed over. A running
// import or a busy store is reported through the store's error; the other refusals just return
// false.
bool TimelineLanesView::dropFiles(const QMimeData& data, QPointF viewportPoint, Qt::DropActions actions) {
    if (*store_->isBusy || store_->hasTimelineImportTask()) {
        // The drop is refused rather than reported as taken while nothing would happen.
        store_->error = std::string(kTimelineDropBusyMessage);
        return false;
    }
    std::optional<TimelineMediaPlacement> placement = filePlacement(data, viewportPoint, actions);
    if (!placement) return false;
    // Read a second time after filePlacement did so, since a file may have gone away between the
    // two calls.
    std::optional<std::vector<std::string>> urls = droppedFileURLs(data);
    if (!urls) return false;
    store_->importDroppedMediaFiles(*urls, *placement, *store_->project, std::nullopt);
    return true;
}

// Shows where a media library item would land and tells whether it can. The mark is removed first,
// so that each refusal below leaves none behind.
bool TimelineLanesView::updateMediaDrag(const MediaTimelinePayload& payload, QPointF viewportPoint) {
    setDropPlacement(std::nullopt);
    if (*store_->isBusy || !store_->canDropMediaOnTimeline(payload)) return false;
    if (!viewport()->rect().contains(viewportPoint.toPoint())) return false;
    QPointF p = timelinePoint(viewportPoint);
    std::optional<TimelineMediaPlacement> placement =
        TimelineMediaDrop::placement(p.x(), p.y(), geometry(), geometry().lanes.size());
    if (!placement) return false;
    const MediaAsset* asset = store_->project->asset(payload.assetID);
    if (!asset) return false;
    std::vector<TimelineClip> clips;
    try {
        // A trial run: the clips are built to learn whether the item fits at this place and which
        // track its sound would get, and are then thrown away. An exception means it does not fit.
        clips = timelineClips(*asset, *store_->project, *placement, payload.sourceRange);
    } catch (const StudioError&) {
        return false;
    }
    if (asset->kind == MediaKind::video)
        for (const TimelineClip& clip : clips)
            if (clip.mediaRole == TimelineMediaRole::audio) {
                // The preview marks the sound's lane along with the picture's. If the trial put
                // the sound on track 1, paintLanes draws a second mark there, labelled A2.
                placement->audioTrack = static_cast<int>(clip.track);
                break;
            }
    setDropPlacement(placement);
    return true;
}

// Places a media library item at the point and returns whether the store took it. The conditions
// are tested again rather than carried over from the last hover, since the project may have
// changed since.
bool TimelineLanesView::performMediaDrop(const MediaTimelinePayload& payload, QPointF viewportPoint) {
    bool placed = false;
    if (!*store_->isBusy && store_->canDropMediaOnTimeline(payload) && viewport()->rect().contains(viewportPoint.toPoint())) {
        QPointF p = timelinePoint(viewportPoint);
        if (auto placement = TimelineMediaDrop::placement(p.x(), p.y(), geometry(), geometry().lanes.size()))
            placed = store_->dropMediaOnTimeline(payload, *placement);
    }
    // Each living view is cleared, not just this one, so that no mark stays behind in another
    // window. This happens for a refused drop as well.
    for (TimelineLanesView* lanes : liveLanes()) lanes->setDropPlacement(std::nullopt);
    return placed;
}

// The clip under the point, if the store lets this effect land on it. It changes nothing, so
// hovering and dropping can share it.
std::optional<Uuid> TimelineLanesView::effectClip(const EffectDragPayload& payload, QPointF viewportPoint) const {
    if (!viewport()->rect().contains(viewportPoint.toPoint())) return std::nullopt;
    QPointF p = timelinePoint(viewportPoint);
    const TimelineClip* clip = geometry().clip(p.x(), p.y(), store_->project->clips);
    if (!clip || !store_->canDropEffect(payload, clip->id)) return std::nullopt;
    return clip->id;
}

// Reads an effect out of the dragged data and pairs it with the clip it would land on. Nothing
// comes back if copying is not offered, the data does not decode, or no fitting clip lies under
// the point.
std::optional<std::pair<EffectDragPayload, Uuid>> TimelineLanesView::effectTarget(const QMimeData& data,
                                                                                  QPointF viewportPoint,
                                                                                  Qt::DropActions actions) const {
    const QString type = QString::fromLatin1(EffectDragPayload::pasteboardType);
    if (!actions.testFlag(Qt::CopyAction) || !data.hasFormat(type)) return std::nullopt;
    const QByteArray raw = data.data(type);
    std::optional<EffectDragPayload> payload = EffectDragPayload::decoded(std::string_view(raw.constData(), raw.size()));
    if (!payload) return std::nullopt;
    std::optional<Uuid> clip = effectClip(*payload, viewportPoint);
    if (!clip) return std::nullopt;
    return std::pair{*payload, *clip};
}

std::vector<TimelineLanesView*>& mutableLiveLanes() {
    // Made at the first call and shared by all the lanes views. The pointers do not own the views;
    // the constructor adds one and the destructor removes it.
    static std::vector<TimelineLanesView*> lanes;
    return lanes;
}

const std::vector<TimelineLanesView*>& TimelineLanesView::liveLanes() { return mutableLiveLanes(); }

// Finds the lanes at a screen position. Being inside the viewport's rectangle is not enough: the
// topmost widget there must be the viewport or a child of it, so another window or a widget lying
// over the lanes gives none.
TimelineLanesView* TimelineLanesView::lanesAt(const QPoint& screen) {
    QWidget* window = QApplication::topLevelAt(screen);
    if (!window) return nullptr;
    QWidget* under = QApplication::widgetAt(screen);
    for (TimelineLanesView* lanes : liveLanes()) {
        if (lanes->window() != window || !lanes->isVisible()) continue;
        QPoint local = lanes->viewport()->mapFromGlobal(screen);
        if (!lanes->viewport()->rect().contains(local)) continue;
        if (under && (under == lanes->viewport() || lanes->viewport()->isAncestorOf(under))) return lanes;
    }
    return nullptr;
}

namespace {

// The media library's drags ask the lanes under the pointer by screen position.
void installNativeDropTargets() {
    NativeDropTargets& targets = nativeDropTargets();
    targets.clearPlacements = [] {
        for (TimelineLanesView* lanes : TimelineLanesView::liveLanes()) lanes->setDropPlacement(std::nullopt);
    };
    targets.updateNativeHover = [](const MediaTimelinePayload& payload, const QPoint& screen) {
        // The pointer may have moved from one window's lanes to another's, so the marks are
        // cleared everywhere before the view under it sets its own.
        for (TimelineLanesView* lanes : TimelineLanesView::liveLanes()) lanes->setDropPlacement(std::nullopt);
        TimelineLanesView* lanes = TimelineLanesView::lanesAt(screen);
        return lanes && lanes->updateMediaDrag(payload, lanes->viewport()->mapFromGlobal(screen));
    };
    targets.performNativeDrop = [](const MediaTimelinePayload& payload, const QPoint& screen) {
        TimelineLanesView* lanes = TimelineLanesView::lanesAt(screen);
        if (!lanes) {
            // Away from any lanes the marks are cleared here; otherwise performMediaDrop does it
            // after placing the item.
            for (TimelineLanesView* other : TimelineLanesView::liveLanes()) other->setDropPlacement(std::nullopt);
            return false;
        }
        return lanes->performMediaDrop(payload, lanes->viewport()->mapFromGlobal(screen));
    };
    // The effect library's drags land on the clip under the pointer.
    targets.acceptsEffectOnTimeline = [](const EffectDragPayload& payload, const QPoint& screen) {
        TimelineLanesView* lanes = TimelineLanesView::lanesAt(screen);
        return lanes && lanes->effectClip(payload, lanes->viewport()->mapFromGlobal(screen)).has_value();
    };
    targets.dropEffectOnTimeline = [](const EffectDragPayload& payload, const QPoint& screen) {
        TimelineLanesView* lanes = TimelineLanesView::lanesAt(screen);
        if (!lanes) return false;
        // The clip is looked up again at the drop's own position; if none can take the effect
        // there, the answer is false and the store is not asked.
        std::optional<Uuid> clip = lanes->effectClip(payload, lanes->viewport()->mapFromGlobal(screen));
        return clip && lanes->store()->dropEffect(payload, *clip);
    };
}

// One clip box as a screen reader meets it: a button named after the clip whose value gives its
// lane, start and label, and whose press selects the clip and moves the playhead to its start.
// A part of the lanes that a screen reader meets as a leaf under the lanes view.
class LaneLeafAccessible : public QAccessibleInterface {
public:
    explicit LaneLeafAccessible(TimelineLanesView* lanes) : lanes_(lanes) {}
    // These parts have no QObject of their own. Qt cannot find or delete them through one, which
    // is why LanesAccessible registers them by identifier and deletes them itself.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return lanes_ ? QAccessible::queryAccessibleInterface(lanes_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Becomes null when the view is destroyed, while a screen reader may still hold this
    // interface. Test it before reaching through it, as the methods here do.
    QPointer<TimelineLanesView> lanes_;
};

class ClipBoxAccessible : public LaneLeafAccessible, public QAccessibleActionInterface {
public:
    ClipBoxAccessible(TimelineLanesView* lanes, const Uuid& clipID) : LaneLeafAccessible(lanes), clipID_(clipID) {}
    const Uuid& clipID() const { return clipID_; }
    // Turns false once the clip has left the project, even though the interface stays registered
    // until the lanes' own interface is destroyed.
    bool isValid() const override { return lanes_ && clip(); }
    QString text(QAccessible::Text t) const override {
        const TimelineClip* c = clip();
        if (!c) return {};
        if (t == QAccessible::Name) return toQString(c->name);
        if (t == QAccessible::Value)
            return toQString(TimelineLaneLooks::clipAccessibilityValue(*lanes_->store()->project, *c));
        return {};
    }
    QRect rect() const override { return lanes_ ? lanes_->clipBoxOnScreen(clipID_) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    // Qt asks here for the action interface. Without this answer the button would be read out but
    // offer no press.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && lanes_) lanes_->activateClip(clipID_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Searches the project on each call, so name, value and validity follow the clip as it is now.
    // The pointer is meant for use within the calling method and must not be stored.
    const TimelineClip* clip() const {
        if (!lanes_) return nullptr;
        for (const TimelineClip& c : lanes_->store()->project->clips)
            if (c.id == clipID_) return &c;
        return nullptr;
    }
    Uuid clipID_;
};

// The selected gap as a screen reader meets it: its lane with "빈 구간 선택됨" as the name and its
// stretch of time as the value. It stands for whichever gap is selected, and is gone without one.
class GapAccessible : public LaneLeafAccessible {
public:
    explicit GapAccessible(TimelineLanesView* lanes) : LaneLeafAccessible(lanes) {}
    bool isValid() const override { return lanes_ && lanes_->shownGap(); }
    QString text(QAccessible::Text t) const override {
        std::optional<TimelineGap> gap = lanes_ ? lanes_->shownGap() : std::nullopt;
        if (!gap) return {};
        if (t == QAccessible::Name) return toQString(TimelineLaneLooks::gapAccessibilityLabel(*gap));
        if (t == QAccessible::Value) return toQString(TimelineLaneLooks::gapAccessibilityValue(*gap));
        return {};
    }
    QRect rect() const override { return lanes_ ? lanes_->gapOnScreen() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State s;
        // Fixed values, because this part exists only for a gap that is selected.
        s.selectable = true;
        s.selected = true;
        return s;
    }
};

// The lanes as a screen reader meets them: "타임라인", the playhead's timecode as the value, the
// increase and decrease actions stepping the playhead by a frame, and after the scroll area's own
// parts the selected gap (when there is one) and the boxes in view as buttons, in drawing order.
class LanesAccessible : public QAccessibleWidget {
public:
    explicit LanesAccessible(TimelineLanesView* lanes)
        : QAccessibleWidget(lanes, QAccessible::Pane, QStringLiteral("타임라인")), lanes_(lanes) {}
    // The boxes and the gap have no QObject whose end would remove them from Qt's registry, so
    // their entries are deleted by hand.
    ~LanesAccessible() override {
        for (const auto& [clip, id] : boxes_) QAccessible::deleteAccessibleInterface(id);
        if (gap_) QAccessible::deleteAccessibleInterface(*gap_);
    }
    // Children are numbered in a fixed order: the scroll area's parts, the gap if there is one,
    // then the clips in view. With 3 own parts, a gap and 2 clips, the gap is 3 and the clips are
    // 4 and 5; without the gap the clips are 3 and 4. child and indexOfChild must keep to the same
    // order.
    int childCount() const override {
        return QAccessibleWidget::childCount() + gapCount() + static_cast<int>(lanes_->clipsInView().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const int gaps = gapCount();
        if (index < own + gaps) {
            // Made once and used for later gaps too, since GapAccessible asks the view for the
            // selected gap at each call.
            if (!gap_) gap_ = QAccessible::registerAccessibleInterface(new GapAccessible(lanes_));
            return QAccessible::accessibleInterface(*gap_);
        }
        const std::vector<Uuid> clips = lanes_->clipsInView();
        // Not negative here, because the smaller indices were answered above; the test below
        // catches an index past the last clip in view.
        const auto i = static_cast<std::size_t>(index - own - gaps);
        if (i >= clips.size()) return nullptr;
        // A clip scrolled out and back keeps its interface, so a screen reader meets the same
        // element again.
        auto found = boxes_.find(clips[i]);
        if (found == boxes_.end())
            found = boxes_.emplace(clips[i], QAccessible::registerAccessibleInterface(
                                                 new ClipBoxAccessible(lanes_, clips[i]))).first;
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (auto* box = dynamic_cast<const ClipBoxAccessible*>(child)) {
            const std::vector<Uuid> clips = lanes_->clipsInView();
            auto it = std::find(clips.begin(), clips.end(), box->clipID());
            // A clip's box can outlive its place in view. It then has no index, which agrees with
            // its no longer being counted.
            return it == clips.end() ? -1
                                     : QAccessibleWidget::childCount() + gapCount() + static_cast<int>(it - clips.begin());
        }
        if (dynamic_cast<const GapAccessible*>(child)) return gapCount() ? QAccessibleWidget::childCount() : -1;
        return QAccessibleWidget::indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return lanes_->playheadTimecode();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& name) override {
        if (name == increaseAction()) lanes_->adjustPlayhead(1);
        else if (name == decreaseAction()) lanes_->adjustPlayhead(-1);
        else QAccessibleWidget::doAction(name);
    }

private:
    int gapCount() const { return lanes_->shownGap() ? 1 : 0; }

    TimelineLanesView* lanes_;
    mutable std::map<Uuid, QAccessible::Id> boxes_;  // registered once per clip, deleted with the lanes
    mutable std::optional<QAccessible::Id> gap_;     // registered at the first selected gap
};

QAccessibleInterface* lanesAccessibleFactory(const QString&, QObject* object) {
    if (auto* lanes = dynamic_cast<TimelineLanesView*>(object)) return new LanesAccessible(lanes);
    // A null answer tells Qt to go on to its other factories, since this one is asked about other
    // objects as well.
    return nullptr;
}

}  // namespace

// Names are laid out once per width: most boxes keep theirs from frame to frame.
const QStaticText& TimelineLanesView::clipNameText(const std::string& name, int width) {
    // The width is part of the key, as it decides where the name is cut: the same name at 80 and
    // at 120 points has two entries.
    auto key = std::make_pair(name, width);
    auto it = nameTexts_.find(key);
    if (it != nameTexts_.end()) return it->second;
    // Emptied as a whole rather than entry by entry, and the names in view are then laid out
    // again. A later call can thus end the life of a reference returned here, so draw with it
    // before asking for the next text.
    if (nameTexts_.size() > 4096) nameTexts_.clear();
    QFontMetrics metrics(nameFont_);
    QStaticText text(metrics.elidedText(toQString(name), Qt::ElideRight, width));
    text.setTextFormat(Qt::PlainText);
    // Lays the text out ahead of time for this font. Drawing with another font would make Qt lay
    // it out again.
    text.prepare(QTransform(), nameFont_);
    return nameTexts_.emplace(key, std::move(text)).first->second;
}

// The state's key: the document session, the asset, and the file as the waveform service
// identifies it (looked up once per file and drawing).
std::string TimelineLanesView::waveformStateKey(const MediaAsset& asset) {
    // The first look-up of a new drawing empties the list. A file is therefore asked about once
    // per drawing however many clips use it, and a change on disk is noticed at the next drawing.
    if (fileIdentitiesRevision_ != paintRevision_) {
        fileIdentities_.clear();
        fileIdentitiesRevision_ = paintRevision_;
    }
    auto identity = fileIdentities_.find(asset.path);
    if (identity == fileIdentities_.end()) identity = fileIdentities_.emplace(asset.path, waveforms_->identityOf(asset.path)).first;
    // A file without an identity gets a key of its own, so that once it can be identified the key
    // changes and a new load starts.
    return waveformKey(store_->session, asset) + "|" + identity->second.value_or("unreadable");
}

// Gives up a load and forgets its state. lastWaveform_ may point at that very entry, so it has to
// be cleared before the entry is erased.
void TimelineLanesView::dropWaveformState(std::map<std::string, WaveformState>::iterator state) {
    state->second.request.cancel();
    if (lastWaveform_.state == &state->second) lastWaveform_ = {};
    waveformStates_.erase(state);
}

const TimelineLanesView::WaveformState* TimelineLanesView::waveformFor(const MediaAsset& asset) {
    // Within one drawing the same asset answers from the last look-up, without building its key.
    if (lastWaveform_.state && lastWaveform_.asset == &asset && lastWaveform_.revision == paintRevision_)
        return lastWaveform_.state;
    // The short cut above holds within a single drawing: in a later one the file may have changed,
    // or another asset may lie at the same address.
    const std::string key = waveformStateKey(asset);
    // The key under which this asset last had a state. Keeping it is what lets a changed key find
    // the old state and drop it, so an asset holds one state at a time.
    std::string& current = waveformKeyOfAsset_[asset.id.toString()];
    if (current != key) {
        // The file was written again, or the asset now names another: the old load is given up.
        if (auto old = waveformStates_.find(current); old != waveformStates_.end()) dropWaveformState(old);
        current = key;
    }
    auto it = waveformStates_.find(key);
    if (it != waveformStates_.end()) {
        lastWaveform_ = {&asset, paintRevision_, &it->second};
        return &it->second;
    }
    // The entry is made before the load is asked for, because the callback finds it again by key.
    // Pointers to it stay good while other entries come and go, as a std::map does not move them.
    WaveformState& state = waveformStates_[key];
    state.loading = true;
    // The callback may run after the view is gone, so it holds a weak pointer and the key, not the
    // view or the entry itself.
    std::weak_ptr<TimelineLanesView*> life = life_;
    state.request = waveforms_->waveform(asset.path, [life, key](AudioWaveformService::Result result) {
        auto self = life.lock();
        if (!self) return;
        auto found = (*self)->waveformStates_.find(key);
        // An entry dropped in the meantime, or a load that was given up, must not write a result.
        if (found == (*self)->waveformStates_.end() || result.isCancelled()) return;
        found->second.loading = false;
        if (result.hasValue()) found->second.waveform = result.value();
        else found->second.failure = failureText(result);
        (*self)->viewport()->update();
    });
    lastWaveform_ = {&asset, paintRevision_, &state};
    return &state;
}

void TimelineLanesView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintLanes(painter, event->rect());
}

// Paints from back to front: background, lane rows, ruler, selected gap, clips, drop preview,
// marquee, snap guide and playhead. Each layer may cover the ones before it, so the playhead stays
// visible over everything.
void TimelineLanesView::paintLanes(QPainter& p, const QRectF& dirty) {
    using namespace TimelineLaneLooks;
    const QColor surface = StudioPalette::surface();
    p.fillRect(dirty, surface);
    // The lane rows and the ruler lie straight on that opaque background: fill them with the colour
    // their blend onto it gives, as opaque fills, which cost a fraction of a blended fill.
    auto onSurface = [&surface](const QColor& c) {
        // The usual blend, worked out once per fill: white at 0.035 over a channel of 0.1 gives 1
        // * 0.035 + 0.1 * 0.965 = 0.1315.
        const float a = c.alphaF();
        return QColor::fromRgbF(c.redF() * a + surface.redF() * (1 - a), c.greenF() * a + surface.greenF() * (1 - a),
                                c.blueF() * a + surface.blueF() * (1 - a));
    };
    // Moved on before any clip is painted, so that the caches tied to a drawing (file identities
    // and the last waveform look-up) start afresh.
    ++paintRevision_;
    const TimelineGeometry& g = geometry();
    const double pps = g.pixelsPerSecond;
    const double W = contentWidth();
    const double H = TimelineLaneLooks::contentHeight(g.lanes.size());
    const double lineBottom = H;
    const QPointF topLeft = timelinePoint(dirty.topLeft());
    const double minX = std::max(topLeft.x(), 0.0);
    const double maxX = std::min(topLeft.x() + dirty.width(), W);
    const double minY = topLeft.y();
    const double maxY = topLeft.y() + dirty.height();
    // The part to repaint lies wholly in an inset, where the background filled above is all there
    // is.
    if (maxX <= minX) return;

    p.save();
    // The same shift as in viewportPoint. From here to the restore everything is drawn in timeline
    // points, the clip rectangle included.
    p.translate(kInset - originX(), -originY());
    p.setClipRect(QRectF(minX, minY, maxX - minX, maxY - minY));

    for (const TimelineLane& lane : g.lanes) {
        QRectF row = qRect(g.laneFrame(lane.role, lane.track, W));
        if (row.bottom() < minY || row.top() > maxY) continue;
        p.fillRect(QRectF(minX, row.top(), maxX - minX, row.height()), onSurface(qColor(laneFill(lane))));
    }

    // The ruler: only the ticks in view.
    if (minY < kRulerHeight) {
        p.fillRect(QRectF(minX, 0, maxX - minX, kRulerHeight), onSurface(StudioPalette::white(0.035)));
        // Ticks begin 200 points left of the view because a label reaches to the right of its
        // tick: it starts 3 points along and is up to 120 wide, so a tick out of view can still
        // have text in it.
        std::vector<RulerTick> ticks = rulerTicks(pps, g.duration, minX - 200, maxX);
        // The distance between ticks in points. With a single tick there is nothing to measure, so
        // it is worked out from the ruler's step.
        double d = ticks.size() > 1 ? ticks[1].x - ticks[0].x : rulerStep(pps, g.duration) * pps;
        p.setFont(studioFont(11));
        QPen major(StudioPalette::white(0.32), 1);
        QPen quarter(StudioPalette::white(0.14), 1);
        for (const RulerTick& tick : ticks) {
            p.setPen(major);
            p.drawLine(QPointF(tick.x, kRulerHeight - 9), QPointF(tick.x, kRulerHeight));
            p.setPen(quarter);
            for (double f : {0.25, 0.5, 0.75})
                p.drawLine(QPointF(tick.x + d * f, kRulerHeight - 4), QPointF(tick.x + d * f, kRulerHeight));
            p.setPen(StudioPalette::secondaryText());
            // Laid out once per label, like the clip names (same font), and kept from frame to frame.
            p.drawStaticText(QPointF(tick.x + 3, 12), clipNameText(tick.label, 120));
        }
    }

    // The selected gap.
    if (std::optional<TimelineGap> gap = shownGap()) {
        QRectF mark = gapMark(g, *gap, W);
        p.fillRect(mark, withOpacity(kAccent, 0.16));
        p.setPen(QPen(withOpacity(kAccent, 0.85), 1));
        // Moved in by half a point so that the one-point outline lies inside the mark instead of
        // straddling its edge.
        p.drawRect(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // Clip boxes in list order, so that later clips lie on top as the hit test finds them; boxes
    // widened past their time come last, over the start of what follows them.
    const StudioProject& project = *store_->project;
    const std::optional<Uuid> link = selectedLink(project, *store_->selectedClip);
    for (bool widened : {false, true}) {
        for (const TimelineClip& clip : project.clips) {
            // Most clips lie outside the stretch in view: reject them by time before the lane
            // lookup (the same horizontal extent as the clip frame's).
            const double left = pps * (clip.start > 0 ? clip.start : 0);
            // At 50 points per second a clip from 10 to 12 seconds spans 500 to 600, so a view
            // starting at 650 skips it here. The minimum width counts, or a very short clip would
            // vanish while its widened box is still in view.
            if (left > maxX || left + std::max(pps * clip.duration, TimelineGeometry::kMinimumClipWidth) < minX) continue;
            if (g.isWidened(clip) != widened) continue;
            if (project.workspace == Workspace::audio && project.mediaRole(clip) != TimelineMediaRole::audio) continue;
            QRectF box = qRect(g.clipFrame(clip));
            // The exact test on the finished box, which adds the vertical direction the quick test
            // above leaves out.
            if (box.right() < minX || box.left() > maxX || box.bottom() < minY || box.top() > maxY) continue;
            paintClip(p, clip, box, minX, maxX, link);
        }
    }

    // The drop preview, with the sound's lane of a video when it has one.
    if (dropPlacement_) {
        const TimelineMediaPlacement& drop = *dropPlacement_;
        auto mark = [&](TimelineMediaRole role, int track, const QString& label, double labelOffset) {
            QRectF row = qRect(g.laneFrame(role, track, W));
            double x0 = std::max(drop.start, 0.0) * pps;
            p.fillRect(row, withOpacity(kAccent, 0.12));
            p.fillRect(QRectF(x0 - 1, row.top(), 2, row.height()), qColor(kAccent));
            p.setFont(studioFont(11, QFont::Medium));
            QRectF text = p.fontMetrics().boundingRect(label).adjusted(-4, -4, 4, 4);
            // Keeps the label within the lanes. With a width of 1000 and an offset of 64, a drop
            // at 980 would centre it at 1044, so it is held at 936; a drop at 0 centres it at 64.
            text.moveCenter(QPointF(std::min(std::max(x0 + labelOffset, labelOffset), W - labelOffset), row.center().y()));
            p.fillRect(text, StudioPalette::surface());
            p.setPen(StudioPalette::primaryText());
            p.drawText(text, Qt::AlignCenter, label);
        };
        char start[64];
        std::snprintf(start, sizeof start, "%.2f", drop.start);
        // A placement that names no role is shown as video.
        TimelineMediaRole dropRole = drop.role.value_or(TimelineMediaRole::video);
        QString role = dropRole == TimelineMediaRole::audio ? QStringLiteral("A") : QStringLiteral("V");
        // Tracks are counted from 0 and shown from 1: video track 0 at 3.5 seconds reads "V1 ·
        // 3.50초".
        mark(dropRole, drop.track, role + QString::number(drop.track + 1) + QStringLiteral(" · ") + start + QStringLiteral("초"),
             64);
        // The sound's lane is marked only if it is among the lanes drawn now.
        if (drop.audioTrack && g.laneIndex(TimelineMediaRole::audio, *drop.audioTrack))
            mark(TimelineMediaRole::audio, *drop.audioTrack, QStringLiteral("A") + QString::number(*drop.audioTrack + 1), 32);
    }

    // The zoom tool's marquee.
    if (router_.zoomStart() && router_.zoomEnd()) {
        double s = *router_.zoomStart();
        double e = *router_.zoomEnd();
        // Built around the middle so that dragging either way works: from 300 to 200 the middle is
        // 250 and the width 100, giving 200 to 300. A press without movement still shows a marquee
        // one point wide.
        QRectF marquee((s + e) / 2 - std::max(std::abs(e - s), 1.0) / 2, 0, std::max(std::abs(e - s), 1.0), H);
        p.fillRect(marquee, withOpacity(kAccent, 0.18));
        QPen dashed(qColor(kAccent), 1);
        dashed.setDashPattern({4, 3});
        p.setPen(dashed);
        p.drawRect(marquee);
    }

    if (router_.snapGuide()) {
        // The guide is a time and has to be scaled, unlike the marquee's ends above, which are
        // points already.
        double x = std::max(*router_.snapGuide(), 0.0) * pps;
        QPen dashed(qColor(kAccent), 1);
        dashed.setDashPattern({3, 3});
        p.setPen(dashed);
        p.drawLine(QPointF(x, 0), QPointF(x, lineBottom));
    }

    double playhead = *store_->playheadTime;
    // A time that is NaN or infinite has no place on the lanes, so neither line nor triangle is
    // drawn.
    if (std::isfinite(playhead)) {
        double x = std::max(playhead, 0.0) * pps;
        p.setPen(QPen(qColor(kPlayheadRed), 1));
        p.drawLine(QPointF(x, 1), QPointF(x, lineBottom));
        QPainterPath triangle;
        triangle.moveTo(x - 5, 1);
        triangle.lineTo(x + 5, 1);
        triangle.lineTo(x, 11);
        triangle.closeSubpath();
        p.fillPath(triangle, qColor(kPlayheadRed));
    }
    p.restore();
}

// Paints one box with its fill, edge, label row, waveform and grips. The visible range keeps long
// clips cheap, as the label and the waveform are fitted to the part in view. The painter is shared
// with the next box without a save, so opacity, brush and antialiasing must be put back after use.
void TimelineLanesView::paintClip(QPainter& p, const TimelineClip& clip, const QRectF& box, double visibleMinX,
                                  double visibleMaxX, const std::optional<Uuid>& selectedLink) {
    using namespace TimelineLaneLooks;
    const StudioProject& project = *store_->project;
    ClipLook look = clipLook(project, clip, *store_->selectedClip, selectedLink);
    // The box's small rounding drawn as three rectangles that do not overlap (so the translucent
    // fill is even), each corner cut by a point: far cheaper than a rounded path per box.
    QColor fill = qColor(look.fill);
    // For a box of 100 by 20 the middle is 98 by 20 and each side strip 1 by 18, which leaves out
    // one point at each corner. A box 2 points or less either way has no room for this and is
    // filled whole.
    if (box.width() > 2 && box.height() > 2) {
        p.fillRect(QRectF(box.left() + 1, box.top(), box.width() - 2, box.height()), fill);
        p.fillRect(QRectF(box.left(), box.top() + 1, 1, box.height() - 2), fill);
        p.fillRect(QRectF(box.right() - 1, box.top() + 1, 1, box.height() - 2), fill);
    } else {
        p.fillRect(box, fill);
    }
    if (look.showsBorder) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(StudioPalette::white(0.8), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p.setRenderHint(QPainter::Antialiasing, false);
    } else if (box.width() <= kUnmarkedBoxWidth) {
        // Too narrow for its symbol, a box beside its neighbour would read as part of it: its
        // edges are drawn in the lanes' background.
        p.setPen(QPen(StudioPalette::surface(), 1));
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // The label row: kind symbol, name, then the link and keyframe marks at the right end.
    const bool audio = look.role == TimelineMediaRole::audio;
    // A sound clip's label keeps to the top 16 points, since the waveform begins below them; other
    // clips centre theirs over the full height.
    QRectF row = audio ? QRectF(box.left() + 8, box.top(), box.width() - 16, std::min(16.0, box.height()))
                       : box.adjusted(8, 0, -8, 0);
    if (row.width() > 4) {
        // Everything in the row stays within [left, right] (the name is elided to it), so no clip per box.
        p.setOpacity(look.textOpacity);
        // When the clip's start has scrolled out, the label moves to 4 points inside the left edge
        // of the view, so a long clip keeps its name in sight.
        double left = std::max(row.left(), visibleMinX + 4);
        double right = row.right();
        double midY = row.center().y();
        // Each mark takes its room from the row before the next is tried. With both marks and 40
        // points, the keyframe mark leaves 27 and the link 11; the kind symbol needs more than 12
        // and is left out, and the name gets the 11 that remain.
        if (look.showsKeyframes && right - left > 24) {
            p.drawPixmap(QPointF(right - 8, midY - 4), symbolPixmap("diamond.fill", 8));
            right -= 13;
        }
        if (look.showsLink && right - left > 24) {
            p.drawPixmap(QPointF(right - 11, midY - 5.5), symbolPixmap("link", 11));
            right -= 16;
        }
        if (right - left > 12) {
            p.drawPixmap(QPointF(left, midY - 5.5), symbolPixmap(audio ? "waveform" : "film", 11));
            left += 16;
        }
        if (right - left > 6) {
            p.setPen(Qt::white);
            const QStaticText& name = clipNameText(clip.name, static_cast<int>(right - left));
            p.setFont(nameFont_);
            p.drawStaticText(QPointF(left, midY - name.size().height() / 2), name);
        }
        // Put back before the waveform and the grips, which carry an opacity in their own colours.
        p.setOpacity(1);
    }

    // The waveform of a sound clip whose asset is known, below the label row.
    if (audio) {
        if (const MediaAsset* asset = project.asset(clip.assetID)) {
            // Starts right below the label's 16 points. A box lower than that gives a height of 0,
            // not a negative one.
            QRectF area(box.left(), box.top() + 16, box.width(), std::max(box.height() - 16, 0.0));
            // The first drawing of a clip starts its asset's load. Boxes out of view are not
            // painted, so an asset whose clips have not been in view is not loaded. The answer is
            // never null.
            const WaveformState* state = waveformFor(*asset);
            double lineOpacity = look.enabled ? 0.24 : 0.12;
            double lineLeft = std::max(area.left(), visibleMinX);
            double lineRight = std::min(area.right(), visibleMaxX);
            p.setPen(QPen(StudioPalette::white(lineOpacity), 0.5));
            p.drawLine(QPointF(lineLeft, area.center().y()), QPointF(lineRight, area.center().y()));
            if (state->waveform) {
                // The visible range is passed relative to the clip's left edge, so that bars are
                // made for the part in view and not for the whole of a long clip.
                TimelineClipWaveform::Bars bars = TimelineClipWaveform::bars(
                    clip, *state->waveform, area.width(), area.height(), visibleMinX - area.left(),
                    visibleMaxX - area.left());
                // Bars as whole-pixel rectangles filled in one call: each covers the pixels whose
                // centres its exact extent covers (at least one), the way the rasteriser would fill
                // it, but through the plain span fill instead of the scan converter.
                QVector<QRect> rects;
                rects.reserve(static_cast<qsizetype>(bars.x.size()));
                auto pixelSpan = [](double from, double to) {
                    // From 10.6 to 12.4 the ends round to 11 and 12, so pixel 11 is filled, the
                    // one whose centre lies inside. From 10.1 to 10.4 both round to 10, and the
                    // minimum of 1 keeps the thin bar visible.
                    const int first = static_cast<int>(std::lround(from));
                    return std::pair{first, std::max(static_cast<int>(std::lround(to)) - first, 1)};
                };
                for (std::size_t i = 0; i < bars.x.size(); ++i) {
                    // bars.x gives the middle of a bar, so half its width is taken off to reach
                    // its left edge.
                    const double x = area.left() + bars.x[i] - bars.width / 2;
                    const double y = area.top() + bars.midY - bars.halfHeight[i];
                    const auto [left, width] = pixelSpan(x, x + bars.width);
                    const auto [top, height] = pixelSpan(y, y + 2 * bars.halfHeight[i]);
                    rects.append(QRect(left, top, width, height));
                }
                p.setPen(Qt::NoPen);
                p.setBrush(StudioPalette::white(look.enabled ? 0.82 : 0.32));
                p.drawRects(rects);
                // The outlines drawn later, such as the next box's border or the zoom marquee, use
                // the current brush and would be filled if this one stayed.
                p.setBrush(Qt::NoBrush);
            }
            // Held to the right end of the visible part, so the loading or failure mark is seen
            // even when the clip's end is scrolled out.
            double markX = std::min(area.right(), visibleMaxX) - 14;
            if (state->loading && area.height() > 12) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(StudioPalette::white(0.7), 1.5));
                // Qt counts angles in sixteenths of a degree, hence the factors: three quarters of
                // a circle, starting at the top.
                p.drawArc(QRectF(markX, area.top() + 2, 8, 8), 90 * 16, 270 * 16);
                p.setRenderHint(QPainter::Antialiasing, false);
            } else if (state->failure && area.height() > 12) {
                p.drawPixmap(QPointF(markX, area.top() + 1), symbolPixmap("exclamationmark.triangle", 11));
            }
        }
    }

    // The grips take 3 to 5 points in from either edge. In a box 10 points wide they would touch
    // in the middle, so only wider ones get them, and only with a tool that shows grips.
    if (showsEdgeGrips(*store_->timelineTool) && box.width() > 10) {
        QColor grip = StudioPalette::white(0.5);
        p.fillRect(QRectF(box.left() + 3, box.center().y() - 8.5, 2, 17), grip);
        p.fillRect(QRectF(box.right() - 5, box.center().y() - 8.5, 2, 17), grip);
    }
}

}  // namespace kavri
