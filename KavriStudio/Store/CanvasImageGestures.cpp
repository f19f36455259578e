/*
 * Turns pointer events on the photo canvas into store edits, zoom steps and selections. A press
 * picks one route in beginDrag, and moves go through continueDrag, which acts on that route alone.
 * Release or cancellation ends in finishDrag, which closes whatever the route opened in the store
 * and clears the drag state. Subscriptions to the store end a running drag when the layer, tool,
 * compare view, preview mode or crop mode changes. The interaction and cursor queries read the
 * same store state without changing it, so the view can ask them at any time between events.
 */
#include "Store/CanvasImageGestures.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

constexpr double kMarqueeMinimum = 6;  // screen points a zoom marquee needs each way
constexpr double kPolygonCloseDistance = 8;  // screen points from the first vertex that close a polygon

// Image points to canvas fractions, y growing upwards, clamped to the photo.
NormalizedPoint canvasPoint(CanvasViewPoint p, double width, double height) {
    // Division by a zero size gives infinity or NaN, which becomes 0 here because clamp would let
    // NaN through. Example: (100, 50) on a 400 by 200 photo gives x 0.25 and y 1 - 0.25 = 0.75.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return {unit(p.x / width), unit(1 - p.y / height)};
}

// All four edges count as inside, so x = 400 on a photo 400 wide still starts a drag; a NaN
// coordinate does not.
bool inside(CanvasViewPoint p, double width, double height) {
    return p.x >= 0 && p.y >= 0 && p.x <= width && p.y <= height;
}

const char* flag(bool on) { return on ? "true" : "false"; }

}  // namespace

// The first matching rule wins: the hand and zoom tools work even when editing is blocked, and
// sampling a colour takes precedence over mask handles and brushes.
CanvasInteraction CanvasInputContext::interaction(bool controlHit, bool drawingNewMask) const {
    if (navigation == CanvasNavigationTool::hand) return CanvasInteraction::pan;
    if (navigation == CanvasNavigationTool::zoom) return CanvasInteraction::zoom;
    if (!canEdit) return CanvasInteraction::pan;
    if (sampling) return CanvasInteraction::edit;
    if (maskActive) {
        if (controlHit) return CanvasInteraction::control;
        // A mask press that neither hits a handle nor draws falls through to the brush test, and
        // pans if no brush is live.
        if (maskDrawing && drawingNewMask) return CanvasInteraction::edit;
    }
    return brushActive ? CanvasInteraction::edit : CanvasInteraction::pan;
}

CanvasImageGestures::CanvasImageGestures(StudioStore& store, CanvasViewportController& viewport)
    : store_(store), viewport_(viewport) {
    watchStore();
}

// Mask handles own the pointer while the mask panel shows and no other canvas tool is live.
bool CanvasImageGestures::maskTakesPointer() const { return maskCanvasInputActive(store_); }

// A press off every handle draws a new component while a mask tool is chosen.
bool CanvasImageGestures::maskDraws() const { return *store_.maskEditingEnabled && maskTakesPointer(); }

// Checked on the press and again on each editing move, so a block that begins in the middle of a
// drag stops further edits while the route stays set for finishDrag to close.
bool CanvasImageGestures::blocksEditing() const {
    return *store_.compareOriginal || *store_.isBusy || store_.services().editor->isFrequencyPreviewActive(store_);
}

// While a point colour is picked, a press on the photo samples it.
bool CanvasImageGestures::isSampling() const { return store_.isColorSamplingActive(); }

