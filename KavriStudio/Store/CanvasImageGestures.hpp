#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Photo/CanvasViewportController.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/PhotoRetouchGestures.hpp"
#include "Store/StudioStoreMaskCanvas.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The route a drag on the photo canvas took when it started; its moves and its end follow it.
// `ignored` is a drag this canvas does not handle (or the rest of a cancelled one); `pan` is the
// view's own scrolling and never chosen here.
enum class DragRoute { idle, ignored, crop, selection, maskDrawing, maskControl, brush, pan, zoom };

// How the canvas view treats a press: it scrolls the photo (pan), or hands the pointer events to
// the gestures (edit, control, zoom).
enum class CanvasInteraction { pan, edit, control, zoom };

// One pointer event in image points: origin at the top left of the displayed photo, unmagnified.
struct CanvasPointerEvent {
    enum class Phase { began, changed, ended, cancelled };
    Phase phase = Phase::began;
    CanvasViewPoint location;
    CanvasViewPoint startLocation;
    double translationX = 0;
    double translationY = 0;
    bool option = false;  // the Alt key is held
};

// What tool is live on the canvas; the view cancels a running press when it changes.
struct CanvasInputContext {
    Uuid projectID;
    std::optional<Uuid> layerID;
    CanvasNavigationTool navigation = CanvasNavigationTool::edit;
    bool canEdit = false;
    bool sampling = false;
    bool brushActive = false;
    bool maskActive = false;
    bool maskDrawing = false;
    // Mask tool, liquify mode, retouch mode, five tool flags and the selection tool, as texts.
    std::vector<std::string> toolIdentity;

    CanvasInteraction interaction(bool controlHit, bool drawingNewMask) const;
    friend bool operator==(const CanvasInputContext&, const CanvasInputContext&) = default;
};

// The running brush stroke: where it is, where it began, and the liquify segment the store
// handed back for the last move.
struct CanvasBrushInput {
    std::optional<NormalizedPoint> previous;
    std::optional<NormalizedPoint> strokeOrigin;
    std::optional<StudioStore::LiquifyGestureSegment> liquifySegment;
    std::optional<PhotoRetouchGestureContext> retouchContext;  // what a retouch drag started with
};

inline constexpr const char* kRetouchSourcePickedStatus = "복구에 사용할 원본 영역을 지정했습니다";

// The pointer routing of the photo canvas: chooses one route per drag and turns its moves into
// store operations, so that every drag that edits ends in exactly one document commit. Built
// here: the crop frame, the mask handles and mask tools, the liquify brush, the retouch source pick, the selection tools, the zoom
// tool and the click that picks a layer. Points arrive in image points with the displayed photo's
// size; the store receives canvas fractions (x from the left, y up from the bottom), clamped to 0…1.
class CanvasImageGestures {
public:
    CanvasImageGestures(StudioStore& store, CanvasViewportController& viewport);

    CanvasInputContext inputContext() const;
    CanvasInteraction interaction(CanvasViewPoint point) const;
    void handlePointer(const CanvasPointerEvent& event, double width, double height);
    // Ends the drag; a cancelled live drag leaves the rest of it ignored until the next press.
    // A brush stroke is committed whether cancelled or not: its steps are already in the project.
    void finishDrag(bool cancelled);
    // After another layer was selected: the stroke is dropped without a commit (the store closes
    // an open gesture itself when the layer changes).
    void resetGestureState();
    // A click that did not drag: picks the layer under it in the image workspace.
    void select(CanvasViewPoint point, double width, double height);
    void setHover(std::optional<CanvasViewPoint> point, double width, double height);
    // The liquify cursor's radius in image points, when the brush is live on the canvas.
    std::optional<double> liquifyCursorRadius(double width, double height) const;
    // The retouch brush's circle drawn at the hover point (its diameter in image points), while
    // retouching or picking the retouch source on the canvas; none without a hover point.
    std::optional<double> retouchCursorDiameter(double width, double height) const;
    // The mask handle a press at the point would take (within kMaskHandleHitRadius screen points),
    // while mask tools own the canvas; none otherwise.
    std::optional<MaskCanvasControl> maskControlAt(CanvasViewPoint point, double width, double height) const;
    // The mask brush cursor's radius in image points (the stroke's radius on the picture as shown),
    // while a press would paint a brush stroke; like the liquify cursor it is the pointer itself.
    std::optional<double> maskBrushCursorRadius(double width, double height) const;
    // A vertex of the selected layer's normalised space in image points; none without its geometry.
    std::optional<CanvasViewPoint> polygonVertex(NormalizedPoint vertex, double width, double height) const;

    DragRoute dragRoute() const { return route_; }
    const std::optional<Rect>& zoomRect() const { return zoomRect_; }
    const std::optional<CanvasViewPoint>& hover() const { return hover_; }
    const CanvasBrushInput& brushInput() const { return brush_; }
    const std::optional<MaskCanvasDrag>& maskDrag() const { return maskDrag_; }

    static constexpr double kMaskHandleHitRadius = 10;  // screen points around a mask handle

    // Something the view draws changed (the zoom marquee, the hover point).
    Signal<> changed;

private:
    void beginDrag(const CanvasPointerEvent& event, double width, double height);
    void continueDrag(const CanvasPointerEvent& event, double width, double height);
    void beginBrush(NormalizedPoint point);
    void beginSelection(CanvasViewPoint point, double width, double height);
    bool closesPolygon(CanvasViewPoint point, double width, double height);
    void moveBrush(NormalizedPoint point);
    bool maskTakesPointer() const;
    bool maskDraws() const;
    bool blocksEditing() const;
    bool isSampling() const;
    void watchStore();

    StudioStore& store_;
    CanvasViewportController& viewport_;
    DragRoute route_ = DragRoute::idle;
    std::optional<CanvasViewPoint> zoomStart_;
    std::optional<Rect> zoomRect_;
    CanvasBrushInput brush_;
    std::optional<MaskCanvasDrag> maskDrag_;
    std::optional<CanvasViewPoint> hover_;
    // The values whose change ends a drag, as last seen.
    std::optional<Uuid> watchedLayer_;
    CanvasNavigationTool watchedNavigation_;
    bool watchedCompare_;
    FrequencyPreviewMode watchedFrequency_;
    bool watchedCrop_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