CanvasInputContext CanvasImageGestures::inputContext() const {
    CanvasInputContext c;
    c.projectID = store_.project->id;
    c.layerID = *store_.selectedLayer;
    c.navigation = *store_.canvasNavigationTool;
    c.canEdit = !blocksEditing();
    c.sampling = isSampling();
    // Also covers the retouch source pick and the selection tools, since their presses must reach
    // the gestures instead of scrolling the photo.
    c.brushActive = *store_.liquifyEnabled || *store_.retouchEnabled || *store_.pickingRetouchSource ||
                    store_.isPhotoSelectionToolActive();
    c.maskActive = maskTakesPointer();
    c.maskDrawing = *store_.maskEditingEnabled;
    // Texts let the defaulted operator== notice a switch that the flags above miss, such as
    // another liquify mode while brushActive stays true. The selection tool is read only while it
    // is active and is empty text otherwise.
    c.toolIdentity = {std::string(toString(*store_.maskTool)),
                      std::string(toString(*store_.liquifyMode)),
                      std::string(toString(*store_.retouchMode)),
                      flag(*store_.liquifyEnabled),
                      flag(*store_.retouchEnabled),
                      flag(*store_.pickingRetouchSource),
                      flag(*store_.autoRetouchSource),
                      flag(store_.isPhotoCropActive()),
                      store_.isPhotoSelectionToolActive() ? std::string(toString(*store_.photoSelection->tool)) : ""};
    return c;
}

CanvasInteraction CanvasImageGestures::interaction(CanvasViewPoint point) const {
    // Crop is decided here because CanvasInputContext::interaction has no crop rule and could
    // answer pan for a press on the crop frame.
    CanvasInputContext context = inputContext();
    if (store_.isPhotoCropActive() && context.canEdit && context.navigation == CanvasNavigationTool::edit)
        return CanvasInteraction::edit;
    const double width = viewport_.imageRect().width, height = viewport_.imageRect().height;
    // The hit test is skipped where its answer would not matter: without mask input, or while
    // sampling, which wins over handles.
    const bool hit = context.maskActive && !context.sampling && maskControlAt(point, width, height).has_value();
    return context.interaction(hit, *store_.maskEditingEnabled);
}

std::optional<MaskCanvasControl> CanvasImageGestures::maskControlAt(CanvasViewPoint point, double width, double height) const {
    if (!maskTakesPointer() || !(width > 0) || !(height > 0)) return std::nullopt;
    // A zoom that is not a positive finite number counts as 1, which keeps the division below
    // meaningful.
    const double zoom = std::isfinite(*viewport_.zoom) && *viewport_.zoom > 0 ? *viewport_.zoom : 1.0;
    const std::vector<MaskCanvasControl> controls = photoMaskCanvasControls(store_, width, height);
    // The radius is divided by the zoom to stay constant on screen: 10 screen points are 5 image
    // points at zoom 2 and 20 at zoom 0.5.
    return hitMaskCanvasControl(controls, Point{point.x, point.y}, kMaskHandleHitRadius / zoom, zoom);
}

void CanvasImageGestures::handlePointer(const CanvasPointerEvent& event, double width, double height) {
    switch (event.phase) {
    case CanvasPointerEvent::Phase::began:
        if (!inside(event.startLocation, width, height)) {
            // Later moves of this drag find no route to act on, even if the pointer enters the
            // photo.
            route_ = DragRoute::ignored;
            return;
        }
        beginDrag(event, width, height);
        // The press also counts as the first move, so a click without movement still leaves a
        // brush dab or an empty marquee.
        continueDrag(event, width, height);
        return;
    case CanvasPointerEvent::Phase::changed:
        continueDrag(event, width, height);
        return;
    case CanvasPointerEvent::Phase::cancelled:
        finishDrag(true);
        return;
    case CanvasPointerEvent::Phase::ended:
        break;
    }
    // Releasing a stroke where it already is adds no segment.
    if (route_ != DragRoute::brush || !brush_.previous || !(*brush_.previous == canvasPoint(event.location, width, height)))
        continueDrag(event, width, height);
    if (route_ == DragRoute::zoom) {
        // The marquee is in image points, so it is multiplied by the zoom before the screen
        // minimum is applied. At zoom 2, a 4 by 4 marquee measures 8 by 8 and is zoomed to; a 2 by
        // 10 one is only 4 wide and counts as a click, going to zoom 4, or to 1 with Alt.
        const double z = *viewport_.zoom;
        if (zoomRect_ && zoomRect_->width * z >= kMarqueeMinimum && zoomRect_->height * z >= kMarqueeMinimum)
            viewport_.zoomToRect(*zoomRect_);
        else
            viewport_.setZoom(event.location, z * (event.option ? 0.5 : 2));
    }
    // Comes after the zoom step, because it clears zoomRect_.
    finishDrag(false);
}

void CanvasImageGestures::beginDrag(const CanvasPointerEvent& event, double width, double height) {
    // Each early return below leaves the drag ignored unless a branch has set a route.
    route_ = DragRoute::ignored;
    store_.services().interface->endTextEditing();
    const CanvasNavigationTool navigation = *store_.canvasNavigationTool;
    if (navigation == CanvasNavigationTool::hand) return;
    // Ahead of the editing check, so the zoom tool still works while the original is compared or
    // the store is busy.
    if (navigation == CanvasNavigationTool::zoom) {
        route_ = DragRoute::zoom;
        zoomStart_ = event.startLocation;
        return;
    }
    if (blocksEditing()) return;
    if (store_.isPhotoCropActive()) {
        store_.beginPhotoCropGesture(canvasPoint(event.startLocation, width, height));
        // The route is taken only if the store really opened a crop gesture; otherwise the moves
        // have nothing to update.
        if (store_.photoCropGesture()) route_ = DragRoute::crop;
        return;
    }
    // Handles are tried before drawing, so a press on an existing shape adjusts it instead of
    // starting a new one on top. The coordinates are not clamped here, unlike those from
    // canvasPoint.
    if (maskTakesPointer() && !isSampling()) {
        if (const std::optional<MaskCanvasControl> control = maskControlAt(event.startLocation, width, height)) {
            maskDrag_ = selectMaskComponentAtCanvasPoint(store_, *control, event.startLocation.x / width,
                                                         1 - event.startLocation.y / height);
            if (maskDrag_) route_ = DragRoute::maskControl;
            // Returns even when no drag was started, so a press on a handle never turns into a new
            // mask stroke.
            return;
        }
    }
    if (maskDraws() && !isSampling()) {
        const NormalizedPoint p = canvasPoint(event.startLocation, width, height);
        // Alt forces subtraction for this stroke; without it no operation is passed on.
        store_.beginMaskStroke(event.option ? std::optional<MaskOperation>(MaskOperation::subtract) : std::nullopt, p.x, p.y);
        route_ = DragRoute::maskDrawing;
        return;
    }
    if (store_.isPhotoSelectionToolActive()) {
        beginSelection(event.startLocation, width, height);
        return;
    }
    // Sampling skips both mask branches above and is the first case beginBrush handles.
    beginBrush(canvasPoint(event.startLocation, width, height));
}

void CanvasImageGestures::continueDrag(const CanvasPointerEvent& event, double width, double height) {
    if (route_ == DragRoute::zoom) {
        if (!zoomStart_) return;
        // Taking the minimum and maximum of both points allows a drag in any direction, cut to the
        // photo. A start at (300, 200) and a pointer at (100, -20) on a 400 by 300 photo give
        // origin (100, 0) and size 200 by 200.
        const double x0 = std::max(std::min(zoomStart_->x, event.location.x), 0.0);
        const double y0 = std::max(std::min(zoomStart_->y, event.location.y), 0.0);
        const double x1 = std::min(std::max(zoomStart_->x, event.location.x), width);
        const double y1 = std::min(std::max(zoomStart_->y, event.location.y), height);
        // The outer maximum keeps the size from going negative if the photo size passed in shrinks
        // during the drag: a start at x 300 with width now 200 gives width 0.
        zoomRect_ = Rect{x0, y0, std::max(x1 - x0, 0.0), std::max(y1 - y0, 0.0)};
        changed.emit();
        return;
    }
    // Placed after the zoom route, which edits nothing and may go on while editing is blocked.
    if (blocksEditing()) return;
    if (route_ == DragRoute::crop) store_.updatePhotoCropGesture(canvasPoint(event.location, width, height));
    if (route_ == DragRoute::brush) moveBrush(canvasPoint(event.location, width, height));
    if (route_ == DragRoute::maskDrawing) {
        const NormalizedPoint p = canvasPoint(event.location, width, height);
        store_.continueMaskStroke(p.x, p.y);
    }
    // Handles follow the pointer past the picture's edge: shapes may hang off it.
    if (route_ == DragRoute::maskControl && maskDrag_)
        updateMaskCanvasDrag(store_, *maskDrag_, event.location.x / width, 1 - event.location.y / height);
    if (route_ == DragRoute::selection) {
        const NormalizedPoint p = canvasPoint(event.location, width, height);
        store_.updatePhotoSelectionDrag(p.x, p.y);
    }
}

// A polygon press near its first vertex closes it; a rectangle or ellipse press starts a box drag.
void CanvasImageGestures::beginSelection(CanvasViewPoint point, double width, double height) {
    if (closesPolygon(point, width, height)) return;
    const NormalizedPoint p = canvasPoint(point, width, height);
    store_.beginPhotoSelectionDrag(p.x, p.y);
    // Without a drag start in the store the press is already complete, and the route stays ignored
    // for the moves that follow.
    if (store_.photoSelection->dragStart) route_ = DragRoute::selection;
}

// Maps a layer fraction to canvas units and then to image points, flipping y. On a 1000 by 500
// canvas with the layer frame at (100, 50) sized 400 by 200, vertex (0.5, 0.5) lies at fractions
// (0.3, 0.3); a photo shown at 500 by 250 puts it at (150, 175).
std::optional<CanvasViewPoint> CanvasImageGestures::polygonVertex(NormalizedPoint vertex, double width, double height) const {
    const std::optional<MaskCanvasGeometry> g = store_.maskCanvasGeometry();
    if (!g || !(g->canvasWidth > 0) || !(g->canvasHeight > 0)) return std::nullopt;
    const Rect& f = g->layerFrame;
    return CanvasViewPoint{(f.x + vertex.x * f.width) / g->canvasWidth * width,
                           (1 - (f.y + vertex.y * f.height) / g->canvasHeight) * height};
}

bool CanvasImageGestures::closesPolygon(CanvasViewPoint point, double width, double height) {
    const std::vector<NormalizedPoint>& polygon = store_.photoSelection->polygon;
    // Closing takes at least three vertices; with fewer, a press near the first one is an ordinary
    // press.
    if (!store_.hasPhotoPolygonPoints() || polygon.size() <= 2) return false;
    const std::optional<CanvasViewPoint> first = polygonVertex(polygon.front(), width, height);
    if (!first) return false;
    // Within 8 screen points of the first vertex, whatever the zoom.
    const double distance = std::hypot(point.x - first->x, point.y - first->y) * *viewport_.zoom;
    // The store is asked to close only when the distance fits, and if it declines, the press goes
    // on as a normal selection press. Twelve image points are 6 screen points at zoom 0.5 and
    // close the polygon; five at zoom 2 are 10 and do not.
    return distance <= kPolygonCloseDistance && store_.closePhotoPolygon();
}

// Sampling and the source pick finish on the press itself and leave the route ignored, so dragging
// on has no effect.
void CanvasImageGestures::beginBrush(NormalizedPoint point) {
    if (isSampling()) {
        store_.samplePointColor(point.x, point.y);
        return;
    }
    if (*store_.pickingRetouchSource) {
        store_.retouchSource = store_.normalizedImagePoint(point.x, point.y);
        // Ends the pick mode, so the next press no longer moves the source.
        store_.pickingRetouchSource = false;
        store_.status = std::string(kRetouchSourcePickedStatus);
        return;
    }
    // Liquify wins when both brushes are on; moveBrush repeats the same test.
    if (*store_.retouchEnabled && !*store_.liquifyEnabled) {
        // The drag paints only while the store still matches what it started with.
        std::optional<PhotoRetouchGestureContext> context = makePhotoRetouchGestureContext(store_);
        // Opens the edit that finishDrag closes through finishSliderEditing, which is why the
        // brush route must be set along with it.
        store_.beginEditing();
        brush_ = CanvasBrushInput{point, point, std::nullopt, context};
        route_ = DragRoute::brush;
        return;
    }
    if (!*store_.liquifyEnabled) return;
    store_.beginEditing();
    brush_ = CanvasBrushInput{point, point, std::nullopt, std::nullopt};
    route_ = DragRoute::brush;
}

void CanvasImageGestures::moveBrush(NormalizedPoint point) {
    if (!brush_.previous) return;
    if (*store_.retouchEnabled && !*store_.liquifyEnabled) {
        // The origin stays at the first point of the stroke, while previous advances with each
        // move.
        const NormalizedPoint origin = brush_.strokeOrigin.value_or(point);
        applyPhotoRetouchStep(store_, brush_.retouchContext, brush_.previous->x, brush_.previous->y, point.x, point.y, origin.x,
                              origin.y);
    } else if (*store_.liquifyEnabled) {
        // The segment returned for one move is passed into the next, which links the steps of a
        // single stroke.
        brush_.liquifySegment = store_.applyLiquifySegment(brush_.liquifySegment, {brush_.previous->x, brush_.previous->y},
                                                           {point.x, point.y});
    }
    // Advances even if no brush was applied, so a later step starts here and does not bridge the
    // gap with a long segment.
    brush_.previous = point;
}

void CanvasImageGestures::finishDrag(bool cancelled) {
    const DragRoute route = route_;
    // Noted before the reset, so the view is told to redraw only if a marquee was visible. The
    // signal goes out last, when the drag state is already cleared.
    const bool hadMarquee = zoomRect_.has_value();
    zoomStart_.reset();
    zoomRect_.reset();
    // Only the selection route is told about a cancellation; crop, mask and brush routes close the
    // same way in both cases.
    if (route == DragRoute::crop) store_.commitPhotoCropGesture();
    if (route == DragRoute::selection) store_.endPhotoSelectionDrag(cancelled);
    if (route == DragRoute::maskDrawing) store_.endMaskGesture();
    if (route == DragRoute::maskControl && maskDrag_) endMaskCanvasDrag(store_, *maskDrag_);
    maskDrag_.reset();
    // Closes the stroke's gesture: one undo step for the whole drag, then the liquify preparation.
    if (route == DragRoute::brush) store_.finishSliderEditing();
    brush_ = CanvasBrushInput{};
    // A cancelled brush drag becomes ignored, so its remaining moves do nothing until the release
    // sets idle. If no drag was running, the route stays idle, which lets the store watchers call
    // this at any time.
    route_ = route != DragRoute::idle && cancelled ? DragRoute::ignored : DragRoute::idle;
    if (hadMarquee) changed.emit();
}

void CanvasImageGestures::resetGestureState() {
    brush_ = CanvasBrushInput{};
    maskDrag_.reset();
    // The rest of a running drag is ignored, while an idle canvas does not start to report a drag.
    if (route_ != DragRoute::idle) route_ = DragRoute::ignored;
}

void CanvasImageGestures::select(CanvasViewPoint point, double width, double height) {
    if (store_.project->workspace != Workspace::image || store_.isPhotoCropActive()) return;
    // Rules out division by zero, and NaN sizes as well.
    if (!(width > 0) || !(height > 0)) return;
    store_.selectLayerOnCanvas(point.x / width, 1 - point.y / height);
}

void CanvasImageGestures::setHover(std::optional<CanvasViewPoint> point, double width, double height) {
    std::optional<CanvasViewPoint> next;
    // The liquify cursor is the pointer itself; no cursor is drawn at the hover point then.
    if (point && !liquifyCursorRadius(width, height) && !maskBrushCursorRadius(width, height) && inside(*point, width, height))
        next = point;
    // Signals only a real change, so repeated moves outside the photo cause no redraw.
    if (next == hover_) return;
    hover_ = next;
    changed.emit();
}

std::optional<double> CanvasImageGestures::liquifyCursorRadius(double width, double height) const {
    if (!*store_.liquifyEnabled || !store_.selectedImageLayer() || blocksEditing() || store_.isPhotoCropActive() ||
        isSampling() || *store_.canvasNavigationTool != CanvasNavigationTool::edit)
        return std::nullopt;
    // The brush radius is a fraction of the shorter side: 0.1 on an 800 by 600 photo gives 60
    // image points.
    const double r = *store_.brushRadius * std::min(width, height);
    if (!std::isfinite(r) || !(r > 0)) return std::nullopt;
    return r;
}

std::optional<double> CanvasImageGestures::maskBrushCursorRadius(double width, double height) const {
    if (!maskDraws() || *store_.maskTool != MaskTool::brush || !store_.selectedImageLayer() || blocksEditing() ||
        isSampling() || *store_.canvasNavigationTool != CanvasNavigationTool::edit)
        return std::nullopt;
    // Example for the radius below: 0.05 on a 2000 by 1000 canvas is 50 canvas units, and with the
    // photo shown 800 wide that becomes 50 * 800 / 2000 = 20 image points.
    const std::optional<MaskCanvasMapping> g = photoMaskCanvasMapping(store_);
    if (!g || !(width > 0)) return std::nullopt;
    // A stroke's radius is a fraction of the picture's shorter side, scaled so that it covers the
    // same share of the canvas's shorter side.
    const double r = *store_.maskBrushRadius * std::min(g->canvasWidth, g->canvasHeight) * width / g->canvasWidth;
    if (!std::isfinite(r) || !(r > 0)) return std::nullopt;
    return r;
}

// Tests the preview and compare states one by one and not through blocksEditing, so a busy store
// does not hide the circle.
std::optional<double> CanvasImageGestures::retouchCursorDiameter(double width, double height) const {
    if (!hover_ || store_.services().editor->isFrequencyPreviewActive(store_) || store_.isPhotoCropActive() ||
        *store_.canvasNavigationTool != CanvasNavigationTool::edit || *store_.compareOriginal)
        return std::nullopt;
    if (!*store_.retouchEnabled && !*store_.pickingRetouchSource) return std::nullopt;
    // Doubled because this is a diameter: radius 0.05 on an 800 by 600 photo gives 60.
    const double d = 2 * *store_.brushRadius * std::min(width, height);
    if (!std::isfinite(d) || !(d > 0)) return std::nullopt;
    return d;
}

void CanvasImageGestures::watchStore() {
    // The current values are recorded before subscribing, so a publication that repeats one of
    // them does not end a drag.
    watchedLayer_ = *store_.selectedLayer;
    watchedNavigation_ = *store_.canvasNavigationTool;
    watchedCompare_ = *store_.compareOriginal;
    watchedFrequency_ = *store_.frequencyPreviewMode;
    watchedCrop_ = store_.isPhotoCropActive();
    connections_.push_back(store_.selectedLayer.subscribe([this](const std::optional<Uuid>& layer) {
        if (layer == watchedLayer_) return;
        watchedLayer_ = layer;
        resetGestureState();
    }));
    connections_.push_back(store_.canvasNavigationTool.subscribe([this](CanvasNavigationTool tool) {
        if (tool == watchedNavigation_) return;
        watchedNavigation_ = tool;
        // Switching tools closes an open edit, but drops a zoom marquee without zooming.
        finishDrag(true);
    }));
    connections_.push_back(store_.compareOriginal.subscribe([this](bool on) {
        if (on == watchedCompare_) return;
        watchedCompare_ = on;
        finishDrag(true);
    }));
    connections_.push_back(store_.frequencyPreviewMode.subscribe([this](FrequencyPreviewMode mode) {
        if (mode == watchedFrequency_) return;
        watchedFrequency_ = mode;
        finishDrag(true);
    }));
    // Crop mode follows from the inspector tab and the selection.
    auto cropMayHaveChanged = [this] {
        const bool cropping = store_.isPhotoCropActive();
        // The project is also published by the edits of a running drag; without this comparison a
        // brush stroke would end itself at its first step.
        if (cropping == watchedCrop_) return;
        watchedCrop_ = cropping;
        finishDrag(true);
    };
    connections_.push_back(store_.inspectorTab.subscribe([cropMayHaveChanged](const std::string&) { cropMayHaveChanged(); }));
    connections_.push_back(store_.project.subscribe([cropMayHaveChanged](const StudioProject&) { cropMayHaveChanged(); }));
}

}  // namespace kavri
